// The USB backend: binding of the bridge library, the list of adapters it reports, one record
// per adapter, the open and close of an adapter for its first and last opener (exclusive
// across programs through a named lock), the reader thread's start and stop, and the
// interrupt poll.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "kplatform/DynamicLibrary.h"
#include "kplatform/NamedEvent.h"
#include "usb/UsbAdapter.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/Mirror.h"

namespace zevl2 {

namespace usb {

namespace {

using namespace platform::d2xx;

// Replaced as a whole by LoadD2xx and emptied by ForgetD2xx, so its pointers are either set
// together or null together.
D2xxTable table;
UsbDeviceList deviceList;
// Record i belongs to list entry i. UsbInit publishes the list, this count and the records
// together once nothing can fail any more.
std::int32_t adapterCount = 0;
UsbAdapterRecord* adapters = nullptr;

// With ten attempts an adapter that stays silent holds up its open for about 5 seconds (10 x 500
// ms).
constexpr std::uint32_t kStartupTimeoutMs = 500;
constexpr int kStartupAttempts = 10;

// Null covers both an index outside the list and a device that is not open; callers need not tell
// the two apart.
Handle DeviceHandle(std::int32_t index) {
  return index >= 0 && index < deviceList.count && deviceList.deviceHandles
             ? deviceList.deviceHandles[index]
             : nullptr;
}

// Fn is deduced from the table field passed in, so the field's own type decides the cast.
template <typename Fn>
bool Find(void* module, const char* name, Fn* out) {
  *out = platform::GetProc<Fn>(module, name);
  return *out != nullptr;
}

// Leaves the list empty, so freeing it twice does no harm. It does not close devices: open handles
// must be closed first, or they are lost with the array.
void FreeList(UsbDeviceList& list) {
  delete[] list.nodes;
  delete[] list.deviceHandles;
  list = UsbDeviceList{};
}

// Fills the list only on success; on failure the caller has nothing to free. The bridge's own
// status is recorded next to the library's error code when a bridge call fails.
std::int32_t UsbListDevices(UsbDeviceList& list) {
  if (!LoadD2xx()) return SetErrorCode(kErrDriver);
  std::uint32_t n = 0;
  if (const Status st = table.createDeviceInfoList(&n); st != kOk) {
    SetDriverStatus(static_cast<std::int32_t>(st));
    return SetErrorCode(kErrUsbDriver);
  }
  if (n == 0) return SetErrorCode(kErrUsbNoDevice);
  auto* nodes = new (std::nothrow) DeviceListNode[n]();
  // The trailing () zeroes the array: a null handle is what marks a device as not open.
  auto* handles = new (std::nothrow) Handle[n]();
  if (!nodes || !handles) {
    delete[] nodes;
    delete[] handles;
    return SetErrorCode(kErrNoMemory);
  }
  std::uint32_t filled = n;  // the room on the way in, the entries filled on the way out
  if (const Status st = table.getDeviceInfoList(nodes, &filled); st != kOk) {
    delete[] nodes;
    delete[] handles;
    SetDriverStatus(static_cast<std::int32_t>(st));
    return SetErrorCode(kErrUsbDriver);
  }
  // The number of devices can change between the two calls. With room for 3, a second answer of 2
  // gives 2 entries, and an answer of 4 still gives 3, which keeps the count inside the arrays.
  list.count = static_cast<std::int32_t>(filled < n ? filled : n);
  list.nodes = nodes;
  list.deviceHandles = handles;
  if (list.count == 0) {
    FreeList(list);
    return SetErrorCode(kErrUsbNoDevice);
  }
  ClearLastError();
  return kOk;
}

// The handle enters the list only after the settings were accepted; until then a failure closes it
// here, and the entry stays null. The index must already have been checked.
std::int32_t UsbOpenDevice(std::int32_t index) {
  Handle h = nullptr;
  Status st = table.open(index, &h);
  if (st == kOk) {
    st = table.setTimeouts(h, 0, 0);
    // In milliseconds: the bridge chip passes on a partly filled buffer after this time, so short
    // replies do not linger in it.
    if (st == kOk) st = table.setLatencyTimer(h, 2);
    if (st != kOk) table.close(h);
  }
  if (st != kOk) {
    SetDriverStatus(static_cast<std::int32_t>(st));
    return SetErrorCode(kErrUsbDriver);
  }
  deviceList.deviceHandles[index] = h;
  return kOk;
}

// A device that is not open counts as closed, so this may be called again after UsbCloseAdapter,
// as UsbShutdown does. The entry is cleared even when the bridge reports an error, so a failed
// close is not tried again.
std::int32_t UsbCloseDevice(std::int32_t index) {
  Handle h = DeviceHandle(index);
  if (!h) return kOk;
  const Status st = table.close(h);
  deviceList.deviceHandles[index] = nullptr;
  if (st != kOk) {
    SetDriverStatus(static_cast<std::int32_t>(st));
    return SetErrorCode(kErrUsbDriver);
  }
  return kOk;
}

// The serial number must be in the record already, since the lock's name is built from it. On
// failure the record holds neither event nor ring.
bool SetUpRecord(UsbAdapterRecord& a, std::int32_t index) {
  a.index = index;
  UsbMutexName(a.serialNumber, a.openMutex.name, sizeof a.openMutex.name);
  // Manual reset and initially unset: the reader clears the event itself after each wait.
  a.readerEvent = platform::CreateEventA(nullptr, true, false, nullptr);
  if (!a.readerEvent) return false;
  if (!CreateRing(a.ring, kUsbRingSlots)) {
    platform::CloseHandle(a.readerEvent);
    a.readerEvent = nullptr;
    return false;
  }
  return true;
}

// The reader must have ended before this runs, because it uses both the ring and the event. The
// record itself is not freed.
void TearDownRecord(UsbAdapterRecord& a) {
  DestroyRing(a.ring);
  if (a.readerEvent) platform::CloseHandle(a.readerEvent);
  a.readerEvent = nullptr;
  a.openMutex.held.reset();
  a.exclusiveOpener = a.sharedOpener = a.interruptPolling = 0;
  a.exclusiveHandle = nullptr;
  a.updateCallback = nullptr;
  std::memset(a.serialNumber, 0, sizeof a.serialNumber);
  std::memset(a.serialNumberWide, 0, sizeof a.serialNumberWide);
}

// Another program holds the adapter when its named lock cannot be had at once.
bool HeldElsewhere(const UsbAdapterRecord& a) {
  platform::NamedMutex probe(a.openMutex.name);
  // A lock that cannot even be created counts as not held, so the adapter is then reported as
  // free.
  if (!probe.Valid()) return false;
  if (!probe.Lock(0)) return true;
  probe.Unlock();
  return false;
}

// The update stream off: sent again while unanswered, at most ten times; the open does not
// depend on it.
void UsbStartup(UsbAdapterRecord& a) {
  std::uint16_t value = 3;
  for (int attempt = 0; attempt < kStartupAttempts; ++attempt) {
    std::uint8_t send[kUsbMaxPacket];
    std::uint8_t reply[kUsbMaxPacket];
    // The request and its buffers can live on the stack, because UsbTransact returns only when the
    // ring no longer points to them.
    UsbRequest r;
    UsbBuildRequest(&r, kUsbWrite, kUsbUpdateControl, 1, &value, reply, send);
    // Only a timeout leads to another attempt; success, a driver error or a refused transaction
    // ends the loop.
    if (UsbTransact(a.index, &r, kStartupTimeoutMs) != kOk || r.result != kErrUsbTimeout) return;
  }
}

// The physical open, under the transfer lock so that no packet goes out while the device is
// being opened.
std::int32_t OpenLink(UsbAdapterRecord& a, std::int32_t i) {
  std::lock_guard transfer(a.transferLock);
  std::unique_ptr<platform::NamedMutex> mutex(new (std::nothrow)
                                                  platform::NamedMutex(a.openMutex.name));
  // Taken without waiting, and before the device is touched. The lock stays in a local until the
  // open has succeeded, so an early return drops it.
  if (!mutex || !mutex->Valid() || !mutex->Lock(0)) return SetErrorCode(kErrBusy);
  if (const std::int32_t e = UsbOpenDevice(i); e != kOk) return e;
  // Cleared before the thread starts: the reader tests the flag before its first wait and would
  // leave at once on a leftover 1.
  a.readerStop = 0;
  std::unique_ptr<platform::Thread> reader(new (std::nothrow) platform::Thread);
  UsbAdapterRecord* record = &a;
  if (!reader || !reader->Start([record](std::stop_token stop) {
        return UsbReaderThread(*record, std::move(stop));
      })) {
    UsbCloseDevice(i);
    return SetErrorCode(kErrDriver);
  }
  // Every batch waits for the reader to see its last reply: its wake-up must not queue behind
  // ordinary threads. Where the system refuses, it runs at normal priority, only slower.
  reader->SetTimeCritical();
  // A reader that cannot arm its wake-up or get its buffer ends at once with its error.
  if (reader->Join(10)) {
    // The stop flag is 0 here, so a reader that has already ended has failed. Should its exit code
    // still be kOk, the open must fail all the same, hence the substitute code.
    const auto code = static_cast<std::int32_t>(reader->ExitCode());
    UsbCloseDevice(i);
    return SetErrorCode(code != kOk ? code : kErrDriver);
  }
  // From here on a non-null readerThread tells UsbCloseAdapter and UsbShutdown that there is a
  // reader to stop.
  a.readerThread = std::move(reader);
  a.openMutex.held = std::move(mutex);
  return kOk;
}

// The start-up request goes out once the lock is left: a reader that has just taken a stray
// reply waits for that lock to send, and must not be kept from reading the answer.
std::int32_t UsbOpenAdapter(std::int32_t i) {
  UsbAdapterRecord& a = adapters[i];
  if (const std::int32_t e = OpenLink(a, i); e != kOk) return e;
  UsbStartup(a);
  ClearLastError();
  return kOk;
}

// The reader is stopped before the transfer lock is taken: it may itself be waiting for that
// lock to send the next batch, and it must be able to finish its pass and see the stop flag.
std::int32_t UsbCloseAdapter(std::int32_t i) {
  UsbAdapterRecord& a = adapters[i];
  if (a.readerThread) {
    // The flag goes first, then the event. The other way round the reader could wake, clear the
    // event, still see 0 and go back to waiting until its own timeout.
    a.readerStop = 1;
    platform::SetEvent(a.readerEvent);
    a.readerThread->Join();
    a.readerThread.reset();
    a.readerStop = 0;
  }
  std::lock_guard transfer(a.transferLock);
  // With the reader gone no reply can be matched any more, so callers still waiting are released
  // now instead of running into their timeouts.
  UsbAbandonAll(a);
  const std::int32_t answer = UsbCloseDevice(i);
  // Given back after the device is closed, so that another program which gets the lock does not
  // find the device still open here.
  a.openMutex.held.reset();
  if (answer == kOk) ClearLastError();
  return answer;
}

// Works on locals and publishes them at the end, so a failure leaves the backend's state as it
// was.
std::int32_t UsbInit() {
  UsbDeviceList list;
  if (const std::int32_t e = UsbListDevices(list); e != kOk) return e;
  auto* records = new (std::nothrow) UsbAdapterRecord[list.count];
  if (!records) {
    FreeList(list);
    return SetErrorCode(kErrNoMemory);
  }
  for (std::int32_t i = 0; i < list.count; ++i) {
    const char* serial = list.nodes[i].serialNumber;
    // At most 16 characters are copied into zeroed arrays of 32 and 17, which leaves a terminator
    // in both.
    for (int k = 0; k < 16 && serial[k]; ++k) {
      records[i].serialNumber[k] = serial[k];
      // Through unsigned char, since a signed char would be sign-extended: byte 0xE9 must become
      // 0x00E9, not 0xFFE9.
      records[i].serialNumberWide[k] = static_cast<unsigned char>(serial[k]);
    }
  }
  for (std::int32_t i = 0; i < list.count; ++i) {
    if (SetUpRecord(records[i], i)) continue;
    // Record i has cleaned up after itself; those before it have not. Deleting the array alone
    // would leak their events and ring slots, which are held by raw pointers.
    for (std::int32_t k = 0; k < i; ++k) TearDownRecord(records[k]);
    delete[] records;
    FreeList(list);
    return SetErrorCode(kErrDriver);
  }
  // This copies the pointers, so the arrays now belong to deviceList and the local list must not
  // be freed.
  deviceList = list;
  adapterCount = list.count;
  adapters = records;
  ClearLastError();
  return kOk;
}

std::int32_t UsbShutdown() {
  for (std::int32_t i = 0; i < adapterCount; ++i) {
    // Also closes links whose openers never called close. This has to come before the teardown,
    // which frees what the reader works with.
    if (adapters[i].readerThread || DeviceHandle(i)) UsbCloseAdapter(i);
    TearDownRecord(adapters[i]);
  }
  delete[] adapters;
  adapters = nullptr;
  adapterCount = 0;
  for (std::int32_t i = 0; i < deviceList.count; ++i) UsbCloseDevice(i);
  FreeList(deviceList);
  ClearLastError();
  return kOk;
}

std::int32_t UsbGetCount() { return adapterCount; }

std::int32_t UsbGetInfo(std::int32_t i, DeviceInfo* info) {
  if (i < 0 || i >= adapterCount) return SetErrorCode(kErrUsbNoDevice);
  const UsbAdapterRecord& a = adapters[i];
  info->ids[0] = 0x0403;
  info->ids[1] = 0x6001;
  info->ids[2] = 0;
  info->ids[3] = 0;
  info->driverWord = 0;
  // A flag, not a count. The named lock is probed only when this program has no opener, so the
  // probe does not meet the lock held here.
  info->openers = (a.exclusiveOpener || a.sharedOpener || HeldElsewhere(a)) ? 1 : 0;
  info->boardKind = 1;
  info->busClass = kBusUsb;
  info->backendType = kBackendUsb;
  info->inUse = info->openers ? 1 : 0;
  info->serialText = a.serialNumberWide;
  ClearLastError();
  return kOk;
}

// One shared and one exclusive opener can use the same link. The first of them opens it, the
// second only sets its flag, and a second opener of the same sort gets kErrBadArgument. Flags are
// set after the open succeeded, so a failed one leaves no trace.
std::int32_t UsbOpen(std::int32_t i, std::uint32_t shared, AdapterHandle* h) {
  if (i < 0 || i >= adapterCount) return SetErrorCode(kErrUsbNoDevice);
  UsbAdapterRecord& a = adapters[i];
  if (shared) {
    if (a.sharedOpener) return SetErrorCode(kErrBadArgument);
    if (!a.exclusiveOpener) {
      if (const std::int32_t e = UsbOpenAdapter(i); e != kOk) return e;
    }
    a.sharedOpener = 1;
  } else {
    if (a.exclusiveOpener) return SetErrorCode(kErrBadArgument);
    if (!a.sharedOpener) {
      if (const std::int32_t e = UsbOpenAdapter(i); e != kOk) return e;
    }
    a.exclusiveOpener = 1;
    // Update callbacks are given this handle, so they receive null while only a shared opener
    // exists.
    a.exclusiveHandle = h;
  }
  ClearLastError();
  return kOk;
}

std::int32_t UsbGetResources(std::int32_t, BoardResources*) { return kOk; }

std::int32_t UsbClose(AdapterHandle* h) {
  if (!h) return SetErrorCode(kErrBadHandle);
  const std::int32_t i = h->localIndex;
  if (i < 0 || i >= adapterCount) return SetErrorCode(kErrUsbNoDevice);
  UsbAdapterRecord& a = adapters[i];
  if (h->sharedOpen) {
    a.sharedOpener = 0;
  } else {
    a.exclusiveOpener = 0;
    a.exclusiveHandle = nullptr;
  }
  // The link stays up while the other sort of opener remains; the last one to leave closes it and
  // gets the result of that close.
  if (!a.sharedOpener && !a.exclusiveOpener) return UsbCloseAdapter(i);
  ClearLastError();
  return kOk;
}

std::int32_t UsbEnableInterrupt(AdapterHandle* h, std::int32_t on) {
  if (on != 0 && on != 1) return SetErrorCode(kErrBadArgument);
  UsbAdapterRecord* a = Adapter(h->localIndex);
  if (!a) return SetErrorCode(kErrUsbNoDevice);
  // The interrupt thread holds interruptLock for a whole poll and soon wants it again. Waiting for
  // it with the gate held stops that thread at the gate on its next pass, so this caller gets its
  // turn. Once this returns after switching off, no handler from an earlier pass is still running.
  a->interruptGate.Enter();
  a->interruptLock.Enter();
  a->interruptGate.Leave();
  a->interruptPolling = static_cast<std::uint32_t>(on);
  a->interruptLock.Leave();
  return kOk;
}

// Register 6 read on the interrupt thread, which must not touch the library's error words.
bool PollInterruptRegister(std::int32_t index, std::uint16_t* value) {
  std::uint8_t send[kUsbMaxPacket];
  std::uint8_t reply[kUsbMaxPacket];
  UsbRequest r;
  UsbBuildRequest(&r, kUsbRead, 6, 1, value, reply, send);
  // UsbTransact returns kOk even when the request timed out or failed; only the request's own
  // result tells whether there is a reply to copy.
  if (UsbTransact(index, &r, kUsbPacketTimeoutMs) != kOk || r.result != kOk) return false;
  UsbCopyReplyWords(&r, value);
  return true;
}

std::uint32_t UsbInterruptRoutine(AdapterHandle* h, std::stop_token stop) {
  const std::int32_t index = h->localIndex;
  UsbAdapterRecord* a = Adapter(index);
  if (!a) return 0;
  while (!stop.stop_requested()) {
    // Slept with no lock held, so that polling can be switched meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    a->interruptGate.Enter();
    a->interruptLock.Enter();
    a->interruptGate.Leave();
    // Polling must be switched on before the first pass gets here, as the routine ends for good on
    // any other value.
    if (a->interruptPolling != 1) {
      a->interruptLock.Leave();
      return 0;
    }
    std::uint16_t value = 0;
    // Only bit 15 counts: 0x8001 calls the handler, 0x7FFF does not.
    if (PollInterruptRegister(index, &value) && (value & 0x8000)) {
      // Copied once, so that the pointer tested is the pointer called. It runs under
      // interruptLock, which makes UsbEnableInterrupt wait for it to return.
      if (InterruptHandler handler = h->interruptHandler) handler(h);
    }
    a->interruptLock.Leave();
  }
  return 0;
}

}  // namespace

D2xxTable& D2xx() { return table; }
UsbDeviceList& DeviceList() { return deviceList; }

UsbAdapterRecord* Adapter(std::int32_t index) {
  return index >= 0 && index < adapterCount ? &adapters[index] : nullptr;
}

std::int32_t UsbWriteDevice(std::int32_t index, const std::uint8_t* bytes, std::uint32_t length,
                            std::int32_t* status) {
  Handle h = DeviceHandle(index);
  std::uint32_t written = 0;
  Status st = h ? table.write(h, bytes, length, &written) : kInvalidHandle;
  // A short write counts as a failure even if the bridge reports success, since the adapter would
  // have only part of a packet.
  if (st == kOk && written != length) st = kIoError;
  *status = static_cast<std::int32_t>(st);
  return st == kOk ? kOk : kErrUsbDriver;
}

std::int32_t UsbReadDevice(std::int32_t index, std::uint8_t* buffer, std::uint32_t room,
                           std::uint32_t* got, std::int32_t* status) {
  *got = 0;
  Handle h = DeviceHandle(index);
  std::uint32_t queued = 0;
  Status st = h ? table.getQueueStatus(h, &queued) : kInvalidHandle;
  // An empty queue is a success with *got at 0.
  if (st == kOk && queued > 0) {
    // Asking only for bytes already queued leaves the read nothing to wait for. With 100 queued
    // and room for 60, 60 are read and 40 stay for the next call.
    const std::uint32_t want = queued < room ? queued : room;
    std::uint32_t read = 0;
    st = table.read(h, buffer, want, &read);
    // The error can come together with bytes, so the caller has to look at *got before it gives up
    // on the call.
    if (st == kOk && read != want) st = kIoError;
    // What did arrive is kept: dropping it would lose replies that are already here.
    *got = read <= want ? read : 0;
  }
  *status = static_cast<std::int32_t>(st);
  return st == kOk ? kOk : kErrUsbDriver;
}

// A null event switches the notification off, which the reader does before it ends.
std::int32_t UsbSetReaderEvent(std::int32_t index, void* event, std::int32_t* status) {
  Handle h = DeviceHandle(index);
  const Status st =
      h ? table.setEventNotification(h, event ? kEventRxChar : 0, event) : kInvalidHandle;
  *status = static_cast<std::int32_t>(st);
  return st == kOk ? kOk : kErrUsbDriver;
}

}  // namespace usb

// Does nothing once the library is bound. A non-empty environment variable takes precedence over
// the default library name.
bool LoadD2xx() {
  usb::D2xxTable& t = usb::table;
  if (t.loaded) return true;
  const char* named = std::getenv("KESTRIN_D2XX_LIB");
  void* module = platform::LoadLibrary(named && *named ? named : platform::d2xx::kLibraryName);
  if (!module) return false;
  // Gathered in a local, so a library that lacks one of the functions leaves the shared table
  // untouched and is unloaded again.
  usb::D2xxTable found;
  const bool all =
      usb::Find(module, "FT_CreateDeviceInfoList", &found.createDeviceInfoList) &&
      usb::Find(module, "FT_GetDeviceInfoList", &found.getDeviceInfoList) &&
      usb::Find(module, "FT_Open", &found.open) && usb::Find(module, "FT_Close", &found.close) &&
      usb::Find(module, "FT_SetTimeouts", &found.setTimeouts) &&
      usb::Find(module, "FT_Read", &found.read) && usb::Find(module, "FT_Write", &found.write) &&
      usb::Find(module, "FT_GetQueueStatus", &found.getQueueStatus) &&
      usb::Find(module, "FT_SetEventNotification", &found.setEventNotification) &&
      usb::Find(module, "FT_SetLatencyTimer", &found.setLatencyTimer);
  if (!all) {
    platform::FreeLibrary(module);
    return false;
  }
  found.module = module;
  found.loaded = true;
  t = found;
  return true;
}

void ForgetD2xx() {
  // Refused while adapter records exist: their readers and open devices call through this table.
  // Afterwards LoadD2xx can bind afresh.
  if (usb::adapters) return;
  if (usb::table.module) platform::FreeLibrary(usb::table.module);
  usb::table = usb::D2xxTable{};
}

void UsbMutexName(const char* serial, char* name, std::uint32_t room) {
  if (!name || room == 0) return;
  // A serial of A1 gives the prefix followed by _A1. A name too long for the room is cut but still
  // terminated.
  std::snprintf(name, room, "%s_%s", kUsbMutexPrefix, serial ? serial : "");
}

std::int32_t UsbSetUpdateCallback(AdapterHandle* h, UsbUpdateCallback callback) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!h->backend || h->backend->type != kBackendUsb) return SetErrorCode(kErrNotSupported);
  usb::UsbAdapterRecord* a = usb::Adapter(h->localIndex);
  if (!a) return SetErrorCode(kErrUsbNoDevice);
  {
    // Waits for a callback in progress. It must therefore not be called from inside the callback,
    // which runs with this non-recursive mutex held.
    std::lock_guard delivering(a->callbackLock);
    a->updateCallback = callback;
  }
  ClearLastError();
  return kOk;
}

std::int32_t UsbGetLinkCounters(AdapterHandle* h, UsbLinkCounters* counters) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (!counters || !h->backend || h->backend->type != kBackendUsb)
    return SetErrorCode(kErrBadArgument);
  usb::UsbAdapterRecord* a = usb::Adapter(h->localIndex);
  if (!a) return SetErrorCode(kErrUsbNoDevice);
  // The counters change only under this lock, so the copy is one consistent state.
  std::lock_guard lock(a->ring.lock);
  *counters = a->counters;
  ClearLastError();
  return kOk;
}

const BackendDescriptor* GetUsbBackend() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // pointer.
  static const BackendDescriptor d = {
      .type = kBackendUsb,
      .busClass = kBusUsb,
      .ops = GetUsbDeviceOps(),
      .init = usb::UsbInit,
      .shutdown = usb::UsbShutdown,
      .count = usb::UsbGetCount,
      .info = usb::UsbGetInfo,
      .open = usb::UsbOpen,
      .resources = usb::UsbGetResources,
      .close = usb::UsbClose,
      .enableInterrupt = usb::UsbEnableInterrupt,
      .interruptRoutine = usb::UsbInterruptRoutine,
      .hasUpdateSource = 1,
      .updateSource = GetUsbUpdateSource(),
      .attach = nullptr,
  };
  return &d;
}

}  // namespace zevl2
