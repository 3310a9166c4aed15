// The host mirror: a copy in host memory of one adapter's registers and RAM. While it is
// enabled the handle's device operations are the mirror's: reads come from the copy, writes are
// queued and sent in batches (flushes). A USB adapter may in addition send update packets of its
// own; the mirror applies them to the copy directly or through a ring drained on request.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "zevl2/Errors.h"
#include "zevl2/Types.h"

namespace zevl2 {

inline constexpr std::uint32_t kMirrorRegisters = 120;
inline constexpr std::uint32_t kQueueRegisterRoom = 40;
inline constexpr std::uint32_t kQueueRangeRoom = 400;
inline constexpr std::uint32_t kUpdateRingBytes = 0x400000;
inline constexpr std::uint32_t kApplyAtOnce = 10;
inline constexpr std::uint32_t kApplyFromRing = 11;
inline constexpr std::uint16_t kUsbModelCode = 0x0E10;

// A recursive lock that counts: depth is what is entered and not yet left; failures counts
// calls that could not be served (an unbalanced leave, a refused release).
struct MirrorLock {
  std::recursive_mutex section;
  std::atomic<std::int32_t> depth{0};
  std::atomic<std::int32_t> failures{0};
};
// A new lock (null when memory is short); enter and leave count the depth.
MirrorLock* CreateMirrorLock();
void EnterMirrorLock(MirrorLock* lock);
void LeaveMirrorLock(MirrorLock* lock);
// Refused (false, failures + 1) while the lock is entered.
bool ReleaseMirrorLock(MirrorLock* lock);

// Enters on construction and leaves exactly once, whichever way the scope ends.
class MirrorLockGuard {
 public:
  explicit MirrorLockGuard(MirrorLock* lock) : lock_(lock) { EnterMirrorLock(lock_); }
  ~MirrorLockGuard() { Leave(); }
  void Leave() {
    if (lock_) LeaveMirrorLock(lock_);
    lock_ = nullptr;
  }
  MirrorLockGuard(const MirrorLockGuard&) = delete;
  MirrorLockGuard& operator=(const MirrorLockGuard&) = delete;

 private:
  MirrorLock* lock_;
};

struct MirrorRegisterEntry {
  std::uint16_t reg;
  std::uint16_t value;
};
struct MirrorRangeEntry {
  std::uint16_t start;
  std::uint32_t count;
};

struct MirrorQueue {
  MirrorLock* lock;
  MirrorRegisterEntry registerEntries[kQueueRegisterRoom];
  MirrorRangeEntry rangeEntries[kQueueRangeRoom];
  std::uint32_t registerCount;
  std::uint32_t rangeCount;
};

struct RegisterAttribute {
  std::uint16_t cached;
  std::uint16_t readMask;
  std::uint16_t queued;
  std::uint16_t writeMask;
};

struct HostMirror;

// UpdateSource::flags: the queues the mirror may merge before it flushes them.
inline constexpr std::uint32_t kSourceMergesReads = 8;
inline constexpr std::uint32_t kSourceMergesWrites = 4;

struct UpdateSource {
  std::uint32_t id;  // 0 USB, 2 NT PCI, 3 external driver
  std::int32_t (*flushWrites)(HostMirror*);
  std::int32_t (*flushReads)(HostMirror*);
  std::int32_t (*spare)(HostMirror*);
  bool (*poll)(HostMirror*);
  std::uint32_t unused;  // read by nothing
  std::uint32_t flags;   // kSourceMergesReads, kSourceMergesWrites; bits 0 and 1 unused
  std::uint32_t registerCount;
  const RegisterAttribute* registerAttributes;
};

// Circular packet buffer between the USB reader thread (the only one to move writeOffset) and
// the poller (the only one to move readOffset). Each offset is published with release order
// after the bytes it covers, so either side sees complete packets.
struct UpdateRing {
  std::uint8_t* data;
  std::atomic<std::uint32_t> writeOffset{0};
  std::atomic<std::uint32_t> readOffset{0};
  MirrorLock* lock;
  std::uint8_t scratch[512];
};

struct HostMirror {
  AdapterHandle* handle;
  MirrorLock* lock;
  const DeviceOps* savedOps;
  std::uint8_t active;
  std::uint32_t sourceFlags;
  std::uint8_t autoSync;
  std::uint32_t syncState;
  std::atomic<std::uint8_t> updatesRunning{0};
  std::uint16_t* cache;
  std::uint16_t* writeBuffer;
  std::uint32_t ramWords;
  std::uint16_t registerCache[kMirrorRegisters];
  MirrorQueue readQueue;
  MirrorQueue writeQueue;
  UpdateRing* updateRing;
  const UpdateSource* source;
  // The error of the last failed flush through a PCI or external backend, 0 after a success.
  std::int32_t flushError;
  // Stack pointer the last applied message update of each stack left (bus controller and
  // terminal, monitor); 0xFFFF until one came. A message update that does not continue from it
  // shows that one was lost or came out of order.
  std::uint16_t lastMessagePointer[2];
  std::atomic<std::uint32_t> sequenceBreaks{0};
  std::uint32_t handledBreaks;  // the breaks a resynchronisation has already answered
};

// Every entry point taking a handle checks it first (kErrBadHandle, answering 1, 0, null or
// false); one that needs the handle's mirror and finds none answers kErrNoMirror.

// Library-wide options.
// Switches or asks a library-wide option by code (0-12): the previous state's code;
// kErrBadArgument (answered 2) for another code.
std::uint32_t SetMirrorOption(std::uint32_t code);

// Gives the handle a host mirror and fetches the adapter into it: kOk; kErrNotSupported (no
// update source with flushes); kErrNoMemory (the handle keeps its own operations).
std::int32_t EnableMirror(AdapterHandle* h);
// Stops a running update stream and removes the mirror; queued writes are lost. kOk;
// kErrNoMirror.
std::int32_t DisableMirror(AdapterHandle* h);
// True when the handle has a mirror. GetMirrorRecord: the mirror, or null with kErrNoMirror.
bool IsMirrorEnabled(AdapterHandle* h);
HostMirror* GetMirrorRecord(AdapterHandle* h);
// Pass accesses through to the adapter (suspend) or serve them from the copy again (resume):
// kOk; kErrMirrorState when already so.
std::int32_t SuspendMirror(AdapterHandle* h);
std::int32_t ResumeMirror(AdapterHandle* h);
// Switches automatic flushing on or off (off flushes the writes first, its answer unused).
// Answers kOk.
std::int32_t EnableMirrorAutoSync(AdapterHandle* h);
std::int32_t DisableMirrorAutoSync(AdapterHandle* h);
// Queues a RAM range for the next read flush (QueueMirrorRead adds the cached registers when
// none is queued): kOk. QueueMirrorRegisterRead (31: every cached one) answers the last error.
std::int32_t QueueMirrorRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count);
std::int32_t QueueMirrorRangeRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count);
std::int32_t QueueMirrorRegisterRead(AdapterHandle* h, std::uint8_t reg);
// Sends the queued writes, or fetches the queued reads into the copy: kOk or the transport's
// error.
std::int32_t FlushMirrorWrites(AdapterHandle* h);
std::int32_t FlushMirrorReads(AdapterHandle* h);
// Empties both queues (queued writes are lost). Answers kOk.
std::int32_t DiscardMirrorQueues(AdapterHandle* h);
// The device operations a mirrored handle uses: slots 0-8 from the copy and the queues.
const DeviceOps* GetMirrorOps();

// The static update sources of the USB, NT PCI and external-driver backends.
const UpdateSource* GetUsbUpdateSource();
const UpdateSource* GetPciUpdateSource();
const UpdateSource* GetExternalUpdateSource();

// Queue maintenance; a selector is 1 for the write queue, 2 for the read queue.
// True when the chosen queue holds no entry; false for another selector.
bool MirrorQueueIsEmpty(HostMirror* m, std::uint32_t selector);
// How many of c items fit behind position b in a length a.
std::int32_t FitCount(std::int32_t a, std::int32_t b, std::int32_t c);
// Moves the ranges of non-zero count to the front, in order.
void CompactMirrorRanges(MirrorQueue* q);
// list 1: register entries first..last; list 3: last + 1 leading words of the first range.
void RemoveMirrorQueueEntries(HostMirror* m, std::uint32_t selector, std::uint32_t list,
                              std::uint32_t first, std::uint32_t last);
// Removes the first one-word range and answers its start (0 when none). The count of such.
std::uint16_t TakeSingleWordRange(MirrorQueue* q);
std::int32_t CountSingleWordRanges(MirrorQueue* q);

// Update packets (sync byte first).
// Applies one update packet to the copy (a packet shorter than announced is ignored); the
// message updates are the three below.
void UsbApplyUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyBcUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyRtUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyMonitorUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
// position moved by delta within an area of size words, wrapping.
std::uint16_t StepInArea(std::uint16_t position, std::int32_t delta, std::uint16_t size);

// Update streams and resynchronisation of RAM stacks.
// Starts the USB adapter's own update packets: kOk; kErrNotSupported (not that model);
// kErrNoMirror; kErrMirrorState; kErrNoSubChannels (mode); kErrRtOption (registers);
// kErrNoMemory; the start request's error.
std::int32_t StartUpdateStream(AdapterHandle* h);
// Stops them: kOk; kErrNoMirror; kErrMirrorState (none runs); the request's error (it then
// still runs).
std::int32_t StopUpdateStream(AdapterHandle* h);
// The update callback: applies the packet at once or rings it, by the apply mode.
void UsbUpdateReceiver(AdapterHandle* h, const std::uint8_t* packet, std::uint32_t length);
// Applies ringed packets up to the second batch start: true when it stopped there.
bool UsbPollUpdates(HostMirror* m);
// Brings a RAM object's words into the copy (re-reading a stack, or draining the ring while a
// stream runs): kOk; kErrNotRamObject; kErrNoMirror; a flush error.
std::int32_t SyncMirrorObject(void* object);
std::int32_t ResyncMirrorObject(void* object);
// Message updates that did not continue the stack where the previous one left it, since the
// stream started; SyncMirrorObject re-reads the stack when it sees a new one.
std::uint32_t MirrorSequenceBreaks(AdapterHandle* h);

// The ring between the reader thread and the poller; null when memory is short.
UpdateRing* CreateUpdateRing();
void FreeUpdateRing(UpdateRing* ring);
// False when the packet does not fit (it is dropped whole).
bool UpdateRingWrite(UpdateRing* ring, const std::uint8_t* bytes, std::uint32_t length);
// Up to n bytes at the read offset (null when none); consume moves past up to n bytes.
const std::uint8_t* UpdateRingPeek(UpdateRing* ring, std::uint32_t n);
void UpdateRingConsume(UpdateRing* ring, std::uint32_t n);

}  // namespace zevl2
