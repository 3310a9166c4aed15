// The PCI backend of the older Windows platform: the driver's device table is read in place,
// and the interrupt is a blocking wait request that the switch-off request releases.
#include "kplatform/DeviceIo.h"
#include "kplatform/LastError.h"
#include "kplatform/MemoryWindow.h"
#include "pci/DriverAnswers.h"
#include "zevl2/Errors.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

using namespace pci;

// Null, not INVALID_HANDLE_VALUE, so that it is constant-initialised: the device library starts
// the backends from a static constructor, possibly before this file's dynamic initialisers.
platform::HANDLE pciDevice = nullptr;
std::uint32_t pciTable = 0;  // window token of the driver's table

std::int32_t TableCount() { return platform::WindowRead16(pciTable); }
bool ValidIndex(std::int32_t i) { return i >= 0 && i < TableCount(); }

void ReadRecord(std::int32_t i, std::uint8_t* record) {
  platform::WindowReadBytes(pciTable + 4 + driver::kRecordBytes * static_cast<std::uint32_t>(i),
                            record, driver::kRecordBytes);
}

bool Request(std::uint32_t code, std::uint32_t in) {
  std::uint32_t returned = 0;
  return platform::DeviceIoControl(pciDevice, code, &in, sizeof in, nullptr, 0, &returned, nullptr);
}

std::int32_t Pci9xInit() {
  pciDevice = platform::CreateFileA(
      driver::kOlderDeviceFile, platform::GENERIC_READ | platform::GENERIC_WRITE, 0, nullptr,
      platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pciDevice == platform::INVALID_HANDLE_VALUE) return SetErrorCode(kErrDriver);
  std::uint8_t answer[4] = {};
  std::uint32_t returned = 0;
  if (!platform::DeviceIoControl(pciDevice, driver::kIoctlDeviceList, nullptr, 0, answer,
                                 sizeof answer, &returned, nullptr) ||
      returned < sizeof answer) {
    platform::CloseHandle(pciDevice);
    pciDevice = platform::INVALID_HANDLE_VALUE;
    return SetErrorCode(kErrRequest);
  }
  pciTable = Get32(answer);
  return kOk;
}

std::int32_t Pci9xShutdown() {
  const bool closed = platform::CloseHandle(pciDevice);
  pciDevice = platform::INVALID_HANDLE_VALUE;
  pciTable = 0;
  return closed ? kOk : SetErrorCode(kErrDriver);
}

std::int32_t Pci9xGetCount() { return TableCount(); }

std::int32_t Pci9xGetInfo(std::int32_t i, DeviceInfo* info) {
  if (!ValidIndex(i)) return SetErrorCode(kErrBadArgument);
  std::uint8_t r[driver::kRecordBytes];
  ReadRecord(i, r);
  for (int k = 0; k < 4; ++k) info->ids[k] = Get16(r + driver::kOffIds + 2 * k);
  info->driverWord = Get32(r + driver::kOffDriverWord);
  // The board kind is the high byte of register 33, read from the board itself.
  info->boardKind = platform::WindowRead8(Get32(r + driver::kOffMapped + 4 * 4) + 3);
  info->busClass = kBusPci;
  info->backendType = kBackendPci9x;
  info->openers = Get32(r + driver::kOffOpeners);
  info->inUse = info->openers != 0 ? 1 : 0;
  return kOk;
}

std::int32_t Pci9xOpen(std::int32_t i, std::uint32_t shared, AdapterHandle*) {
  if (!ValidIndex(i)) return SetErrorCode(kErrBadArgument);
  if (shared) return kOk;
  if (!Request(driver::kIoctlOpen, static_cast<std::uint32_t>(i))) {
    return SetErrorCode(platform::GetLastError() == kSystemErrorBusy ? kErrBusy : kErrDriver);
  }
  return kOk;
}

std::int32_t Pci9xClose(AdapterHandle* h) {
  if (h->sharedOpen) return kOk;
  if (!Request(driver::kIoctlClose, static_cast<std::uint32_t>(h->localIndex))) {
    return SetErrorCode(kErrRequest);
  }
  return kOk;
}

std::int32_t Pci9xGetResources(std::int32_t i, BoardResources* resources) {
  if (!ValidIndex(i)) {
    // Zeroed windows, not an error: the open has checked the index and binding does not look
    // at this answer.
    *resources = BoardResources{};
    return 0;
  }
  std::uint8_t r[driver::kRecordBytes];
  ReadRecord(i, r);
  return CopyResources(r, resources);
}

// Answers 0 when the board interrupted, else the library's number for the failure (unrecorded).
std::int32_t Pci9xWaitInterrupt(AdapterHandle* h) {
  if (Request(driver::kIoctlWaitInterrupt, static_cast<std::uint32_t>(h->localIndex))) return 0;
  switch (platform::GetLastError()) {
    case kSystemErrorPipe: return kErrWaitRefused;
    case kSystemErrorBusy: return kErrBusy;
    case kSystemErrorCancelled: return kErrWaitCancelled;
    default: return kErrDriver;
  }
}

std::uint32_t Pci9xInterruptRoutine(AdapterHandle* h, std::stop_token stop) {
  while (!stop.stop_requested()) {
    const std::int32_t e = Pci9xWaitInterrupt(h);
    // A stop releases the wait through the switch-off request; that is no failure.
    if (stop.stop_requested()) break;
    if (e != 0) return static_cast<std::uint32_t>(e);
    if (InterruptHandler handler = h->interruptHandler) handler(h);
  }
  return 0;
}

std::int32_t Pci9xEnableInterrupt(AdapterHandle* h, std::int32_t on) {
  if (on == 0) {
    // Its answer is not looked at: switching off counts as done for the caller, who is stopping
    // the interrupt thread or closing the handle.
    Request(driver::kIoctlInterruptOff, static_cast<std::uint32_t>(h->localIndex));
    return kOk;
  }
  if (on == 1) return kOk;
  return SetErrorCode(kErrBadArgument);
}

}  // namespace

const BackendDescriptor* GetPci9xBackend() {
  static const BackendDescriptor d = {
      .type = kBackendPci9x,
      .busClass = kBusPci,
      .ops = GetPciDeviceOps(),
      .init = Pci9xInit,
      .shutdown = Pci9xShutdown,
      .count = Pci9xGetCount,
      .info = Pci9xGetInfo,
      .open = Pci9xOpen,
      .resources = Pci9xGetResources,
      .close = Pci9xClose,
      .enableInterrupt = Pci9xEnableInterrupt,
      .interruptRoutine = Pci9xInterruptRoutine,
      .hasUpdateSource = 0,
      .updateSource = nullptr,
      .attach = nullptr,
  };
  return &d;
}

}  // namespace zevl2
