// Error injection and the other queued word modifications: the flag, word-change and
// injection records waiting in the slot's queue are applied to the message being built.
#include "ErrorInjection.h"

#include <cstdint>
#include <string>

#include "ErrorBox.h"
#include "ResultCompute.h"
#include "kplatform/Text.h"
#include "kshared/TesterCommandNumbers.h"
#include "kshared/WordModificationRecords.h"

namespace devices {

namespace {

namespace flags = kshared::word_modification::flags;
namespace change = kshared::word_modification::word_change;
namespace inject = kshared::word_modification::inject;
using enum change::ChangeKind;

// Whole ticks of t, and whole ticks left of half a bit after t, both cut towards zero.
std::int32_t TicksOf(std::int32_t ns) { return static_cast<std::int32_t>(ns / kDistortionTickNs); }
std::int32_t TicksLeftOf(std::int32_t ns) {
  return static_cast<std::int32_t>(kHalfBitTicks - ns / kDistortionTickNs);
}

// The control bit that a word change flips, besides setting the word's dead time.
std::uint8_t ToggledBit(std::uint16_t kind) {
  switch (kind) {
    case kCdChange: return 2;
    case kSynchroChange: return 8;
    case kChannelAnother: return 4;
    default: return 0;
  }
}

// The new value of word w for the kinds of word change that set a value; false for the kinds
// that set the word's dead time instead.
bool ChangedValue(std::uint16_t kind, std::uint16_t w, std::uint16_t value,
                  std::uint16_t& changed) {
  // Not through the shared field functions: an injected field takes the test's value as it
  // stands, not cut to the field's width (only the flag bits are), so a fault may set any bits.
  switch (kind) {
    case kValue: changed = value; return true;
    case kValueAddress:
      changed = static_cast<std::uint16_t>((w & 0x07FF) | (value << 11));
      return true;
    case kValueTransmitReceive:
      changed = static_cast<std::uint16_t>((w & 0xFBFF) | (value != 0 ? 0x400 : 0));
      return true;
    case kValueSubaddress:
      changed = static_cast<std::uint16_t>((w & 0xFC1F) | (value << 5));
      return true;
    case kValueWordCount: changed = static_cast<std::uint16_t>((w & 0xFFE0) | value); return true;
    case kValueBitSet:
      changed = static_cast<std::uint16_t>((w & 0xF800) | (value & 0x7FF));
      return true;
    default: return false;
  }
}

}  // namespace

bool DistortionUsesBit(std::uint16_t kind) {
  return kind >= inject::kSkipBit && kind <= inject::kRectify;
}

bool DistortionUsesTime(std::uint16_t kind) {
  switch (kind) {
    case inject::kSynchroShiftLeft:
    case inject::kSynchroShiftRight:
    case inject::kSignLeft:
    case inject::kSignRight:
    case inject::kParityLeft:
    case inject::kParityRight: return true;
    default: return false;
  }
}

std::uint16_t DistortionParameter(std::uint16_t kind, std::uint16_t bitNumber,
                                  std::uint16_t timeNs) {
  const std::int32_t b2 = 2 * static_cast<std::int32_t>(bitNumber);
  const std::int32_t t = timeNs;
  std::int32_t p = 0;
  // One kind a line, as a table.
  // clang-format off
  switch (kind) {
    case inject::kSynchroShiftLeft: p = TicksLeftOf(t) * 64 + 2; break;
    case inject::kSynchroShiftRight: p = (TicksOf(t) * 64) | 0x4003; break;
    case inject::kSkipBit: p = (b2 + 6) | 0x8600; break;
    case inject::kSignLeft: p = (b2 + 4) | (TicksLeftOf(t) * 64); break;
    case inject::kSignRight: p = (b2 + 5) | 0x4000 | (TicksOf(t) * 64); break;
    case inject::kSignInvert: p = (b2 + 4) | 0x4600; break;
    case inject::kRectify: p = t != 0 ? ((b2 + 5) | 0x4000) : ((b2 + 4) | 0x2C0); break;
    case inject::kParityLeft: p = (TicksLeftOf(t) * 64) | 0x26; break;
    case inject::kParityRight: p = (TicksOf(t) * 64) | 0x4027; break;
    case inject::kParityInvert: p = 0x4626; break;
    case inject::kShorten1Bit: p = 0xC003; break;
    case inject::kShorten2Bits: p = 0xC002; break;
    case inject::kShorten3Bits: p = 0xC001; break;
    case inject::kLengthen1Bit: p = 0xC004; break;
    case inject::kLengthen2Bits: p = 0xC005; break;
    case inject::kLengthen3Bits: p = 0xC006; break;
    case inject::kSynchro111100: case inject::kSynchro000011: p = 0x4303; break;
    case inject::kSynchro110000: case inject::kSynchro001111: p = 0x4302; break;
    case inject::kSynchro111001: case inject::kSynchro000110: p = 0x4305; break;
    case inject::kSynchro011000: case inject::kSynchro100111: p = 0x4300; break;
    default: break;
  }
  // clang-format on
  return static_cast<std::uint16_t>(p & 0xFFFF);
}

// Each queued record in order. A record that finds nothing to work on stops the walk and
// leaves the whole queue (and the tagged values) for the next message, which applies it again.
void ResultCompute::ApplyQueuedCommands() {
  for (const CommandRecord& q : queuedCommands) {
    bool applied = true;
    switch (q.Word().Number()) {
      case kshared::tester::kFlags: applied = ApplyFlags(q); break;
      case kshared::tester::kWordChange: applied = ApplyWordChange(q); break;
      case kshared::tester::kWordInjectError: applied = ApplyInjection(q); break;
      default: break;
    }
    if (!applied) return;
  }
  taggedValues.Clear();
  queuedCommands.clear();
  queuePending = 0;
}

// FLAGS: the word bits and what to do with them.
bool ResultCompute::ApplyFlags(const CommandRecord& q) {
  const char* missing = nullptr;
  if (frame == nullptr) {
    missing = "Флаг не выставлен. Нет кадра.";
  } else if (messageTable.Empty()) {
    missing = "Флаг не выставлен. Нет сообщений в кадре.";
  } else if (currentMessage == nullptr) {
    missing = "Флаг не выставлен.  Нет текущего сообщения.";
  }
  if (missing != nullptr) {
    ErrorBox(missing, "Ошибка");
    return false;
  }
  const auto bits = static_cast<std::uint8_t>(q.buff.Peek(flags::Words));
  switch (q.buff.Peek(flags::Action)) {
    case flags::kSetCheck: zevl2::SetExpectedWords(currentMessage, bits, 0); break;
    case flags::kResetCheck: zevl2::SetExpectedWords(currentMessage, 0, bits); break;
    case flags::kSetTransmit: zevl2::SetTransmittedWords(currentMessage, bits, 0); break;
    case flags::kResetTransmit: zevl2::SetTransmittedWords(currentMessage, 0, bits); break;
    default: break;
  }
  return true;
}

// WORD_CHANGE: the word type, the kind of change, its value.
bool ResultCompute::ApplyWordChange(const CommandRecord& q) {
  if (currentMessage == nullptr) {
    ErrorBox("Ошибка не впрыснута.  Нет текущего сообщения.", "Ошибка");
    return false;
  }
  const std::uint16_t kind = q.buff.Peek(change::Kind);
  const std::uint16_t value = q.buff.Peek(change::Value);
  const std::uint8_t id = MapWordType(q.buff.Peek(change::Word));
  const std::uint16_t w = zevl2::GetMessageWord(currentMessage, id);
  std::uint16_t changed = w;
  if (ChangedValue(kind, w, value, changed)) {
    zevl2::SetMessageWord(currentMessage, id, changed);
    return true;
  }
  // The word's dead time (given in us, or in ticks for ONLY_GAP_TICK) and a flipped control
  // bit. A time beyond 16 bits is passed on as the largest so that the adapter refuses it
  // instead of a wrapped, short one being set.
  const std::uint32_t units = kind == kOnlyGapTick ? value : std::uint32_t{value} * 4u;
  const zevl2::WordControl control{id, static_cast<std::uint16_t>(units > 0xFFFF ? 0xFFFF : units),
                                   static_cast<std::uint8_t>(0x80 | ToggledBit(kind)), 0xC000};
  if (zevl2::SetWordControlRecord(currentMessage, &control) == nullptr) {
    // Text and caption swapped on purpose: operators know this box by its title.
    ErrorBox("Ошибка", platform::Format("Ошибка в сообщение \"%s\" не внесена!  ", q.name.c_str()));
  }
  return true;
}

// WORD_INJ_ERROR: the word type, the distortion, its bit, its time.
bool ResultCompute::ApplyInjection(const CommandRecord& q) {
  if (currentMessage == nullptr) {
    // Text and caption swapped on purpose: operators know this box by its title.
    ErrorBox("Ошибка", "Ошибка не впрыснута. Нет текущего сообщения.");
    return false;
  }
  const std::uint16_t wordType = q.buff.Peek(inject::Word);
  // Flags 0x50 add the parameter to the word, so the tester program carries it.
  const zevl2::WordControl control{
      MapWordType(wordType), 0, 0x50,
      DistortionParameter(q.buff.Peek(inject::Distortion), q.buff.Peek(inject::Bit),
                          q.buff.Peek(inject::Duration))};
  if (zevl2::SetWordControlRecord(currentMessage, &control) == nullptr) {
    // Text and caption swapped on purpose: operators know this box by its title.
    ErrorBox("Ошибка", platform::Format("Ошибка в сообщение \"%s\" не внесена!  ", q.name.c_str()));
    return true;  // nothing was injected, so the message is not marked
  }
  if (!messageTable.Empty()) {
    MessageEntry& entry = messageTable.Back();
    entry.injected = 1;
    entry.injectedWords |= WordTypeMask(wordType);
  }
  return true;
}

}  // namespace devices
