// Register, RAM, bank-register and tester-memory entry points with their checks.
#include "zevl2/Access.h"
#include "core/Internal.h"
#include "core/LibraryRegisters.h"
#include "kplatform/Sync.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Models.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

namespace lib = library_register;

bool BadHandle(AdapterHandle* h) {
  if (IsHandle(h)) return false;
  SetErrorCode(kErrBadHandle);
  return true;
}

// Range checks in 64 bits, so no address and count can wrap past the end of the memory.
// A zero count at address 0 is refused (its last word would be -1); elsewhere it passes.
bool InRange(std::uint32_t address, std::uint32_t count, std::uint32_t size) {
  const std::int64_t last = static_cast<std::int64_t>(address) + count - 1;
  return address < size && last >= 0 && last < static_cast<std::int64_t>(size);
}

bool RangeFails(std::uint32_t address, std::uint32_t count, std::uint32_t size) {
  if (InRange(address, count, size)) return false;
  SetErrorCode(kErrRange);
  return true;
}

bool MappingOn(const AdapterHandle* h) {
  return h->parentLink && (h->register255 & lib::kRegisterMapping);
}

// The sub-channel register mapping's inner accesses run with bit 3 off, then on again.
struct MappingOff {
  explicit MappingOff(AdapterHandle* h) : h_(h) { h_->register255 &= ~lib::kRegisterMapping; }
  ~MappingOff() { h_->register255 |= lib::kRegisterMapping; }
  AdapterHandle* h_;
};

bool IsSharedRegister(std::uint8_t reg) { return reg == 17 || reg == 29 || reg == 30; }

// A sub-channel's access to a register the board's sub-channels share, outside a shared access
// already under way: it goes through the board's lock.
bool ReachesSharedRegister(const AdapterHandle* h, std::uint8_t reg) {
  return h->parentLink && !(h->register255 & lib::kSharedAccess) && IsSharedRegister(reg);
}

std::uint16_t RawRead(AdapterHandle* h, std::uint8_t reg) {
  if (reg == lib::kHandleWord) return h->register254;
  if (reg == lib::kHandleFlags) return h->register255;
  if (ReachesSharedRegister(h, reg)) {
    return ReadSharedRegister(h, reg);
  }
  std::uint16_t v = h->ops->ReadRegister(h, reg);
  if (reg >= 33 && reg <= 35) v &= 0x00FF;
  return v;
}

std::int32_t RawWrite(AdapterHandle* h, std::uint8_t reg, std::uint16_t value) {
  if (reg == lib::kHandleWord) {
    h->register254 = value;
    return kOk;
  }
  if (reg == lib::kHandleFlags) {
    h->register255 = value;
    return kOk;
  }
  if (ReachesSharedRegister(h, reg)) {
    return WriteSharedRegister(h, reg, value);
  }
  if (reg == lib::kAccessFlags && !(h->model && h->model->code == kClass4ModelCode)) {
    *h->accessFlagsRef = value;
  }
  return h->ops->WriteRegister(h, reg, value);
}

// Holds the board lock and the "shared access" mark for one access, released on every path.
class SharedAccess {
 public:
  explicit SharedAccess(AdapterHandle* h) : h_(h) {
    AdapterHandle* board = h->parentLink->board;
    lock_ = board->subChannels ? board->subChannels->boardLock : nullptr;
    EnterSection(lock_);
    h_->register255 |= lib::kSharedAccess;
  }
  ~SharedAccess() {
    h_->register255 &= ~lib::kSharedAccess;
    LeaveSection(lock_);
  }
  SharedAccess(const SharedAccess&) = delete;
  SharedAccess& operator=(const SharedAccess&) = delete;

 private:
  AdapterHandle* h_;
  platform::CriticalSection* lock_ = nullptr;
};

}  // namespace

std::uint16_t ReadRegister(AdapterHandle* h, std::uint8_t reg) {
  if (BadHandle(h)) return 0;
  if (MappingOn(h)) {
    if (reg == 13 || reg == 14) {
      MappingOff off(h);
      return RawRead(h, reg == 13 ? 29 : 30);
    }
    if (reg == 1) {
      MappingOff off(h);
      const std::uint16_t shared = RawRead(h, 17);
      const std::uint16_t own = RawRead(h, 1);
      return static_cast<std::uint16_t>((shared & 0x0FFF) | (own & 0xF000));
    }
    if (reg == 9) {
      MappingOff off(h);
      const std::uint16_t own = RawRead(h, 9);
      return static_cast<std::uint16_t>((own & 0xFFC1) | ((h->parentLink->number & 31) << 1));
    }
  }
  return RawRead(h, reg);
}

std::uint32_t detail::ReadRegisterRepeated(AdapterHandle* h, std::uint8_t reg, std::uint16_t* words,
                                           std::uint32_t count) {
  if (count == 0 || !IsHandle(h)) return 0;
  // The cases in which ReadRegister and RawRead read anything but the register's own word.
  if (reg >= 32 || (MappingOn(h) && (reg == 1 || reg == 9 || reg == 13 || reg == 14))) return 0;
  if (ReachesSharedRegister(h, reg)) return 0;
  return PciReadRegisterRepeated(h, reg, words, count) ? count : 0;
}

std::int32_t WriteRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value) {
  if (BadHandle(h)) return kErrBadHandle;
  if (MappingOn(h)) {
    if (reg == 13 || reg == 14) {
      MappingOff off(h);
      return RawWrite(h, reg == 13 ? 29 : 30, value);
    }
    if (reg == 1) {
      MappingOff off(h);
      if (const std::int32_t e = RawWrite(h, 17, value & 0x0FFF); e != kOk) return e;
      const std::uint16_t own = RawRead(h, 1);
      const std::int32_t e =
          RawWrite(h, 1, static_cast<std::uint16_t>((own & 0x0FFF) | (value & 0xF000)));
      if (e != kOk) return e;
      return kOk;
    }
  }
  return RawWrite(h, reg, value);
}

std::uint16_t ReadSharedRegister(AdapterHandle* h, std::uint8_t reg) {
  if (BadHandle(h)) return 0;
  if (!h->parentLink) return h->ops->ReadRegister(h, reg);
  SharedAccess access(h);
  h->ops->WriteRegister(h, lib::kSubChannelSelect, h->parentLink->number);
  return h->ops->ReadRegister(h, reg);
}

std::int32_t WriteSharedRegister(AdapterHandle* h, std::uint8_t reg, std::uint16_t value) {
  if (BadHandle(h)) return kErrBadHandle;
  if (!h->parentLink) return h->ops->WriteRegister(h, reg, value);
  SharedAccess access(h);
  h->ops->WriteRegister(h, lib::kSubChannelSelect, h->parentLink->number);
  return h->ops->WriteRegister(h, reg, value);
}

std::uint16_t ReadRam(AdapterHandle* h, std::uint16_t a) {
  if (BadHandle(h) || RangeFails(a, 1, h->ramSize)) return 0;
  return h->ops->ReadRam(h, a);
}

std::int32_t WriteRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, 1, h->ramSize)) return kErrRange;
  return h->ops->WriteRam(h, a, v);
}

std::uint32_t ReadRam32(AdapterHandle* h, std::uint16_t a) {
  if (BadHandle(h) || RangeFails(a, 2, h->ramSize)) return 0;
  return h->ops->ReadRam32(h, a);
}

std::int32_t WriteRam32(AdapterHandle* h, std::uint16_t a, std::uint32_t v) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, 2, h->ramSize)) return kErrRange;
  return h->ops->WriteRam32(h, a, v);
}

std::int32_t ReadRamBlock(AdapterHandle* h, std::uint16_t a, std::uint16_t* buffer,
                          std::uint16_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->ramSize)) return kErrRange;
  if (count && !buffer) return SetErrorCode(kErrBadArgument);
  return h->ops->ReadRamBlock(h, a, buffer, count);
}

std::int32_t WriteRamBlock(AdapterHandle* h, std::uint16_t a, const std::uint16_t* buffer,
                           std::uint16_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->ramSize)) return kErrRange;
  if (count && !buffer) return SetErrorCode(kErrBadArgument);
  return h->ops->WriteRamBlock(h, a, buffer, count);
}

std::int32_t FillRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v, std::uint16_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->ramSize)) return kErrRange;
  return h->ops->FillRam(h, a, v, count);
}

namespace {

template <typename Block, typename Buffer>
std::int32_t Ring(AdapterHandle* h, std::uint16_t address, Buffer buffer, std::uint16_t count,
                  std::uint32_t ringSize, std::uint16_t* next, Block block, bool write) {
  if (BadHandle(h)) return kErrBadHandle;
  if (ringSize == 0) {
    const std::int32_t e = block(h, address, buffer, count);
    if (next) *next = static_cast<std::uint16_t>(address + count);
    return e;
  }
  if (count > ringSize) return SetErrorCode(kErrRange);
  const std::uint32_t base = address - (address % ringSize);
  const std::uint32_t end = base + ringSize;
  if (static_cast<std::uint32_t>(address) + count <= end) {
    const std::int32_t e = block(h, address, buffer, count);
    const std::uint32_t after = static_cast<std::uint32_t>(address) + count;
    if (next) *next = static_cast<std::uint16_t>(after == end ? base : after);
    return e;
  }
  const std::uint16_t first = static_cast<std::uint16_t>(end - address);
  if (const std::int32_t e = block(h, address, buffer, first); e != kOk) return e;
  // A posted PCI write is flushed by a read (its value unused) before the wrapped part follows.
  if (write && h->backend->busClass == kBusPci) ReadRam(h, 0);
  const std::uint16_t rest = static_cast<std::uint16_t>(count - first);
  const std::int32_t e = block(h, static_cast<std::uint16_t>(base), buffer + first, rest);
  if (next) *next = static_cast<std::uint16_t>(base + rest);
  return e;
}

}  // namespace

std::int32_t ReadRamRing(AdapterHandle* h, std::uint16_t address, std::uint16_t* buffer,
                         std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next) {
  return Ring(h, address, buffer, count, ringSize, next, &ReadRamBlock, false);
}

std::int32_t WriteRamRing(AdapterHandle* h, std::uint16_t address, const std::uint16_t* buffer,
                          std::uint16_t count, std::uint32_t ringSize, std::uint16_t* next) {
  return Ring(h, address, buffer, count, ringSize, next, &WriteRamBlock, true);
}

std::uint32_t ReadBankRegister(AdapterHandle* h, std::uint8_t reg) {
  if (BadHandle(h)) return 0;
  return h->ops->ReadBankRegister(h, 1, reg);
}

std::int32_t WriteBankRegister(AdapterHandle* h, std::uint8_t reg, std::uint32_t value) {
  if (BadHandle(h)) return kErrBadHandle;
  return h->ops->WriteBankRegister(h, 1, reg, value);
}

std::uint16_t ReadTesterRam(AdapterHandle* h, std::uint32_t a) {
  if (BadHandle(h) || RangeFails(a, 1, h->testerMemorySize)) return 0;
  return h->ops->ReadTesterRam(h, a);
}

std::int32_t WriteTesterRam(AdapterHandle* h, std::uint32_t a, std::uint16_t v) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, 1, h->testerMemorySize)) return kErrRange;
  return h->ops->WriteTesterRam(h, a, v);
}

std::uint32_t ReadTesterRam32(AdapterHandle* h, std::uint32_t a) {
  if (BadHandle(h) || RangeFails(a, 2, h->testerMemorySize)) return 0;
  return h->ops->ReadTesterRam32(h, a);
}

std::int32_t WriteTesterRam32(AdapterHandle* h, std::uint32_t a, std::uint32_t v) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, 2, h->testerMemorySize)) return kErrRange;
  return h->ops->WriteTesterRam32(h, a, v);
}

std::int32_t ReadTesterRamBlock(AdapterHandle* h, std::uint32_t a, std::uint16_t* buffer,
                                std::uint32_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->testerMemorySize)) return kErrRange;
  if (count && !buffer) return SetErrorCode(kErrBadArgument);
  return h->ops->ReadTesterRamBlock(h, a, buffer, count);
}

std::int32_t WriteTesterRamBlock(AdapterHandle* h, std::uint32_t a, const std::uint16_t* buffer,
                                 std::uint32_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->testerMemorySize)) return kErrRange;
  if (count && !buffer) return SetErrorCode(kErrBadArgument);
  return h->ops->WriteTesterRamBlock(h, a, buffer, count);
}

std::int32_t FillTesterRam(AdapterHandle* h, std::uint32_t a, std::uint16_t v,
                           std::uint32_t count) {
  if (BadHandle(h)) return kErrBadHandle;
  if (RangeFails(a, count, h->testerMemorySize)) return kErrRange;
  return h->ops->FillTesterRam(h, a, v, count);
}

std::int32_t SelectMemoryWindow(AdapterHandle* h, std::int32_t n) {
  if (BadHandle(h)) return kErrBadHandle;
  const std::uint32_t busClass = h->backend->busClass;
  if (busClass == kBusPaged) {
    if (n == 0 || n == 3 || n == 4) {
      h->windowPage = static_cast<std::uint16_t>(n == 0 ? 0 : n - 2);
      ClearLastError();
      return kOk;
    }
    return SetErrorCode(kErrBadArgument);
  }
  if (busClass != kBusPci) return SetErrorCode(kErrNotSupported);
  if (h->boardKind == 4) return kOk;
  BoardResources res{};
  if (h->backend->resources) h->backend->resources(h->localIndex, &res);
  const std::uint32_t w1 = res.mappedAddress[1];
  const std::uint32_t w2 = res.mappedAddress[2];
  switch (n) {
    case 0:
      h->ramWindow = w1 + 0x40000;
      h->ramSize = h->model ? h->model->ramSizeWords : 4096;
      break;
    case 1: {
      const std::uint32_t alt = h->model ? h->model->altRamSizeWords : 0;
      if (alt == 0) return SetErrorCode(kErrNotSupported);
      h->ramWindow = w2;
      h->ramSize = alt;
      break;
    }
    case 2:
      h->ramWindow = w2 + 0x10000;
      h->ramSize = 0x10000;
      break;
    case 3:
      h->ramWindow = w1 + 0x40000;
      h->ramSize = 0x10000;
      break;
    case 4:
      h->ramWindow = w1 + 0x60000;
      h->ramSize = 0x10000;
      break;
    default: return SetErrorCode(kErrBadArgument);
  }
  ClearLastError();
  return kOk;
}

namespace {
std::uint16_t NsRead16(AdapterHandle*, std::uint16_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::uint16_t NsReadReg(AdapterHandle*, std::uint8_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::int32_t NsWriteReg(AdapterHandle*, std::uint8_t, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsWrite16(AdapterHandle*, std::uint16_t, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::uint32_t NsRead32(AdapterHandle*, std::uint16_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::int32_t NsWrite32(AdapterHandle*, std::uint16_t, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsReadBlock(AdapterHandle*, std::uint16_t, std::uint16_t*, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsWriteBlock(AdapterHandle*, std::uint16_t, const std::uint16_t*, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsFill(AdapterHandle*, std::uint16_t, std::uint16_t, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::uint32_t NsReadBank(AdapterHandle*, std::int32_t, std::uint8_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::int32_t NsWriteBank(AdapterHandle*, std::int32_t, std::uint8_t, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}
std::uint16_t NsTRead(AdapterHandle*, std::uint32_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::int32_t NsTWrite(AdapterHandle*, std::uint32_t, std::uint16_t) {
  return SetErrorCode(kErrNotSupported);
}
std::uint32_t NsTRead32(AdapterHandle*, std::uint32_t) {
  SetErrorCode(kErrNotSupported);
  return 0;
}
std::int32_t NsTWrite32(AdapterHandle*, std::uint32_t, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsTReadBlock(AdapterHandle*, std::uint32_t, std::uint16_t*, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsTWriteBlock(AdapterHandle*, std::uint32_t, const std::uint16_t*, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}
std::int32_t NsTFill(AdapterHandle*, std::uint32_t, std::uint16_t, std::uint32_t) {
  return SetErrorCode(kErrNotSupported);
}

const DeviceOps kNotSupported = {
    .ReadRegister = NsReadReg,
    .WriteRegister = NsWriteReg,
    .ReadRam = NsRead16,
    .WriteRam = NsWrite16,
    .ReadRam32 = NsRead32,
    .WriteRam32 = NsWrite32,
    .ReadRamBlock = NsReadBlock,
    .WriteRamBlock = NsWriteBlock,
    .FillRam = NsFill,
    .ReadBankRegister = NsReadBank,
    .WriteBankRegister = NsWriteBank,
    .ReadTesterRam = NsTRead,
    .WriteTesterRam = NsTWrite,
    .ReadTesterRam32 = NsTRead32,
    .WriteTesterRam32 = NsTWrite32,
    .ReadTesterRamBlock = NsTReadBlock,
    .WriteTesterRamBlock = NsTWriteBlock,
    .FillTesterRam = NsTFill,
};
}  // namespace

const DeviceOps* NotSupportedOps() { return &kNotSupported; }

}  // namespace zevl2
