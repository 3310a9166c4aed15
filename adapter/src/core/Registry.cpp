// The registry of backends and the numbering of devices over all of them.
#include <new>

#include "core/Internal.h"
#include "kplatform/Sync.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/ExternalBackend.h"
#include "zevl2/HostObjects.h"
#include "zevl2/PciBackend.h"
#include "zevl2/UsbBackend.h"

namespace zevl2 {

namespace {
// Keeps the backends in the order they were registered and gives their devices one continuous
// numbering. RegisterBackend adds a backend once its init succeeds, and MapDeviceIndex turns a
// global number into a backend and an index within it, on which GetDeviceInfo and FindDevice rest.
// The numbers follow from the current device counts, so they move when an earlier backend's count
// changes. ShutdownBackends closes the open handles, then shuts the backends down and empties the
// table.
const BackendDescriptor* backendTable[kMaxBackends] = {};
int backendCount = 0;
AdapterHandle* openHandleSlots[kMaxOpenHandles] = {};
BusLockCallback busLockCallback = nullptr;
void* busLockContext = nullptr;

// t is the pattern: all ones, in the width of the field, leaves a field open. The serial text
// takes no part.
bool SameInfo(const DeviceInfo& d, const DeviceInfo& t) {
  constexpr std::uint32_t any32 = 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) {
    if (t.ids[i] != 0xFFFF && t.ids[i] != d.ids[i]) return false;
  }
  const auto field = [](std::uint32_t pattern, std::uint32_t value) {
    return pattern == any32 || pattern == value;
  };
  return field(t.driverWord, d.driverWord) && field(t.openers, d.openers) &&
         field(t.boardKind, d.boardKind) && field(t.busClass, d.busClass) &&
         field(t.backendType, d.backendType) && (t.inUse == 0xFFFF || t.inUse == d.inUse);
}
}  // namespace

namespace detail {
// Returns a reference so that the caller can fill or clear the slot. The index is not checked and
// must lie between 0 and kMaxOpenHandles - 1.
AdapterHandle*& OpenHandleSlot(std::int32_t globalIndex) { return openHandleSlots[globalIndex]; }
int BackendCount() { return backendCount; }
}  // namespace detail

// This platform is taken as NT: the NT PCI backend is registered at start-up, then the USB
// backend (which stays out when the bridge library or its adapters are missing); registration
// order fixes the device numbering.
std::int32_t InitBackends() {
  // Neither result is checked, since one backend is enough; only an empty table counts as failure.
  // The error left by a backend that stayed out is then cleared.
  RegisterBackend(&GetPciNtBackend);
  RegisterBackend(&GetUsbBackend);
  if (backendCount == 0) return SetErrorCode(kErrNoBackend);
  ClearLastError();
  return kOk;
}

std::int32_t RegisterBackend(DescribeBackend describe) {
  const BackendDescriptor* d = describe ? describe() : nullptr;
  if (!d) return SetErrorCode(kErrNoBackend);
  // A repeated registration succeeds without a second init. Backends are compared by address, so a
  // describe function has to return the same descriptor each time.
  for (int i = 0; i < backendCount; ++i) {
    if (backendTable[i] == d) return kOk;
  }
  // The table holds six; a seventh is refused rather than written past its end.
  if (backendCount >= kMaxBackends) return SetErrorCode(kErrBackendType);
  // Runs before the backend is entered, so one that fails takes no slot and no device numbers.
  if (const std::int32_t e = d->init ? d->init() : kOk; e != kOk) return e;
  backendTable[backendCount++] = d;
  return kOk;
}

std::int32_t RegisterBackendByType(std::uint32_t type) {
  switch (type) {
    case kBackendPci9x:
    case kBackendPciNt:
      // Whichever PCI type is asked for, the running platform's driver serves it.
      return RegisterBackend(&GetPciNtBackend);
    case 4:
      // The USB backend is asked for by 4, not by its type kBackendUsb: callers rely on it.
      return RegisterBackend(&GetUsbBackend);
    case kBackendExternal: return RegisterBackend(&GetExternalBackend);
    default: return SetErrorCode(kErrBackendType);
  }
}

std::int32_t ShutdownBackends() {
  // Handles are closed while their backends are still registered. Each slot is emptied before its
  // close routine runs, so the handle can no longer be found there.
  for (auto& slot : openHandleSlots) {
    AdapterHandle* h = slot;
    if (h) {
      slot = nullptr;
      if (IsHandle(h) && h->closeRoutine) h->closeRoutine(h);
    }
  }
  for (int i = 0; i < backendCount; ++i) {
    if (backendTable[i]->shutdown) backendTable[i]->shutdown();
    backendTable[i] = nullptr;
  }
  backendCount = 0;
  ReleaseSpareHostObjects();
  ClearLastError();
  return kOk;
}

// Null beyond the last backend is what ends the loop in ModelOf.
const BackendDescriptor* BackendAt(std::int32_t position) {
  return position >= 0 && position < backendCount ? backendTable[position] : nullptr;
}

// -1 means that no backend is registered; 0 means that there are backends but no devices.
std::int32_t GetTotalDeviceCount() {
  if (backendCount == 0) {
    SetErrorCode(kErrNotReady);
    return -1;
  }
  std::int32_t total = 0;
  for (int i = 0; i < backendCount; ++i) total += backendTable[i]->count();
  return total;
}

// With counts 1, 0 and 4, index 3 goes to 2, stays 2 past the empty backend, and ends as backend
// 2, local index 2. Index 5 lies past the end and is refused. Either output pointer may be null.
std::int32_t MapDeviceIndex(std::int32_t globalIndex, std::int32_t* backendIndex,
                            std::int32_t* localIndex) {
  if (globalIndex < 0) return SetErrorCode(kErrBadArgument);
  std::int32_t left = globalIndex;
  for (int i = 0; i < backendCount; ++i) {
    const std::int32_t n = backendTable[i]->count();
    if (n > left) {
      if (backendIndex) *backendIndex = i;
      if (localIndex) *localIndex = left;
      ClearLastError();
      return kOk;
    }
    left -= n;
  }
  return SetErrorCode(kErrBadArgument);
}

// The record is emptied before the other checks, so a refused index leaves no old data in it.
std::int32_t GetDeviceInfo(std::int32_t globalIndex, DeviceInfo* info) {
  if (!info) return SetErrorCode(kErrBadArgument);
  *info = DeviceInfo{};
  if (backendCount == 0) return SetErrorCode(kErrNotReady);
  if (globalIndex < 0) return SetErrorCode(kErrBadArgument);
  std::int32_t b = 0;
  std::int32_t local = 0;
  if (const std::int32_t e = MapDeviceIndex(globalIndex, &b, &local); e != kOk) return e;
  return backendTable[b]->info(local, info);
}

// Returns the lowest matching number and passes over devices whose info cannot be read. When
// nothing matches, the result is -1 and no error is recorded for it here.
std::int32_t FindDevice(const DeviceInfo* pattern) {
  if (backendCount == 0) {
    SetErrorCode(kErrNotReady);
    return -1;
  }
  if (!pattern) {
    SetErrorCode(kErrBadArgument);
    return -1;
  }
  const std::int32_t total = GetTotalDeviceCount();
  for (std::int32_t g = 0; g < total; ++g) {
    DeviceInfo info{};
    if (GetDeviceInfo(g, &info) == kOk && SameInfo(info, *pattern)) return g;
  }
  return -1;
}

std::int32_t SetBusLockCallbacks(BusLockCallback callback, void* context) {
  busLockCallback = callback;
  busLockContext = context;
  return kOk;
}

BusLockCallback CurrentBusLockCallback() { return busLockCallback; }
void* CurrentBusLockContext() { return busLockContext; }

// Returns null with kErrNoMemory recorded when memory runs out. The caller owns the section and
// gives it back through FreeCriticalSection.
platform::CriticalSection* NewCriticalSection() {
  auto* section = new (std::nothrow) platform::CriticalSection;
  if (!section) SetErrorCode(kErrNoMemory);
  return section;
}

// A null section is accepted and does nothing, here and in LeaveSection.
void EnterSection(platform::CriticalSection* section) {
  if (section) section->Enter();
}

void LeaveSection(platform::CriticalSection* section) {
  if (section) section->Leave();
}

void FreeCriticalSection(platform::CriticalSection* section) { delete section; }

}  // namespace zevl2
