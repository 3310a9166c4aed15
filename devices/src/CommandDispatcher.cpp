// The command dispatcher of a device slot: one tester command, worked on a copy of the
// caller's record that goes back to the caller on the command's normal ends.
#include <cassert>
#include <cstdint>
#include <utility>

#include "ErrorBox.h"
#include "ResultCompute.h"
#include "kplatform/Text.h"
#include "kplatform/Time.h"
#include "kshared/FrameControlCodes.h"
#include "kshared/TaggedValueRecords.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "zevl2/Access.h"
#include "zevl2/Errors.h"
#include "zevl2/HostObjects.h"
#include "zevl2/Models.h"

namespace devices {

using namespace kshared::tester;

namespace {

namespace tagged = kshared::tagged_value::value;
namespace layout = kshared::tester_record;

// Adapter registers and the RAM word the commands use.
constexpr std::uint8_t kConfigRegister = 1;
constexpr std::uint8_t kCommandRegister = 3;
constexpr std::uint8_t kProgramStartRegister = 4;
constexpr std::uint16_t kResetCommand = 1;
constexpr std::uint16_t kStartCommand = 2;
constexpr std::uint16_t kClearedRamWord = 256;
constexpr std::uint16_t kMonitorRamWords = 4095;
constexpr std::uint16_t kFrameWaitTime = 3000;

CommandEnd Answer(bool ok) { return ok ? CommandEnd::kTrue : CommandEnd::kFalse; }

}  // namespace

// The frame of every command: the case works on a copy of the caller's record, which goes
// back to the caller unless the case refuses the command outright (AUTHO outside criteria
// recording, an overlay that cannot be made).
bool ResultCompute::ExecuteCommand(CommandRecord& caller) {
  CommandRecord r(caller);
  assert((adapter != nullptr) == (openFlag != 0) && "a slot open without its adapter");
  if (adapter == nullptr || !openFlag) return false;
  const std::uint32_t code = r.Word().Number();
  static constexpr CommandGroup kGroups[] = {
      &ResultCompute::AdapterCommands,  &ResultCompute::SettingCommands,
      &ResultCompute::FrameCommands,    &ResultCompute::LogCommands,
      &ResultCompute::CriteriaCommands, &ResultCompute::ResultCommands};
  CommandEnd end = CommandEnd::kNotInGroup;
  for (const CommandGroup group : kGroups) {
    end = (this->*group)(code, r);
    if (end != CommandEnd::kNotInGroup) break;
  }
  if (end == CommandEnd::kRefused) return false;
  caller = std::move(r);
  return end != CommandEnd::kFalse;
}

CommandEnd ResultCompute::AdapterCommands(std::uint32_t code, CommandRecord& r) {
  switch (code) {
    case kResetCold:
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      return CommandEnd::kTrue;
    case kConfigWordMonitor:
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      return Answer(zevl2::InitTesterMode(adapter, 0x4000, 1) == zevl2::kOk);
    case kConfigGroupStatus: {
      const bool ok = zevl2::InitTesterMode(adapter, 0, 1) == zevl2::kOk;
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      zevl2::FillRam(adapter, 0, 0, kMonitorRamWords);
      return Answer(ok);
    }
    case kConfigOnlyWordMonitor:
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      zevl2::WriteRegister(adapter, kConfigRegister, 0x5000);
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      zevl2::FillRam(adapter, 0, 0, kMonitorRamWords);
      zevl2::WriteRegister(adapter, kCommandRegister, kStartCommand);
      return CommandEnd::kTrue;
    case kResetHot:
      zevl2::WriteRegister(adapter, kProgramStartRegister, 0);
      zevl2::WriteRam(adapter, kClearedRamWord, 0);
      return CommandEnd::kTrue;
    case kSelection: Selection(r); return CommandEnd::kTrue;
    default: return CommandEnd::kNotInGroup;
  }
}

void ResultCompute::Selection(CommandRecord& r) {
  switch (r.buff.At(1)) {
    case kSelectionConfigure: zevl2::WriteRegister(adapter, kConfigRegister, 1); break;
    case kSelectionMark:
      selectedFlag = 1;  // the export has cleared every slot's flag first
      break;
    case kSelectionKeep2:
    case kSelectionKeep3: break;
    default: r.VALUE.Int = 1; break;
  }
}

CommandEnd ResultCompute::SettingCommands(std::uint32_t code, CommandRecord& /*r*/) {
  switch (code) {
    case kSelectChannelA: channel = kSlotChannelA; return CommandEnd::kTrue;
    case kSelectChannelB: channel = kSlotChannelB; return CommandEnd::kTrue;
    case kInvalidIsError: invalidIsError = 1; return CommandEnd::kTrue;
    case kInvalidIsNoError: invalidIsError = 0; return CommandEnd::kTrue;
    case kTestStartReset: ResetForTest(false); return CommandEnd::kTrue;
    case kTestEndReset: ResetForTest(true); return CommandEnd::kTrue;
    default: return CommandEnd::kNotInGroup;
  }
}

CommandEnd ResultCompute::FrameCommands(std::uint32_t code, CommandRecord& r) {
  switch (code) {
    case kMessage:
    case kMessageTerm:
    case kFlags:
    case kWordChange:
    case kWordInjectError:
    case kMessageDirect: return Answer(MessageCommand(code, r));
    case kLoadFrame: return Answer(LoadFrame(false));
    case kStartFrame: return Answer(LoadFrame(true));
    case kWait: Wait(r.buff.At(layout::wait::Time)); return CommandEnd::kTrue;
    case kResetFrame: ResetFrame(); return CommandEnd::kTrue;
    case kImposeMessage:
      if (OverlayLastElement(r.VALUE.Float)) return CommandEnd::kTrue;
      ErrorBox("Сообщение не может быть наложено!  ", "Ошибка");
      return CommandEnd::kRefused;
    default: return CommandEnd::kNotInGroup;
  }
}

void ResultCompute::Wait(std::uint16_t wait) {
  if (wait == layout::wait::kEndOfFrame) {
    zevl2::WaitFrameDone(adapter);
  } else {
    platform::Sleep(wait);
  }
}

CommandEnd ResultCompute::LogCommands(std::uint32_t code, CommandRecord& r) {
  switch (code) {
    case kOpenProtocolLog:
      OpenTestLog(protocolLog, r);
      frameNumber = 0;
      messageTotal = 0;
      keptResults.clear();
      return CommandEnd::kTrue;
    case kCloseProtocolLog:
      protocolLog.Close();
      messageTotal = 0;
      zevl2::WriteRegister(adapter, kCommandRegister, kResetCommand);
      return CommandEnd::kTrue;
    case kOpenErrorLog: OpenTestLog(errorLog, r); return CommandEnd::kTrue;
    case kCloseErrorLog: errorLog.Close(); return CommandEnd::kTrue;
    case kFixMonitorTrace: return Answer(MonitorCommand(code, r));
    case kTraceFiles:
      if (r.buff.At(layout::trace::Operation) == layout::trace::kTraceBegin) {
        OpenTraceLog(r.name);
      }
      return CommandEnd::kTrue;
    case kBuiltInInstruction: return Answer(BuiltInInstruction(r));
    default: return CommandEnd::kNotInGroup;
  }
}

CommandEnd ResultCompute::CriteriaCommands(std::uint32_t code, CommandRecord& r) {
  switch (code) {
    case kGetResult:
    case kOpenConfigCriteria:
    case kCloseConfigCriteria:
    case kOpenAlterCriteria:
    case kCloseAlterCriteria:
    case kOpenCriteria:
    case kCloseCriteria: return Answer(CriteriaCommand(code, r));
    case kOpenAlter: alterMode = 1; return CommandEnd::kTrue;
    case kCloseAlter: alterMode = 0; return CommandEnd::kTrue;
    case kAutho:
      if (alterMode) return CommandEnd::kTrue;
      if (!recordingCriteria) return CommandEnd::kRefused;
      return Answer(CriteriaCommand(code, r));
    case kTemplateSet:
    case kTemplateWordMonitor:
    case kTemplateRecords:
    case kTemplateRecord: return Answer(TemplateCommand(code, r));
    default: return CommandEnd::kNotInGroup;
  }
}

CommandEnd ResultCompute::ResultCommands(std::uint32_t code, CommandRecord& r) {
  switch (code) {
    case kAddReport: return Answer(FrameReport(r));
    case kNextResult:
    case kFinalReport: return Answer(ResultCommand(code, r));
    case kTaggedValue:
      taggedValues.Add(TaggedValue{
          r.name, r.buff.At(tagged::Tag), r.buff.At(tagged::Type),
          TaggedValue::Combine(r.buff.At(tagged::BitsLow), r.buff.At(tagged::BitsHigh))});
      return CommandEnd::kTrue;
    case kClearKeptResults: keptResults.clear(); return CommandEnd::kTrue;
    case kResetTables: {
      namespace reset = layout::reset;
      const std::uint16_t what = r.buff.At(reset::Tables);
      if (what & reset::kCriteriaTables) ClearAll();
      if (what & reset::kKeptResults) keptResults.clear();
      if (what & reset::kMessageTable) ClearMessageTable();
      return CommandEnd::kTrue;
    }
    default: return CommandEnd::kNotInGroup;
  }
}

bool ResultCompute::LoadFrame(bool start) {
  // An empty frame is only reported, as the callers expect, whether it holds no element or
  // was dropped (by RESET_FRAME, a frame report, a test's start) and nothing built it again:
  // a frame with no element is compiled and started like any other; a dropped one has
  // nothing to load.
  if (frame == nullptr || zevl2::GetFrameSize(frame) == 0) {
    ErrorBox("Попытка запуска пустого кадра", "Ошибка");
  }
  if (frame == nullptr) return true;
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

// The opening and closing of a test (UNDERTEST). Besides the tables and the frame, the opening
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

std::string ResultCompute::NextFrameHeader() {
  return platform::Format("__________________ КАДР #%d __________________", frameNumber++);
}

void ResultCompute::WriteFrameHeader() { protocolLog.WriteLine(NextFrameHeader()); }

bool ResultCompute::FrameReport(CommandRecord& r) {
  if (!criteriaSets.empty()) {
    const std::string header = NextFrameHeader();
    bool ok = false;
    {
      // The check and the description read the same frame: each message is read back once.
      // The check writes nothing into the protocol log, so the header goes out with the
      // frame's description in one write.
      const KeepReadBacks keep(this);
      ok = CheckCriteria(true);
      WriteMessageTexts(header);
    }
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
  WriteFrameHeader();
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
  if (r.dop_name == "SET_CURRENT_CHANNEL_A") channel = kSlotChannelA;
  if (r.dop_name == "SET_CURRENT_CHANNEL_B") channel = kSlotChannelB;
  if (r.dop_name == "PAUSE-12") AppendPause();
  if (r.name == "PULL_FROM_MONITOR" || r.name == "PASTE_DATA_CH_A" || r.name == "PASTE_DATA_CH_B") {
    return MonitorCommand(kBuiltInInstruction, r);
  }
  return true;
}

// A pause of 20 units, counted as a frame element once the frame holds it.
void ResultCompute::AppendPause() {
  if (frame == nullptr) frame = zevl2::CreateFrame(adapter);
  AppendElement(zevl2::CreateControlEntry(adapter, kshared::frame_control::kPause, 20));
}

// UNDERTEST's logs: the file in dop_name, emptied, stamped and headed with the test's name.
void ResultCompute::OpenTestLog(LogFile& log, const CommandRecord& r) {
  log.OpenEmptied(r.dop_name);
  if (&log == &protocolLog) frameNumber = 0;
  log.WriteHeading(r.name);
}

void ResultCompute::OpenTraceLog(const std::string& name) {
  if (protocolLog.IsOpen()) protocolLog.Close();
  protocolLog.OpenEmptied(name);
  frameNumber = 0;
}

}  // namespace devices
