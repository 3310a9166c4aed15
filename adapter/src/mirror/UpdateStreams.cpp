// Update streams of USB adapters (start, stop, the ring between the reader thread and the
// poller, draining it) and the re-reading of RAM stacks that brings what the adapter wrote into
// the copy when no stream runs or when a stream lost a message.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/LibraryRegisters.h"
#include "kshared/BlockStatus.h"
#include "kshared/BoardRegisters.h"
#include "kshared/BusCommandWord.h"
#include "mirror/MirrorInternal.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/RamPools.h"
#include "zevl2/RamStacks.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

using namespace mirror;
namespace bus = kshared::bus;
namespace reg = kshared::board_register;
namespace lib = library_register;
namespace block_status = kshared::block_status;

// ---------------------------------------------------------------------------------------------
// Ring

UpdateRing* CreateUpdateRing() {
  auto* ring = new (std::nothrow) UpdateRing;
  if (!ring) return nullptr;
  ring->data = new (std::nothrow) std::uint8_t[kUpdateRingBytes];
  ring->lock = CreateMirrorLock();
  if (!ring->data || !ring->lock) {
    FreeUpdateRing(ring);
    return nullptr;
  }
  return ring;
}

void FreeUpdateRing(UpdateRing* ring) {
  if (!ring) return;
  delete[] ring->data;
  ReleaseMirrorLock(ring->lock);
  delete ring;
}

namespace {

std::uint32_t Available(const UpdateRing* ring) {
  const std::uint32_t w = ring->writeOffset.load(std::memory_order_acquire);
  const std::uint32_t r = ring->readOffset.load(std::memory_order_acquire);
  return w >= r ? w - r : w + kUpdateRingBytes - r;
}

}  // namespace

bool UpdateRingWrite(UpdateRing* ring, const std::uint8_t* bytes, std::uint32_t length) {
  if (!ring || !bytes) return false;
  const std::uint32_t w = ring->writeOffset.load(std::memory_order_relaxed);
  const std::uint32_t r = ring->readOffset.load(std::memory_order_acquire);
  // Both offsets stay inside the ring: the copies below trust them.
  assert(w < kUpdateRingBytes && r < kUpdateRingBytes && "an update ring offset past its end");
  const std::uint32_t free = w >= r ? r + kUpdateRingBytes - w - 1 : r - w - 1;
  if (length > free) return false;
  if (length <= kUpdateRingBytes - w) {
    std::memcpy(ring->data + w, bytes, length);
  } else {
    const std::uint32_t first = kUpdateRingBytes - w;
    std::memcpy(ring->data + w, bytes, first);
    std::memcpy(ring->data, bytes + first, length - first);
  }
  ring->writeOffset.store((w + length) % kUpdateRingBytes, std::memory_order_release);
  return true;
}

const std::uint8_t* UpdateRingPeek(UpdateRing* ring, std::uint32_t n) {
  if (!ring) return nullptr;
  n = std::min({n, Available(ring), static_cast<std::uint32_t>(sizeof ring->scratch)});
  if (n == 0) return nullptr;
  const std::uint32_t r = ring->readOffset.load(std::memory_order_relaxed);
  assert(r < kUpdateRingBytes && "an update ring offset past its end");
  if (r + n <= kUpdateRingBytes) return ring->data + r;
  const std::uint32_t first = kUpdateRingBytes - r;
  std::memcpy(ring->scratch, ring->data + r, first);
  std::memcpy(ring->scratch + first, ring->data, n - first);
  return ring->scratch;
}

void UpdateRingConsume(UpdateRing* ring, std::uint32_t n) {
  if (!ring) return;
  n = std::min(n, Available(ring));
  const std::uint32_t r = ring->readOffset.load(std::memory_order_relaxed);
  ring->readOffset.store((r + n) % kUpdateRingBytes, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// Stream

namespace mirror {

// The longest update packet (63 words) fits the scratch space a packet across the end needs.
static_assert(sizeof(UpdateRing::scratch) >= 4 + 2 * 0x3F);

bool DrainUpdateRing(HostMirror* m, bool all) {
  MirrorLockGuard guard(m->lock);
  UpdateRing* ring = m->updateRing;
  if (!ring) return false;
  // Only this side moves the read offset, so it is kept here and published after each packet;
  // the write offset is read again only when what was seen of it runs out.
  std::uint32_t r = ring->readOffset.load(std::memory_order_relaxed);
  std::uint32_t w = ring->writeOffset.load(std::memory_order_acquire);
  const auto available = [&r, &w] { return w >= r ? w - r : w + kUpdateRingBytes - r; };
  const auto enough = [&](std::uint32_t n) {
    if (available() >= n) return true;
    w = ring->writeOffset.load(std::memory_order_acquire);
    return available() >= n;
  };
  int batchStarts = 0;
  for (;;) {
    assert(r < kUpdateRingBytes && w < kUpdateRingBytes && "an update ring offset past its end");
    if (!enough(2)) return false;
    const std::uint8_t byte1 = ring->data[(r + 1) % kUpdateRingBytes];
    if ((byte1 & 0x80) && ++batchStarts == 2 && !all) return true;
    const auto length = static_cast<std::uint32_t>(UsbFrameLength(byte1));
    if (!enough(length)) return false;
    const std::uint8_t* packet = ring->data + r;
    assert(length <= sizeof ring->scratch && "an update packet longer than the scratch space");
    if (length > kUpdateRingBytes - r) {
      // A packet across the ring's end is put together in one piece first.
      const std::uint32_t first = kUpdateRingBytes - r;
      std::memcpy(ring->scratch, ring->data + r, first);
      std::memcpy(ring->scratch + first, ring->data, length - first);
      packet = ring->scratch;
    }
    UsbApplyUpdate(m, packet, length);
    r = (r + length) % kUpdateRingBytes;
    ring->readOffset.store(r, std::memory_order_release);
  }
}

}  // namespace mirror

bool UsbPollUpdates(HostMirror* m) { return m ? DrainUpdateRing(m, false) : false; }

void UsbUpdateReceiver(AdapterHandle* h, const std::uint8_t* packet, std::uint32_t length) {
  if (!h) return;
  HostMirror* m = MirrorOf(h);
  if (!m || !m->updateRing) return;
  if (TheOptions().updateApplyMode.load() == kApplyAtOnce) {
    // Applied at once unless a caller holds the mirror (it may be waiting for a reply this
    // thread must deliver): then the packet waits in the ring behind those already there, and
    // whoever next takes the lock applies them in order.
    if (m->lock->section.try_lock()) {
      ++m->lock->depth;
      DrainUpdateRing(m, true);
      UsbApplyUpdate(m, packet, length);
      LeaveMirrorLock(m->lock);
      return;
    }
  }
  UpdateRingWrite(m->updateRing, packet, length);
}

namespace {

std::int32_t Store(std::int32_t e) { return SetErrorCode(e); }

}  // namespace

std::int32_t StartUpdateStream(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->backend || h->backend->type != kBackendUsb || !h->model ||
      h->model->code != kUsbModelCode) {
    return Store(kErrNotSupported);
  }
  HostMirror* m = MirrorOf(h);
  if (!m) return Store(kErrNoMirror);
  if (m->updatesRunning.load()) return Store(kErrMirrorState);
  if (h->mode != 1 && h->mode != 2 && h->mode != 4 && h->mode != 8) return Store(kErrNoSubChannels);
  const std::uint16_t r7 = h->ops->ReadRegister(h, reg::kEnhancedOptions);
  const std::uint16_t stream = h->ops->ReadRegister(h, lib::kStreamStatus);
  if (!(r7 & reg::kEnhanced) || (stream & lib::kStreamRefused) ||
      (h->mode == 2 && !(r7 & reg::kEnhancedModeCodes))) {
    return Store(kErrRtOption);
  }
  MirrorLockGuard guard(m->lock);
  m->updateRing = CreateUpdateRing();
  if (!m->updateRing) return Store(kErrNoMemory);
  // The stream continues the stacks from where the copy knows them to stand.
  const bool areaB = (m->registerCache[1] & 0x2000) != 0;
  const auto known = [m](std::uint32_t word) {
    return word < m->ramWords ? m->cache[word] : kNoPointer;
  };
  m->lastMessagePointer[0] = known(areaB ? 0x104 : 0x100);
  m->lastMessagePointer[1] = known(areaB ? 0x106 : 0x102);
  m->sequenceBreaks = 0;
  m->handledBreaks = 0;
  UsbSetUpdateCallback(h, &UsbUpdateReceiver);
  const std::int32_t e = UsbWriteWord(h, kUsbUpdateControl, 2);
  if (e != kOk) {
    guard.Leave();
    UsbSetUpdateCallback(h, nullptr);
    FreeUpdateRing(m->updateRing);
    m->updateRing = nullptr;
    return Store(e);
  }
  m->updatesRunning = 1;
  return Store(kOk);
}

std::int32_t StopUpdateStream(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  HostMirror* m = MirrorOf(h);
  if (!m) return Record(kErrNoMirror);
  if (!m->updatesRunning.load()) return Record(kErrMirrorState);
  const std::int32_t e = UsbWriteWord(h, kUsbUpdateControl, 3);
  if (e != kOk) return Record(e);
  m->updatesRunning = 0;
  // The removal waits for a packet being applied; after it nothing reaches the ring.
  UsbSetUpdateCallback(h, nullptr);
  MirrorLockGuard guard(m->lock);
  FreeUpdateRing(m->updateRing);
  m->updateRing = nullptr;
  return Record(kOk);
}

std::uint32_t MirrorSequenceBreaks(AdapterHandle* h) {
  if (!IsHandle(h) || !h->mirror) return 0;
  return MirrorOf(h)->sequenceBreaks.load();
}

// ---------------------------------------------------------------------------------------------
// Keeping RAM objects current

namespace {

bool IsMirrorObjectTag(std::uint32_t tag) {
  switch (tag) {
    case 0x88880001u:
    case 0x88880002u:
    case 0x88880010u:
    case 0x88880011u:
    case 0x88880012u:
    case 0x88880020u:
    case 0x88880021u:
    case 0x88880022u:
    case 0x88880023u:
    case 0x88880024u:
    case 0x88880112u:
    case 0x88880122u: return true;
    default: return false;
  }
}

// The object's mirror, or null after recording why there is none.
HostMirror* ObjectMirror(void* object, RamBlock** block) {
  auto* b = static_cast<RamBlock*>(object);
  if (!b || !IsMirrorObjectTag(b->tag)) {
    Record(kErrNotRamObject);
    return nullptr;
  }
  if (!IsHandle(b->owner) || !b->owner->mirror) {
    Record(kErrNoMirror);
    return nullptr;
  }
  *block = b;
  return MirrorOf(b->owner);
}

// A range of the read queue in pieces of at most 256 words.
void QueueStretch(HostMirror* m, std::uint32_t start, std::uint32_t count) {
  while (count > 0) {
    const std::uint32_t n = std::min<std::uint32_t>(count, 256);
    QueueRange(m, &m->readQueue, static_cast<std::uint16_t>(start), n, nullptr);
    start += n;
    count -= n;
  }
}

std::uint16_t CopyWord(HostMirror* m, std::uint32_t a) { return a < m->ramWords ? m->cache[a] : 0; }

}  // namespace

std::int32_t SyncMirrorObject(void* object) {
  RamBlock* b = nullptr;
  HostMirror* m = ObjectMirror(object, &b);
  if (!m) return GetLastErrorCode();
  if (!m->updatesRunning.load()) return ResyncMirrorObject(object);
  DrainUpdateRing(m, TheOptions().updateApplyMode.load() == kApplyAtOnce);
  // A lost or overtaken message update leaves the copy behind the adapter: read the stack again.
  const std::uint32_t breaks = m->sequenceBreaks.load();
  if (breaks != m->handledBreaks && (b->tag == kBcStackTag || b->tag == kRtStackTag)) {
    m->handledBreaks = breaks;
    return ResyncMirrorObject(object);
  }
  return kOk;
}

std::int32_t ResyncMirrorObject(void* object) {
  RamBlock* b = nullptr;
  HostMirror* m = ObjectMirror(object, &b);
  if (!m) return GetLastErrorCode();
  AdapterHandle* h = b->owner;
  const std::uint32_t start = b->start;
  const std::uint32_t last = start + (b->size ? b->size : 1) - 1;
  const auto* pointers = static_cast<const StackPointers*>(b->hostData);
  std::uint32_t pos = pointers ? pointers->readPosition : start;
  if (pos < start || pos > last) pos = start;
  // Prefetch the entries behind the read position and the stack pointer words.
  if (last < pos + 255) {
    QueueStretch(m, pos, last - pos);
    QueueStretch(m, start, 256 - (last - pos));
  } else {
    QueueStretch(m, pos, 256);
  }
  QueueRange(m, &m->readQueue, 0x100, 10, nullptr);
  FlushMirrorReads(h);
  const bool areaB = (h->ops->ReadRegister(h, reg::kConfiguration) & reg::kAreaB) != 0;
  std::uint32_t pointerWord = areaB ? 0x104 : 0x100;
  if (b->tag == kStackTag2) pointerWord = areaB ? 0x106 : 0x102;
  const std::uint32_t sp = CopyWord(m, pointerWord);
  // What the adapter wrote since the host last looked.
  if (sp > pos) {
    QueueStretch(m, pos, sp - pos);
  } else {
    QueueStretch(m, pos, last - pos);
    if (sp > start) QueueStretch(m, start, sp - start);
  }
  FlushMirrorReads(h);
  // The data of every entry in that stretch.
  std::uint32_t guardCount = (b->size / 4) + 1;
  for (std::uint32_t e = pos; e != sp && guardCount-- > 0;) {
    const std::uint16_t bsw = CopyWord(m, e);
    const std::uint16_t dbp = CopyWord(m, e + 2);
    const std::uint16_t cw = CopyWord(m, e + 3);
    const auto n = static_cast<std::uint32_t>(bus::CountOf(cw));
    if (!(bsw & block_status::kFormatError)) {
      if (b->tag == kBcStackTag) {
        const std::uint32_t block = cw;
        const std::uint16_t ctrl = CopyWord(m, block);
        const std::uint16_t bcw = CopyWord(m, block + 1);
        const auto bn = static_cast<std::uint32_t>(bus::CountOf(bcw));
        if (ctrl & 1)
          QueueStretch(m, block + 3, bn + 3);
        else if (bus::IsModeCommand(bcw))
          QueueStretch(m, block + 2, bus::ModeCodeHasData(bus::ModeCodeOf(bcw)) ? 3 : 2);
        else if (bus::TransmitBit(bcw))
          QueueStretch(m, block + 2, bn + 3);
        else
          QueueStretch(m, block + 2 + bn, 3);
      } else if (b->tag == kRtStackTag) {
        const auto sa = static_cast<std::uint32_t>(bus::SubaddressOf(cw));
        const bool modeCode = bus::IsModeCommand(cw);
        if (bsw & block_status::rt::kWrapped) {
          // The data lie in the subaddress's circular buffer, whose size the subaddress
          // control word gives for the message's direction; they run on past its end at its
          // start.
          const std::uint32_t base = areaB ? 0x1C0 : 0x140;
          const bool broadcast = (m->registerCache[2] & 1) && bus::IsBroadcast(cw);
          const std::uint16_t ctl = CopyWord(m, base + 0x60 + sa);
          const std::uint32_t code = bus::TransmitBit(cw) ? (ctl >> 10) & 7
                                     : broadcast          ? ctl & 7
                                                          : (ctl >> 5) & 7;
          const std::uint32_t ring = code ? 128u << (code - 1) : 0;
          const std::uint32_t ringStart = ring ? dbp - dbp % ring : dbp;
          const std::uint32_t ahead = ring ? std::min(n, ringStart + ring - dbp) : n;
          QueueStretch(m, dbp, ahead);
          if (ahead < n) QueueStretch(m, ringStart, n - ahead);
        } else if (bsw & block_status::rt::kRtToRt) {
          QueueStretch(m, dbp, n + 1);
        } else if (modeCode) {
          if (bus::ModeCodeHasData(bus::ModeCodeOf(cw))) QueueStretch(m, dbp, 1);
        } else {
          QueueStretch(m, dbp, n);
        }
      } else if (b->tag == kStackTag2) {
        if (bsw & 0x0800) QueueStretch(m, dbp, n + 3);
      } else {
        return Record(kErrNotRamObject);
      }
    }
    e += 4;
    if (e > last) e = start;
  }
  FlushMirrorReads(h);
  {
    MirrorLockGuard guard(m->lock);
    m->registerCache[3] = static_cast<std::uint16_t>(sp);
    m->lastMessagePointer[0] = static_cast<std::uint16_t>(sp);
  }
  return kOk;
}

}  // namespace zevl2
