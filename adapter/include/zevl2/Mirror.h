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

struct UpdateSource {
  std::uint32_t id;  // 0 USB, 2 NT PCI, 3 external driver
  std::int32_t (*flushWrites)(HostMirror*);
  std::int32_t (*flushReads)(HostMirror*);
  std::int32_t (*spare)(HostMirror*);
  bool (*poll)(HostMirror*);
  std::uint32_t unused;
  std::uint32_t flags;  // 8 the read queue may be merged, 4 the write queue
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

// Library-wide options.
std::uint32_t SetMirrorOption(std::uint32_t code);

std::int32_t EnableMirror(AdapterHandle* h);
std::int32_t DisableMirror(AdapterHandle* h);
bool IsMirrorEnabled(AdapterHandle* h);
HostMirror* GetMirrorRecord(AdapterHandle* h);
std::int32_t SuspendMirror(AdapterHandle* h);
std::int32_t ResumeMirror(AdapterHandle* h);
std::int32_t EnableMirrorAutoSync(AdapterHandle* h);
std::int32_t DisableMirrorAutoSync(AdapterHandle* h);
std::int32_t QueueMirrorRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count);
std::int32_t QueueMirrorRangeRead(AdapterHandle* h, std::uint16_t address, std::uint32_t count);
std::int32_t QueueMirrorRegisterRead(AdapterHandle* h, std::uint8_t reg);
std::int32_t FlushMirrorWrites(AdapterHandle* h);
std::int32_t FlushMirrorReads(AdapterHandle* h);
std::int32_t DiscardMirrorQueues(AdapterHandle* h);
const DeviceOps* GetMirrorOps();

const UpdateSource* GetUsbUpdateSource();
const UpdateSource* GetPciUpdateSource();
const UpdateSource* GetExternalUpdateSource();

// Queue maintenance; a selector is 1 for the write queue, 2 for the read queue.
bool MirrorQueueIsEmpty(HostMirror* m, std::uint32_t selector);
std::int32_t FitCount(std::int32_t a, std::int32_t b, std::int32_t c);
void CompactMirrorRanges(MirrorQueue* q);
// list 1: register entries first..last; list 3: last + 1 leading words of the first range.
void RemoveMirrorQueueEntries(HostMirror* m, std::uint32_t selector, std::uint32_t list,
                              std::uint32_t first, std::uint32_t last);
std::uint16_t TakeSingleWordRange(MirrorQueue* q);
std::int32_t CountSingleWordRanges(MirrorQueue* q);

// Update packets (sync byte first).
void UsbApplyUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyBcUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyRtUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
void ApplyMonitorUpdate(HostMirror* m, const std::uint8_t* packet, std::uint32_t length);
std::uint16_t StepInArea(std::uint16_t position, std::int32_t delta, std::uint16_t size);

// Update streams and resynchronisation of RAM stacks.
std::int32_t StartUpdateStream(AdapterHandle* h);
std::int32_t StopUpdateStream(AdapterHandle* h);
void UsbUpdateReceiver(AdapterHandle* h, const std::uint8_t* packet, std::uint32_t length);
bool UsbPollUpdates(HostMirror* m);
std::int32_t SyncMirrorObject(void* object);
std::int32_t ResyncMirrorObject(void* object);
// Message updates that did not continue the stack where the previous one left it, since the
// stream started; SyncMirrorObject re-reads the stack when it sees a new one.
std::uint32_t MirrorSequenceBreaks(AdapterHandle* h);

UpdateRing* CreateUpdateRing();
void FreeUpdateRing(UpdateRing* ring);
// False when the packet does not fit (it is dropped whole).
bool UpdateRingWrite(UpdateRing* ring, const std::uint8_t* bytes, std::uint32_t length);
const std::uint8_t* UpdateRingPeek(UpdateRing* ring, std::uint32_t n);
void UpdateRingConsume(UpdateRing* ring, std::uint32_t n);

}  // namespace zevl2
