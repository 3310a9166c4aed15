// The service areas of adapter RAM: claimed from the pool whenever the mode, the features and
// registers 2 and 7 call for them, so no allocation overlaps them; and the remote-terminal
// tables that two of them hold.
#include "kshared/BoardRegisters.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/RamPools.h"

namespace zevl2 {

namespace {

namespace reg = kshared::board_register;

// One service area: its bit in the in-use mask, its first word and its length, both counted within
// one 8192-word channel space.
struct AreaRow {
  std::uint16_t bit;
  std::uint16_t start;
  std::uint16_t words;
};

// The order matters. Row 0 goes to poolAreas, rows 1 to 8 go to channelAreas at row - 1, and row 0
// must be claimed before the table rows because FillRtTables points the lookup words at it.
constexpr AreaRow kAreas[9] = {
    {0x100, 0x400, 64}, {0x01, 0x100, 8},   {0x02, 0x280, 128},
    {0x04, 0x140, 128}, {0x08, 0x1C0, 128}, {0x10, 0x108, 8},
    {0x20, 0x110, 48},  {0x40, 0x240, 8},   {0x80, 0x300, 256},
};

// When this holds and sub-channel records exist, areas are kept per bank and per channel instead
// of in the handle's own serviceAreas.
bool MultiChannel(const AdapterHandle* h) { return h->boardKind == 4 && (h->mode & 0x40); }

// Claims the area in the handle's first pool, or in another bank's pool put there for the call.
RamBlock* ClaimIn(AdapterHandle* h, RamPool* pool, std::uint32_t start, std::uint32_t words) {
  // ClaimRamBlock takes no pool argument, so the wanted pool is put in place 0 and the first one
  // restored whether or not the claim worked.
  RamPool* first = h->ramPools[0];
  h->ramPools[0] = pool;
  RamBlock* b = ClaimRamBlock(h, start, words);
  if (b) b->tag = kRamServiceTag;
  h->ramPools[0] = first;
  return b;
}

// Uses the same pool exchange as ClaimIn. A null block is ignored, so a partly failed claim can be
// released place by place.
void FreeIn(AdapterHandle* h, RamPool* pool, RamBlock* b) {
  if (!b) return;
  RamPool* first = h->ramPools[0];
  h->ramPools[0] = pool;
  FreeRamObject(b);
  h->ramPools[0] = first;
}

// Claims the requested areas that are not yet in use and prepares their contents. A failure does
// not stop the loop: areas that could be claimed stay claimed, and one error is returned at the
// end.
std::int32_t ClaimOnBoard(AdapterHandle* h, std::uint16_t bits) {
  if (!h->ramPools || !h->ramPools[0]) return SetErrorCode(kErrServiceArea);
  bool failed = false;
  std::uint16_t& inUse = *h->serviceAreasInUseRef;
  for (int i = 0; i < 9; ++i) {
    const AreaRow& a = kAreas[i];
    // Skipping areas in use makes repeated calls harmless to tables already filled.
    if (!(bits & a.bit) || (inUse & a.bit)) continue;
    RamBlock* b = ClaimIn(h, h->ramPools[0], a.start, a.words);
    if (!b) {
      failed = true;
      continue;
    }
    h->serviceAreas[i] = b;
    inUse |= a.bit;
    // The two RT tables need lookup words, so FillRtTables prepares them; the other areas are
    // zeroed.
    const bool table = a.bit == 0x04 || a.bit == 0x08;
    if (!table && FillRam(h, a.start, 0, a.words) != kOk) failed = true;
    if (MultiChannel(h) && h->subChannels) {
      SubChannelBlock* s = h->subChannels;
      if (a.bit == 0x100) {
        // This area exists once per bank and is shared by the bank's eight channels.
        s->poolAreas[0] = b;
        for (int p = 1; p < 4 && p < h->ramPoolCount; ++p) {
          s->poolAreas[p] = ClaimIn(h, h->ramPools[p], a.start, a.words);
          if (!s->poolAreas[p]) failed = true;
        }
      } else {
        s->channelAreas[i - 1] = b;
        for (int n = 1; n < 32; ++n) {
          const int pool = n / 8;
          if (pool >= h->ramPoolCount) break;
          // Each bank holds eight channels of 8192 words. Row 2 for channel 9 goes to pool 1 at
          // 0x280 + 8192 = 0x2280 and is recorded at 9 * 8 + 1 = 73.
          const std::uint32_t start = a.start + static_cast<std::uint32_t>(n % 8) * 8192u;
          RamBlock* copy = ClaimIn(h, h->ramPools[pool], start, a.words);
          s->channelAreas[n * 8 + i - 1] = copy;
          if (!copy) {
            failed = true;
            continue;
          }
          if (!table) {
            // Bank n / 8 is reached through a sub-channel of that bank when one is open.
            if (AdapterHandle* c = s->channels[n])
              FillRam(c, static_cast<std::uint16_t>(start), 0, a.words);
          } else if (AdapterHandle* c = s->channels[n]) {
            // Just open channels are filled here; one opened later gets its first table through
            // UpdateServiceAreas.
            if (FillRtTables(c, 3, a.bit) != kOk) failed = true;
          }
        }
      }
      // The block now belongs to the sub-channel records; leaving it here as well would record it
      // twice.
      h->serviceAreas[i] = nullptr;
    } else if (table && FillRtTables(h, 3, a.bit) != kOk) {
      failed = true;
    }
  }
  return failed ? SetErrorCode(kErrServiceArea) : kOk;
}

// Undoes ClaimOnBoard for the requested areas in use. Blocks go back to the pool they came from,
// and places that hold null are passed over.
std::int32_t ReleaseOnBoard(AdapterHandle* h, std::uint16_t bits) {
  std::uint16_t& inUse = *h->serviceAreasInUseRef;
  for (int i = 0; i < 9; ++i) {
    const AreaRow& a = kAreas[i];
    if (!(bits & a.bit) || !(inUse & a.bit)) continue;
    const bool table = a.bit == 0x04 || a.bit == 0x08;
    if (MultiChannel(h) && h->subChannels) {
      SubChannelBlock* s = h->subChannels;
      if (a.bit == 0x100) {
        for (int p = 0; p < 4 && p < h->ramPoolCount; ++p) {
          FreeIn(h, h->ramPools[p], s->poolAreas[p]);
          s->poolAreas[p] = nullptr;
        }
      } else {
        for (int n = 0; n < 32; ++n) {
          const int pool = n / 8;
          if (pool >= h->ramPoolCount) break;
          FreeIn(h, h->ramPools[pool], s->channelAreas[n * 8 + i - 1]);
          s->channelAreas[n * 8 + i - 1] = nullptr;
          if (table) {
            // For tables, this drops the host's block pointers; the words in adapter RAM are not
            // rewritten.
            if (AdapterHandle* c = s->channels[n]) FillRtTables(c, 4, a.bit);
          }
        }
      }
    } else {
      if (h->serviceAreas[i]) FreeRamObject(h->serviceAreas[i]);
      if (table) FillRtTables(h, 4, a.bit);
    }
    h->serviceAreas[i] = nullptr;
    // Cleared so that a later claim takes the area again instead of skipping it.
    inUse = static_cast<std::uint16_t>(inUse & ~a.bit);
  }
  return kOk;
}

}  // namespace

// Clears the host's list of bound blocks. The lookup words in RAM stay as they are.
void ClearRtTable(AdapterHandle* h, std::int32_t table) {
  if (!IsHandle(h) || !h->rtTables || table < 0 || table > 1) return;
  for (void*& p : h->rtTables->tables[table]) p = nullptr;
}

// Forgets the areas without freeing them, so it suits a caller such as ResetAdapterRam that frees
// the blocks or rebuilds the pool itself.
void ClearServiceAreaRecords(AdapterHandle* h) {
  if (!IsHandle(h)) return;
  if (h->subChannels) {
    for (RamBlock*& b : h->subChannels->channelAreas) b = nullptr;
    for (RamBlock*& b : h->subChannels->poolAreas) b = nullptr;
  }
  for (RamBlock*& b : h->serviceAreas) b = nullptr;
  h->serviceAreasInUse = 0;
}

// Operation 3 prepares the tables named by bits 0x04 and 0x08, operation 4 forgets them; other
// operations do nothing and succeed.
std::int32_t FillRtTables(AdapterHandle* h, std::int32_t op, std::uint16_t bits) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  RtTables* t = h->rtTables;
  // Answered without being recorded, as the callers expect: a claim turns it into its own error.
  if (!t) return kErrNoMemory;
  std::uint32_t baseWord = 0;
  std::uint32_t offset = 0;
  if (AdapterHandle* board = BoardOf(h)) {
    // Channel 10 is in bank 1 at offset 2 * 8192 = 16384. If that bank's shared area starts at
    // 0x400, its lookup words get 0x4400.
    const std::uint16_t n = h->parentLink->number;
    offset = static_cast<std::uint32_t>(n % 8) * 8192u;
    const RamBlock* area0 = board->subChannels ? board->subChannels->poolAreas[n / 8] : nullptr;
    baseWord = area0 ? area0->start + offset : offset;
  } else {
    baseWord = h->serviceAreas[0] ? h->serviceAreas[0]->start : 0;
  }
  if (op == 3) {
    if (bits & 0x04) {
      ClearRtTable(h, 0);
      // Each table has 96 lookup words, 32 for each of three sections, followed by 32 control
      // words. The lookup words all start at the shared area, so a subaddress with no block bound
      // points at claimed RAM; zeroed control words select no ring.
      if (const std::int32_t e = FillRam(h, static_cast<std::uint16_t>(offset + 320),
                                         static_cast<std::uint16_t>(baseWord), 96);
          e != kOk) {
        return e;
      }
      if (const std::int32_t e = FillRam(h, static_cast<std::uint16_t>(offset + 416), 0, 32);
          e != kOk) {
        return e;
      }
      // Marked after both fills succeeded, so a failed attempt is still seen as unfilled by
      // UpdateServiceAreas.
      t->filled |= 0x04;
    }
    if (bits & 0x08) {
      ClearRtTable(h, 1);
      // The second table lies 128 words after the first: lookup words at 448, control words at
      // 544.
      if (const std::int32_t e = FillRam(h, static_cast<std::uint16_t>(offset + 448),
                                         static_cast<std::uint16_t>(baseWord), 96);
          e != kOk) {
        return e;
      }
      if (const std::int32_t e = FillRam(h, static_cast<std::uint16_t>(offset + 544), 0, 32);
          e != kOk) {
        return e;
      }
      t->filled |= 0x08;
    }
  } else if (op == 4) {
    if (bits & 0x04) {
      ClearRtTable(h, 0);
      t->filled = static_cast<std::uint16_t>(t->filled & ~0x04);
    }
    if (bits & 0x08) {
      ClearRtTable(h, 1);
      t->filled = static_cast<std::uint16_t>(t->filled & ~0x08);
    }
  }
  return kOk;
}

// Operations: 1 adds features and claims what they need, 2 removes features, 3 claims areas, 4
// releases them, 5 brings the claims up to date.
std::int32_t ServiceAreaControl(AdapterHandle* h, std::int32_t op, std::uint16_t bits) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  switch (op) {
    case 1: h->serviceFeatures |= static_cast<std::uint8_t>(bits); return UpdateServiceAreas(h);
    // Removing a feature releases nothing; the areas stay claimed until operation 4.
    case 2: h->serviceFeatures = static_cast<std::uint8_t>(h->serviceFeatures & ~bits); return kOk;
    case 3:
      // A sub-channel does not claim areas, since those belong to the board; it just fills or
      // forgets its own two tables.
      if (IsSubChannel(h)) {
        if ((bits & 0x0C) && FillRtTables(h, 3, bits & 0x0C) != kOk) {
          return SetErrorCode(kErrServiceArea);
        }
        return kOk;
      }
      return ClaimOnBoard(h, bits);
    case 4:
      if (IsSubChannel(h)) {
        FillRtTables(h, 4, bits & 0x0C);
        return kOk;
      }
      return ReleaseOnBoard(h, bits);
    case 5: return UpdateServiceAreas(h);
    default: return SetErrorCode(kErrBadArgument);
  }
}

// Works out which areas the current settings need and claims the missing ones. It does not release
// areas that are no longer needed.
std::int32_t UpdateServiceAreas(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  const std::uint8_t f = h->serviceFeatures;
  if (AdapterHandle* board = BoardOf(h)) {
    // The board goes first, because the test below relies on its in-use mask being current.
    if (const std::int32_t e = UpdateServiceAreas(board); e != kOk) return e;
    const std::uint16_t filled = h->rtTables ? h->rtTables->filled : 0;
    // The first table is filled when the sub-channel wants it, the board has claimed it and it is
    // not filled yet; refilling would erase its lookup words and bindings.
    const std::uint16_t bits =
        static_cast<std::uint16_t>(f & 4 & board->serviceAreasInUse & ~filled);
    if (bits & 4) return FillRtTables(h, 3, 4);
    return kOk;
  }
  // While this bit is set the call succeeds without claiming anything.
  if (h->setupPhase & 4) return kOk;
  const std::uint16_t mode = h->mode;
  std::uint16_t bits = 0;
  if ((f & 0x01) && (mode & 0x47)) bits |= 0x01;
  if ((mode & 4) && (f & 0x02)) bits |= 0x02;
  if (mode & 0x42) {
    // Either table needs the shared area its lookup words point at: features 0x0C ask for 0x10C in
    // total.
    if (f & 0x0C) bits |= 0x100;
    if (f & 0x04) bits |= 0x04;
    if (f & 0x08) bits |= 0x08;
    const std::uint16_t r7 = ReadRegister(h, reg::kEnhancedOptions);
    const bool enhanced = (r7 & reg::kEnhanced) != 0;
    if (enhanced && (r7 & reg::kEnhancedModeCodes)) bits |= f & 0x30;
    if ((f & 0x40) && enhanced && (ReadRegister(h, reg::kOptions) & reg::kBusyTable)) bits |= 0x40;
    if ((f & 0x80) && !(r7 & reg::kNoIllegalTable)) bits |= 0x80;
  }
  // With 0x10C needed and 0x104 in use, just 0x08 is claimed.
  const std::uint16_t missing = static_cast<std::uint16_t>(bits & ~*h->serviceAreasInUseRef);
  if (!missing) return kOk;
  return ServiceAreaControl(h, 3, missing);
}

// Frees the handle's RAM and claims the service areas anew. Stacks and bound blocks are forgotten
// too, so callers must create and activate them again.
std::int32_t ResetAdapterRam(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  // Records are dropped before the blocks are freed, so none is left pointing at a freed block. A
  // sub-channel leaves the board's records alone.
  if (!IsSubChannel(h)) ClearServiceAreaRecords(h);
  for (void*& s : h->stackSlots) s = nullptr;
  if (h->rtTables) {
    ClearRtTable(h, 0);
    ClearRtTable(h, 1);
  }
  if (IsSubChannel(h)) return FreeHandleRamBlocks(h);
  if (!h->ramPools) return kOk;  // a plain handle has no pools to rebuild
  if (h->boardKind == 4) {
    RamPool* first = h->ramPools[0];
    for (int p = 0; p < h->ramPoolCount; ++p) {
      // FreeHandleRamBlocks is run once per bank with that bank's pool in place 0; the first pool
      // is put back before the result is tested, so an early return does not leave them exchanged.
      h->ramPools[0] = h->ramPools[p];
      const std::int32_t e = FreeHandleRamBlocks(h);
      h->ramPools[0] = first;
      if (e != kOk) return e;
    }
  } else {
    // Other boards rebuild their single pool as one free region covering all of the RAM.
    ReleaseRamPool(h, 0);
    if (const std::int32_t e = AddRamRegion(h, 0, h->ramSize); e != kOk) return e;
  }
  // Comes last because the areas must be taken from the emptied pools before other allocations can
  // occupy their fixed addresses.
  return UpdateServiceAreas(h);
}

}  // namespace zevl2
