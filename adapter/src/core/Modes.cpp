// Operating modes: which modes a board allows, and the register programming of a mode change.
#include <new>

#include "core/LibraryRegisters.h"
#include "kshared/BoardRegisters.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"
#include "zevl2/RamPools.h"

namespace zevl2 {

namespace {

namespace reg = kshared::board_register;
namespace lib = library_register;

// Checks whether a board may take a mode, then programs registers and RAM for it. A mode passes if
// either the board kind's list or the model's own list has it. SetMode runs the steps in a fixed
// order and leaves the configuration register to SetConfigurationMode; SetModeEx puts a pass over
// the caller's register lists before and after it. They share setupPhase in the handle, whose
// value 4 keeps the register functions from updating the service areas halfway through.
bool KindAllows(std::uint8_t kind, std::uint16_t m) {
  const auto in = [m](std::initializer_list<std::uint16_t> list) {
    for (std::uint16_t x : list) {
      if (x == m) return true;
    }
    return false;
  };
  switch (kind) {
    case 0:
    case 1: return in({1, 2, 4, 6, 8, 16});
    // 40 is 32 with 8 added: it is programmed like 32, and bit 8 also makes SetMode fill the RAM
    // with zeros.
    case 2: return in({8, 16, 40});
    case 3: return in({1, 2, 4, 6, 8, 16, 32});
    case 4: return in({1, 2, 4, 6, 8, 16, 64});
    case kSubChannelKind: return m == 2;
    default: return true;
  }
}

// A handle without a model allows nothing here, which leaves the decision to KindAllows.
bool ModelAllows(const ModelPart* model, std::uint16_t m) {
  if (!model) return false;
  for (const std::uint16_t* p = model->allowedModes; p && *p; ++p) {
    if (*p == m) return true;
  }
  return false;
}

bool IsClass4Model(const AdapterHandle* h) {
  return h->model && h->model->code == kClass4ModelCode;
}

}  // namespace

std::int32_t WriteCommandRegister(AdapterHandle* h, std::uint16_t value) {
  return WriteRegister(h, reg::kCommand, value);
}

std::int32_t SetConfigurationMode(AdapterHandle* h, std::uint32_t flags) {
  const std::uint16_t before = ReadRegister(h, reg::kConfiguration);
  // The read returns no status, so the last error has to be checked; otherwise a failed read's
  // value would be written back over the bits that are to be kept.
  if (const std::int32_t e = GetLastErrorCode(); e != kOk) return e;
  std::uint16_t v = before;
  const auto clear = [&v](std::uint16_t bits) { v = static_cast<std::uint16_t>(v & ~bits); };
  const auto set = [&v](std::uint16_t bits) { v |= bits; };
  // The mode bits' lower one (modes 4, 8, 16 and the tester's); the simulated board tests the
  // mode bits only as a whole.
  constexpr std::uint16_t kModeLowBit = reg::kModeBits & ~reg::kModeTerminal;
  switch (flags & 0x7F) {
    case 1: clear(reg::kModeBits); break;
    case 2:
      clear(kModeLowBit | reg::kModeCombined);
      set(reg::kModeTerminal);
      break;
    // Modes 4 and 8 differ only in the combined bit, and so do modes 6 and 2.
    case 4:
      clear(reg::kModeTerminal);
      set(kModeLowBit | reg::kModeCombined);
      break;
    case 6:
      clear(kModeLowBit);
      set(reg::kModeTerminal | reg::kModeCombined);
      break;
    case 8:
      clear(reg::kModeTerminal | reg::kModeCombined);
      set(kModeLowBit);
      break;
    case 16: set(reg::kModeBits); break;
    // Both bits of 0x0030 are cleared first so that one choice does not linger beside the other:
    // flags 0x4020 set 0x0020, flags 0x0020 set 0x0010.
    case 32:
    case 40:
      clear(reg::kModeTerminal | reg::kModeCombined | 0x0030);
      set(kModeLowBit);
      set((flags & 0x4000) ? 0x0020 : 0x0010);
      break;
    // Returns before the write, so the register keeps its old mode.
    default: return SetErrorCode(kErrMode);
  }
  return WriteRegister(h, reg::kConfiguration, v);
}

std::int32_t SetMode(AdapterHandle* h, std::uint32_t flags) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  const bool sub = IsSubChannel(h);
  // A kind 4 board that stays in mode 0x40 skips the command write, as do sub-channels and callers
  // that pass 0x100.
  const bool keepMulti = h->boardKind == 4 && (h->mode & 0x40) && (flags & 0x40);
  if (!(flags & 0x100) && !sub && !keepMulti) {
    if (const std::int32_t e = WriteCommandRegister(h, 1); e != kOk) return e;
  }
  const std::uint16_t m = static_cast<std::uint16_t>(flags & 0x7F);
  if (!KindAllows(h->boardKind, m) && !ModelAllows(h->model, m)) return SetErrorCode(kErrMode);
  // Modes 4, 6, 32 and 40 all contain one of these bits and so get the enhanced bit without asking
  // for it.
  if (flags & (4 | 0x20)) flags |= 0x8000;
  h->mode = m;
  if (flags & 0x8000) {
    h->setupPhase = 4;
    const std::int32_t e = SetRegisterBits(h, BitCode(reg::kEnhancedOptions, reg::kEnhanced), 1);
    // Reset before the error check, so that a failed write does not leave later updates held back.
    h->setupPhase = 0;
    if (e != kOk) return e;
  }
  if (!IsClass4Model(h)) {
    // On kind 3 the function register is cleared only if it holds the tester function; any other
    // function stays.
    if (h->boardKind == 3) {
      if (flags & 0x20)
        WriteRegister(h, lib::kFunction, lib::kTesterFunction);
      else if (ReadRegister(h, lib::kFunction) == lib::kTesterFunction)
        WriteRegister(h, lib::kFunction, 0);
    }
    const std::uint16_t function = ReadRegister(h, lib::kFunction);
    if (const std::int32_t e =
            SetRegisterBits(h, BitCode(reg::kAddressOptions, lib::kFunctionAboveFirst),
                            function == 1 || function == lib::kTesterFunction);
        e != kOk) {
      return e;
    }
  }
  if ((flags & 0x7F) == 2 && !h->rtTables) {
    h->rtTables = new (std::nothrow) RtTables{};
    if (!h->rtTables) return SetErrorCode(kErrNoMemory);
    // Each number shifts the base by 8192 words, so number 3 gives 24576.
    if (sub) h->rtTables->base = static_cast<std::uint16_t>(h->parentLink->number * 8192u);
  }
  // A sub-channel ends here: the configuration register and the RAM below are not touched for it.
  if (sub) return UpdateServiceAreas(h);
  h->setupPhase = 4;
  std::int32_t e =
      SetRegisterBits(h, BitCode(reg::kOptions, lib::kMultiChannel), (flags & 0x40) ? 1 : 0);
  h->setupPhase = 0;
  if (e != kOk) return e;
  // SetConfigurationMode has no case for 64, so that mode is programmed as 2 and differs by the
  // multi-channel bit set just before.
  if ((e = SetConfigurationMode(h, (flags & 0x40) ? 2 : flags)) != kOk) return e;
  if (flags & 8) {
    // FillRam takes a 16-bit count, which cannot hold 65536, so the RAM is filled in two halves:
    // 65536 words become two fills of 32768.
    const std::uint32_t half = h->ramSize / 2;
    const std::uint16_t n = static_cast<std::uint16_t>(half > 0xFFFF ? 0xFFFF : half);
    if ((e = FillRam(h, 0, 0, n)) != kOk) return e;
    if ((e = FillRam(h, static_cast<std::uint16_t>(half), 0, n)) != kOk) return e;
    if ((e = WriteRam(h, 256, 0)) != kOk) return e;
    if ((e = WriteRam(h, 260, 0)) != kOk) return e;
  }
  e = (flags & 0x200) ? UpdateServiceAreas(h) : ResetAdapterRam(h);
  if (e != kOk) return e;
  // Code 4 means register 0, mask 4 and no shift, so this clears bit 2 of register 0.
  if (flags & 0x20) WriteRegisterField(h, 4, 0);
  return kOk;
}

std::int32_t SetModeEx(AdapterHandle* h, std::uint32_t flags, const RegisterBitCode* bitList,
                       const RegisterSetting* settings) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  // Code 0x78000 is bit 0x8000 of register 7. Finding it in the list raises the flag, so that
  // SetMode sets the enhanced bit before it programs the mode, not only in the later pass.
  if (!(flags & 0x8000) && bitList) {
    for (const RegisterBitCode* c = bitList; *c; ++c) {
      if (*c == 0x78000u) flags |= 0x8000;
    }
  }
  const auto lists = [&](std::uint8_t phase) -> std::int32_t {
    h->setupPhase = phase;
    std::int32_t e = kOk;
    if (bitList) e = ApplyRegisterBitList(h, bitList, 1);
    if (e == kOk && settings) e = ApplyRegisterSettings(h, settings);
    h->setupPhase = 0;
    return e;
  };
  // Phase 5 applies only registers from 32 up, before the mode change; phase 6 applies those below
  // 32 after it, where SetMode's own writes can no longer replace them. Both contain 4, so the
  // service areas are updated once, at the end.
  if (const std::int32_t e = lists(5); e != kOk) return e;
  if (const std::int32_t e = SetMode(h, flags); e != kOk) return e;
  if (const std::int32_t e = lists(6); e != kOk) return e;
  return UpdateServiceAreas(h);
}

}  // namespace zevl2
