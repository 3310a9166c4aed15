// Checks and word access shared by the adapter-RAM objects (stacks, bus-controller and
// remote-terminal objects).
#pragma once

#include <cstdint>

#include "core/Internal.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/RamPools.h"
#include "zevl2/RamStacks.h"

namespace zevl2::detail {

// 0 when object is a RAM object with the tag; else 21 (no RAM object) or 22 (another kind),
// recorded.
inline std::int32_t CheckKind(const void* object, std::uint32_t tag) {
  if (!object || !IsRamObject(object)) return SetErrorCode(kErrNotRamObject);
  if (TagOf(object) != tag) return SetErrorCode(kErrWrongObject);
  return kOk;
}

inline bool IsStackTag(std::uint32_t tag) { return tag >= kBcStackTag && tag <= kStackTag3; }

// Remote-terminal addresses of a sub-channel lie in its own 8K-word stretch of the bank.
inline std::uint16_t RtBase(const AdapterHandle* h) {
  return h && h->boardKind == kSubChannelKind && h->rtTables ? h->rtTables->base : 0;
}

// One RAM word with its outcome (ReadRam alone answers 0 on failure and on a stored 0).
inline std::int32_t ReadWord(AdapterHandle* h, std::uint32_t address, std::uint16_t* value) {
  *value = 0;
  return ReadRamBlock(h, static_cast<std::uint16_t>(address), value, 1);
}

inline bool RegisterBit(AdapterHandle* h, std::uint8_t reg, std::uint16_t mask) {
  return (ReadRegister(h, reg) & mask) != 0;
}

// Removes what other objects hold of an object that is being freed; called by FreeRamObject.
void ForgetRamObject(RamBlock* block);
void ForgetBcObject(RamBlock* block);
void ForgetRtObject(RamBlock* block);

}  // namespace zevl2::detail
