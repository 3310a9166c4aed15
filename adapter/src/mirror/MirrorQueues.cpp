// Small maintenance operations on the mirror's two queues: emptiness, removal of register
// entries or of leading range words, compaction, and single-word ranges.
#include <algorithm>

#include "mirror/MirrorInternal.h"

namespace zevl2 {

namespace {

// The functions here work on a queue's two arrays, which stay dense from index 0 up to their
// counts: removal shifts later entries down and so keeps their order. Functions given a mirror
// pick the queue by selector, 1 for writes and 2 for reads; a null mirror or another selector
// gives no queue, which ends the call without a change. Only the removal by selector takes the
// queue's lock.
MirrorQueue* Select(HostMirror* m, std::uint32_t selector) {
  if (!m) return nullptr;
  if (selector == 1) return &m->writeQueue;
  if (selector == 2) return &m->readQueue;
  return nullptr;
}

void RemoveRange(MirrorQueue* q, std::uint32_t index) {
  for (std::uint32_t i = index + 1; i < q->rangeCount; ++i)
    q->rangeEntries[i - 1] = q->rangeEntries[i];
  --q->rangeCount;
}

}  // namespace

bool MirrorQueueIsEmpty(HostMirror* m, std::uint32_t selector) {
  const MirrorQueue* q = Select(m, selector);
  return q && q->registerCount == 0 && q->rangeCount == 0;
}

// When the items do not all fit the answer keeps the last position free (a - b - 1), as the
// callers expect.
std::int32_t FitCount(std::int32_t a, std::int32_t b, std::int32_t c) {
  // The sum is formed in 64 bits so that large b and c cannot overflow.
  const std::int64_t end = static_cast<std::int64_t>(b) + c;
  // The comparison is strict: with a = 10 and b = 4, c = 5 ends at 9 and answers 5, while c = 6
  // ends at 10 and also answers 5.
  return end < a ? c : static_cast<std::int32_t>(static_cast<std::int64_t>(a) - b - 1);
}

void CompactMirrorRanges(MirrorQueue* q) {
  if (!q) return;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < q->rangeCount; ++i) {
    // Compacting in place is safe because kept never runs ahead of i.
    if (q->rangeEntries[i].count != 0) q->rangeEntries[kept++] = q->rangeEntries[i];
  }
  q->rangeCount = kept;
}

void RemoveMirrorQueueEntries(HostMirror* m, std::uint32_t selector, std::uint32_t list,
                              std::uint32_t first, std::uint32_t last) {
  MirrorQueue* q = Select(m, selector);
  if (!q || last < first) return;
  MirrorLockGuard guard(q->lock);
  if (list == 1 && first < q->registerCount) {
    // A last index past the end is cut off: with 5 entries, first 3 and last 9, n is min(7, 2) =
    // 2.
    const std::uint32_t n = std::min(last - first + 1, q->registerCount - first);
    for (std::uint32_t i = first + n; i < q->registerCount; ++i) {
      q->registerEntries[i - n] = q->registerEntries[i];
    }
    q->registerCount -= n;
  } else if (list == 3 && q->rangeCount > 0) {
    MirrorRangeEntry& e = q->rangeEntries[0];
    // Words 0 to last leave the front range: start 0x100, count 10 and last 3 give start 0x104,
    // count 6, while last 9 drops the entry. The 64-bit sum keeps the largest last from wrapping
    // to 0.
    if (static_cast<std::uint64_t>(last) + 1 < e.count) {
      e.start = static_cast<std::uint16_t>(e.start + last + 1);
      e.count -= last + 1;
    } else {
      RemoveRange(q, 0);
    }
  }
  CompactMirrorRanges(q);
}

std::uint16_t TakeSingleWordRange(MirrorQueue* q) {
  if (!q) return 0;
  for (std::uint32_t i = 0; i < q->rangeCount; ++i) {
    if (q->rangeEntries[i].count == 1) {
      // The start is saved first because RemoveRange overwrites this slot.
      const std::uint16_t start = q->rangeEntries[i].start;
      RemoveRange(q, i);
      return start;
    }
  }
  return 0;
}

std::int32_t CountSingleWordRanges(MirrorQueue* q) {
  if (!q) return 0;
  std::int32_t n = 0;
  for (std::uint32_t i = 0; i < q->rangeCount; ++i) n += q->rangeEntries[i].count == 1 ? 1 : 0;
  return n;
}

}  // namespace zevl2
