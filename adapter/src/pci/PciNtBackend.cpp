// The PCI backend of the NT platform: a device list read at init, opener counts per device in
// this process, windows mapped by the open request, the interrupt as a named event.
#include <cstdio>
#include <cstring>

#include "kplatform/DeviceIo.h"
#include "kplatform/LastError.h"
#include "kplatform/MemoryWindow.h"
#include "kplatform/NamedEvent.h"
#include "kplatform/Text.h"
#include "pci/DriverAnswers.h"
#include "zevl2/Errors.h"
#include "zevl2/Mirror.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

using namespace pci;

// Null, not INVALID_HANDLE_VALUE, so that it is constant-initialised: the device library starts
// the backends from a static constructor, possibly before this file's dynamic initialisers.
platform::HANDLE pciDevice = nullptr;
// The driver's raw answer, which starts with the device count and has its records from byte 4 on.
// PciNtOpen also writes the mapped windows back into it, so it is live state and not just a copy
// of the first answer.
std::uint8_t deviceList[driver::kDeviceListBytes];

// The openers of one device within this process. Both fields can be set at once, since an
// exclusive open may join shared openers. While either is non-zero the device stays open at the
// driver.
struct OpenerState {
  std::uint32_t exclusive;
  std::uint32_t sharedCount;
};
OpenerState openerState[driver::kMaxListedDevices];

// A driver that claims more devices than its answer holds is taken at its answer's size.
std::int32_t ListedCount() {
  const std::uint16_t n = Get16(deviceList);
  return n > driver::kMaxListedDevices ? static_cast<std::int32_t>(driver::kMaxListedDevices) : n;
}

// No range check is made here, so callers test ValidIndex first.
std::uint8_t* Record(std::int32_t i) { return deviceList + 4 + driver::kRecordBytes * i; }
// A zeroed list counts no devices, so before init and after shutdown each index is refused here.
bool ValidIndex(std::int32_t i) { return i >= 0 && i < ListedCount(); }

// The input is a single 32-bit word. The byte count is not used, but a call without an overlapped
// structure has to be given a place for it.
bool Request(std::uint32_t code, std::uint32_t in, void* out, std::uint32_t outSize) {
  std::uint32_t returned = 0;
  return platform::DeviceIoControl(pciDevice, code, &in, sizeof in, out, outSize, &returned,
                                   nullptr);
}

std::int32_t PciNtInit() {
  pciDevice = platform::CreateFileA(
      driver::kNtDeviceFile, platform::GENERIC_READ | platform::GENERIC_WRITE, 0, nullptr,
      platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pciDevice == platform::INVALID_HANDLE_VALUE) return SetErrorCode(kErrDriver);
  // Bytes that the driver leaves unfilled then read as zero and not as remains of an earlier init.
  std::memset(deviceList, 0, sizeof deviceList);
  std::uint32_t returned = 0;
  if (!platform::DeviceIoControl(pciDevice, driver::kIoctlDeviceList, nullptr, 0, deviceList,
                                 driver::kDeviceListBytes, &returned, nullptr)) {
    platform::CloseHandle(pciDevice);
    pciDevice = platform::INVALID_HANDLE_VALUE;
    return SetErrorCode(kErrRequest);
  }
  std::memset(openerState, 0, sizeof openerState);
  return kOk;
}

std::int32_t PciNtShutdown() {
  // The close result is kept until the handle and the list have been reset, so a failed close
  // still leaves the backend without devices.
  const bool closed = platform::CloseHandle(pciDevice);
  pciDevice = platform::INVALID_HANDLE_VALUE;
  std::memset(deviceList, 0, sizeof deviceList);
  return closed ? kOk : SetErrorCode(kErrDriver);
}

std::int32_t PciNtGetCount() { return ListedCount(); }

std::int32_t PciNtGetInfo(std::int32_t i, DeviceInfo* info) {
  if (!ValidIndex(i)) return SetErrorCode(kErrBadArgument);
  const std::uint8_t* r = Record(i);
  for (int k = 0; k < 4; ++k) info->ids[k] = Get16(r + driver::kOffIds + 2 * k);
  info->driverWord = Get32(r + driver::kOffDriverWord);
  info->boardKind = r[driver::kOffBoardKind];
  info->busClass = kBusPci;
  info->backendType = kBackendPciNt;
  std::uint32_t openers = 0;
  std::int32_t result = kOk;
  // The count comes from the driver, since openerState knows just the openers of this process.
  if (!Request(driver::kIoctlOpenerCount, static_cast<std::uint32_t>(i), &openers,
               sizeof openers)) {
    // The rest of info stays filled when this request fails; the caller gets the error together
    // with a device shown as unused.
    openers = 0;
    result = SetErrorCode(kErrDriver);
  }
  info->openers = openers;
  info->inUse = openers != 0 ? 1 : 0;
  return result;
}

std::int32_t PciNtOpen(std::int32_t i, std::uint32_t shared, AdapterHandle*) {
  if (!ValidIndex(i)) return SetErrorCode(kErrBadArgument);
  OpenerState& s = openerState[i];
  // An exclusive open is refused if this process already has one, but it joins existing shared
  // openers without asking the driver, because the windows are already mapped. A shared open
  // likewise joins either sort of opener. The driver is asked just for the first opener.
  if (!shared) {
    if (s.exclusive) return SetErrorCode(kErrBusy);
    if (s.sharedCount > 0) {
      s.exclusive = 1;
      return kOk;
    }
  } else if (s.exclusive || s.sharedCount > 0) {
    ++s.sharedCount;
    return kOk;
  }
  // The answer lands in a local first, so a refused open leaves the record's windows as they were.
  std::uint8_t mapped[20] = {};
  const std::uint32_t word =
      static_cast<std::uint32_t>(i) | (shared ? driver::kSharedOpenerBit : 0);
  if (!Request(driver::kIoctlOpen, word, mapped, sizeof mapped)) {
    // The system error is read straight after the failed request, before another call can replace
    // it. It separates a device that the driver calls busy from other failures.
    return SetErrorCode(platform::GetLastError() == kSystemErrorBusy ? kErrBusy : kErrDriver);
  }
  // PciNtGetResources reads the windows from this record, so they are there once the open has
  // succeeded.
  std::memcpy(Record(i) + driver::kOffMapped, mapped, sizeof mapped);
  if (shared)
    s.sharedCount = 1;
  else
    s.exclusive = 1;
  return kOk;
}

std::int32_t PciNtClose(AdapterHandle* h) {
  const std::int32_t i = h->localIndex;
  if (!ValidIndex(i)) return SetErrorCode(kErrBadArgument);
  OpenerState& s = openerState[i];
  if (h->sharedOpen) {
    // The test keeps an unmatched close from wrapping the unsigned count to its largest value.
    if (s.sharedCount) --s.sharedCount;
  } else {
    s.exclusive = 0;
  }
  // The driver's close waits for the last opener of either sort, since the others still use the
  // same mapping.
  if (s.exclusive || s.sharedCount) return kOk;
  if (!Request(driver::kIoctlClose, static_cast<std::uint32_t>(i), nullptr, 0)) {
    return SetErrorCode(kErrRequest);
  }
  return kOk;
}

std::int32_t PciNtGetResources(std::int32_t i, BoardResources* resources) {
  if (!ValidIndex(i)) {
    // Zeroed windows, not an error: the open has checked the index and binding does not look
    // at this answer.
    *resources = BoardResources{};
    return 0;
  }
  return CopyResources(Record(i), resources);
}

std::uint32_t PciNtInterruptRoutine(AdapterHandle* h, std::stop_token stop) {
  // Local index 0 gives DURORIR0_IRQ_EVENT. The name must match the driver's event exactly, or the
  // routine ends with 4.
  const std::string name = platform::Format("DURORIR%d_IRQ_EVENT", h->localIndex);
  h->interruptEvent = platform::OpenEventA(platform::SYNCHRONIZE, false, name.c_str());
  if (!h->interruptEvent) {
    std::printf("Failed to open event with error 0x%x\n",
                static_cast<unsigned>(platform::GetLastError()));
    std::fflush(stdout);
    return 4;
  }
  // The bank window is used directly: this thread must not touch the library's error words.
  const std::uint32_t control = h->bankWindow + 4u * 19u;
  while (!stop.stop_requested()) {
    // Bits 0, 3 and 6 are set before each wait. After a wake-up bit 6 alone is cleared again, so
    // it is off while the handler runs and comes back on at the next turn.
    platform::WindowWrite32(control, platform::WindowRead32(control) | 0x49u);
    const std::uint32_t wait =
        platform::WaitForSingleObject(h->interruptEvent, platform::INFINITE, stop);
    // The wait has no timeout and is given the stop token; an answer other than a signalled event
    // ends the loop.
    if (wait != platform::WAIT_OBJECT_0) break;
    platform::WindowWrite32(control, platform::WindowRead32(control) & ~0x40u);
    // The handler is copied once for the test and the call. With none set, the event is consumed
    // and the loop goes on.
    if (InterruptHandler handler = h->interruptHandler) handler(h);
  }
  return 0;
}

std::int32_t PciNtEnableInterrupt(AdapterHandle* h, std::int32_t on) {
  if (on == 0) {
    if (h->interruptEvent) platform::CloseHandle(h->interruptEvent);
    // Clearing the field makes a second switch-off harmless, since the handle is not closed twice.
    h->interruptEvent = nullptr;
    return kOk;
  }
  if (on == 1) return kOk;
  return SetErrorCode(kErrBadArgument);
}

}  // namespace

// The descriptor is built on the first call, so it can be asked for from a static constructor
// before this file's dynamic initialisers have run. The pointer stays valid from then on.
const BackendDescriptor* GetPciNtBackend() {
  static const BackendDescriptor d = {
      .type = kBackendPciNt,
      .busClass = kBusPci,
      .ops = GetPciDeviceOps(),
      .init = PciNtInit,
      .shutdown = PciNtShutdown,
      .count = PciNtGetCount,
      .info = PciNtGetInfo,
      .open = PciNtOpen,
      .resources = PciNtGetResources,
      .close = PciNtClose,
      .enableInterrupt = PciNtEnableInterrupt,
      .interruptRoutine = PciNtInterruptRoutine,
      .hasUpdateSource = 1,
      .updateSource = GetPciUpdateSource(),
      .attach = nullptr,
  };
  return &d;
}

}  // namespace zevl2
