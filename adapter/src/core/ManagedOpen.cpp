// The managed open and close: plain handles plus their adapter-RAM pools.
#include <new>

#include "core/LibraryRegisters.h"
#include "kshared/BoardRegisters.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/HostObjects.h"
#include "zevl2/Models.h"
#include "zevl2/RamPools.h"

namespace zevl2 {

AdapterHandle* OpenAdapter(std::int32_t g) { return OpenAdapterEx(g, 0); }
AdapterHandle* OpenAdapterAltRam(std::int32_t g) { return OpenAdapterEx(g, kOpenAltRam); }

AdapterHandle* OpenAdapterEx(std::int32_t g, std::uint32_t flags) {
  if (flags & kOpenShared) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  AdapterHandle* h = OpenDeviceHandle(g, flags);
  if (!h) return nullptr;
  h->closeRoutine = &CloseAdapter;
  h->serviceFeatures = 255;
  h->serviceAreasInUseRef = &h->serviceAreasInUse;
  // A kind 4 board gets one pool per group of eight sub-channels, so its 32 sub-channels need
  // four; sub-channel 9 later draws on pool 9 / 8 = 1.
  const int pools = h->boardKind == 4 ? 4 : 1;
  h->ramPools = new (std::nothrow) RamPool* [pools] {};
  bool ok = h->ramPools != nullptr;
  if (ok) {
    // The count is set before the regions are added because CloseAdapter loops up to it on a kind
    // 4 board, also when the loop below stops early.
    h->ramPoolCount = static_cast<std::uint8_t>(pools);
    for (int i = 0; i < pools && ok; ++i) ok = AddRamRegion(h, i, h->ramSize) == kOk;
  }
  if (!ok) {
    CloseAdapter(h);
    // Set after the close, since a close that succeeds clears the last error.
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  return h;
}

std::int32_t CloseAdapter(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (IsSubChannel(h)) {
    SetSubChannelEnabled(h, 0);
    if (h->ramPools && h->ramPools[0]) FreeHandleRamBlocks(h);
  } else if (h->boardKind == 4) {
    // Sub-channels go first: closing one clears its enable bit through the board's handle and
    // returns its blocks to the board's pools, so both must still exist.
    CloseSubChannels(h);
    for (int i = 0; i < h->ramPoolCount; ++i) ReleaseRamPool(h, i);
  } else {
    if (h->ramPools) ReleaseRamPool(h, 0);
    FreeHandleObjects(h);
  }
  delete[] h->ramPools;
  h->ramPools = nullptr;
  h->ramPoolCount = 0;
  delete h->rtTables;
  h->rtTables = nullptr;
  // Comes last because it frees the handle itself, including the parent link that the sub-channel
  // branch relies on.
  return CloseDeviceHandle(h);
}

AdapterHandle* OpenAdapterSubChannel(AdapterHandle* board, std::int32_t n) {
  if (!IsHandle(board)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (board->boardKind != 4 &&
      !(ReadRegister(board, kshared::board_register::kOptions) & library_register::kMultiChannel)) {
    SetErrorCode(kErrNoSubChannels);
    return nullptr;
  }
  if (n < 0 || n > 31) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  AdapterHandle* h = OpenSubChannel(board, n);
  if (!h) return nullptr;
  h->ramPools = new (std::nothrow) RamPool* [1] {};
  if (!h->ramPools || !board->ramPools || board->ramPoolCount <= n / 8) {
    CloseDeviceHandle(h);
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  h->ramPools[0] = board->ramPools[n / 8];  // the board's pool: the sub-channel never frees it
  // With a count of 0 the array is still deleted at close, but the pool it points to stays with
  // the board.
  h->ramPoolCount = 0;
  h->closeRoutine = &CloseAdapter;
  h->serviceFeatures = 255;
  h->serviceAreasInUseRef = &board->serviceAreasInUse;
  // Mode 2 without a reset; its answer is not looked at: the sub-channel is handed out either
  // way, and a caller that needs another mode sets it itself.
  SetMode(h, 0x102);
  SetSubChannelEnabled(h, 1);
  return h;
}

// Changes one bit in the 32-bit mask at board RAM address 258, keeping the other sub-channels'
// bits: number 9 uses 1 << 9 = 0x200. Access goes through the board's handle because a
// sub-channel's own RAM window starts at its group's bank, not at the board's base.
std::int32_t SetSubChannelEnabled(AdapterHandle* h, std::int32_t on) {
  if (!IsSubChannel(h)) return SetErrorCode(IsHandle(h) ? kErrNoSubChannels : kErrBadHandle);
  AdapterHandle* board = BoardOf(h);
  std::uint32_t mask = ReadRam32(board, 258);
  const std::uint32_t bit = 1u << (h->parentLink->number & 31);
  mask = on ? (mask | bit) : (mask & ~bit);
  return WriteRam32(board, 258, mask);
}

}  // namespace zevl2
