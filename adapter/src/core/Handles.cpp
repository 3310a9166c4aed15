// Opening, binding and closing handles of boards and sub-channels.
#include <new>

#include "core/Internal.h"
#include "core/LibraryRegisters.h"
#include "kplatform/MemoryWindow.h"
#include "kplatform/Sync.h"
#include "kshared/BoardRegisters.h"
#include "zevl2/Access.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/ExternalBackend.h"
#include "zevl2/HostObjects.h"
#include "zevl2/Models.h"
#include "zevl2/PciBackend.h"

namespace zevl2 {

namespace {

namespace lib = library_register;

void (*mirrorDetach)(AdapterHandle*) = nullptr;

std::uint16_t ModeMask(const ModelPart* model) {
  return model ? ModeMaskOf(model->allowedModes) : 0;
}

std::uint16_t LowestSetBit(std::uint32_t mask) {
  for (std::uint16_t bit = 0; bit < 32; ++bit) {
    if (mask & (1u << bit)) return bit;
  }
  return 0;
}

void FreeHandle(AdapterHandle* h) {
  h->tag = 0;
  delete h->windows;
  delete h->parentLink;
  delete h;
}

// Resolves the windows of a memory-mapped handle once, so that its accesses take no lock.
void HoldWindows(AdapterHandle* h, std::initializer_list<std::uint32_t> tokens) {
  if (!h->windows) h->windows = new (std::nothrow) platform::WindowHold;
  if (!h->windows) return;  // accesses then take the accessor's own path
  for (const std::uint32_t token : tokens) h->windows->Add(token);
}

// The board's lock for its shared registers. Created plainly here: a Windows critical
// section's spin count has no counterpart, and the lock is recursive as such a section is.
std::int32_t CreateSubChannelBlock(AdapterHandle* h) {
  auto* block = new (std::nothrow) SubChannelBlock{};
  if (!block) return kErrNoMemory;
  block->boardLock = new (std::nothrow) platform::CriticalSection;
  if (!block->boardLock) {
    delete block;
    return kErrNoMemory;
  }
  h->subChannels = block;
  return kOk;
}

void FreeSubChannelBlock(AdapterHandle* h) {
  if (!h->subChannels) return;
  delete h->subChannels->boardLock;
  delete h->subChannels;
  h->subChannels = nullptr;
}

}  // namespace

void SetMirrorDetachRoutine(void (*detach)(AdapterHandle*)) { mirrorDetach = detach; }

bool IsHandle(const AdapterHandle* handle) { return handle && detail::TagOf(handle) == kHandleTag; }

bool IsSubChannel(const AdapterHandle* handle) { return handle && handle->parentLink; }

AdapterHandle* BoardOf(AdapterHandle* handle) {
  return handle && handle->parentLink ? handle->parentLink->board : nullptr;
}

namespace {

// The external driver names its own model; every other backend's device is matched against the
// model table. Null when none fits.
const ModelPart* FindModelOf(const AdapterHandle* h, const DeviceInfo& info) {
  if (h->backend->type == kBackendExternal) return GetExternalModel(h->localIndex);
  const ModelRecord* row = MatchModel(info);
  return row ? &row->model : nullptr;
}

// The first opener of a PCI board programs its access and board registers (32-34) and, in
// bus-lock mode, the bridge's bank registers; w are the board's five mapped windows.
void ProgramFirstPciOpener(AdapterHandle* h, const ModelPart* model, const std::uint32_t* w,
                           std::uint32_t flags) {
  h->AccessFlags = lib::kOrdinaryAccess;
  platform::WindowWrite16(w[4] + 0, lib::kOrdinaryAccess);
  platform::WindowWrite16(w[4] + 2, 7);
  if ((flags & kOpenAltRam) && model->altRamSizeWords != 0) {
    h->ramSize = model->altRamSizeWords;
    h->ramWindow = w[2];
    const std::uint16_t r32 = static_cast<std::uint16_t>(platform::WindowRead16(w[4]) | 1);
    platform::WindowWrite16(w[4], r32);
    h->AccessFlags = r32;
  } else {
    h->ramSize = model->ramSizeWords;
  }
  if ((flags & kOpenBusLock) && model->code != kClass4ModelCode) {
    // The answers are not looked at: the binding stands whatever the bridge does with them.
    WriteBankRegister(h, 10, 0x807FFFC0u);
    WriteBankRegister(h, 11, 0x007FFFC0u);
    WriteBankRegister(h, 12, 0x007FFFC0u);
    WriteBankRegister(h, 13, 0x007FFFC0u);
    WriteRegister(h, lib::kAccessFlags, lib::kBusLockAccess);
  }
  if (h->boardKind != 0) {
    platform::WindowWrite16(w[4] + 4, LowestSetBit(model->capabilities & 0xFF));
  }
}

// A PCI board: its windows by board kind, then either the first opener's register set-up or
// the access flags another opener left in register 32.
std::int32_t BindPciBoard(AdapterHandle* h, const DeviceInfo& info, const ModelPart* model,
                          std::uint16_t modes, std::uint32_t flags) {
  BoardResources res{};
  // Its answer is not looked at: a board whose resources cannot be had gets windows 0.
  if (h->backend->resources) h->backend->resources(h->localIndex, &res);
  const std::uint32_t* w = res.mappedAddress;
  HoldWindows(h, {w[0], w[1], w[2], w[3], w[4]});
  std::uint32_t ramOffset = 0x40000;
  std::uint32_t testerOffset = 0;
  switch (h->boardKind) {
    case 2:
    case 3: testerOffset = 0x60000; break;
    case 4:
      if (const std::int32_t e = CreateSubChannelBlock(h); e != kOk) return SetErrorCode(e);
      ramOffset = 0x100000;
      break;
    default: break;
  }
  h->registerWindow = w[1];
  h->ramWindow = w[1] + ramOffset;
  h->extraRegisterWindow = w[4];
  h->bankWindow = w[0];
  if (modes & 0x20) {
    h->testerMemoryWindow = w[1] + testerOffset;
    h->testerMemorySize = model->testerSizeWords;
  } else {
    h->testerMemoryWindow = 0;
    h->testerMemorySize = 0;
  }
  if (info.openers == 0) {
    ProgramFirstPciOpener(h, model, w, flags);
  } else {
    // A later opener takes the alternate size when register 32 says so, yet keeps the main
    // RAM window: the other processes on the board have always worked with it that way.
    h->AccessFlags = platform::WindowRead16(w[4]);
    h->ramSize = (h->AccessFlags & 1) ? model->altRamSizeWords : model->ramSizeWords;
  }
  return kOk;
}

// A USB adapter: no windows; every access is a request packet.
void BindUsbAdapter(AdapterHandle* h, const ModelPart* model) {
  h->ramSize = model->ramSizeWords;
  h->backendData = h->backend->attach ? h->backend->attach(h) : 0;
  h->testerMemorySize = model->testerSizeWords;
}

// A board behind an external driver: no windows, every access goes through the driver.
std::int32_t BindExternalBoard(AdapterHandle* h, const ModelPart* model, std::uint16_t modes,
                               std::uint32_t flags) {
  h->ramSize = ((flags & kOpenAltRam) && model->altRamSizeWords) ? model->altRamSizeWords
                                                                 : model->ramSizeWords;
  h->testerMemorySize = (modes & 0x20) ? model->testerSizeWords : 0;
  if (h->boardKind == 4) {
    if (const std::int32_t e = CreateSubChannelBlock(h); e != kOk) return SetErrorCode(e);
  }
  return kOk;
}

}  // namespace

namespace detail {

std::int32_t BindModelOnOpen(AdapterHandle* h, DeviceInfo* info, std::uint32_t flags) {
  const ModelPart* model = FindModelOf(h, *info);
  if (!model) return SetErrorCode(kErrNoModel);
  h->model = model;
  info->inUse = info->openers != 0 ? 1 : 0;
  const std::uint16_t modes = ModeMask(model);
  std::int32_t e = kOk;
  switch (h->backend->busClass) {
    case kBusPci: e = BindPciBoard(h, *info, model, modes, flags); break;
    case kBusUsb: BindUsbAdapter(h, model); break;
    case kBusExternal: e = BindExternalBoard(h, model, modes, flags); break;
    default: return SetErrorCode(kErrBusClass);
  }
  if (e != kOk) return e;
  if ((flags & kOpenSmallRam) && h->ramSize > 4096) h->ramSize = 4096;
  return kOk;
}

}  // namespace detail

AdapterHandle* OpenDeviceHandle(std::int32_t g, std::uint32_t flags) {
  if (detail::BackendCount() == 0) {
    SetErrorCode(kErrNotReady);
    return nullptr;
  }
  if ((flags & kOpenAltRam) && (flags & kOpenBusLock)) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  if ((flags & kOpenBusLock) && (!CurrentBusLockCallback() || !CurrentBusLockContext())) {
    SetErrorCode(kErrNoBusLock);
    return nullptr;
  }
  if (g < 0 || g >= kMaxOpenHandles) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  std::int32_t b = 0;
  std::int32_t local = 0;
  if (MapDeviceIndex(g, &b, &local) != kOk) return nullptr;
  const BackendDescriptor* backend = BackendAt(b);
  DeviceInfo info{};
  // Its answer is not looked at: the index was mapped just now, and a device that cannot
  // describe itself matches no specific model at binding.
  backend->info(local, &info);

  auto* h = new (std::nothrow) AdapterHandle{};
  if (!h) {
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  h->backend = backend;
  h->globalIndex = g;
  h->localIndex = local;
  detail::OpenHandleSlot(g) = h;
  h->tag = kHandleTag;
  h->ops = backend->ops;
  h->ramSize = 4096;
  h->closeRoutine = &CloseDeviceHandle;
  h->accessFlagsRef = &h->AccessFlags;
  h->serviceAreasInUseRef = &h->serviceAreasInUse;
  const std::uint8_t kind = static_cast<std::uint8_t>(info.boardKind);
  h->boardKind = kind == 255 ? 0 : kind;
  h->sharedOpen = (flags & kOpenShared) ? 1 : 0;
  ClearLastError();

  const std::uint32_t openFlags =
      backend->type == kBackendExternal ? flags : ((flags & kOpenShared) ? 1 : 0);
  if (backend->open(local, openFlags, h) != kOk) {
    if (detail::OpenHandleSlot(g) == h) detail::OpenHandleSlot(g) = nullptr;
    FreeHandle(h);
    return nullptr;
  }
  if (backend->busClass == kBusUsb) {
    // Opening a USB adapter may change what it reports; the board kind is taken again.
    backend->info(local, &info);
    const std::uint8_t again = static_cast<std::uint8_t>(info.boardKind);
    h->boardKind = again == 255 ? 0 : again;
  }
  InitHostObjects();
  if (detail::BindModelOnOpen(h, &info, flags) != kOk) {
    const std::int32_t e = GetLastErrorCode();
    backend->close(h);
    FreeSubChannelBlock(h);
    if (detail::OpenHandleSlot(g) == h) detail::OpenHandleSlot(g) = nullptr;
    FreeHandle(h);
    SetErrorCode(e);
    return nullptr;
  }
  return h;
}

AdapterHandle* OpenDeviceHandleDefault(std::int32_t g) { return OpenDeviceHandle(g, 0); }
AdapterHandle* OpenDeviceHandleAltRam(std::int32_t g) { return OpenDeviceHandle(g, kOpenAltRam); }
AdapterHandle* OpenDeviceHandleShared(std::int32_t g) { return OpenDeviceHandle(g, kOpenShared); }

std::int32_t CloseDeviceHandle(AdapterHandle* h) {
  if (!IsHandle(h)) return SetErrorCode(kErrBadHandle);
  if (h->mirror && mirrorDetach) mirrorDetach(h);
  std::int32_t result = kOk;
  if (h->parentLink) {
    AdapterHandle* board = h->parentLink->board;
    if (IsHandle(board) && board->subChannels) {
      board->subChannels->channels[h->parentLink->number & 31] = nullptr;
    }
  } else {
    detail::StopInterruptThread(h, false);
    if (h->boardKind == 4 && h->subChannels) {
      CloseSubChannels(h);
      FreeSubChannelBlock(h);
    }
    if (h->backend->busClass == kBusPci && InBusLockMode(h)) {
      // Leaving bus-lock mode: the board gets its ordinary access set-up back.
      WriteRegister(h, lib::kAccessFlags, lib::kOrdinaryAccess);
      WriteBankRegister(h, 10, 0x80400002u);
      WriteBankRegister(h, 11, 0x00400002u);
      WriteBankRegister(h, 12, 0x00400002u);
      WriteBankRegister(h, 13, 0x00400002u);
    }
    result = h->backend->close(h);
    // Only this handle's own slot entry: a later handle of the same index keeps its slot.
    if (h->globalIndex >= 0 && h->globalIndex < kMaxOpenHandles &&
        detail::OpenHandleSlot(h->globalIndex) == h) {
      detail::OpenHandleSlot(h->globalIndex) = nullptr;
    }
  }
  FreeHandle(h);
  if (result == kOk)
    ClearLastError();
  else
    SetErrorCode(result);
  return result;
}

AdapterHandle* OpenSubChannel(AdapterHandle* board, std::int32_t n) {
  if (detail::BackendCount() == 0) {
    SetErrorCode(kErrNotReady);
    return nullptr;
  }
  if (!IsHandle(board)) {
    SetErrorCode(kErrBadHandle);
    return nullptr;
  }
  if (board->boardKind != 4 || !board->subChannels ||
      !(ReadRegister(board, kshared::board_register::kOptions) & lib::kMultiChannel)) {
    SetErrorCode(kErrNoSubChannels);
    return nullptr;
  }
  if (n < 0 || n > 31) {
    SetErrorCode(kErrBadArgument);
    return nullptr;
  }
  if (board->subChannels->channels[n]) {
    SetErrorCode(kErrBusy);
    return nullptr;
  }
  auto* h = new (std::nothrow) AdapterHandle{};
  auto* link = new (std::nothrow) SubChannelLink{};
  if (!h || !link) {
    delete h;
    delete link;
    SetErrorCode(kErrNoMemory);
    return nullptr;
  }
  h->tag = kHandleTag;
  h->backend = board->backend;
  h->globalIndex = board->globalIndex;
  h->localIndex = board->localIndex;
  h->ops = board->ops;
  h->registerWindow = board->registerWindow;
  h->extraRegisterWindow = board->extraRegisterWindow;
  h->bankWindow = board->bankWindow;
  h->ramWindow = board->ramWindow + static_cast<std::uint32_t>(n / 8) * 0x10000u * 2u;
  HoldWindows(h, {h->registerWindow, h->extraRegisterWindow, h->bankWindow, h->ramWindow});
  h->ramSize = 0x10000;
  h->closeRoutine = &CloseDeviceHandle;
  h->boardKind = kSubChannelKind;
  h->register255 = board->register255;
  h->accessFlagsRef = &board->AccessFlags;
  h->serviceAreasInUseRef = &h->serviceAreasInUse;
  link->board = board;
  link->number = static_cast<std::uint16_t>(n);
  h->parentLink = link;
  board->subChannels->channels[n] = h;
  ClearLastError();
  return h;
}

void CloseSubChannels(AdapterHandle* board) {
  if (!IsHandle(board) || !board->subChannels) return;
  for (AdapterHandle*& channel : board->subChannels->channels) {
    if (AdapterHandle* c = channel) {
      if (c->closeRoutine) c->closeRoutine(c);
      channel = nullptr;
    }
  }
}

std::int32_t GetHandleDeviceIndex(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return -1;
  }
  return h->globalIndex;
}

std::uint32_t GetRamSize(AdapterHandle* h) {
  if (!IsHandle(h)) {
    SetErrorCode(kErrBadHandle);
    return 0;
  }
  return h->ramSize;
}

}  // namespace zevl2
