#include "TestExternalDriver.h"

namespace zevl2::testing {

namespace {

std::vector<kbench::BoardModel*> boards;
std::uint32_t code = 0xDEAD;
std::uint32_t failAddress = 0xFFFFFFFFu;
std::int32_t failError = 0;
TestDriverLog log;
DeviceInfo info{};

constexpr std::uint16_t kOwnModes[] = {1, 2, 32, 0};
const ModelPart kOwnModel = {0x7E57, "TEST DRIVER", 7, kOwnModes, 0x800, 0, 0x400};

kbench::BoardModel* BoardAt(std::uint32_t i) { return i < boards.size() ? boards[i] : nullptr; }

std::int32_t Open(std::uint32_t i, std::uint32_t flags) {
  if (!BoardAt(i)) return 2;
  ++log.opens;
  log.lastOpenFlags = flags;
  return 0;
}

std::int32_t Close(std::uint32_t i) {
  if (!BoardAt(i)) return 2;
  ++log.closes;
  return 0;
}

std::uint16_t Read(std::uint32_t i, std::uint32_t space, std::uint32_t a) {
  kbench::BoardModel* b = BoardAt(i);
  if (!b) return 0;
  log.reads.push_back(space << 24 | a);
  switch (space) {
    case kExternalRegisters: return b->ReadRegister(a);
    case kExternalRam: return b->ReadRam(a);
    case kExternalTester: return b->ReadTester(a);
    default: return 0;
  }
}

std::int32_t Write(std::uint32_t i, std::uint32_t space, std::uint32_t a, std::uint32_t v) {
  kbench::BoardModel* b = BoardAt(i);
  if (!b) return 2;
  const auto w = static_cast<std::uint16_t>(v);
  switch (space) {
    case kExternalRegisters: b->WriteRegister(a, w); return 0;
    case kExternalRam:
      if (a == failAddress) return failError;
      b->WriteRam(a, w);
      return 0;
    case kExternalTester: b->WriteTester(a, w); return 0;
    default: return 2;
  }
}

std::int32_t Count() { return static_cast<std::int32_t>(boards.size()); }

const DeviceInfo* Info(kbench::BoardModel& b) {
  info = DeviceInfo{};
  for (int k = 0; k < 4; ++k) info.ids[k] = b.Id(k);
  info.boardKind = b.Kind();
  info.busClass = 3;
  info.backendType = 0;  // the library writes its own
  return &info;
}

std::int32_t ByCode(std::uint32_t i, const DeviceInfo** d, std::uint32_t* c) {
  kbench::BoardModel* b = BoardAt(i);
  if (!b) return 2;
  *d = Info(*b);
  *c = code;
  return 0;
}

std::int32_t WithModel(std::uint32_t i, const DeviceInfo** d, const ModelPart** m) {
  kbench::BoardModel* b = BoardAt(i);
  if (!b) return 2;
  *d = Info(*b);
  *m = &kOwnModel;
  return 0;
}

const ExternalDriverTable kByCode = {
    .driverOpen = Open,
    .driverClose = Close,
    .driverRead = Read,
    .driverWrite = Write,
    .driverCount = Count,
    .describeByCode = ByCode,
    .describeWithModel = nullptr,
};
const ExternalDriverTable kWithModel = {
    .driverOpen = Open,
    .driverClose = Close,
    .driverRead = Read,
    .driverWrite = Write,
    .driverCount = Count,
    .describeByCode = nullptr,
    .describeWithModel = WithModel,
};
const ExternalDriverTable kNeither = {
    .driverOpen = Open,
    .driverClose = Close,
    .driverRead = Read,
    .driverWrite = Write,
    .driverCount = Count,
    .describeByCode = nullptr,
    .describeWithModel = nullptr,
};

}  // namespace

const ExternalDriverTable* UseTestDriver(std::vector<kbench::BoardModel*> b, Describe how,
                                         std::uint32_t modelCode) {
  boards = std::move(b);
  code = modelCode;
  failAddress = 0xFFFFFFFFu;
  failError = 0;
  log = TestDriverLog{};
  const ExternalDriverTable* t = how == Describe::ByCode      ? &kByCode
                                 : how == Describe::WithModel ? &kWithModel
                                                              : &kNeither;
  SetExternalDriver(t);
  return t;
}

void FailTestDriverWrite(std::uint32_t ramAddress, std::int32_t error) {
  failAddress = ramAddress;
  failError = error;
}

TestDriverLog& TestDriver() { return log; }
const ModelPart& TestDriverModel() { return kOwnModel; }

}  // namespace zevl2::testing
