// Register field and bit codes, and the lists that program several registers at once.
#include "kshared/BoardRegisters.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"
#include "zevl2/RamPools.h"

namespace zevl2 {

namespace {

namespace reg = kshared::board_register;

// Decodes 32-bit codes that name a register in bits 16 to 23 and a mask in the low 16 bits, and
// reads or changes registers through them. Field codes carry a shift in the top four bits, while
// bit codes use the top bit for an inverted sense. The list functions run to a zero code and skip
// registers according to setupPhase. ApplyRegisterBitList gathers its changes and writes each
// register at the end; ApplyRegisterSettings writes entry by entry.
std::uint8_t RegisterOf(std::uint32_t code) { return static_cast<std::uint8_t>(code >> 16); }
std::uint16_t MaskOf(std::uint32_t code) { return static_cast<std::uint16_t>(code); }

// setupPhase bit 0 skips registers below 32, bit 1 those from 32 up.
bool SkippedByPhase(const AdapterHandle* h, std::uint8_t reg) {
  return ((h->setupPhase & 1) && reg < 32) || ((h->setupPhase & 2) && reg >= 32);
}

// Changes to these bits call for UpdateServiceAreas; code 0x78000, for one, hits 0x8000 of
// register 7.
bool TouchesServiceAreas(std::uint8_t reg, std::uint16_t mask) {
  return (reg == 2 && (mask & 0x6000)) || (reg == 7 && (mask & 0x8081));
}

}  // namespace

// Any output pointer may be null. Code 0x80078000 splits into mask 0x8000, register 7 and
// inverted.
void SplitBitCode(RegisterBitCode code, std::uint16_t* mask, std::uint8_t* reg, bool* inverted) {
  if (mask) *mask = MaskOf(code);
  if (reg) *reg = RegisterOf(code);
  if (inverted) *inverted = (code & 0x80000000u) != 0;
}

std::uint16_t ReadRegisterField(AdapterHandle* h, RegisterFieldCode code) {
  const std::uint16_t v = ReadRegister(h, RegisterOf(code));
  // This field lies in separate pieces, bit 8, bits 10 to 11 and bits 14 to 15, which are closed
  // up into five bits: 0x4500 gives 1 + 2 + 8 = 11.
  if (code == 0x16FF00u) {
    return static_cast<std::uint16_t>(((v >> 8) & 1) | (((v >> 10) & 3) << 1) |
                                      (((v >> 14) & 3) << 3));
  }
  // With code 0x400000F0 the shift is 4 and the mask 0xF0, so a register value of 0x35 reads as 3.
  const unsigned shift = (code >> 28) & 0xF;
  return static_cast<std::uint16_t>((v & MaskOf(code)) >> shift);
}

std::int32_t WriteRegisterField(AdapterHandle* h, RegisterFieldCode code, std::uint16_t value) {
  std::uint16_t mask = MaskOf(code);
  const std::uint8_t reg = RegisterOf(code);
  const unsigned shift = (code >> 28) & 0xF;
  if (code == 0x21001Fu) {
    // The terminal address with odd parity over six bits.
    mask = 0x3F;
    int ones = 0;
    for (int b = 0; b < 5; ++b) ones += (value >> b) & 1;
    if (ones % 2 == 0) value |= 0x20;
  }
  // A partial field keeps the register's other bits, and the mask cuts off whatever part of the
  // value does not fit. A full mask needs no read first.
  if (mask != 0xFFFF) {
    value = static_cast<std::uint16_t>((ReadRegister(h, reg) & ~mask) | (mask & (value << shift)));
  }
  return WriteRegister(h, reg, value);
}

// One set bit under the mask is enough for 1; an inverted code gives 1 only when all of them are
// clear.
std::int32_t TestRegisterBits(AdapterHandle* h, RegisterBitCode code) {
  std::uint16_t mask = 0;
  std::uint8_t reg = 0;
  bool inverted = false;
  SplitBitCode(code, &mask, &reg, &inverted);
  const bool any = (ReadRegister(h, reg) & mask) != 0;
  return (inverted ? !any : any) ? 1 : 0;
}

std::int32_t SetRegisterBits(AdapterHandle* h, RegisterBitCode code, std::int32_t on) {
  std::uint16_t mask = 0;
  std::uint8_t reg = 0;
  bool inverted = false;
  SplitBitCode(code, &mask, &reg, &inverted);
  std::uint16_t v = ReadRegister(h, reg);
  // An inverted code swaps the two cases: 0x80078000 with on set clears bit 0x8000.
  if ((on != 0) != inverted)
    v |= mask;
  else
    v = static_cast<std::uint16_t>(v & ~mask);
  if (const std::int32_t e = WriteRegister(h, reg, v); e != kOk) return e;
  if (!(h->setupPhase & 4) && TouchesServiceAreas(reg, mask)) return UpdateServiceAreas(h);
  return kOk;
}

// Nothing is written until the whole list has been read, so a bad code or a failed read leaves the
// registers as they were. Once writing starts, an error does not stop it; the first one is
// returned.
std::int32_t ApplyRegisterBitList(AdapterHandle* h, const RegisterBitCode* list, std::int32_t on) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!list) return SetErrorCode(kErrBadArgument);
  struct Entry {
    bool loaded = false;
    std::uint16_t value = 0;
  };
  // Registers 0-33, then one entry for 255. A code for register 34 lands in that last entry too
  // and so is written to 255, as the callers expect.
  Entry entries[35];
  const auto slot = [](std::uint8_t reg) { return reg <= 33 ? reg : 34; };
  const auto regOf = [](int i) { return static_cast<std::uint8_t>(i <= 33 ? i : 255); };
  bool reinit = false;
  for (const RegisterBitCode* c = list; *c; ++c) {
    std::uint16_t mask = 0;
    std::uint8_t reg = 0;
    bool inverted = false;
    SplitBitCode(*c, &mask, &reg, &inverted);
    // Checked ahead of the phase, so a bad code is refused in either pass.
    if (reg > 34 && reg != 255) return SetErrorCode(kErrRegisterList);
    if (SkippedByPhase(h, reg)) continue;
    Entry& e = entries[slot(reg)];
    // The register is read once; later codes for it build on the gathered value, and where masks
    // overlap the last code wins.
    if (!e.loaded) {
      e.value = ReadRegister(h, regOf(slot(reg)));
      if (const std::int32_t err = GetLastErrorCode(); err != kOk) return err;
      e.loaded = true;
    }
    if ((on != 0) != inverted) {
      e.value |= mask;
      if (*c == 0x78000u) reinit = true;
    } else {
      e.value = static_cast<std::uint16_t>(e.value & ~mask);
    }
  }
  ClearLastError();
  std::int32_t first = kOk;
  // The loop below writes in register order, so without this step registers 0 to 6 would be
  // written before the enhanced bit is on.
  if (reinit) {
    const std::int32_t e = WriteRegister(
        h, reg::kEnhancedOptions,
        static_cast<std::uint16_t>(ReadRegister(h, reg::kEnhancedOptions) | reg::kEnhanced));
    if (e != kOk && first == kOk) first = e;
  }
  for (int i = 0; i < 35; ++i) {
    if (!entries[i].loaded) continue;
    const std::int32_t e = WriteRegister(h, regOf(i), entries[i].value);
    if (e != kOk && first == kOk) first = e;
  }
  // For register 2 the resulting value counts, not which bits the list named; for register 7 any
  // entry is enough.
  if (!(h->setupPhase & 4) &&
      ((entries[2].loaded && (entries[2].value & 0x6000)) || entries[7].loaded)) {
    const std::int32_t e = UpdateServiceAreas(h);
    if (e != kOk && first == kOk) first = e;
  }
  return first;
}

// Each setting is written at once, so earlier ones stay when a later one fails, and the rest still
// run. Service areas are left to the caller; SetModeEx updates them at its end.
std::int32_t ApplyRegisterSettings(AdapterHandle* h, const RegisterSetting* list) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!list) return SetErrorCode(kErrBadArgument);
  std::int32_t first = kOk;
  for (const RegisterSetting* s = list; s->code; ++s) {
    if (SkippedByPhase(h, RegisterOf(s->code))) continue;
    const std::int32_t e = WriteRegisterField(h, s->code, static_cast<std::uint16_t>(s->value));
    if (e != kOk && first == kOk) first = e;
  }
  return first;
}

}  // namespace zevl2
