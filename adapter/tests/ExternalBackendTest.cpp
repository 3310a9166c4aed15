// The external-driver backend: registration, descriptions and models from the driver, the open
// and close, the device operations as driver calls, and the interrupt thread.
#include <cstring>

#include "BenchFixture.h"
#include "TestExternalDriver.h"
#include "kplatform/Thread.h"

namespace zevl2::testing {
namespace {

class ExternalBackendTest : public BenchTest {
 protected:
  static constexpr int kExternal = 1;  // after the bench's PCI board
  void TearDown() override {
    BenchTest::TearDown();
    SetExternalDriver(nullptr);
  }
  bool Start(Describe how, std::uint32_t code = 0xDEAD) {
    if (!StartBench(BoardSection(3, kQc430Ids))) return false;
    UseTestDriver({&Board(0)}, how, code);
    const std::int32_t e = RegisterBackendByType(11);
    EXPECT_EQ(e, kOk);
    return e == kOk;
  }
};

TEST_F(ExternalBackendTest, WithoutADriverTheBackendIsNotRegistered) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  SetExternalDriver(nullptr);
  EXPECT_EQ(GetExternalBackend(), nullptr);
  EXPECT_EQ(RegisterBackendByType(11), kErrNoBackend);
  EXPECT_EQ(GetTotalDeviceCount(), 1);
}

TEST_F(ExternalBackendTest, TheNullDeviceCodeGivesItsModelAndTheOpenPassesEveryFlag) {
  ASSERT_TRUE(Start(Describe::ByCode));
  EXPECT_EQ(GetTotalDeviceCount(), 2);
  DeviceInfo info{};
  ASSERT_EQ(GetDeviceInfo(kExternal, &info), kOk);
  EXPECT_EQ(info.backendType, 11u);
  EXPECT_EQ(info.busClass, 3u);
  DeviceDescription d{};
  ASSERT_EQ(GetDeviceDescription(kExternal, &d), kOk);
  EXPECT_STREQ(d.name, "NULL DEVICE");
  EXPECT_EQ(d.ramSizeWords, 0x10000u);
  EXPECT_EQ(d.testerSizeWords, 0x10000u);
  EXPECT_EQ(d.modeMask, 1 | 2 | 4 | 8 | 6 | 32);
  EXPECT_EQ(GetModelRecord(kExternal), FindModelByCode(0xDEAD));

  AdapterHandle* h = OpenAdapterEx(kExternal, kOpenAltRam | kOpenSmallRam);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  EXPECT_EQ(TestDriver().opens, 1);
  EXPECT_EQ(TestDriver().lastOpenFlags, kOpenAltRam | kOpenSmallRam);
  EXPECT_EQ(h->ramSize, 4096u);
  EXPECT_EQ(h->testerMemorySize, 0x10000u);
  EXPECT_EQ(h->model, FindModelByCode(0xDEAD));
  EXPECT_EQ(GetExternalBackend()->resources(0, nullptr), kErrRequest);
  EXPECT_EQ(CloseAdapter(h), kOk);
  EXPECT_EQ(TestDriver().closes, 1);
}

TEST_F(ExternalBackendTest, ACodeWithoutAModelRowIsListedButNotOpened) {
  ASSERT_TRUE(Start(Describe::ByCode, 0x4444));
  DeviceInfo info{};
  EXPECT_EQ(GetDeviceInfo(kExternal, &info), kOk);
  EXPECT_EQ(GetModelRecord(kExternal), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNoModel);
  EXPECT_EQ(OpenAdapter(kExternal), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNoModel);
  // The driver's open was undone.
  EXPECT_EQ(TestDriver().opens, 1);
  EXPECT_EQ(TestDriver().closes, 1);
}

TEST_F(ExternalBackendTest, TheDriversOwnModelOrNoDescriptionAtAll) {
  ASSERT_TRUE(Start(Describe::WithModel));
  AdapterHandle* h = OpenAdapter(kExternal);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  EXPECT_EQ(h->model, &TestDriverModel());
  EXPECT_EQ(h->ramSize, 0x800u);
  EXPECT_EQ(h->testerMemorySize, 0x400u);
  EXPECT_EQ(ReadTesterRam(h, 0x400), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrRange);  // the library checks against the driver's sizes
  EXPECT_EQ(CloseAdapter(h), kOk);
  ShutdownBackends();

  ASSERT_TRUE(Start(Describe::Neither));
  DeviceInfo info{};
  EXPECT_EQ(GetDeviceInfo(kExternal, &info), kErrRequest);
  EXPECT_EQ(GetModelRecord(kExternal), nullptr);
  EXPECT_EQ(OpenAdapter(kExternal), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNoModel);
}

TEST_F(ExternalBackendTest, DeviceOperationsBecomeDriverCalls) {
  ASSERT_TRUE(Start(Describe::ByCode));
  AdapterHandle* h = OpenAdapter(kExternal);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  kbench::BoardModel& b = Board(0);
  b.WriteRam(0x20, 0x5678);
  b.WriteRam(0x21, 0x1234);
  TestDriver().reads.clear();
  EXPECT_EQ(ReadRam32(h, 0x20), 0x12345678u);
  EXPECT_EQ(TestDriver().reads, (std::vector<std::uint32_t>{1u << 24 | 0x20, 1u << 24 | 0x21}));

  // A 32-bit write stops at the first half the driver refuses and answers its error.
  FailTestDriverWrite(0x31, 0x77);
  EXPECT_EQ(WriteRam32(h, 0x30, 0xAAAABBBBu), 0x77);
  EXPECT_EQ(GetLastErrorCode(), 0x77);
  EXPECT_EQ(b.ReadRam(0x30), 0xBBBB);
  FailTestDriverWrite(0x30, 0x78);
  EXPECT_EQ(WriteRam32(h, 0x30, 0xCCCCDDDDu), 0x78);
  EXPECT_EQ(b.ReadRam(0x30), 0xBBBB);
  EXPECT_EQ(b.ReadRam(0x31), 0);  // the high half is not written after a refused low half
  FailTestDriverWrite(0xFFFF, 0);

  const std::uint16_t words[3] = {7, 8, 9};
  EXPECT_EQ(WriteTesterRamBlock(h, 0x100, words, 3), kOk);
  EXPECT_EQ(b.ReadTester(0x102), 9);
  EXPECT_EQ(ReadTesterRam32(h, 0x101), 0x00090008u);
  EXPECT_EQ(WriteRegister(h, 4, 0x0123), kOk);
  EXPECT_EQ(b.ReadRegister(4), 0x0123);
  EXPECT_EQ(ReadBankRegister(h, 1), 0u);
  EXPECT_EQ(GetLastErrorCode(), kErrNoSubChannels);
  EXPECT_EQ(WriteBankRegister(h, 1, 5), kErrNoSubChannels);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

TEST_F(ExternalBackendTest, ADriverThatRemovedItsTableIsNotCalledAndNothingSucceeds) {
  ASSERT_TRUE(Start(Describe::ByCode));
  AdapterHandle* h = OpenAdapter(kExternal);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  const ExternalDriverTable* table = UseTestDriver({&Board(0)}, Describe::ByCode);
  SetExternalDriver(nullptr);
  const std::uint16_t words[2] = {1, 2};
  EXPECT_EQ(ReadRegister(h, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrRequest);
  EXPECT_EQ(WriteRamBlock(h, 0, words, 2), kErrRequest);
  EXPECT_EQ(WriteTesterRam32(h, 0, 0x10001u), kErrRequest);
  EXPECT_EQ(FillTesterRam(h, 0, 5, 4), kErrRequest);
  EXPECT_EQ(TestDriver().reads.size(), 0u);
  SetExternalDriver(table);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

void Handler(AdapterHandle*) {}

TEST_F(ExternalBackendTest, TheInterruptThreadWaitsForItsHandlerToGo) {
  ASSERT_TRUE(Start(Describe::ByCode));
  AdapterHandle* h = OpenAdapter(kExternal);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  ASSERT_EQ(SetInterruptHandler(h, &Handler), kOk);
  ASSERT_NE(h->interruptThread, nullptr);
  EXPECT_TRUE(h->interruptThread->Running());
  // Removing the handler asks the thread to stop; it ends and is joined.
  ASSERT_EQ(SetInterruptHandler(h, nullptr), kOk);
  EXPECT_EQ(h->interruptThread, nullptr);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

// The mirror on an external-driver handle: its own attribute table (registers 16 to 31 are
// kept and queued there) and flushes through the driver's operations.
TEST_F(ExternalBackendTest, AMirrorFlushesThroughTheDriver) {
  ASSERT_TRUE(Start(Describe::ByCode));
  AdapterHandle* h = OpenAdapter(kExternal);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  Board(0).WriteRam(0x0123, 0x4567);
  ASSERT_EQ(EnableMirror(h), kOk);
  HostMirror* m = GetMirrorRecord(h);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->source, GetExternalUpdateSource());
  EXPECT_EQ(ReadRam(h, 0x0123), 0x4567);
  ASSERT_EQ(WriteRam(h, 0x0124, 0x89AB), kOk);
  ASSERT_EQ(WriteRegister(h, 20, 0x0005), kOk);
  EXPECT_EQ(m->writeQueue.registerCount, 1u);
  EXPECT_NE(Board(0).ReadRam(0x0124), 0x89AB);
  ASSERT_EQ(FlushMirrorWrites(h), kOk);
  EXPECT_EQ(Board(0).ReadRam(0x0124), 0x89AB);
  EXPECT_TRUE(MirrorQueueIsEmpty(m, 1));
  EXPECT_EQ(CloseAdapter(h), kOk);  // detaches the mirror first
}

}  // namespace
}  // namespace zevl2::testing
