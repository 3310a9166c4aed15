// Adapter-RAM pools: first-fit allocation of used blocks from an address-ordered free list,
// freeing with merging of free neighbours. Addresses are computed in 32 bits, so an alignment
// or boundary near the top of a 64K-word bank cannot wrap to a low address.
#include <cassert>
#include <new>

#include "core/Internal.h"
#include "ram/RamObjectCheck.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/RamPools.h"

namespace zevl2 {

namespace {

// An empty list is a head linked to itself, so walks stop on reaching the head and the link code
// needs no null checks. The head must stay at its address, because the links point into it.
void InitHead(RamBlock* head) {
  *head = RamBlock{};
  head->tag = kRamHeadTag;
  head->prev = head->next = head;
}

// Passing the list's head as position appends at the end, since the head's prev is the last block.
void LinkBefore(RamBlock* position, RamBlock* b) {
  assert(position->prev->next == position && "a list's links disagree");
  b->next = position;
  b->prev = position->prev;
  position->prev->next = b;
  position->prev = b;
}

void Unlink(RamBlock* b) {
  assert(b->prev->next == b && b->next->prev == b && "a block out of its list");
  b->prev->next = b->next;
  b->next->prev = b->prev;
  b->prev = b->next = nullptr;
}

// Allocation, lookup, freeing and the free-word count all work on slot 0 only, whatever other
// slots hold.
RamPool* FirstPool(AdapterHandle* h) { return h->ramPools ? h->ramPools[0] : nullptr; }

// The end is exclusive and needs more than 16 bits: a block at 0xFF00 with 0x100 words ends at
// 0x10000.
std::uint32_t End(const RamBlock* b) { return static_cast<std::uint32_t>(b->start) + b->size; }

// Rounds up to the next multiple: 10 with m 8 gives 10 + 8 - 2 = 16, while 16 stays 16. An m of 0
// means no alignment.
std::uint32_t Align32(std::uint32_t v, std::uint32_t m) {
  if (m == 0 || v % m == 0) return v;
  return v + m - (v % m);
}

// hostData is released as raw memory and no destructor runs, so whatever is stored there must not
// need one.
void FreeRecord(RamBlock* b) {
  ::operator delete(b->hostData);
  delete b;
}

// Carves [a, a + n) out of the free block F (which holds it) and files it as used.
RamBlock* SplitFreeBlock(AdapterHandle* h, RamPool* pool, RamBlock* F, std::uint32_t a,
                         std::uint32_t n) {
  // The end is taken before F's start or size changes, because the remainder is computed from it.
  const std::uint32_t e = End(F);
  assert(F->tag == kRamFreeTag && F->start <= a && a + n <= e && "carved outside its free block");
  RamBlock* block = nullptr;
  // An exact fit moves F's own record to the used list, so this case needs no host memory and
  // cannot fail.
  if (a == F->start && a + n == e) {
    Unlink(F);
    block = F;
  } else if (a == F->start) {
    block = new (std::nothrow) RamBlock{};
    if (!block) {
      SetErrorCode(kErrNoMemory);
      return nullptr;
    }
    // F keeps its list position: its start moves up, but stays below the next free block.
    F->start = static_cast<std::uint16_t>(a + n);
    F->size = e - (a + n);
  } else {
    // Both records are obtained before F is touched, so running out of host memory leaves the free
    // list as it was. Taking 16 words at 32 from a free block of 0 to 100 leaves F with 32 words
    // and a rest of 52 words at 48.
    block = new (std::nothrow) RamBlock{};
    RamBlock* rest = nullptr;
    if (block && a + n < e) rest = new (std::nothrow) RamBlock{};
    if (!block || (a + n < e && !rest)) {
      delete block;
      SetErrorCode(kErrNoMemory);
      return nullptr;
    }
    if (rest) {
      rest->tag = kRamFreeTag;
      rest->owner = F->owner;
      rest->start = static_cast<std::uint16_t>(a + n);
      rest->size = e - (a + n);
      // The rest goes directly after F, which keeps the free list in address order.
      LinkBefore(F->next, rest);
    }
    F->size = a - F->start;
  }
  block->tag = kRamUsedTag;
  block->start = static_cast<std::uint16_t>(a);
  block->size = n;
  block->owner = h;
  block->extra = 0;
  block->hostData = nullptr;
  LinkBefore(&pool->usedHead, block);
  return block;
}

// Walks the free blocks from the lowest address and takes the first one that place accepts. Place
// writes the candidate address to its second argument, and that value counts only when it returns
// true. A request for 0 words, a missing pool and no fitting block all record kErrRamAlloc.
template <typename Place>
RamBlock* FirstFit(AdapterHandle* h, std::uint32_t n, Place place) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  RamPool* pool = FirstPool(h);
  if (pool && n > 0) {
    for (RamBlock* f = pool->freeHead.next; f != &pool->freeHead; f = f->next) {
      std::uint32_t a = 0;
      if (place(f, &a)) return SplitFreeBlock(h, pool, f, a, n);
    }
  }
  SetErrorCode(kErrRamAlloc);
  return nullptr;
}

bool IsRamTag(std::uint32_t t) {
  return t == kRamUsedTag || t == kRamServiceTag || (t >= 0x88880010u && t <= 0x88880012u) ||
         (t >= 0x88880020u && t <= 0x88880024u) || t == 0x88880112u || t == 0x88880122u;
}

}  // namespace

std::uint16_t AlignUp(std::uint16_t value, std::uint16_t multiple) {
  return static_cast<std::uint16_t>(Align32(value, multiple));
}

std::int32_t AddRamRegion(AdapterHandle* h, std::int32_t i, std::uint32_t words) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->ramPools || i < 0 || (h->ramPoolCount && i >= h->ramPoolCount)) {
    return SetErrorCode(kErrBadArgument);
  }
  auto* pool = new (std::nothrow) RamPool;
  auto* block = new (std::nothrow) RamBlock{};
  // The slot is filled only after both allocations have succeeded, so a failure leaves the handle
  // unchanged.
  if (!pool || !block) {
    delete pool;
    delete block;
    return SetErrorCode(kErrNoMemory);
  }
  InitHead(&pool->freeHead);
  InitHead(&pool->usedHead);
  block->tag = kRamFreeTag;
  block->start = 0;
  block->size = words > 0x10000 ? 0x10000 : words;  // one bank holds at most 64K words
  block->owner = h;
  LinkBefore(&pool->freeHead, block);
  h->ramPools[i] = pool;
  return kOk;
}

// A slot out of range or already empty counts as released and gives kOk.
std::int32_t ReleaseRamPool(AdapterHandle* h, std::int32_t i) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->ramPools || i < 0 || (h->ramPoolCount && i >= h->ramPoolCount) || !h->ramPools[i]) {
    return kOk;
  }
  RamPool* pool = h->ramPools[i];
  for (RamBlock* head : {&pool->usedHead, &pool->freeHead}) {
    for (RamBlock* b = head->next; b != head;) {
      // The successor is read first, because FreeRecord destroys b.
      RamBlock* next = b->next;
      b->tag = 0;
      FreeRecord(b);
      b = next;
    }
  }
  delete pool;
  h->ramPools[i] = nullptr;
  return kOk;
}

std::int32_t FreeHandleRamBlocks(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  RamPool* pool = FirstPool(h);
  if (!pool) return kOk;
  for (RamBlock* b = pool->usedHead.next; b != &pool->usedHead;) {
    // FreeRamObject moves b to the free list or deletes it, so b->next no longer leads along the
    // used list afterwards.
    RamBlock* next = b->next;
    if (b->owner == h) FreeRamObject(b);
    b = next;
  }
  return kOk;
}

RamBlock* AllocRamBlock(AdapterHandle* h, std::uint32_t n) {
  return FirstFit(h, n, [n](RamBlock* f, std::uint32_t* a) {
    *a = f->start;
    return f->size >= n;
  });
}

RamBlock* AllocRamBlockAligned(AdapterHandle* h, std::uint32_t n, std::uint32_t m) {
  if (m == 0) return AllocRamBlock(h, n);
  return FirstFit(h, n, [n, m](RamBlock* f, std::uint32_t* a) {
    *a = Align32(f->start, m);
    return *a + n <= End(f);
  });
}

RamBlock* AllocRamBlockNoCross(AdapterHandle* h, std::uint32_t n, std::uint32_t b) {
  if (b == 0) return AllocRamBlock(h, n);
  // More than b words cannot fit between two boundaries, so the search is skipped.
  if (n > b) {
    SetErrorCode(kErrRamAlloc);
    return nullptr;
  }
  return FirstFit(h, n, [n, b](RamBlock* f, std::uint32_t* a) {
    if (f->size < n) return false;
    // c is the first boundary at or after the start. With start 250, n 16 and b 256, only 6 words
    // lie before 256, so the block goes to 256. A start already on a boundary gives c equal to the
    // start and takes the second branch.
    const std::uint32_t c = Align32(f->start, b);
    if (c - f->start >= n) {
      *a = f->start;
      return true;
    }
    if (End(f) >= c && End(f) - c >= n) {
      *a = c;
      return true;
    }
    return false;
  });
}

RamBlock* AllocRamBlockAlignedNoCross(AdapterHandle* h, std::uint32_t n, std::uint32_t m,
                                      std::uint32_t b) {
  if (b == 0) return AllocRamBlockAligned(h, n, m);
  if (m == 0) return AllocRamBlockNoCross(h, n, b);
  if (n > b) {
    SetErrorCode(kErrRamAlloc);
    return nullptr;
  }
  return FirstFit(h, n, [n, m, b](RamBlock* f, std::uint32_t* a) {
    if (f->size < n) return false;
    // Alignment comes first, then the boundary test from the aligned address. With start 250, m 4,
    // b 256 and n 16, e is 252 and c is 256; 4 words are too few, so 256 is tried.
    const std::uint32_t e = Align32(f->start, m);
    if (e + n > End(f)) return false;
    const std::uint32_t c = Align32(e, b);
    if (c - e >= n) {
      *a = e;
      return true;
    }
    if (c + n <= End(f)) {
      *a = c;
      return true;
    }
    return false;
  });
}

// Takes exactly the given range, and fails unless a single free block holds all of it.
RamBlock* ClaimRamBlock(AdapterHandle* h, std::uint32_t start, std::uint32_t n) {
  return FirstFit(h, n, [start, n](RamBlock* f, std::uint32_t* a) {
    *a = start;
    return f->start <= start && start + n <= End(f);
  });
}

// Always records kErrRamAlloc and returns 0.
std::int32_t AllocRamBlockRefused() {
  SetErrorCode(kErrRamAlloc);
  return 0;
}

std::int32_t IsRamObject(const void* object) {
  return object && IsRamTag(detail::TagOf(object)) ? 1 : 0;
}

std::int32_t FreeRamObject(void* object) {
  if (!IsRamObject(object)) {
    return SetErrorCode(object && detail::TagOf(object) == kHandleTag ? kErrWrongObject
                                                                      : kErrNotRamObject);
  }
  auto* b = static_cast<RamBlock*>(object);
  // No stack entry, stack slot or lookup table keeps naming the freed words.
  detail::ForgetRamObject(b);
  // Without a valid owner or its pool there is no free list to return the words to, so only the
  // record is deleted.
  RamPool* pool = IsHandle(b->owner) ? FirstPool(b->owner) : nullptr;
  // The tag may change only after ForgetRamObject, which uses it to find the owner's stack slots.
  b->tag = kRamFreeTag;
  ::operator delete(b->hostData);
  b->hostData = nullptr;
  Unlink(b);
  if (!pool) {
    delete b;
    return kOk;
  }
  // Finds the first free block at or above b's start; reaching the head means b goes last.
  RamBlock* after = pool->freeHead.next;
  while (after != &pool->freeHead && after->start < b->start) after = after->next;
  LinkBefore(after, b);
  RamBlock* result = b;
  RamBlock* before = b->prev;
  // The free list is in address order without overlaps: words freed twice, or a used block
  // that overlaps a free one, would be handed out twice.
  assert((before == &pool->freeHead || End(before) <= b->start) && "freed words already free");
  assert((after == &pool->freeHead || End(b) <= after->start) && "freed words already free");
  // Merging downwards comes first, and result then names the surviving record for the upward
  // merge. Freeing 16 to 32 between free blocks 0 to 16 and 32 to 64 leaves one block of 64 words
  // at 0.
  if (before != &pool->freeHead && End(before) == b->start) {
    before->size += b->size;
    Unlink(b);
    delete b;
    result = before;
  }
  RamBlock* next = result->next;
  if (next != &pool->freeHead && End(result) == next->start) {
    result->size += next->size;
    Unlink(next);
    delete next;
  }
  return kOk;
}

// Any address inside a used block finds it, not just its start. An address in no used block gives
// null without recording an error.
RamBlock* FindRamBlock(AdapterHandle* h, std::uint32_t address) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  RamPool* pool = FirstPool(h);
  if (!pool) return nullptr;
  for (RamBlock* b = pool->usedHead.next; b != &pool->usedHead; b = b->next) {
    if (b->start <= address && address < End(b)) return b;
  }
  return nullptr;
}

RamBlock* FindRamObject(AdapterHandle* h, std::uint32_t address) {
  return FindRamBlock(h, address);
}

// The sum may be spread over several blocks, so a request for that many words can still fail.
std::uint32_t GetFreeRamWords(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return 0;
  }
  RamPool* pool = FirstPool(h);
  std::uint32_t sum = 0;
  if (pool) {
    for (RamBlock* b = pool->freeHead.next; b != &pool->freeHead; b = b->next) sum += b->size;
  }
  return sum;
}

std::uint32_t GetFreeRamSize(AdapterHandle* h) { return GetFreeRamWords(h); }

std::int32_t GetRamObjectStart(const void* object) {
  if (!IsRamObject(object)) {
    SetErrorCode(kErrNotRamObject);
    // 0 is a valid start address, so failure is reported as -1.
    return -1;
  }
  return static_cast<const RamBlock*>(object)->start;
}

std::int32_t GetRamObjectSize(const void* object) {
  if (!IsRamObject(object)) {
    SetErrorCode(kErrNotRamObject);
    return -1;
  }
  return static_cast<std::uint16_t>(static_cast<const RamBlock*>(object)->size);
}

AdapterHandle* GetRamObjectOwner(const void* object) {
  if (!IsRamObject(object)) {
    SetErrorCode(kErrNotRamObject);
    return nullptr;
  }
  return static_cast<const RamBlock*>(object)->owner;
}

}  // namespace zevl2
