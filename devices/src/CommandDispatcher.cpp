// The command dispatcher of a device slot: one tester command, worked on a copy of the
// caller's record that goes back to the caller on the command's normal ends.
#include <cstdint>

#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"
#include "zevl2/Access.h"
#include "zevl2/Errors.h"
#include "zevl2/HostObjects.h"
#include "zevl2/Models.h"

namespace devices {

namespace {

// Adapter registers and the RAM word the commands use.
constexpr std::uint8_t kConfigRegister = 1;
constexpr std::uint8_t kCommandRegister = 3;
constexpr std::uint8_t kProgramStartRegister = 4;
constexpr std::uint16_t kResetCommand = 1;
constexpr std::uint16_t kStartCommand = 2;
constexpr std::uint16_t kClearedRamWord = 256;
constexpr std::uint16_t kMonitorRamWords = 4095;
constexpr std::uint16_t kWaitForFrame = 0xFFFF;
constexpr std::uint16_t kFrameWaitTime = 3000;
constexpr std::uint16_t kTraceBegin = 0xBBBB;
constexpr int kChannelA = 0;
constexpr int kChannelB = 128;

void ErrorBox(const std::string& text, const std::string& caption) {
  platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONERROR);
}

}  // namespace

bool ResultCompute::ExecuteCommand(CommandRecord& caller) {
  CommandRecord r(caller);
  if (adapter == nullptr || !openFlag) return false;
  bool answer = true;
  const int code = static_cast<int>(r.Word().Number());
  switch (code) {
    case 1:  // RESET COLD
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      break;
    case 2:  // CONFIG param_config WM
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      if (zevl2::InitTesterMode(adapter, 0x4000, 1) != zevl2::kOk) answer = false;
      break;
    case 3:  // CONFIG param_config GSW
      if (zevl2::InitTesterMode(adapter, 0, 1) != zevl2::kOk) answer = false;
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      zevl2::FillRam(adapter, 0, 0, kMonitorRamWords);
      break;
    case 4:  // CONFIG param_config ONLY_WM
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      zevl2::WriteRegister(adapter, kConfigRegister, 0x5000);
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      zevl2::FillRam(adapter, 0, 0, kMonitorRamWords);
      zevl2::WriteRegister(adapter, kCommandRegister, kStartCommand);
      break;
    case 5:
    case 6:
    case 31:
    case 52:
    case 60:
    case 62:
      answer = MessageCommand(code, r);
      break;
    case 7:  // LOAD_FRAME
      answer = LoadFrame(false);
      break;
    case 8:  // START
      answer = LoadFrame(true);
      break;
    case 9: {  // WAIT
      const std::uint16_t wait = r.buff.At(0);
      if (wait == kWaitForFrame) {
        zevl2::WaitFrameDone(adapter);
      } else {
        platform::Sleep(wait);
      }
      break;
    }
    case 12:  // RESET HOT
      zevl2::WriteRegister(adapter, kProgramStartRegister, 0);
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      break;
    case 13:  // UNDERTEST: the protocol log of the test
      OpenTestLog(protocolLog, r);
      frameNumber = 0;
      messageTotal = 0;
      keptResults.clear();
      break;
    case 14:
      protocolLog.Close();
      messageTotal = 0;
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      break;
    case 15:  // UNDERTEST, SET_TRACE_ERR_FILE: the error log
      OpenTestLog(errorLog, r);
      break;
    case 16:
      errorLog.Close();
      break;
    case 18:
      channel = kChannelA;
      break;
    case 19:
      channel = kChannelB;
      break;
    case 20:  // RESET_FRAME
      ResetFrame();
      break;
    case 30:  // ADD_REPORT
      answer = FrameReport(r);
      break;
    case 32:
    case 33:
      answer = ResultCommand(code, r);
      break;
    case 34:  // FIX_MONITOR_TRACE
      answer = MonitorCommand(code, r);
      break;
    case 35:
      invalidIsError = 1;
      break;
    case 36:
      invalidIsError = 0;
      break;
    case 40:
    case 41:
    case 42:
    case 47:
    case 48:
    case 55:
    case 56:
      answer = CriteriaCommand(code, r);
      break;
    case 43:
      alterMode = 1;
      break;
    case 44:
      alterMode = 0;
      break;
    case 45:  // AUTHO
      if (alterMode) break;
      if (!recordingCriteria) return false;
      answer = CriteriaCommand(code, r);
      break;
    case 51:
      taggedValues.Add(TaggedValue{r.name, r.buff.At(0), r.buff.At(1),
                                   TaggedValue::Combine(r.buff.At(2), r.buff.At(3))});
      break;
    case 53:
      keptResults.clear();
      break;
    case 54:  // IMPOSE_MESSAGE
      if (!OverlayLastElement(r.VALUE.Float)) {
        ErrorBox("Сообщение не может быть наложено!  ", "Ошибка");
        return false;
      }
      break;
    case 67:
      ResetForTest(false);
      break;
    case 68:
      ResetForTest(true);
      break;
    case 69: {  // RESET TABLES
      const std::uint16_t what = r.buff.At(0);
      if (what & 1) ClearAll();
      if (what & 2) keptResults.clear();
      if (what & 4) ClearMessageTable();
      break;
    }
    case 70:
    case 71:
    case 72:
    case 73:
      answer = TemplateCommand(code, r);
      break;
    case 251:  // selection
      switch (r.buff.At(1)) {
        case 0:
          zevl2::WriteRegister(adapter, kConfigRegister, 1);
          break;
        case 1:
          selectedFlag = 1;  // the export has cleared every slot's flag first
          break;
        case 2:
        case 3:
          break;
        default:
          r.VALUE.Int = 1;
          break;
      }
      break;
    case 252:  // trace files
      if (r.buff.At(0) == kTraceBegin) OpenTraceLog(r.name);
      break;
    case 254:
      answer = BuiltInInstruction(r);
      break;
    default:
      break;
  }
  caller = r;
  return answer;
}

bool ResultCompute::LoadFrame(bool start) {
  if (frame == nullptr) return true;
  // An empty frame is only reported: it is compiled and started like any other, as the
  // callers expect.
  if (zevl2::GetFrameSize(frame) == 0) ErrorBox("Попытка запуска пустого кадра", "Ошибка");
  if (zevl2::CompileFrame(frame, kFrameWaitTime) == nullptr) {
    ErrorBox("Ошибка при загрузке кадра", "Ошибка");
    return false;
  }
  if (start && zevl2::WriteRegister(adapter, kCommandRegister, kStartCommand) != zevl2::kOk) {
    return false;
  }
  return true;
}

void ResultCompute::ResetFrame() {
  if (frame != nullptr) {
    zevl2::DestroyFrame(frame);
    frame = nullptr;
  }
  zevl2::FreeHandleObjects(adapter);
  messageCounter = 0;
  messagesInFrame = 0;
  ClearMessageTable();
}

// The opening (67) and closing (68) of a test. Besides the tables and the frame, the opening
// drops what a stopped test may have left half-done, so none of it reaches the new test's
// frames: queued word changes, the criteria recording and alternative modes, tagged values.
void ResultCompute::ResetForTest(bool testEnd) {
  ClearAll();
  ClearMessageTable();
  const bool hadFrame = frame != nullptr;
  if (hadFrame) {
    zevl2::DestroyFrame(frame);
    frame = nullptr;
  }
  if (hadFrame || testEnd) zevl2::FreeHandleObjects(adapter);
  messageCounter = 0;
  messagesInFrame = 0;
  if (!testEnd) {
    frameNumber = 0;
    queuedCommands.clear();
    queuePending = 0;
    recordingCriteria = 0;
    alterMode = 0;
    currentConfiguration = 0;
    taggedValues.Clear();
    return;
  }
  protocolLog.Close();
  errorLog.Close();
}

void ResultCompute::WriteFrameHeader() {
  protocolLog.WriteLine(
      platform::Format("__________________ КАДР #%d __________________", frameNumber));
  ++frameNumber;
}

bool ResultCompute::FrameReport(CommandRecord& r) {
  WriteFrameHeader();
  if (!criteriaSets.empty()) {
    const bool ok = CheckCriteria(true);
    WriteMessageTexts();
    if (frame != nullptr) zevl2::DestroyFrame(frame);
    frame = nullptr;
    criteriaSetInWork.Empty();
    messageTable.Clear();
    messageTotal += messagesInFrame;
    messageCounter = 0;
    messagesInFrame = 0;
    if (!ok) {
      r.dop_name = lastErrorText;
      return false;
    }
    return true;
  }
  if (activeTemplateSets.empty()) {
    r.dop_name = lastErrorText;
    return false;
  }
  CompareTemplates(true);
  return true;
}

bool ResultCompute::OverlayLastElement(float offset) {
  const std::int32_t n = frame != nullptr ? zevl2::GetFrameSize(frame) : 0;
  if (n <= 0) return false;
  return zevl2::SetMessageOverlay(frame, n - 1, offset) == zevl2::kOk;
}

// Only a refused paste makes the instruction fail; the load run's answer is not looked at.
bool ResultCompute::BuiltInInstruction(CommandRecord& r) {
  if (r.dop_name == "code_7_1") RandomLoadRun();
  if (r.dop_name == "SET_CURRENT_CHANNEL_A") channel = kChannelA;
  if (r.dop_name == "SET_CURRENT_CHANNEL_B") channel = kChannelB;
  if (r.dop_name == "PAUSE-12") AppendPause();
  if (r.name == "PULL_FROM_MONITOR" || r.name == "PASTE_DATA_CH_A" ||
      r.name == "PASTE_DATA_CH_B") {
    return MonitorCommand(254, r);
  }
  return true;
}

// A pause of 20 units, counted as a frame element once the frame holds it.
void ResultCompute::AppendPause() {
  if (frame == nullptr) frame = zevl2::CreateFrame(adapter);
  AppendElement(zevl2::CreateControlEntry(adapter, 7, 20));
}

// UNDERTEST's logs: the file in dop_name, emptied, stamped and headed with the test's name.
void ResultCompute::OpenTestLog(LogFile& log, const CommandRecord& r) {
  log.Open(r.dop_name, 0);
  if (&log == &protocolLog) frameNumber = 0;
  log.Reopen();
  log.WriteTimeStamp();
  log.WriteLine("------------------");
  log.WriteLine(r.name);
  log.WriteLine("------------------");
}

void ResultCompute::OpenTraceLog(const std::string& name) {
  if (protocolLog.IsOpen()) protocolLog.Close();
  protocolLog.Open(name, 0);
  frameNumber = 0;
  protocolLog.Reopen();
}

}  // namespace devices
