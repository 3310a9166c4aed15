// The host mirror: its lock, options, life cycle, the device operations that answer from the
// copy, and the queues of reads and writes waiting for a flush.
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "mirror/MirrorInternal.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

namespace mirror {

// The options are shared by all mirrors in the process and are created on first use.
Options& TheOptions() {
  static Options options;
  return options;
}

// Passes the code through unchanged, so callers can return it directly. The last error is touched
// only while recordMirrorErrors is on; with it off, the return value is the only report.
std::int32_t Record(std::int32_t n) {
  if (!TheOptions().recordMirrorErrors.load()) return n;
  if (n == kOk)
    ClearLastError();
  else
    SetErrorCode(n);
  return n;
}

// Reads the handle without a check, so call it only after IsHandle has accepted h.
HostMirror* MirrorOf(AdapterHandle* h) { return static_cast<HostMirror*>(h->mirror); }

const RegisterAttribute* AttributeOf(const HostMirror* m, std::uint32_t reg) {
  if (!m->source || reg >= m->source->registerCount) return nullptr;
  return &m->source->registerAttributes[reg];
}

}  // namespace mirror

using namespace mirror;

// ---------------------------------------------------------------------------------------------
// Lock

MirrorLock* CreateMirrorLock() { return new (std::nothrow) MirrorLock; }

void EnterMirrorLock(MirrorLock* lock) {
  if (!lock) return;
  lock->section.lock();
  // The depth is raised only once the section is held and lowered before it is let go, so a thread
  // inside always shows as a depth above 0.
  ++lock->depth;
}

void LeaveMirrorLock(MirrorLock* lock) {
  if (!lock) return;
  // A leave without a matching enter would unlock a section this thread does not hold.
  if (lock->depth.load() <= 0) {
    ++lock->failures;
    return;
  }
  --lock->depth;
  lock->section.unlock();
}

// Refuses to delete a lock that is still held, and counts the attempt as a failure. A null lock
// counts as released.
bool ReleaseMirrorLock(MirrorLock* lock) {
  if (!lock) return true;
  if (lock->depth.load() != 0) {
    ++lock->failures;
    return false;
  }
  delete lock;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Options

std::uint32_t SetMirrorOption(std::uint32_t code) {
  Options& o = TheOptions();
  // Returns the setting from before the call, written as a code: base for on, base + 1 for off.
  // The third code of each group only asks: 5 changes nothing and returns 3 or 4.
  const auto flip = [code](std::atomic<bool>& option, std::uint32_t base) {
    const bool before = option.load();
    if (code == base)
      option = true;
    else if (code == base + 1)
      option = false;
    return before ? base : base + 1;
  };
  switch (code) {
    case 0:
    case 1:
    case 2: return flip(o.mergeQueues, 0);
    case 3:
    case 4:
    case 5: return flip(o.copyOnPassThrough, 3);
    case 6:
    case 7:
    case 8: return flip(o.recordMirrorErrors, 6);
    case 9: return 9;
    case kApplyAtOnce:
    // Stores the new mode and returns the old one in a single atomic step; code 12 reads the mode
    // without changing it.
    case kApplyFromRing: return o.updateApplyMode.exchange(code);
    case 12: return o.updateApplyMode.load();
    default: SetErrorCode(kErrBadArgument); return static_cast<std::uint32_t>(kErrBadArgument);
  }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

namespace {

// Wraps DisableMirror for use as the detach routine and drops its status.
void DetachMirror(AdapterHandle* h) { DisableMirror(h); }

void FreeMirror(HostMirror* m) {
  delete[] m->cache;
  delete[] m->writeBuffer;
  FreeUpdateRing(m->updateRing);
  ReleaseMirrorLock(m->lock);
  delete m;
}

}  // namespace

std::int32_t EnableMirror(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  // One mirror per handle: a second one would save the first one's table as the adapter's.
  if (h->mirror) return Record(kErrMirrorState);
  const UpdateSource* source =
      h->backend && h->backend->hasUpdateSource ? h->backend->updateSource : nullptr;
  // Both routines are required up front because the flush functions call them without testing for
  // null.
  if (!source || !source->flushWrites || !source->flushReads) return Record(kErrNotSupported);
  const std::uint32_t words = h->ramSize;
  auto* m = new (std::nothrow) HostMirror;
  if (!m) return Record(kErrNoMemory);
  m->cache = new (std::nothrow) std::uint16_t[words ? words : 1]();
  m->writeBuffer = new (std::nothrow) std::uint16_t[words ? words : 1]();
  m->lock = CreateMirrorLock();
  // Set before the allocation check, because FreeMirror reads this field when an allocation has
  // failed.
  m->updateRing = nullptr;
  if (!m->cache || !m->writeBuffer || !m->lock) {
    FreeMirror(m);
    return Record(kErrNoMemory);
  }
  m->handle = h;
  // DisableMirror puts this table back, so it must be saved before the mirror's own table is
  // installed below.
  m->savedOps = h->ops;
  m->active = 1;
  m->sourceFlags = source->flags;
  m->autoSync = 0;
  m->syncState = 0;
  m->updatesRunning = 0;
  m->ramWords = words;
  std::fill(std::begin(m->registerCache), std::end(m->registerCache), 0);
  for (MirrorQueue* q : {&m->readQueue, &m->writeQueue}) {
    // Both queues share the mirror's one lock, so holding it covers the queues as well as the
    // cached words.
    q->lock = m->lock;
    q->registerCount = 0;
    q->rangeCount = 0;
  }
  m->source = source;
  m->flushError = 0;
  m->lastMessagePointer[0] = m->lastMessagePointer[1] = kNoPointer;
  m->sequenceBreaks = 0;
  m->handledBreaks = 0;
  SetMirrorDetachRoutine(&DetachMirror);
  h->ops = GetMirrorOps();
  h->mirror = m;
  // The handle must already point at the mirror, since these calls look it up there. The read
  // covers all of RAM and also queues the cached registers, which gives the copy its first
  // contents.
  QueueMirrorRead(h, 0, words);
  FlushMirrorReads(h);
  return Record(kOk);
}

std::int32_t DisableMirror(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  if (m->updatesRunning.load()) StopUpdateStream(h);
  // Even when the stop request failed, the reader thread must not reach the freed mirror.
  if (m->updatesRunning.load() || m->updateRing) {
    if (h->backend && h->backend->type == kBackendUsb) UsbSetUpdateCallback(h, nullptr);
    m->updatesRunning = 0;
  }
  // The handle is taken off the mirror before the memory is freed, so later calls go to the
  // adapter's own operations again.
  h->ops = m->savedOps;
  h->mirror = nullptr;
  FreeMirror(m);
  return Record(kOk);
}

// False can mean a bad handle or simply no mirror; only the bad handle sets an error.
bool IsMirrorEnabled(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return false;
  }
  Record(kOk);
  return h->mirror != nullptr;
}

HostMirror* GetMirrorRecord(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (!h->mirror) Record(kErrNoMirror);
  return MirrorOf(h);
}

namespace {

// The handle check and the mirror lookup every entry point starts with; null after recording.
HostMirror* Checked(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  HostMirror* m = MirrorOf(h);
  if (!m) Record(kErrNoMirror);
  return m;
}

// Checked returns null for two reasons, so the handle is tested again to give the caller the
// matching code.
std::int32_t CheckFailure(AdapterHandle* h) { return IsHandle(h) ? kErrNoMirror : kErrBadHandle; }

}  // namespace

std::int32_t SuspendMirror(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  MirrorLockGuard guard(m->lock);
  // Suspending twice is an error, as is resuming a mirror that is already active, so each suspend
  // needs exactly one resume.
  if (m->active != 1) return Record(kErrMirrorState);
  m->active = 0;
  return Record(kOk);
}

std::int32_t ResumeMirror(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  MirrorLockGuard guard(m->lock);
  if (m->active != 0) return Record(kErrMirrorState);
  m->active = 1;
  return Record(kOk);
}

std::int32_t EnableMirrorAutoSync(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  m->syncState = 0;
  m->autoSync = 1;
  return kOk;
}

std::int32_t DisableMirrorAutoSync(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  m->syncState = 0;
  m->autoSync = 0;
  // Writes still waiting in the queue are sent now, as automatic syncing no longer takes care of
  // them.
  FlushMirrorWrites(h);
  return kOk;
}

std::int32_t DiscardMirrorQueues(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  MirrorLockGuard guard(m->lock);
  // Only the counts are reset. Values that a queued write has already placed in the cache stay
  // there, although they will not be sent.
  for (MirrorQueue* q : {&m->readQueue, &m->writeQueue}) q->registerCount = q->rangeCount = 0;
  return Record(kOk);
}

// ---------------------------------------------------------------------------------------------
// Queues

namespace mirror {

void MergeQueue(HostMirror* m, MirrorQueue* q) {
  // Merging needs both the global option and a source that declares support for this kind of
  // queue.
  const std::uint32_t bit = q == &m->readQueue ? kSourceMergesReads : kSourceMergesWrites;
  if (!TheOptions().mergeQueues.load() || !(m->sourceFlags & bit)) return;
  // A merged range can touch one that was compared earlier, so the passes repeat until the count
  // stops falling, or ten times at most.
  for (int pass = 0; pass < 10; ++pass) {
    const std::uint32_t before = q->rangeCount;
    for (std::uint32_t i = 0; i < q->rangeCount; ++i) {
      for (std::uint32_t j = i + 1; j < q->rangeCount; ++j) {
        MirrorRangeEntry& a = q->rangeEntries[i];
        MirrorRangeEntry& b = q->rangeEntries[j];
        // Signed 64-bit ends keep an emptied entry at address 0 correct: its end is -1 and does
        // not wrap round.
        const std::int64_t s1 = a.start, e1 = s1 + static_cast<std::int64_t>(a.count) - 1;
        const std::int64_t s2 = b.start, e2 = s2 + static_cast<std::int64_t>(b.count) - 1;
        // Overlapping ranges become one: 10 to 14 and 12 to 21 give start 10 and count 12. Ranges
        // that only touch are joined below, so 10 to 14 and 15 to 17 give count 8.
        if (s1 <= e2 && e1 >= s2) {
          const std::int64_t start = std::min(s1, s2);
          a.start = static_cast<std::uint16_t>(start);
          a.count = static_cast<std::uint32_t>(std::max(e1, e2) - start + 1);
          b.count = 0;
        } else if (e1 + 1 == s2) {
          a.count += b.count;
          b.count = 0;
        } else if (e2 + 1 == s1) {
          b.count += a.count;
          a.count = 0;
        }
      }
    }
    // Emptied entries stay in place until both loops are done, so the indexes i and j remain valid
    // while merging.
    CompactMirrorRanges(q);
    if (q->rangeCount == before) break;
  }
}

namespace {

// A full queue is sent at once, two entries before its capacity.
void FlushIfFull(HostMirror* m, MirrorQueue* q) {
  if (q->registerCount < kQueueRegisterRoom - 2 && q->rangeCount < kQueueRangeRoom - 2) return;
  MergeQueue(m, q);
  if (q == &m->writeQueue)
    m->source->flushWrites(m);
  else
    m->source->flushReads(m);
}

}  // namespace

void QueueRegister(HostMirror* m, MirrorQueue* q, std::uint8_t reg, std::uint16_t value) {
  const RegisterAttribute* attr = AttributeOf(m, reg);
  if (!attr) return;  // registers beyond the attribute table are never queued
  MirrorLockGuard guard(m->lock);
  if (q == &m->readQueue) {
    if (!attr->cached) return;
    // A register needs reading only once per flush, so a repeated read updates its entry. Writes
    // are not merged this way: each one is queued in order.
    for (std::uint32_t i = 0; i < q->registerCount; ++i) {
      if (q->registerEntries[i].reg == reg) {
        q->registerEntries[i].value = value;
        return;
      }
    }
  } else {
    if (!attr->queued) return;
    // The cached value changes at once, before the write is flushed, so the copy already holds the
    // new value.
    m->registerCache[reg] = value;
  }
  q->registerEntries[q->registerCount++] = MirrorRegisterEntry{reg, value};
  FlushIfFull(m, q);
}

void QueueRange(HostMirror* m, MirrorQueue* q, std::uint16_t start, std::uint32_t count,
                const std::uint16_t* words) {
  MirrorLockGuard guard(m->lock);
  // The sum is taken in 64 bits so that a large count cannot wrap. With 32768 words, start 32760
  // and count 20, the error is recorded and the remaining 8 words are still queued.
  if (static_cast<std::uint64_t>(start) + count > m->ramWords) {
    Record(kErrBadArgument);
    if (start >= m->ramWords) return;
    count = m->ramWords - start;
  }
  if (count == 0) return;
  q->rangeEntries[q->rangeCount++] = MirrorRangeEntry{start, count};
  if (q == &m->writeQueue && words) {
    // The buffer is indexed by RAM address, not by queue entry. Overlapping writes therefore leave
    // the newest words in it, and ranges can be merged without moving data.
    std::copy_n(words, count, m->writeBuffer + start);
    std::copy_n(words, count, m->cache + start);
  }
  FlushIfFull(m, q);
}

void QueueCachedRegisters(HostMirror* m) {
  for (std::uint32_t r = 0; r < m->source->registerCount; ++r) {
    // Register 31 is left out because QueueMirrorRegisterRead uses that number to mean all cached
    // registers.
    if (r != 31 && m->source->registerAttributes[r].cached) {
      QueueRegister(m, &m->readQueue, static_cast<std::uint8_t>(r), 0);
    }
  }
}

}  // namespace mirror

std::int32_t QueueMirrorRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  // QueueRange enters the same lock again while it is held here, so the lock has to allow repeated
  // entry by one thread.
  MirrorLockGuard guard(m->lock);
  QueueRange(m, &m->readQueue, address, count, nullptr);
  // Registers are added only when none are waiting, so a series of RAM reads does not queue them
  // each time. QueueMirrorRangeRead leaves them out altogether.
  if (m->readQueue.registerCount == 0) QueueCachedRegisters(m);
  return Record(kOk);
}

std::int32_t QueueMirrorRangeRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  QueueRange(m, &m->readQueue, address, count, nullptr);
  return Record(kOk);
}

std::int32_t QueueMirrorRegisterRead(AdapterHandle* h, std::uint8_t reg) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  if (reg == 31)
    QueueCachedRegisters(m);
  else
    QueueRegister(m, &m->readQueue, reg, 0);
  return GetLastErrorCode();
}

std::int32_t FlushMirrorWrites(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  {
    // This guard covers only the merge and ends with the block, before the source's flush routine
    // is called.
    MirrorLockGuard guard(m->lock);
    MergeQueue(m, &m->writeQueue);
  }
  return m->source->flushWrites(m);
}

std::int32_t FlushMirrorReads(AdapterHandle* h) {
  HostMirror* m = Checked(h);
  if (!m) return CheckFailure(h);
  {
    MirrorLockGuard guard(m->lock);
    MergeQueue(m, &m->readQueue);
  }
  return m->source->flushReads(m);
}

}  // namespace zevl2
