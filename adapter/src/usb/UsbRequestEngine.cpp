// The USB request engine: the ring of requests in flight, the sender with its cap on the
// traffic in flight, the reader thread that matches replies to requests, and the waiters.
//
// Locks: the sender holds the adapter's transfer lock and inside it the ring lock; the reader
// takes the ring lock alone to complete replies. Every completion happens under the ring lock,
// so a waiter that gives up can take its requests out of the ring before it frees them: a late
// reply then finds nothing to write into.
#include <algorithm>
#include <cstring>
#include <new>

#include "kplatform/NamedEvent.h"
#include "usb/UsbAdapter.h"
#include "zevl2/Errors.h"

namespace zevl2 {

namespace usb {

namespace {

constexpr std::int32_t kMaxSentBytes = 128;
constexpr std::int32_t kMaxExpectedReplyBytes = 512;
constexpr std::uint32_t kReceiveBufferBytes = 0x10000;
// The reader looks at its stop flag at least this often, even if a wake-up were missed.
constexpr std::uint32_t kReaderWakeMs = 100;

std::int32_t Next(const UsbRequestRing& ring, std::int32_t i) { return (i + 1) % ring.capacity; }

std::int32_t Distance(const UsbRequestRing& ring, std::int32_t from, std::int32_t to) {
  return (ring.capacity + to - from) % ring.capacity;
}

bool Grow(UsbRequestRing& ring) {
  const std::int32_t capacity = ring.capacity * 2;
  auto* slots = new (std::nothrow) UsbRequest*[capacity]();
  if (!slots) return false;
  const std::int32_t entries = Distance(ring, ring.tail, ring.head);
  for (std::int32_t k = 0; k < entries; ++k) slots[k] = ring.slots[(ring.tail + k) % ring.capacity];
  const std::int32_t cursor = Distance(ring, ring.tail, ring.sendCursor);
  delete[] ring.slots;
  ring.slots = slots;
  ring.tail = 0;
  ring.head = entries;
  ring.sendCursor = cursor;
  ring.capacity = capacity;
  return true;
}

void Complete(UsbRequest* r) {
  r->state = 2;
  if (UsbWaitGroup* g = r->group) {
    // The waiter may return as soon as the event is set; nothing of the group is touched after.
    if (--g->pending == 0) g->event->Set();
  }
}

void ReleaseTraffic(UsbAdapterRecord& a, const UsbRequest* r) {
  a.answeredBytes += r->sendLength;
  if (a.answeredBytes >= a.sentBytes) a.answeredBytes = a.sentBytes = 0;
  a.receivedReplyBytes += r->replyLength;
  if (a.receivedReplyBytes >= a.expectedReplyBytes) a.receivedReplyBytes = a.expectedReplyBytes = 0;
}

}  // namespace

platform::Event* EventPool::Take() {
  std::lock_guard lock(lock_);
  for (Entry& e : entries_) {
    if (!e.inUse) {
      e.inUse = true;
      e.event->Reset();
      return e.event.get();
    }
  }
  auto* event = new (std::nothrow) platform::Event(true, false);
  if (!event) return nullptr;
  entries_.push_front(Entry{std::unique_ptr<platform::Event>(event), true});
  return event;
}

void EventPool::Give(platform::Event* event) {
  std::lock_guard lock(lock_);
  for (Entry& e : entries_) {
    if (e.event.get() == event) e.inUse = false;
  }
}

bool CreateRing(UsbRequestRing& ring, std::int32_t capacity) {
  ring.slots = new (std::nothrow) UsbRequest*[capacity]();
  if (!ring.slots) return false;
  ring.capacity = capacity;
  ring.tail = ring.head = ring.sendCursor = 0;
  return true;
}

void DestroyRing(UsbRequestRing& ring) {
  delete[] ring.slots;
  ring.slots = nullptr;
  ring.capacity = ring.tail = ring.head = ring.sendCursor = 0;
}

bool QueueRequest(UsbRequestRing& ring, UsbRequest* r) {
  if (Next(ring, ring.head) == ring.tail && !Grow(ring)) return false;
  ring.slots[ring.head] = r;
  r->state = 0;
  ring.head = Next(ring, ring.head);
  return true;
}

void Retire(UsbRequestRing& ring) {
  while (ring.tail != ring.head) {
    UsbRequest*& slot = ring.slots[ring.tail];
    if (slot && slot->state != 2) break;
    slot = nullptr;  // a done request may be freed by its owner at any moment
    ring.tail = Next(ring, ring.tail);
  }
  // The sender never looks behind the oldest entry.
  if (Distance(ring, ring.tail, ring.sendCursor) > Distance(ring, ring.tail, ring.head)) {
    ring.sendCursor = ring.tail;
  }
}

void Purge(UsbRequestRing& ring) {
  for (std::int32_t i = ring.tail; i != ring.head; i = Next(ring, i)) {
    if (ring.slots[i] && ring.slots[i]->state == 2) ring.slots[i] = nullptr;
  }
  Retire(ring);
}

void UsbSendQueued(UsbAdapterRecord& a) {
  std::lock_guard transfer(a.transferLock);
  std::lock_guard lock(a.ring.lock);
  UsbRequestRing& ring = a.ring;
  if (ring.capacity == 0) return;
  if (Distance(ring, ring.tail, ring.sendCursor) > Distance(ring, ring.tail, ring.head)) {
    ring.sendCursor = ring.tail;
  }
  for (; ring.sendCursor != ring.head; ring.sendCursor = Next(ring, ring.sendCursor)) {
    UsbRequest*& slot = ring.slots[ring.sendCursor];
    UsbRequest* r = slot;
    if (!r || r->state != 0) continue;
    if (a.sentBytes + r->sendLength > kMaxSentBytes ||
        a.expectedReplyBytes + r->replyLength > kMaxExpectedReplyBytes) {
      break;  // the batch is full: the next goes out once this one is answered
    }
    std::int32_t status = 0;
    if (UsbWriteDevice(a.index, r->sendBuffer, static_cast<std::uint32_t>(r->sendLength),
                       &status) != kOk) {
      r->result = kErrUsbDriver;
      r->driverStatus = status;
      slot = nullptr;
      Complete(r);
      continue;
    }
    r->state = 1;
    a.sentBytes += r->sendLength;
    a.expectedReplyBytes += r->replyLength;
  }
  Retire(ring);
}

void UsbCompleteReply(UsbAdapterRecord& a, const std::uint8_t* packet, std::int32_t length) {
  std::lock_guard lock(a.ring.lock);
  UsbRequestRing& ring = a.ring;
  if (ring.capacity == 0 || length < 4) return;
  std::int32_t found = -1;
  for (std::int32_t i = ring.tail; i != ring.head; i = Next(ring, i)) {
    const UsbRequest* r = ring.slots[i];
    if (r && r->state == 1 && std::memcmp(r->sendBuffer, packet, 4) == 0) {
      found = i;
      break;
    }
  }
  if (found < 0) {
    ++a.counters.unmatchedReplies;  // a late reply, or one whose header was damaged
    return;
  }
  UsbRequest* r = ring.slots[found];
  ReleaseTraffic(a, r);
  // Never more than the room the request has, whatever the packet claims.
  const std::int32_t copied = std::min(r->replyLength, length);
  std::memcpy(r->replyBuffer, packet, static_cast<std::size_t>(copied));
  r->copiedLength = copied;
  r->receivedLength = length;
  ring.slots[found] = nullptr;
  Complete(r);
  // The adapter answers in order: older requests still waiting lost their replies.
  for (std::int32_t i = ring.tail; i != found; i = Next(ring, i)) {
    UsbRequest* older = ring.slots[i];
    if (!older || older->state != 1) continue;
    ReleaseTraffic(a, older);
    older->result = kErrUsbOvertaken;
    ring.slots[i] = nullptr;
    Complete(older);
  }
  Retire(ring);
}

void UsbDeliverUpdate(UsbAdapterRecord& a, const std::uint8_t* packet, std::int32_t length) {
  std::lock_guard delivering(a.callbackLock);
  UsbUpdateCallback callback = a.updateCallback.load();
  {
    std::lock_guard lock(a.ring.lock);
    if (callback)
      ++a.counters.deliveredUpdates;
    else
      ++a.counters.droppedUpdates;
  }
  if (callback) callback(a.exclusiveHandle.load(), packet, static_cast<std::uint32_t>(length));
}

void UsbAbandonAll(UsbAdapterRecord& a) {
  std::lock_guard lock(a.ring.lock);
  UsbRequestRing& ring = a.ring;
  for (std::int32_t i = 0; i < ring.capacity; ++i) {
    UsbRequest* r = ring.slots[i];
    ring.slots[i] = nullptr;
    if (r && r->state != 2) {
      r->result = kErrUsbOvertaken;
      Complete(r);
    }
  }
  ring.tail = ring.head = ring.sendCursor = 0;
  a.sentBytes = a.answeredBytes = a.expectedReplyBytes = a.receivedReplyBytes = 0;
}

std::uint32_t UsbReaderThread(UsbAdapterRecord& a, std::stop_token stop) {
  auto* buffer = new (std::nothrow) std::uint8_t[kReceiveBufferBytes];
  if (!buffer) return static_cast<std::uint32_t>(kErrNoMemory);
  std::int32_t status = 0;
  if (UsbSetReaderEvent(a.index, a.readerEvent, &status) != kOk) {
    delete[] buffer;
    return static_cast<std::uint32_t>(kErrUsbDriver);
  }
  std::uint32_t fill = 0;
  std::int32_t lastRead = kOk;
  const auto stopping = [&] { return a.readerStop.load() != 0 || stop.stop_requested(); };
  while (!stopping()) {
    platform::WaitForSingleObject(a.readerEvent, kReaderWakeMs);
    platform::ResetEvent(a.readerEvent);
    if (stopping()) break;
    std::uint32_t got = 0;
    lastRead = UsbReadDevice(a.index, buffer + fill, kReceiveBufferBytes - fill, &got, &status);
    if (got == 0) continue;
    fill += got;
    bool replied = false;
    std::uint32_t skipped = 0;
    std::uint32_t pos = 0;
    for (;;) {
      while (pos < fill && buffer[pos] != kUsbSync) {
        ++pos;
        ++skipped;
      }
      if (pos >= fill) {
        fill = 0;
        break;
      }
      const std::uint32_t left = fill - pos;
      const std::uint32_t length =
          left >= 2 ? static_cast<std::uint32_t>(UsbFrameLength(buffer[pos + 1])) : 0;
      if (left < 2 || left < length) {
        std::memmove(buffer, buffer + pos, left);
        fill = left;
        break;
      }
      const std::uint8_t kind = buffer[pos + 1] & 0xC0;
      if (kind == 0x40 || kind == 0xC0) {
        UsbDeliverUpdate(a, buffer + pos, static_cast<std::int32_t>(length));
      } else {
        UsbCompleteReply(a, buffer + pos, static_cast<std::int32_t>(length));
        replied = true;
      }
      pos += length;
    }
    if (skipped) {
      std::lock_guard lock(a.ring.lock);
      a.counters.skippedBytes += skipped;
    }
    if (replied) UsbSendQueued(a);
  }
  UsbSetReaderEvent(a.index, nullptr, &status);
  delete[] buffer;
  return static_cast<std::uint32_t>(lastRead);
}

}  // namespace usb

using usb::UsbAdapterRecord;

std::int32_t UsbTransact(std::int32_t adapterIndex, UsbRequest* chain, std::uint32_t timeoutMs) {
  UsbAdapterRecord* a = usb::Adapter(adapterIndex);
  if (!a) return kErrUsbNoDevice;
  if (!chain) return kOk;
  platform::Event* event = a->ring.eventPool.Take();
  if (!event) return kErrNoMemory;
  UsbWaitGroup group{0, event};
  for (UsbRequest* r = chain; r; r = r->next) {
    r->group = &group;
    r->result = 0;
    ++group.pending;
  }
  {
    std::lock_guard lock(a->ring.lock);
    for (UsbRequest* r = chain; r; r = r->next) {
      if (usb::QueueRequest(a->ring, r)) continue;
      // No room for the rest: what was queued of this chain is taken back before it is sent.
      for (UsbRequest* q = chain; q != r; q = q->next) {
        q->state = 2;
        q->result = kErrNoMemory;
      }
      usb::Purge(a->ring);
      a->ring.eventPool.Give(event);
      return kErrNoMemory;
    }
  }
  // From here on the group belongs to the completions: it is looked at only under the ring lock.
  usb::UsbSendQueued(*a);
  if (event->Wait(timeoutMs) != platform::WAIT_OBJECT_0) {
    {
      std::lock_guard lock(a->ring.lock);
      for (UsbRequest* r = chain; r; r = r->next) {
        if (r->state == 1) usb::ReleaseTraffic(*a, r);
        if (r->state != 2) {
          r->result = kErrUsbTimeout;
          r->state = 2;
        }
      }
      // Out of the ring before the caller frees them: a late reply finds nothing.
      usb::Purge(a->ring);
    }
    usb::UsbSendQueued(*a);  // the traffic given back lets other callers' requests go
  }
  a->ring.eventPool.Give(event);
  return kOk;
}

std::int32_t UsbTransact(AdapterHandle* h, UsbRequest* chain, std::uint32_t timeoutMs) {
  if (!h) return kErrBadHandle;
  return UsbTransact(h->localIndex, chain, timeoutMs);
}

}  // namespace zevl2
