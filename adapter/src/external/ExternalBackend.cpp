// The external-driver backend: the slots of the backend and of DeviceOps over the installed
// table. The library's range checks run before any of these, against the model's sizes.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "zevl2/Errors.h"
#include "zevl2/ExternalBackend.h"
#include "zevl2/Mirror.h"
#include "zevl2/Models.h"

namespace zevl2 {

namespace {

// Serves devices through a table of functions that a driver installs with SetExternalDriver. The
// backend slots and the DeviceOps functions become calls on that table, naming the device by its
// local index. Register, RAM and tester accesses all go through Read and Write, which fetch the
// table anew on each call and tell the areas apart by a space number. Read reports trouble through
// the last error, while Write returns its code and leaves recording to Answer. The table is held
// by pointer, not copied.
const ExternalDriverTable* installed = nullptr;

std::uint32_t Index(const AdapterHandle* h) { return static_cast<std::uint32_t>(h->localIndex); }

// Whichever describe function the driver has, by index within this backend.
std::int32_t Describe(std::int32_t i, const DeviceInfo** info, const ModelPart** model) {
  const ExternalDriverTable* t = installed;
  // Errors are returned here and not recorded; ExtInfo and GetExternalModel do that.
  if (!t) return kErrRequest;
  const auto local = static_cast<std::uint32_t>(i);
  // A driver with both functions is asked through this one. The code is looked up in the library's
  // own table, and an unknown code gives kOk with a null model.
  if (t->describeByCode) {
    std::uint32_t code = 0;
    const std::int32_t e = t->describeByCode(local, info, &code);
    if (e == kOk && model) *model = FindModelByCode(code);
    return e;
  }
  // Here the model is the driver's own record, passed on by pointer, so it must stay valid as long
  // as callers use it.
  if (t->describeWithModel) {
    const ModelPart* own = nullptr;
    const std::int32_t e = t->describeWithModel(local, info, &own);
    if (e == kOk && model) *model = own;
    return e;
  }
  return kErrRequest;
}

std::int32_t ExtInit() { return kOk; }
std::int32_t ExtShutdown() { return kOk; }
// Once the table is removed the count is 0, so the backend holds no device numbers although it
// stays registered.
std::int32_t ExtCount() {
  return installed && installed->driverCount ? installed->driverCount() : 0;
}

std::int32_t ExtInfo(std::int32_t i, DeviceInfo* d) {
  const DeviceInfo* given = nullptr;
  if (const std::int32_t e = Describe(i, &given, nullptr); e != kOk) return SetErrorCode(e);
  if (!given) return SetErrorCode(kErrRequest);  // a driver that answers no record
  *d = *given;
  // Set after the copy, so the type is right whatever the driver's record says, and that record is
  // not changed.
  d->backendType = kBackendExternal;
  return kOk;
}

// The driver gets the local index and the open flags, not the handle. Its own error code is
// recorded and returned unchanged.
std::int32_t ExtOpen(std::int32_t i, std::uint32_t flags, AdapterHandle*) {
  if (!installed || !installed->driverOpen) return SetErrorCode(kErrRequest);
  const std::int32_t e = installed->driverOpen(static_cast<std::uint32_t>(i), flags);
  return e == kOk ? kOk : SetErrorCode(e);
}

std::int32_t ExtResources(std::int32_t, BoardResources*) { return SetErrorCode(kErrRequest); }

// With the table gone there is nothing to call, and closing reports kErrRequest.
std::int32_t ExtClose(AdapterHandle* h) {
  if (!installed || !installed->driverClose) return SetErrorCode(kErrRequest);
  const std::int32_t e = installed->driverClose(Index(h));
  return e == kOk ? kOk : SetErrorCode(e);
}

std::int32_t ExtEnableInterrupt(AdapterHandle*, std::int32_t) { return kOk; }

// The driver has no interrupts: the thread only waits for its handler to go, in steps of a
// second, and ends at once when it is asked to stop.
std::uint32_t ExtInterruptRoutine(AdapterHandle* h, std::stop_token stop) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  while (h->interruptHandler && !stop.stop_requested()) {
    // The predicate is always false, so only the timeout or a stop request ends the wait. A
    // handler that has been removed is therefore noticed within about a second.
    cv.wait_for(lock, stop, std::chrono::milliseconds(1000), [] { return false; });
  }
  return static_cast<std::uint32_t>(-1);
}

// A driver that removed its table while its devices are open gets no call: the access fails
// with the error of a missing table.
std::uint16_t Read(AdapterHandle* h, std::uint32_t space, std::uint32_t a) {
  const ExternalDriverTable* t = installed;
  if (!t || !t->driverRead) {
    SetErrorCode(kErrRequest);
    return 0;
  }
  // Cleared before the call and not after it, so that an error recorded during the read is still
  // there for the caller, who otherwise gets only a value.
  ClearLastError();
  return t->driverRead(Index(h), space, a);
}

// Returns the code without touching the last error, which lets the block functions ignore it word
// by word.
std::int32_t Write(AdapterHandle* h, std::uint32_t space, std::uint32_t a, std::uint16_t v) {
  const ExternalDriverTable* t = installed;
  if (!t || !t->driverWrite) return kErrRequest;
  return t->driverWrite(Index(h), space, a, v);
}

// Asks for both functions, so a block read is refused as well when only the write function is
// absent.
bool Missing() { return !installed || !installed->driverRead || !installed->driverWrite; }

// Brings the last error in line with the result: success clears it, a failure is recorded and
// returned.
std::int32_t Answer(std::int32_t e) {
  if (e == kOk) {
    ClearLastError();
    return kOk;
  }
  return SetErrorCode(e);
}

std::uint16_t OpReadRegister(AdapterHandle* h, std::uint8_t r) {
  return Read(h, kExternalRegisters, r);
}
std::int32_t OpWriteRegister(AdapterHandle* h, std::uint8_t r, std::uint16_t v) {
  return Answer(Write(h, kExternalRegisters, r, v));
}
std::uint16_t OpReadRam(AdapterHandle* h, std::uint16_t a) { return Read(h, kExternalRam, a); }
std::int32_t OpWriteRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v) {
  return Answer(Write(h, kExternalRam, a, v));
}
// The low word lies at the lower address: 0x5678 at a and 0x1234 at a + 1 give 0x12345678. The
// second address is computed in 32 bits, so 0xFFFF is followed by 0x10000 and does not wrap to 0.
std::uint32_t OpReadRam32(AdapterHandle* h, std::uint16_t a) {
  const std::uint16_t low = Read(h, kExternalRam, a);
  return low | (static_cast<std::uint32_t>(Read(h, kExternalRam, a + 1u)) << 16);
}
std::int32_t OpWriteRam32(AdapterHandle* h, std::uint16_t a, std::uint32_t v) {
  // If the low word fails, the high word is not written; if the high word fails, the low one has
  // already changed.
  std::int32_t e = Write(h, kExternalRam, a, static_cast<std::uint16_t>(v));
  if (e == kOk) e = Write(h, kExternalRam, a + 1u, static_cast<std::uint16_t>(v >> 16));
  return Answer(e);
}
// A count of 0 reads nothing and succeeds. The address a + k is a 32-bit sum and does not wrap at
// 64K words.
std::int32_t OpReadRamBlock(AdapterHandle* h, std::uint16_t a, std::uint16_t* b, std::uint16_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  for (std::uint32_t k = 0; k < n; ++k) b[k] = Read(h, kExternalRam, a + k);
  return Answer(kOk);
}
std::int32_t OpWriteRamBlock(AdapterHandle* h, std::uint16_t a, const std::uint16_t* b,
                             std::uint16_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  // Block writes, fills and tester writes do not look at the driver's answer for each word,
  // as the callers expect.
  for (std::uint32_t k = 0; k < n; ++k) Write(h, kExternalRam, a + k, b[k]);
  return Answer(kOk);
}
// The driver has no fill call of its own here, so each word is a separate write.
std::int32_t OpFillRam(AdapterHandle* h, std::uint16_t a, std::uint16_t v, std::uint16_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  for (std::uint32_t k = 0; k < n; ++k) Write(h, kExternalRam, a + k, v);
  return Answer(kOk);
}
std::uint32_t OpReadBank(AdapterHandle*, std::int32_t, std::uint8_t) {
  SetErrorCode(kErrNoSubChannels);
  return 0;
}
std::int32_t OpWriteBank(AdapterHandle*, std::int32_t, std::uint8_t, std::uint32_t) {
  return SetErrorCode(kErrNoSubChannels);
}
// Tester addresses are 32 bits wide because that memory can be larger than 64K words; the QC-440
// row has 0x80000.
std::uint16_t OpReadTester(AdapterHandle* h, std::uint32_t a) {
  return Read(h, kExternalTester, a);
}
std::int32_t OpWriteTester(AdapterHandle* h, std::uint32_t a, std::uint16_t v) {
  if (Missing()) return SetErrorCode(kErrRequest);
  Write(h, kExternalTester, a, v);
  return Answer(kOk);
}
std::uint32_t OpReadTester32(AdapterHandle* h, std::uint32_t a) {
  const std::uint16_t low = Read(h, kExternalTester, a);
  return low | (static_cast<std::uint32_t>(Read(h, kExternalTester, a + 1)) << 16);
}
std::int32_t OpWriteTester32(AdapterHandle* h, std::uint32_t a, std::uint32_t v) {
  // OpWriteTester fails only when the table or one of its functions is missing, so a word the
  // driver refuses does not keep the high half from being written.
  if (const std::int32_t e = OpWriteTester(h, a, static_cast<std::uint16_t>(v)); e != kOk) return e;
  return OpWriteTester(h, a + 1, static_cast<std::uint16_t>(v >> 16));
}
// Unlike the RAM block calls, the count is 32 bits wide, so one call can cover a whole tester
// memory.
std::int32_t OpReadTesterBlock(AdapterHandle* h, std::uint32_t a, std::uint16_t* b,
                               std::uint32_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  for (std::uint32_t k = 0; k < n; ++k) b[k] = Read(h, kExternalTester, a + k);
  return Answer(kOk);
}
std::int32_t OpWriteTesterBlock(AdapterHandle* h, std::uint32_t a, const std::uint16_t* b,
                                std::uint32_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  for (std::uint32_t k = 0; k < n; ++k) Write(h, kExternalTester, a + k, b[k]);
  return Answer(kOk);
}
std::int32_t OpFillTester(AdapterHandle* h, std::uint32_t a, std::uint16_t v, std::uint32_t n) {
  if (Missing()) return SetErrorCode(kErrRequest);
  for (std::uint32_t k = 0; k < n; ++k) Write(h, kExternalTester, a + k, v);
  return Answer(kOk);
}

// One constant table for all external devices; the functions find their device through the
// handle's local index.
const DeviceOps kExternalOps = {
    .ReadRegister = OpReadRegister,
    .WriteRegister = OpWriteRegister,
    .ReadRam = OpReadRam,
    .WriteRam = OpWriteRam,
    .ReadRam32 = OpReadRam32,
    .WriteRam32 = OpWriteRam32,
    .ReadRamBlock = OpReadRamBlock,
    .WriteRamBlock = OpWriteRamBlock,
    .FillRam = OpFillRam,
    .ReadBankRegister = OpReadBank,
    .WriteBankRegister = OpWriteBank,
    .ReadTesterRam = OpReadTester,
    .WriteTesterRam = OpWriteTester,
    .ReadTesterRam32 = OpReadTester32,
    .WriteTesterRam32 = OpWriteTester32,
    .ReadTesterRamBlock = OpReadTesterBlock,
    .WriteTesterRamBlock = OpWriteTesterBlock,
    .FillTesterRam = OpFillTester,
};

}  // namespace

// Null removes the driver. Installing does not register the backend, and it has to come first:
// without a table GetExternalBackend returns null and RegisterBackend answers kErrNoBackend.
void SetExternalDriver(const ExternalDriverTable* table) { installed = table; }

const BackendDescriptor* GetExternalBackend() {
  if (!installed) return nullptr;
  // Built on the first call that finds a table, and the same address from then on, which
  // RegisterBackend needs to recognise a repeat. The descriptor holds no pointer to the driver's
  // table, so another table can be installed under it.
  static const BackendDescriptor d = {
      .type = kBackendExternal,
      .busClass = kBusExternal,
      .ops = &kExternalOps,
      .init = ExtInit,
      .shutdown = ExtShutdown,
      .count = ExtCount,
      .info = ExtInfo,
      .open = ExtOpen,
      .resources = ExtResources,
      .close = ExtClose,
      .enableInterrupt = ExtEnableInterrupt,
      .interruptRoutine = ExtInterruptRoutine,
      .hasUpdateSource = 1,
      .updateSource = GetExternalUpdateSource(),
      .attach = nullptr,
  };
  return &d;
}

// A driver may answer kOk and still give no model, for example with an unknown code. The result is
// then null with no error recorded here; GetModelRecord adds kErrNoModel.
const ModelPart* GetExternalModel(std::int32_t localIndex) {
  const DeviceInfo* info = nullptr;
  const ModelPart* model = nullptr;
  if (const std::int32_t e = Describe(localIndex, &info, &model); e != kOk) {
    // Without a describe function there is no model, and nothing to record.
    if (installed && (installed->describeByCode || installed->describeWithModel)) SetErrorCode(e);
    return nullptr;
  }
  return model;
}

const DeviceOps* GetExternalDeviceOps() { return &kExternalOps; }

}  // namespace zevl2
