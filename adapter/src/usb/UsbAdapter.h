// The USB backend's own records: the bridge-library table, the device list, and per adapter its
// locks, reader thread and request ring. Shared by the request engine and the backend.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "kplatform/D2xx.h"
#include "kplatform/Sync.h"
#include "kplatform/Thread.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

// The waiter of one chain: the completion that takes pending to 0 sets the event.
struct UsbWaitGroup {
  std::int32_t pending;
  platform::Event* event;
};

}  // namespace zevl2

namespace zevl2::usb {

struct D2xxTable {
  bool loaded = false;
  void* module = nullptr;
  platform::d2xx::CreateDeviceInfoListFn createDeviceInfoList = nullptr;
  platform::d2xx::GetDeviceInfoListFn getDeviceInfoList = nullptr;
  platform::d2xx::OpenFn open = nullptr;
  platform::d2xx::CloseFn close = nullptr;
  platform::d2xx::SetTimeoutsFn setTimeouts = nullptr;
  platform::d2xx::ReadFn read = nullptr;
  platform::d2xx::WriteFn write = nullptr;
  platform::d2xx::GetQueueStatusFn getQueueStatus = nullptr;
  platform::d2xx::SetEventNotificationFn setEventNotification = nullptr;
  platform::d2xx::SetLatencyTimerFn setLatencyTimer = nullptr;
};
D2xxTable& D2xx();

struct UsbDeviceList {
  std::int32_t count = 0;
  platform::d2xx::DeviceListNode* nodes = nullptr;
  platform::d2xx::Handle* deviceHandles = nullptr;
};

// Events of the wait groups; taken and given back, closed only with the pool.
class EventPool {
 public:
  platform::Event* Take();
  void Give(platform::Event* event);

 private:
  struct Entry {
    std::unique_ptr<platform::Event> event;
    bool inUse;
  };
  platform::CriticalSection lock_;
  std::deque<Entry> entries_;
};

struct UsbRequestRing {
  platform::CriticalSection lock;
  std::int32_t capacity = 0;
  std::int32_t tail = 0;
  std::int32_t head = 0;
  std::int32_t sendCursor = 0;
  UsbRequest** slots = nullptr;  // null where empty
  EventPool eventPool;
};

struct UsbMutex {
  char name[128] = {};
  std::unique_ptr<platform::NamedMutex> held;  // null while not held
};

struct UsbAdapterRecord {
  std::uint32_t exclusiveOpener = 0;
  std::uint32_t sharedOpener = 0;
  std::uint32_t interruptPolling = 0;
  std::atomic<AdapterHandle*> exclusiveHandle{nullptr};  // read by the reader thread
  char serialNumber[32] = {};
  char16_t serialNumberWide[17] = {};
  UsbMutex openMutex;
  platform::CriticalSection transferLock;
  platform::CriticalSection interruptGate;
  platform::CriticalSection interruptLock;
  void* readerEvent = nullptr;  // a platform event handle the bridge library sets
  std::atomic<std::uint32_t> readerStop{0};
  std::unique_ptr<platform::Thread> readerThread;
  std::atomic<UsbUpdateCallback> updateCallback{nullptr};
  // Held while a callback runs and while one is installed or removed: once the removal returns,
  // no callback is still at work on what its installer is about to free.
  std::mutex callbackLock;
  UsbRequestRing ring;
  // Flow counters, under the ring lock.
  std::int32_t sentBytes = 0;
  std::int32_t answeredBytes = 0;
  std::int32_t expectedReplyBytes = 0;
  std::int32_t receivedReplyBytes = 0;
  UsbLinkCounters counters{};  // under the ring lock
  std::int32_t index = 0;
};

// The backend's adapters, null outside 0..count-1.
UsbAdapterRecord* Adapter(std::int32_t index);
UsbDeviceList& DeviceList();

// Device calls on a list entry: 0, or 203 with the bridge's status in *status. They run on the
// reader thread too, so they leave the library's error words to their callers.
std::int32_t UsbWriteDevice(std::int32_t index, const std::uint8_t* bytes, std::uint32_t length,
                            std::int32_t* status);
std::int32_t UsbReadDevice(std::int32_t index, std::uint8_t* buffer, std::uint32_t room,
                           std::uint32_t* got, std::int32_t* status);
std::int32_t UsbSetReaderEvent(std::int32_t index, void* event, std::int32_t* status);

// The ring (its own file).
bool CreateRing(UsbRequestRing& ring, std::int32_t capacity);
void DestroyRing(UsbRequestRing& ring);
// Queues r at head, growing the ring when it is full; false without memory. Under the ring lock,
// as are Retire and Purge.
bool QueueRequest(UsbRequestRing& ring, UsbRequest* r);
void Retire(UsbRequestRing& ring);
void Purge(UsbRequestRing& ring);

// The engine.
void UsbSendQueued(UsbAdapterRecord& a);
void UsbCompleteReply(UsbAdapterRecord& a, const std::uint8_t* packet, std::int32_t length);
void UsbDeliverUpdate(UsbAdapterRecord& a, const std::uint8_t* packet, std::int32_t length);
std::uint32_t UsbReaderThread(UsbAdapterRecord& a, std::stop_token stop);
// Every queued and sent request done with 205, the ring empty, the counters 0.
void UsbAbandonAll(UsbAdapterRecord& a);

}  // namespace zevl2::usb
