// The model table, matching and device descriptions.
#include "core/Internal.h"
#include "zevl2/Core.h"
#include "zevl2/Errors.h"
#include "zevl2/ExternalBackend.h"
#include "zevl2/Models.h"

namespace zevl2 {

namespace {

// Turns a device's bus class, board kind and four ids into a model, and joins that model with the
// registry's device data into one description. MatchModel walks the table from the top and takes
// the first row that fits; ModelOf puts this behind a check for external devices, whose driver
// supplies the model. FindNextDevice builds a description for each device in turn and compares it
// with the caller's filter. Its place in the search is one file-level cursor shared by all
// callers.
constexpr std::uint16_t kAny = 0xFFFF;
// Each mode list ends with 0, and the loops that read it stop only there, so a new list needs that
// last entry.
constexpr std::uint16_t kModesBasic[] = {1, 2, 4, 8, 6, 0};
constexpr std::uint16_t kModesMulti[] = {1, 2, 4, 8, 6, 64, 0};
constexpr std::uint16_t kModesTester[] = {1, 2, 4, 8, 6, 32, 0};
constexpr std::uint16_t kModesTesterOnly[] = {32, 0};

// Order matters, because the first fitting row wins: the row of -1 and kAny accepts every device
// and must stay behind all real models. The row with a null name ends the walk. Rows may share ids
// and differ only in board kind: 0x5A17, 0x0152, 0x5A17, 0x10 on the PCI bus is QA-240 for kind 1
// and QC-430 for kind 3.
const ModelRecord kModelTable[] = {
    {kBusPci,
     0,
     {0x5A17, 0x0151, 0x5A17, kAny},
     {0x0A10, "QA-210", 1, kModesBasic, 0x1000, 0x10000, 0}},
    {kBusPci,
     1,
     {0x5A17, 0x0152, 0x5A17, kAny},
     {0x0A40, "QA-240", 3, kModesBasic, 0x10000, 0x10000, 0}},
    {kBusPci,
     1,
     {0x5A17, 0x0155, 0x5A17, 8},
     {0x0C10, "QC-410", 3, kModesBasic, 0x10000, 0x10000, 0}},
    {kBusPci,
     1,
     {0x5A17, 0x0155, 0x3B07, 8},
     {0x0C20, "QC-420", 3, kModesBasic, 0x1000, 0x10000, 0}},
    {kBusPci,
     3,
     {0x5A17, 0x0152, 0x5A17, 0x10},
     {0x0C30, "QC-430", 7, kModesTester, 0x10000, 0x10000, 0x10000}},
    {kBusPci,
     3,
     {0x5A17, 0x0152, 0x0C30, 0x10},
     {0x0C30, "QC-430", 7, kModesTester, 0x10000, 0x10000, 0x10000}},
    {kBusPci,
     4,
     {0x5A17, 0x0155, 0x5A17, 8},
     {0x0C40, "QC-440", 3, kModesMulti, 0x10000, 0x10000, 0x80000}},
    {kBusPci,
     2,
     {0x5A17, 0x0152, 0x0C50, 0x10},
     {0x0C50, "QC-450", 4, kModesTesterOnly, 0x10000, 0x10000, 0x10000}},
    {kBusUsb, 1, {0x0403, 0x6001, 0, 0}, {0x0E10, "QU-110", 1, kModesBasic, 0x1000, 0, 0}},
    {kBusPci,
     1,
     {0x5A17, 0x0155, 0x0C60, 8},
     {0x0C60, "QC-460", 3, kModesBasic, 0x1000, 0x10000, 0}},
    {kBusPci,
     3,
     {0x5A17, 0x0152, 0x0C70, 0x10},
     {0x0C70, "QC-470", 7, kModesTester, 0x10000, 0x10000, 0x10000}},
    {kBusPaged,
     3,
     {kAny, kAny, kAny, kAny},
     {0x0D10, "QN-510", 2, kModesTester, 0x10000, 0x10000, 0x10000}},
    {kBusExternal,
     3,
     {0x5A17, 0, 0x5A17, 0},
     {0xDEAD, "NULL DEVICE", 7, kModesTester, 0x10000, 0x10000, 0x10000}},
    {-1, -1, {kAny, kAny, kAny, kAny}, {0, "QZ-000", 1, kModesBasic, 0x1000, 0, 0}},
    {0, 0, {0, 0, 0, 0}, {0, nullptr, 0, nullptr, 0, 0, 0}},
};

// Starts at -1 so that a first call asking for the next device begins at 0.
std::int32_t findCursor = -1;
std::uint32_t defaultMessageOptions = 0;

bool ModesContain(const std::uint16_t* list, std::uint16_t mode) {
  for (; list && *list; ++list) {
    if (*list == mode) return true;
  }
  return false;
}

bool Field(std::uint32_t filter, std::uint32_t value) {
  return filter == 0xFFFFFFFFu || filter == value;
}

// f is the filter and d the device. In the 32-bit fields only all ones leaves a field open; a zero
// there demands a zero.
bool Matches(const DeviceDescription& f, const DeviceDescription& d) {
  for (int i = 0; i < 4; ++i) {
    if (f.ids[i] != 0xFFFF && f.ids[i] != d.ids[i]) return false;
  }
  if (!Field(f.driverWord, d.driverWord) || !Field(f.openers, d.openers) ||
      !Field(f.boardKind, d.boardKind) || !Field(f.busClass, d.busClass) ||
      !Field(f.backendType, d.backendType) || !Field(f.code, d.code) ||
      !Field(f.ramSizeWords, d.ramSizeWords) || !Field(f.altRamSizeWords, d.altRamSizeWords) ||
      !Field(f.testerSizeWords, d.testerSizeWords)) {
    return false;
  }
  if (f.inUse != 0xFFFF && f.inUse != d.inUse) return false;
  // All capability bits asked for must be present, and others may be: a filter of 3 accepts a
  // device with 7 but not one with 1. Both 0 and 255 ask for nothing.
  if (f.capabilities != 255 && f.capabilities != 0 &&
      (f.capabilities & d.capabilities) != f.capabilities) {
    return false;
  }
  // A null or empty list in the filter asks for nothing; otherwise the device must list each of
  // its modes.
  for (const std::uint16_t* m = f.allowedModes; m && *m; ++m) {
    if (!ModesContain(d.allowedModes, *m)) return false;
  }
  if (f.modeMask != 0xFFFF && f.modeMask != 0 && (f.modeMask & d.modeMask) != f.modeMask) {
    return false;
  }
  return true;
}

}  // namespace

const ModelRecord* ModelTable() { return kModelTable; }

// Mode 6 adds no bit of its own to the mask, being 2 and 4 together, so only the list can tell it
// apart. The basic list 1, 2, 4, 8, 6 gives 15, and the tester list, with 32, gives 47.
std::uint16_t ModeMaskOf(const std::uint16_t* modes) {
  std::uint16_t mask = 0;
  for (; modes && *modes; ++modes) mask |= *modes;
  return mask;
}

const ModelRecord* MatchModel(const DeviceInfo& info) {
  for (const ModelRecord* row = kModelTable; row->model.name; ++row) {
    if (row->busClass != -1 && static_cast<std::uint32_t>(row->busClass) != info.busClass) continue;
    // Only the low byte of the reported kind is compared, so 0x0103 fits a row of kind 3.
    if (row->boardKind != -1 &&
        row->boardKind != static_cast<std::int32_t>(info.boardKind & 0xFF)) {
      continue;
    }
    bool ids = true;
    for (int i = 0; i < 4; ++i) {
      if (row->ids[i] != kAny && row->ids[i] != info.ids[i]) ids = false;
    }
    if (ids) return row;
  }
  return nullptr;
}

namespace {
// An external driver names its own model, asked by the device's index within its backend. The
// backend is taken from the numbering, not from the description, which a driver that cannot
// describe the device leaves empty (and the table's catch-all row would then answer).
const ModelPart* ModelOf(std::int32_t globalIndex, const DeviceInfo& info) {
  // Repeats the registry's numbering: with backends of 2 and 3 devices, index 4 becomes 2 in the
  // second one. A negative index skips the loop.
  std::int32_t local = globalIndex;
  for (std::int32_t b = 0; local >= 0 && BackendAt(b); ++b) {
    const BackendDescriptor* backend = BackendAt(b);
    const std::int32_t n = backend->count();
    if (local < n) {
      if (backend->type == kBackendExternal) return GetExternalModel(local);
      break;
    }
    local -= n;
  }
  // The catch-all row fits any info, so null comes only from an external driver, not from here.
  const ModelRecord* row = MatchModel(info);
  return row ? &row->model : nullptr;
}
}  // namespace

// The result of GetDeviceInfo is not looked at; an error is returned only when ModelOf finds no
// model.
const ModelPart* GetModelRecord(std::int32_t globalIndex) {
  DeviceInfo info{};
  GetDeviceInfo(globalIndex, &info);
  const ModelPart* model = ModelOf(globalIndex, info);
  if (!model) {
    SetErrorCode(kErrNoModel);
    return nullptr;
  }
  return model;
}

// Records no error when the code is unknown. Where two rows share a code, as 0x0C30 does, the
// first one answers.
const ModelPart* FindModelByCode(std::uint32_t code) {
  for (const ModelRecord* row = kModelTable; row->model.name; ++row) {
    if (row->model.code == code) return &row->model;
  }
  return nullptr;
}

const ModelPart* GetModelByCode(std::uint32_t code) { return FindModelByCode(code); }

// Fills the whole description even when GetDeviceInfo fails, and returns that failure.
std::int32_t GetDeviceDescription(std::int32_t g, DeviceDescription* d) {
  if (!d) return SetErrorCode(kErrBadArgument);
  DeviceInfo info{};
  const std::int32_t result = GetDeviceInfo(g, &info);
  *d = DeviceDescription{};
  for (int i = 0; i < 4; ++i) d->ids[i] = info.ids[i];
  d->driverWord = info.driverWord;
  d->openers = info.openers;
  d->boardKind = info.boardKind;
  d->busClass = info.busClass;
  d->backendType = info.backendType;
  d->inUse = info.inUse;
  d->serialText = info.serialText;
  if (const ModelPart* model = ModelOf(g, info)) {
    d->code = model->code;
    d->name = model->name;
    d->capabilities = static_cast<std::uint8_t>(model->capabilities);
    d->allowedModes = model->allowedModes;
    d->modeMask = ModeMaskOf(model->allowedModes);
    d->ramSizeWords = model->ramSizeWords;
    d->altRamSizeWords = model->altRamSizeWords;
    d->testerSizeWords = model->testerSizeWords;
  } else {
    d->code = 0xFFFFFFFFu;
    d->name = "";
    d->capabilities = 255;
    d->allowedModes = nullptr;
    d->modeMask = 0;
    d->ramSizeWords = d->altRamSizeWords = d->testerSizeWords = 0xFFFFFFFFu;
  }
  return result;
}

// A zero next restarts at device 0; otherwise the search goes on behind the last hit. With hits at
// 0 and 2 among three devices, the calls return 0, then 2, then -1, as the cursor is then 3.
std::int32_t FindNextDevice(const DeviceDescription* filter, std::int32_t next) {
  findCursor = next ? findCursor + 1 : 0;
  if (!filter) return -1;
  // With no backend registered the total is -1, so the loop does not run and the result is -1.
  const std::int32_t total = GetTotalDeviceCount();
  for (std::int32_t g = findCursor; g < total; ++g) {
    DeviceDescription d{};
    GetDeviceDescription(g, &d);
    if (Matches(*filter, d)) {
      findCursor = g;
      return g;
    }
  }
  return -1;
}

void SetDefaultMessageOptions(std::uint32_t bits) { defaultMessageOptions = bits; }
std::uint32_t DefaultMessageOptions() { return defaultMessageOptions; }

}  // namespace zevl2
