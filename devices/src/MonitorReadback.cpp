// The adapter's bus monitor read back: traced into the protocol log, pulled into the library's
// monitor buffer and pasted from there as a message's response; and the random load run.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ResultCompute.h"
#include "kplatform/Text.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "kshared/MessageWordSelector.h"
#include "kshared/StoredWordId.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"

namespace devices {

namespace {

using namespace kshared::word_id;

constexpr std::uint16_t kClearedRamWord = 256;

// One buffer for the whole library: every slot pastes the last pull, whoever made it.
constexpr std::int32_t kMonitorBufferWords = 150;
std::uint16_t monitorBuffer[kMonitorBufferWords] = {};
std::int32_t monitorCount = 0;

constexpr int kLoadPasses = 10;
constexpr int kLoadMessages = 600;
constexpr std::uint16_t kLoadWaitTime = 700;

}  // namespace

bool ResultCompute::MonitorCommand(std::uint32_t code, CommandRecord& r) {
  if (code == kshared::tester::kFixMonitorTrace) {
    TraceMonitor();
    return true;
  }
  if (r.name == "PULL_FROM_MONITOR") {
    PullFromMonitor();
    return true;
  }
  return PasteMonitorData(r);
}

// FIX_MONITOR_TRACE: a frame header, then each monitored word with its identification.
void ResultCompute::TraceMonitor() {
  WriteFrameHeader();
  const std::uint16_t n = zevl2::ReadRegister(adapter, kshared::board_register::kMonitorCount);
  for (std::uint32_t i = 0; i < n; i += 2) {
    const std::uint16_t word = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(i));
    const std::uint16_t id = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(i + 1));
    const std::string meaning = platform::Format("канал %s%s%s", (id & kIdChannelB) ? "Б" : "А",
                                                 (id & kIdCommandSync) ? ", КС/ОС" : ", СД",
                                                 (id & kIdError) ? ", Ошибка" : "");
    protocolLog.WriteLine(
        platform::Format("addr=%4.4X  word=%4.4X id=%4.4X (%s)", i, word, id, meaning.c_str()));
  }
}

// PULL_FROM_MONITOR: the first monitored words into the library's buffer; pastes start again
// at adapter RAM word 0.
void ResultCompute::PullFromMonitor() {
  std::int32_t n = zevl2::ReadRegister(adapter, kshared::board_register::kMonitorCount);
  pasteAddress = 0;
  if (n > kMonitorBufferWords - 1) n = kMonitorBufferWords - 1;
  for (std::int32_t i = 0; i <= n; ++i) {
    monitorBuffer[i] = zevl2::ReadRam(adapter, static_cast<std::uint16_t>(i));
  }
  monitorCount = n;
}

// PASTE_DATA_CH_A / _B: the pulled command and status words of one channel become the response
// of the message named in dop_name. The message's result word must have been set by a compile
// (0 would point the paste at the program's first word), and every pasted word must fit in
// adapter RAM: both are checked before anything is written.
bool ResultCompute::PasteMonitorData(CommandRecord& r) {
  namespace builtin = kshared::tester_record::builtin;
  std::int32_t skip = r.buff.At(builtin::Skip) == builtin::kSkipTagged
                          ? taggedValues.ValueByTag(builtin::kSkipTag)
                          : r.buff.At(builtin::Skip);
  taggedValues.Clear();
  const bool channelB = r.name == "PASTE_DATA_CH_B";
  zevl2::FrameMessage* element =
      frame != nullptr ? zevl2::GetFrameElement(frame, messageTable.IdByName(r.dop_name)) : nullptr;
  if (element == nullptr) return true;
  const int slot = zevl2::SlotOfWordBit(
      r.buff.At(builtin::StatusWord) == kshared::message_word::Status2 ? zevl2::kWordSw2
                                                                       : zevl2::kWordSw1);
  const std::uint32_t resultAddress = element->slots[slot].resultAddress;
  if (resultAddress == 0) {
    return Refuse(platform::Format("Ответ сообщения \"%s\" не подставлен: кадр не загружен, "
                                   "слова результата нет.",
                                   r.dop_name.c_str()),
                  zevl2::kErrBadArgument);
  }

  // The pairs to paste, chosen before anything is written.
  std::uint16_t pairs[kMonitorBufferWords];
  std::int32_t words = 0;
  bool skipped = false;
  bool lastWasSkipped = false;
  std::uint16_t lastSkipped = 0;
  for (std::int32_t i = 0; i < monitorCount; i += 2) {
    const std::uint16_t value = monitorBuffer[i];
    const std::uint16_t status = monitorBuffer[i + 1];
    if (((status & kIdChannelB) != 0) != channelB) continue;
    if (skip > 0) {
      --skip;
      lastSkipped = value;
      skipped = lastWasSkipped = true;
      continue;
    }
    // The repeat of the last skipped word as a command or status word belongs to it too.
    const bool repeat =
        lastWasSkipped && skipped && value == lastSkipped && (status & kIdCommandSync) != 0;
    lastWasSkipped = false;
    if (repeat) continue;
    if (value == 0 && status == 0) break;
    if ((status & kIdCommandSync) == 0) continue;
    pairs[words++] = value;
    pairs[words++] = status;
  }
  const std::uint32_t ramEnd = std::min<std::uint32_t>(zevl2::GetRamSize(adapter), 0x10000);
  const std::int64_t end = static_cast<std::int64_t>(pasteAddress) + words + 2;
  if (pasteAddress < 0 || end > ramEnd || resultAddress >= adapter->testerMemorySize) {
    return Refuse(platform::Format("Ответ сообщения \"%s\" не подставлен: адрес %d выходит за "
                                   "пределы памяти адаптера.",
                                   r.dop_name.c_str(), pasteAddress),
                  zevl2::kErrRange);
  }

  zevl2::WriteTesterRam(adapter, resultAddress, static_cast<std::uint16_t>(pasteAddress));
  for (std::int32_t i = 0; i < words; ++i) {
    zevl2::WriteRam(adapter, static_cast<std::uint16_t>(pasteAddress + i), pairs[i]);
  }
  pasteAddress += words;
  zevl2::WriteRam(adapter, static_cast<std::uint16_t>(pasteAddress), 0);
  zevl2::WriteRam(adapter, static_cast<std::uint16_t>(pasteAddress + 1), 0);
  pasteAddress += 2;
  return true;
}

// "code_7_1": ten frames of 600 messages of random data to the terminal, subaddress and word
// count of the frame's first message, each run and counted into a result entry.
std::int32_t ResultCompute::RandomLoadRun() {
  zevl2::FrameMessage* first = frame != nullptr ? zevl2::GetFrameElement(frame, 0) : nullptr;
  if (first == nullptr) return 1;
  const std::uint16_t cw = zevl2::GetMessageWord(first, zevl2::kWordIdCw1);
  const auto address = static_cast<std::uint8_t>(kshared::bus::AddressOf(cw));
  const auto subaddress = static_cast<std::uint8_t>(kshared::bus::SubaddressOf(cw));
  const auto count = static_cast<std::uint8_t>(kshared::bus::CountOf(cw));
  if (currentMessage != nullptr) zevl2::DestroyMessage(currentMessage);
  currentMessage = nullptr;
  zevl2::DestroyFrame(frame);
  frame = nullptr;

  std::srand(static_cast<unsigned>(std::clock()));
  const auto status = static_cast<std::uint16_t>(address << 11);
  const auto options = static_cast<std::uint8_t>((channel & 0xFF) | 0x40);
  for (int pass = 0; pass < kLoadPasses; ++pass) {
    zevl2::WriteRam(adapter, kClearedRamWord, 0);
    zevl2::FrameList* load = zevl2::CreateFrame(adapter);
    for (int m = 0; m < kLoadMessages; ++m) {
      std::uint16_t data[32];
      for (std::uint16_t& w : data) w = static_cast<std::uint16_t>(std::rand());
      zevl2::MessageDescription d;
      zevl2::MakeMessageDescription(&d, kshared::message_format::kBcToRt, address, subaddress, 0, 0,
                                    count, data, status, status, options, 0);
      zevl2::FrameMessage* message = zevl2::CreateMessage(adapter, &d);
      zevl2::AppendToFrame(load, message);
      if (message != nullptr) zevl2::DestroyMessage(message);
    }
    zevl2::InitTesterMode(adapter, 0, 1);
    zevl2::CompileFrame(load, kLoadWaitTime);
    zevl2::WriteCommandRegister(adapter, 2);
    zevl2::WaitFrameDone(adapter);

    ResultEntry entry;
    if (!messageTable.Empty()) {
      entry.name = messageTable[0].name;
      entry.configuration = messageTable[0].configuration;
    }
    entry.checks = kLoadMessages;
    for (int m = 0; m < kLoadMessages; ++m) {
      const std::int32_t result = zevl2::GetMessageResult(load, m, nullptr, nullptr, nullptr, 0);
      if (result != 0) ++entry.errors;
      if (result == zevl2::kResultUnexpectedBusy) ++entry.busyReplies;
    }
    checkResults.push_back(entry);
    keptResults.push_back(entry);
    if (load != nullptr) zevl2::DestroyFrame(load);
  }
  return 0;
}

}  // namespace devices
