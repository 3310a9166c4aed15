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

std::int32_t AddRamRegion(AdapterHandle* h, std::int32_t pool, std::uint32_t words);
std::int32_t ReleaseRamPool(AdapterHandle* h, std::int32_t pool);
std::int32_t FreeHandleRamBlocks(AdapterHandle* h);
RamBlock* AllocRamBlock(AdapterHandle* h, std::uint32_t words);
RamBlock* AllocRamBlockAligned(AdapterHandle* h, std::uint32_t words, std::uint32_t alignment);
RamBlock* AllocRamBlockNoCross(AdapterHandle* h, std::uint32_t words, std::uint32_t boundary);
RamBlock* AllocRamBlockAlignedNoCross(AdapterHandle* h, std::uint32_t words,
                                      std::uint32_t alignment, std::uint32_t boundary);
RamBlock* ClaimRamBlock(AdapterHandle* h, std::uint32_t start, std::uint32_t words);
std::int32_t AllocRamBlockRefused();
std::int32_t FreeRamObject(void* block);
RamBlock* FindRamBlock(AdapterHandle* h, std::uint32_t address);
RamBlock* FindRamObject(AdapterHandle* h, std::uint32_t address);
std::uint32_t GetFreeRamWords(AdapterHandle* h);
std::uint32_t GetFreeRamSize(AdapterHandle* h);
std::int32_t GetRamObjectStart(const void* object);
std::int32_t GetRamObjectSize(const void* object);
AdapterHandle* GetRamObjectOwner(const void* object);
std::int32_t IsRamObject(const void* object);
std::uint16_t AlignUp(std::uint16_t value, std::uint16_t multiple);

std::int32_t ResetAdapterRam(AdapterHandle* h);
std::int32_t UpdateServiceAreas(AdapterHandle* h);
std::int32_t ServiceAreaControl(AdapterHandle* h, std::int32_t op, std::uint16_t bits);
std::int32_t FillRtTables(AdapterHandle* h, std::int32_t op, std::uint16_t bits);
void ClearRtTable(AdapterHandle* h, std::int32_t table);
void ClearServiceAreaRecords(AdapterHandle* h);

}  // namespace zevl2
