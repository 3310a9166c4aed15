// The host map of which adapter-RAM words are taken: one pool per RAM bank, first-fit blocks,
// aligned, kept within a boundary or claimed at a fixed address, and the service areas.
#pragma once

#include <cstdint>

#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint32_t kRamFreeTag = 0x88880000u;
inline constexpr std::uint32_t kRamUsedTag = 0x88880001u;
inline constexpr std::uint32_t kRamServiceTag = 0x88880002u;
inline constexpr std::uint32_t kRamHeadTag = 0x88880003u;

struct RamBlock {
  std::uint32_t tag;
  RamBlock* prev;
  RamBlock* next;
  void* hostData;  // freed with the block (with operator delete[] of bytes)
  std::uint32_t extra;
  AdapterHandle* owner;
  std::uint32_t size;
  std::uint16_t start;
};

struct RamPool {
  RamBlock freeHead;  // ascending start
  RamBlock usedHead;  // allocation order
};

// Creates pool `pool` with one free block [0, words): kOk; kErrBadHandle; kErrNoMemory.
std::int32_t AddRamRegion(AdapterHandle* h, std::int32_t pool, std::uint32_t words);
// Frees every block of the pool and the pool: kOk (also with no pool); kErrBadHandle.
std::int32_t ReleaseRamPool(AdapterHandle* h, std::int32_t pool);
// FreeRamObject on every used block of the first pool that h owns: kOk or its error.
std::int32_t FreeHandleRamBlocks(AdapterHandle* h);
// First-fit blocks of `words` in the first pool: plain, at a multiple of alignment, not
// crossing a multiple of boundary (0: no condition), or claimed at a fixed start. The block, or
// null with kErrBadHandle, kErrRamAlloc (nothing fits, or words above boundary), kErrNoMemory.
RamBlock* AllocRamBlock(AdapterHandle* h, std::uint32_t words);
RamBlock* AllocRamBlockAligned(AdapterHandle* h, std::uint32_t words, std::uint32_t alignment);
RamBlock* AllocRamBlockNoCross(AdapterHandle* h, std::uint32_t words, std::uint32_t boundary);
RamBlock* AllocRamBlockAlignedNoCross(AdapterHandle* h, std::uint32_t words,
                                      std::uint32_t alignment, std::uint32_t boundary);
RamBlock* ClaimRamBlock(AdapterHandle* h, std::uint32_t start, std::uint32_t words);
// Records kErrRamAlloc and answers 0.
std::int32_t AllocRamBlockRefused();
// Returns a block or RAM object to its pool, merging free neighbours: kOk; kErrWrongObject for
// a handle; kErrNotRamObject for anything else.
std::int32_t FreeRamObject(void* block);
// The used block of the first pool holding address, or null (kErrBadHandle); FindRamObject is
// the same.
RamBlock* FindRamBlock(AdapterHandle* h, std::uint32_t address);
RamBlock* FindRamObject(AdapterHandle* h, std::uint32_t address);
// The free words of the first pool; 0 with kErrBadHandle. GetFreeRamSize is the same.
std::uint32_t GetFreeRamWords(AdapterHandle* h);
std::uint32_t GetFreeRamSize(AdapterHandle* h);
// Start, size and owner of a RAM object; -1 (null) with kErrNotRamObject for anything else.
std::int32_t GetRamObjectStart(const void* object);
std::int32_t GetRamObjectSize(const void* object);
AdapterHandle* GetRamObjectOwner(const void* object);
// 1 for a RAM object of the library, else 0.
std::int32_t IsRamObject(const void* object);
// value rounded up to a multiple (0: unchanged), in 16 bits.
std::uint16_t AlignUp(std::uint16_t value, std::uint16_t multiple);

// Forgets the service areas and stacks, rebuilds or frees the handle's blocks, then updates the
// service areas: kOk; kErrBadHandle; the first failure.
std::int32_t ResetAdapterRam(AdapterHandle* h);
// Claims the service areas the mode and features now need: kOk; kErrServiceArea; the error of a
// register read or of the board's update.
std::int32_t UpdateServiceAreas(AdapterHandle* h);
// op 1 enable / 2 disable features, 3 claim / 4 release areas, 5 update: kOk; kErrBadHandle;
// kErrServiceArea; kErrBadArgument for another op.
std::int32_t ServiceAreaControl(AdapterHandle* h, std::int32_t op, std::uint16_t bits);
// op 3 fills (4 and 8: the two terminal tables) and op 4 clears the tables in bits: kOk;
// kErrBadHandle; kErrNoMemory answered (not recorded) when the handle has no tables.
std::int32_t FillRtTables(AdapterHandle* h, std::int32_t op, std::uint16_t bits);
// Sets the 96 pointers of table 0 or 1 to null; another table is left alone.
void ClearRtTable(AdapterHandle* h, std::int32_t table);
// Forgets every service-area block of a board and its sub-channels (the RAM stays claimed).
void ClearServiceAreaRecords(AdapterHandle* h);

}  // namespace zevl2
