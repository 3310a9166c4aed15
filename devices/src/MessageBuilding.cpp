// Message building: MESSAGE and MESSAGE_DIRECT records become frame elements, MESSAGE_TERM
// records pauses and other tester control entries, and the flag, word-change and injection
// records wait in the slot's queue for the next message.
#include <cassert>
#include <cstdint>
#include <string>

#include "ErrorBox.h"
#include "ErrorInjection.h"
#include "ResultCompute.h"
#include "kplatform/Text.h"
#include "kshared/BusCommandWord.h"
#include "kshared/MessageFormats.h"
#include "kshared/MessageRecords.h"
#include "kshared/MessageWordSelector.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/TesterControlRecords.h"
#include "kshared/WordModificationRecords.h"
#include "zevl2/Errors.h"

namespace devices {

namespace {

namespace sent = kshared::message_record::message;
namespace handmade = kshared::message_record::direct;
using kshared::bus::kMaxDataWords;  // data word slots of a message
namespace word = kshared::message_word;
namespace fmt = kshared::message_format;
namespace term = kshared::tester_record::term;
using term::kLongestEntryTime;               // the time word of any entry but a pause
constexpr std::int64_t kPauseChunk = 15000;  // longest pause one entry holds (quarter us)
constexpr std::int64_t kUnitsPerMicrosecond = 4;
constexpr std::uint32_t kWordsPerControlEntry = 3;  // code, parameter, value

std::uint8_t High(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
std::uint8_t Low(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }

}  // namespace

std::uint16_t ResultCompute::MessageFormatOf(std::uint16_t type) {
  // By message kind.
  static constexpr std::uint8_t kFormats[] = {fmt::kBcToRt,
                                              fmt::kRtToBc,
                                              fmt::kRtToRt,
                                              fmt::kBroadcastBcToRt,
                                              fmt::kBroadcastRtToRt,
                                              fmt::kModeCode,
                                              fmt::kModeCodeDataOut,
                                              fmt::kModeCodeDataIn,
                                              fmt::kBroadcastModeCode,
                                              fmt::kBroadcastModeCodeData};
  const std::uint8_t t = Low(type);
  const std::uint16_t format = t < sizeof kFormats ? kFormats[t] : fmt::kUnchecked;
  return static_cast<std::uint16_t>((type & 0xFF00) | format);
}

std::uint8_t ResultCompute::MapWordType(std::uint16_t wordType) {
  switch (wordType) {
    case word::Command1: return zevl2::kWordIdCw1;
    case word::Command2: return zevl2::kWordIdCw2;
    case word::Status1: return zevl2::kWordIdSw1;
    case word::Status2: return zevl2::kWordIdSw2;
    default:
      return wordType >= word::FirstData && wordType <= word::LastData
                 ? static_cast<std::uint8_t>(wordType - word::FirstData)
                 : 0;
  }
}

std::uint8_t ResultCompute::WordTypeMask(std::uint16_t wordType) {
  switch (wordType) {
    case word::Command1: return zevl2::kWordCw1;
    case word::Command2: return zevl2::kWordCw2;
    case word::Status1: return zevl2::kWordSw1;
    case word::Status2: return zevl2::kWordSw2;
    default: return zevl2::kWordData;
  }
}

zevl2::MessageDescription* ResultCompute::BuildMessageBuffer(zevl2::MessageDescription& d,
                                                             CommandRecord& r) {
  const std::uint16_t format = MessageFormatOf(High(r.buff.At(sent::KindAddress1)));
  if (format < fmt::kBcToRt || format > fmt::kBroadcastModeCodeData) return nullptr;
  const std::uint16_t w2 = r.buff.At(sent::KindAddress1);
  const std::uint16_t w3 = r.buff.At(sent::Subaddress1Count);
  const std::uint16_t w4 = r.buff.At(sent::Address2Subaddress2);
  const std::uint16_t w7 = r.buff.At(sent::RoleChannel);
  const std::int32_t ch = Low(w7) != 0 ? OtherChannel(channel) : channel;
  const auto options = static_cast<std::uint8_t>(ch | High(w7));
  std::uint16_t data[kMaxDataWords];
  for (int i = 0; i < kMaxDataWords; ++i) data[i] = r.buff.Peek(sent::FirstData + i);

  std::uint8_t rtA = Low(w2);
  std::uint8_t saA = High(w3);
  std::uint8_t rtB = 0;
  std::uint16_t saB = 0;
  std::uint8_t count = Low(w3);
  switch (format) {
    case fmt::kRtToRt:
    case fmt::kBroadcastRtToRt:
      rtA = High(w4);
      saA = Low(w4);
      rtB = Low(w2);
      saB = High(w3);
      break;
    case fmt::kModeCode:
    case fmt::kBroadcastModeCode:
    case fmt::kModeCodeDataIn:
    case fmt::kModeCodeDataOut:
    case fmt::kBroadcastModeCodeData:
      // Mode codes go to subaddress 0 unless the test names 31.
      saA = High(w3) == 31 ? 31 : 0;
      rtB = Low(w3);  // the mode code
      saB = data[0];  // the mode's data word
      count = (format == fmt::kModeCode || format == fmt::kBroadcastModeCode) ? 0 : 1;
      break;
    default: break;
  }
  zevl2::ClearLastError();
  zevl2::MakeMessageDescription(&d, static_cast<std::uint8_t>(format), rtA, saA, rtB, saB, count,
                                data, r.buff.At(sent::Status1), r.buff.At(sent::Status2), options,
                                0);
  const std::int32_t error = zevl2::GetLastErrorCode();
  if (error != zevl2::kOk) {
    ErrorBox(platform::Format("Ошибка #%d (ZEVL2) при формировании буфера сообщения \n  \"%s\"",
                              error, r.name.c_str()),
             kLibraryCaption);
    return nullptr;
  }
  return &d;
}

bool ResultCompute::MessageCommand(std::uint32_t code, CommandRecord& r) {
  using namespace kshared::tester;
  switch (code) {
    case kMessage: return AddMessage(r, false);
    case kMessageDirect: return AddMessage(r, true);
    case kMessageTerm: return AppendTerm(r);
    case kFlags:
    case kWordChange:
    case kWordInjectError: return QueueModification(code, r);
    default: return true;
  }
}

// MESSAGE and MESSAGE_DIRECT. The message's entry in the message table stands only
// while the message is in the frame: an append that fails takes the entry back, so read-back
// never looks for a message the frame does not hold.
bool ResultCompute::AddMessage(CommandRecord& r, bool direct) {
  // A hand-made message has slots for 32 data words; more would land on the command and status
  // word slots.
  if (direct && High(r.buff.At(handmade::CountChannel)) > kMaxDataWords) {
    return Refuse(
        r,
        platform::Format("Сообщение \"%s\" не добавлено: %d слов данных, больше %d.",
                         r.name.c_str(), High(r.buff.At(handmade::CountChannel)), kMaxDataWords),
        zevl2::kErrBadArgument);
  }
  if (frame == nullptr) frame = zevl2::CreateFrame(adapter);
  if (frame == nullptr) {
    // Text and caption swapped on purpose: operators know this box by its title.
    ErrorBox("Ошибка", "Кадр не может быть создан! ");
    return true;
  }
  if (direct) {
    FillDirectMessage(r);
  } else {
    zevl2::MessageDescription d;
    if (BuildMessageBuffer(d, r) == nullptr) return !invalidIsError;
    currentMessage = zevl2::CreateMessage(adapter, &d);
  }
  // The entry's number is how the check and the descriptions find the message in the frame.
  assert(messageCounter == frame->count && "a message numbered off its frame");
  // Word 0 is the message class in both records.
  messageTable.Add(r.name, r.dop_name, r.buff.At(sent::Class), messageCounter);
  ApplyQueuedCommands();
  // The frame takes the message itself; only one it refused is freed here.
  if (zevl2::MoveToFrame(frame, currentMessage) != zevl2::kOk) {
    // Text and caption swapped on purpose: operators know this box by its title.
    ErrorBox("Ошибка", platform::Format("Сообщение: \"%s\" не добавлено!  ", r.name.c_str()));
    messageTable.PopBack();
    if (currentMessage != nullptr) zevl2::DestroyMessage(currentMessage);
  } else {
    ++messageCounter;
    ++messagesInFrame;
  }
  currentMessage = nullptr;
  return true;
}

// The words of a hand-made message: word 1 says which the tester transmits, word 2 which it
// expects; the values stand in words 4 to 7 and the data from word 8.
void ResultCompute::FillDirectMessage(const CommandRecord& r) {
  const std::uint16_t w3 = r.buff.Peek(handmade::CountChannel);
  assert((channel == kSlotChannelA || channel == kSlotChannelB) && "a slot on no bus channel");
  const std::int32_t ch = (w3 & 1) != 0 ? OtherChannel(channel) : channel;
  currentMessage = zevl2::CreateBlankMessage(adapter, static_cast<std::uint8_t>(ch | 0x40));
  if (currentMessage == nullptr) return;  // the append then fails and says so
  const std::uint16_t transmitted = r.buff.Peek(handmade::Transmitted);
  const std::uint16_t expected = r.buff.Peek(handmade::Expected);
  struct Word {
    std::uint8_t bit;
    std::uint8_t id;
    int recordWord;
  };
  static constexpr Word kWords[] = {{zevl2::kWordCw1, zevl2::kWordIdCw1, handmade::Command1},
                                    {zevl2::kWordCw2, zevl2::kWordIdCw2, handmade::Command2},
                                    {zevl2::kWordSw1, zevl2::kWordIdSw1, handmade::Status1},
                                    {zevl2::kWordData, 0, handmade::FirstData},
                                    {zevl2::kWordSw2, zevl2::kWordIdSw2, handmade::Status2}};
  for (const Word& w : kWords) {
    const std::uint8_t mode = (transmitted & w.bit) ? 1 : (expected & w.bit) ? 3 : 0;
    if (mode == 0) continue;
    if (w.bit != zevl2::kWordData) {
      zevl2::SetWordMode(currentMessage, w.id, mode, r.buff.Peek(w.recordWord));
      continue;
    }
    for (int i = 0; i < High(w3); ++i) {
      zevl2::SetWordMode(currentMessage, static_cast<std::uint8_t>(i), mode,
                         r.buff.Peek(handmade::FirstData + i));
    }
  }
}

// Hands a new element to the frame, or frees it; only an element the frame took is counted.
bool ResultCompute::AppendElement(zevl2::FrameMessage* element) {
  if (element == nullptr) return false;
  const bool appended = frame != nullptr && zevl2::MoveToFrame(frame, element) == zevl2::kOk;
  if (!appended) zevl2::DestroyMessage(element);
  if (appended) ++messageCounter;
  return appended;
}

// MESSAGE_TERM (6): a control entry; a pause longer than one entry holds is split into entries
// of 15000 units and the rest. Lengths are worked out in 64 bits, so a long pause cannot wrap.
bool ResultCompute::AppendTerm(CommandRecord& r) {
  if (frame == nullptr) frame = zevl2::CreateFrame(adapter);
  const std::int64_t given = (r.buff.Peek(term::Mask) & term::kTimeTagged) != 0
                                 ? taggedValues.ValueByTag(term::kTimeTagged)
                                 : r.VALUE.Int;
  // The tagged value was this term's alone: the next term's variable brings its own, and the
  // first tag of a kind is the one read.
  taggedValues.Clear();
  const std::uint16_t opcode = r.buff.Peek(term::Code);
  std::int64_t length = given;
  if (opcode == term::kPauseCode) {
    if (given < 0) {
      return Refuse(r,
                    platform::Format("Пауза не добавлена: длительность %lld меньше нуля.",
                                     static_cast<long long>(given)),
                    zevl2::kErrBadArgument);
    }
    length = given * kUnitsPerMicrosecond;
    const std::int64_t chunks = length > kPauseChunk ? length / kPauseChunk : 0;
    // Every entry takes three words of tester memory: a pause that cannot be loaded is refused
    // before the frame grows by it.
    const std::uint32_t room = adapter->testerMemorySize / kWordsPerControlEntry;
    if (chunks + 1 > static_cast<std::int64_t>(room)) {
      return Refuse(r,
                    platform::Format("Пауза не добавлена: %lld мкс не помещаются в память "
                                     "тестера.",
                                     static_cast<long long>(given)),
                    zevl2::kErrRange);
    }
    for (std::int64_t i = 0; i < chunks; ++i) {
      AppendElement(zevl2::CreateControlEntry(adapter, opcode, kPauseChunk));
    }
    if (chunks > 0) length %= kPauseChunk;
  } else if (given < 0 || given > kLongestEntryTime) {
    // Any other entry holds its time in one word: cut, it would be another time.
    return Refuse(
        r,
        platform::Format("Элемент кадра не добавлен: время %lld вне пределов 0..%lld.",
                         static_cast<long long>(given), static_cast<long long>(kLongestEntryTime)),
        zevl2::kErrRange);
  }
  AppendElement(zevl2::CreateControlEntry(adapter, opcode, static_cast<std::uint16_t>(length)));
  return true;
}

// FLAGS, WORD_CHANGE and WORD_INJ_ERROR: the words that the record's word 0
// marks as variable take the tagged values, then the record waits for the next message.
bool ResultCompute::QueueModification(std::uint32_t code, CommandRecord& r) {
  using namespace kshared::tester;
  namespace modification = kshared::word_modification;
  namespace flags = modification::flags;
  namespace change = modification::word_change;
  namespace inject = modification::inject;
  const std::uint16_t vary = r.buff.At(modification::Mask);
  const auto tag = [&](int t) { return static_cast<std::uint16_t>(taggedValues.ValueByTag(t)); };
  CommandRecord queued(r);
  CommandRecord& target = code == kFlags ? r : queued;  // FLAGS hands the values back too
  // The word of the attribute with this index takes its tagged value, when it names a variable.
  const auto take = [&](int index, int word) {
    const std::uint16_t bit = kshared::tagged_value::TagOf(index);
    if (vary & bit) target.buff.At(word) = tag(bit);
  };
  // A variable offset is added to the word selected.
  const auto addOffset = [&](int index, int word) {
    const std::uint16_t bit = kshared::tagged_value::TagOf(index);
    if (vary & bit) {
      target.buff.At(word) = static_cast<std::uint16_t>(target.buff.At(word) + tag(bit));
    }
  };
  if (code == kFlags) {
    take(flags::IndexWords, flags::Words);
    take(flags::IndexAction, flags::Action);
  } else if (code == kWordChange) {
    take(change::IndexWord, change::Word);
    addOffset(change::IndexOffset, change::Word);
    take(change::IndexValue, change::Value);
  } else {
    take(inject::IndexWord, inject::Word);
    addOffset(inject::IndexOffset, inject::Word);
    take(inject::IndexDistortion, inject::Distortion);
    take(inject::IndexBit, inject::Bit);
    take(inject::IndexDuration, inject::Duration);
  }
  taggedValues.Clear();
  if (code == kFlags) queued = r;
  if (code == kWordInjectError) {
    const std::uint16_t kind = queued.buff.At(inject::Distortion);
    const std::uint16_t bit = queued.buff.At(inject::Bit);
    const std::uint16_t ns = queued.buff.At(inject::Duration);
    if (DistortionUsesBit(kind) && bit > kMaxDistortionBit) {
      return Refuse(
          r,
          platform::Format("Ошибка не впрыснута: номер бита %d больше %d.", bit, kMaxDistortionBit),
          zevl2::kErrBadArgument);
    }
    if (DistortionUsesTime(kind) && ns > kMaxDistortionNs) {
      return Refuse(r,
                    platform::Format("Ошибка не впрыснута: искажение %d нс длиннее "
                                     "полубита (%d нс).",
                                     ns, kMaxDistortionNs),
                    zevl2::kErrBadArgument);
    }
  }
  queuedCommands.push_back(queued);
  queuePending = 1;
  return true;
}

}  // namespace devices
