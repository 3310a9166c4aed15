// Error injection and the other queued word modifications: the flag, word-change and
// injection records waiting in the slot's queue are applied to the message being built.
#include "ErrorInjection.h"

#include <cstdint>
#include <string>

#include "ResultCompute.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

namespace devices {

namespace {

void ErrorBox(const std::string& text, const std::string& caption) {
  platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONERROR);
}

// Whole ticks of t, and whole ticks left of half a bit after t, both cut towards zero.
std::int32_t TicksOf(std::int32_t ns) { return static_cast<std::int32_t>(ns / kDistortionTickNs); }
std::int32_t TicksLeftOf(std::int32_t ns) {
  return static_cast<std::int32_t>(kHalfBitTicks - ns / kDistortionTickNs);
}

enum FlagAction : std::uint16_t {
  kSetCheck = 1,
  kResetCheck = 2,
  kSetTransmit = 4,
  kResetTransmit = 8
};

enum ChangeKind : std::uint16_t {
  kCdChange = 1,
  kSynchroChange = 3,
  kChannelAnother = 7,
  kOnlyGapTick = 11,
  kValue = 12,
  kValueAddress = 20,
  kValueTransmitReceive = 21,
  kValueSubaddress = 22,
  kValueWordCount = 23,
  kValueBitSet = 24,
};

// The control bit that a word change flips, besides setting the word's dead time.
std::uint8_t ToggledBit(std::uint16_t kind) {
  switch (kind) {
    case kCdChange:
      return 2;
    case kSynchroChange:
      return 8;
    case kChannelAnother:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

bool DistortionUsesBit(std::uint16_t kind) { return kind >= 3 && kind <= 7; }

bool DistortionUsesTime(std::uint16_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 8:
    case 9:
      return true;
    default:
      return false;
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
    case 1: p = TicksLeftOf(t) * 64 + 2; break;                 // SYNCHRO_SHIFT_LEFT
    case 2: p = (TicksOf(t) * 64) | 0x4003; break;              // SYNCHRO_SHIFT_RIGHT
    case 3: p = (b2 + 6) | 0x8600; break;                       // SKIP_BIT
    case 4: p = (b2 + 4) | (TicksLeftOf(t) * 64); break;        // SIGN_LEFT
    case 5: p = (b2 + 5) | 0x4000 | (TicksOf(t) * 64); break;   // SIGN_RIGHT
    case 6: p = (b2 + 4) | 0x4600; break;                       // SIGN_INVERT
    case 7: p = t != 0 ? ((b2 + 5) | 0x4000) : ((b2 + 4) | 0x2C0); break;  // RECTIFY
    case 8: p = (TicksLeftOf(t) * 64) | 0x26; break;            // PARITY_LEFT
    case 9: p = (TicksOf(t) * 64) | 0x4027; break;              // PARITY_RIGHT
    case 10: p = 0x4626; break;                                 // PARITY_INVERT
    case 11: p = 0xC003; break;                                 // SHORTING_1_BIT
    case 12: p = 0xC002; break;                                 // SHORTING_2_BIT
    case 13: p = 0xC001; break;                                 // SHORTING_3_BIT
    case 14: p = 0xC004; break;                                 // LENGTHENING_1_BIT
    case 15: p = 0xC005; break;                                 // LENGTHENING_2_BIT
    case 16: p = 0xC006; break;                                 // LENGTHENING_3_BIT
    case 17: case 21: p = 0x4303; break;                        // SYNCHRO_111100, _000011
    case 18: case 22: p = 0x4302; break;                        // SYNCHRO_110000, _001111
    case 19: case 23: p = 0x4305; break;                        // SYNCHRO_111001, _000110
    case 20: case 24: p = 0x4300; break;                        // SYNCHRO_011000, _100111
    default: break;
  }
  // clang-format on
  return static_cast<std::uint16_t>(p & 0xFFFF);
}

// Each queued record in order. A record that finds nothing to work on stops the walk and
// leaves the whole queue (and the tagged values) for the next message, which applies it again.
void ResultCompute::ApplyQueuedCommands() {
  for (const CommandRecord& q : queuedCommands) {
    const std::uint16_t w1 = q.buff.Peek(1);
    const std::uint16_t w2 = q.buff.Peek(2);
    const std::uint16_t w3 = q.buff.Peek(3);
    switch (q.Word().Number()) {
      case 31: {  // FLAGS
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
          return;
        }
        const auto bits = static_cast<std::uint8_t>(w1);
        switch (w2) {
          case kSetCheck:
            zevl2::SetExpectedWords(currentMessage, bits, 0);
            break;
          case kResetCheck:
            zevl2::SetExpectedWords(currentMessage, 0, bits);
            break;
          case kSetTransmit:
            zevl2::SetTransmittedWords(currentMessage, bits, 0);
            break;
          case kResetTransmit:
            zevl2::SetTransmittedWords(currentMessage, 0, bits);
            break;
          default:
            break;
        }
        break;
      }
      case 52: {  // WORD_CHANGE
        if (currentMessage == nullptr) {
          ErrorBox("Ошибка не впрыснута.  Нет текущего сообщения.", "Ошибка");
          return;
        }
        const std::uint8_t id = MapWordType(w1);
        const std::uint16_t w = zevl2::GetMessageWord(currentMessage, id);
        std::uint16_t changed = w;
        switch (w2) {
          case kValue:
            changed = w3;
            break;
          case kValueAddress:
            changed = static_cast<std::uint16_t>((w & 0x07FF) | (w3 << 11));
            break;
          case kValueTransmitReceive:
            changed = static_cast<std::uint16_t>((w & 0xFBFF) | (w3 != 0 ? 0x400 : 0));
            break;
          case kValueSubaddress:
            changed = static_cast<std::uint16_t>((w & 0xFC1F) | (w3 << 5));
            break;
          case kValueWordCount:
            changed = static_cast<std::uint16_t>((w & 0xFFE0) | w3);
            break;
          case kValueBitSet:
            changed = static_cast<std::uint16_t>((w & 0xF800) | (w3 & 0x7FF));
            break;
          default: {
            // The word's dead time (given in us, or in ticks for ONLY_GAP_TICK) and a flipped
            // control bit. A time beyond 16 bits is passed on as the largest so that the
            // adapter refuses it instead of a wrapped, short one being set.
            const std::uint32_t units = w2 == kOnlyGapTick ? w3 : std::uint32_t{w3} * 4u;
            const zevl2::WordControl control{
                id, static_cast<std::uint16_t>(units > 0xFFFF ? 0xFFFF : units),
                static_cast<std::uint8_t>(0x80 | ToggledBit(w2)), 0xC000};
            if (zevl2::SetWordControlRecord(currentMessage, &control) == nullptr) {
              ErrorBox("Ошибка",
                       platform::Format("Ошибка в сообщение \"%s\" не внесена!  ", q.name.c_str()));
            }
            continue;
          }
        }
        zevl2::SetMessageWord(currentMessage, id, changed);
        break;
      }
      case 60: {  // WORD_INJ_ERROR
        if (currentMessage == nullptr) {
          ErrorBox("Ошибка", "Ошибка не впрыснута. Нет текущего сообщения.");
          return;
        }
        // Flags 0x50 add the parameter to the word, so the tester program carries it.
        const zevl2::WordControl control{MapWordType(w1), 0, 0x50,
                                         DistortionParameter(w2, w3, q.buff.Peek(4))};
        if (zevl2::SetWordControlRecord(currentMessage, &control) == nullptr) {
          ErrorBox("Ошибка",
                   platform::Format("Ошибка в сообщение \"%s\" не внесена!  ", q.name.c_str()));
          break;  // nothing was injected, so the message is not marked
        }
        if (!messageTable.Empty()) {
          MessageEntry& entry = messageTable.Back();
          entry.injected = 1;
          entry.injectedWords |= WordTypeMask(w1);
        }
        break;
      }
      default:
        break;
    }
  }
  taggedValues.Clear();
  queuedCommands.clear();
  queuePending = 0;
}

}  // namespace devices
