// Start-up, numbering, descriptions, open and close, errors and interrupts, through the
// library's entry points against the simulated driver.
#include <sched.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "../src/core/Internal.h"
#include "BenchFixture.h"
#include "kplatform/Sync.h"
#include "kplatform/Thread.h"

extern "C" void KestrinBenchRaiseInterrupt(int board);

namespace zevl2::testing {
namespace {

using CoreTest = BenchTest;

TEST_F(CoreTest, InitFindsTheBoardsOfTheBenchFileAndNumbersThem) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids) + BoardSection(1, kQc410Ids)));
  EXPECT_EQ(GetTotalDeviceCount(), 2);
  DeviceInfo info{};
  ASSERT_EQ(GetDeviceInfo(1, &info), kOk);
  EXPECT_EQ(info.ids[1], 0x0155);
  EXPECT_EQ(info.boardKind, 1u);
  EXPECT_EQ(info.backendType, 2u);
  EXPECT_EQ(info.openers, 0u);
  std::int32_t backend = -1;
  std::int32_t local = -1;
  EXPECT_EQ(MapDeviceIndex(1, &backend, &local), kOk);
  EXPECT_EQ(local, 1);
  EXPECT_EQ(MapDeviceIndex(2, &backend, &local), kErrBadArgument);
  EXPECT_EQ(GetDeviceInfo(-1, &info), kErrBadArgument);
  DeviceInfo pattern;
  std::memset(&pattern, 0xFF, sizeof pattern);
  pattern.boardKind = 1;
  EXPECT_EQ(FindDevice(&pattern), 1);
}

TEST_F(CoreTest, StartUpWithTheBuiltInBenchAndWithoutDriver) {
  ShutdownBackends();
  EXPECT_EQ(InitBackends(), kOk);  // the driver's bench: the built-in board or the file
  EXPECT_GE(GetTotalDeviceCount(), 1);
  ShutdownBackends();
  EXPECT_EQ(GetTotalDeviceCount(), -1);
  EXPECT_EQ(GetLastErrorCode(), kErrNotReady);
  EXPECT_EQ(OpenAdapter(0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNotReady);
}

TEST_F(CoreTest, DescriptionsGiveTheModelRows) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids) + BoardSection(1, kQc410Ids) +
                         BoardSection(4, kQc410Ids) + BoardSection(1, "0x1234, 1, 2, 3") +
                         BoardSection(3, "0x5A17, 0x0152, 0x0C30, 0x10")));
  struct Row {
    int index;
    const char* name;
    std::uint32_t code;
    std::uint32_t ram, alt, tester;
    std::uint16_t modeMask;
  };
  const Row rows[] = {
      {0, "QC-430", 0x0C30, 0x10000, 0x10000, 0x10000, 1 | 2 | 4 | 8 | 6 | 32},
      {1, "QC-410", 0x0C10, 0x10000, 0x10000, 0, 1 | 2 | 4 | 8 | 6},
      {2, "QC-440", 0x0C40, 0x10000, 0x10000, 0x80000, 1 | 2 | 4 | 8 | 6 | 64},
      {3, "QZ-000", 0, 0x1000, 0, 0, 1 | 2 | 4 | 8 | 6},
      {4, "QC-430", 0x0C30, 0x10000, 0x10000, 0x10000, 1 | 2 | 4 | 8 | 6 | 32},
  };
  for (const Row& r : rows) {
    DeviceDescription d{};
    EXPECT_EQ(GetDeviceDescription(r.index, &d), kOk) << r.index;
    EXPECT_STREQ(d.name, r.name) << r.index;
    EXPECT_EQ(d.code, r.code) << r.index;
    EXPECT_EQ(d.ramSizeWords, r.ram) << r.index;
    EXPECT_EQ(d.altRamSizeWords, r.alt) << r.index;
    EXPECT_EQ(d.testerSizeWords, r.tester) << r.index;
    EXPECT_EQ(d.modeMask, r.modeMask) << r.index;
  }
  DeviceDescription none{};
  EXPECT_EQ(GetDeviceDescription(9, &none), kErrBadArgument);
  DeviceDescription filter;
  std::memset(&filter, 0xFF, sizeof filter);
  filter.allowedModes = nullptr;
  filter.capabilities = 4;  // only models with bit 2 in their mask
  EXPECT_EQ(FindNextDevice(&filter, 0), 0);
  EXPECT_EQ(FindNextDevice(&filter, 1), 4);
  EXPECT_EQ(FindNextDevice(&filter, 1), -1);
}

TEST_F(CoreTest, FirstOpenerProgramsTheBoardAndCloseFreesTheHandle) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  EXPECT_EQ(h->ramSize, 0x10000u);
  EXPECT_EQ(h->testerMemorySize, 0x10000u);
  EXPECT_EQ(h->AccessFlags, 0x3A);
  EXPECT_EQ(h->testerMemoryWindow, h->registerWindow + 0x60000);
  EXPECT_EQ(h->ramWindow, h->registerWindow + 0x40000);
  EXPECT_EQ(Board(0).ReadRegister(32), 0x3A);
  EXPECT_EQ(Board(0).ReadRegister(33), 0x0307);  // kind stays in the high byte
  EXPECT_EQ(ReadRegister(h, 33), 7);
  EXPECT_EQ(ReadRegister(h, 34), 0);  // capability mask 7: lowest bit 0
  EXPECT_EQ(GetHandleDeviceIndex(h), 0);
  // The driver now counts this program as an opener; a second exclusive open is busy.
  DeviceInfo info{};
  GetDeviceInfo(0, &info);
  EXPECT_EQ(info.openers, 1u);
  EXPECT_EQ(OpenAdapter(0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBusy);
  EXPECT_EQ(h->closeRoutine(h), kOk);
  AdapterHandle* small = OpenAdapterEx(0, kOpenSmallRam);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->ramSize, 4096u);
  EXPECT_EQ(CloseAdapter(small), kOk);
}

TEST_F(CoreTest, LaterOpenerTakesTheAccessFlagsFromTheBoard) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids, "openers = 1")));
  Board(0).SetRegister(32, 0x0039);
  Board(0).SetRegister(34, 5);
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  EXPECT_EQ(h->AccessFlags, 0x39);
  EXPECT_EQ(h->ramSize, 0x10000u);  // alternate size, as bit 0 says
  EXPECT_EQ(Board(0).ReadRegister(32), 0x39);
  EXPECT_EQ(Board(0).ReadRegister(33) & 0xFF, 0);
  EXPECT_EQ(Board(0).ReadRegister(34), 5);
  CloseAdapter(h);
}

TEST_F(CoreTest, BoardHeldByAnotherProgramIsBusy) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids, "held_elsewhere = 1")));
  EXPECT_EQ(OpenAdapter(0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBusy);
  // A shared opener is let in.
  AdapterHandle* shared = OpenDeviceHandleShared(0);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(CloseDeviceHandle(shared), kOk);
}

TEST_F(CoreTest, SharedOpenAfterExclusiveSendsNoRequest) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* exclusive = OpenAdapter(0);
  ASSERT_NE(exclusive, nullptr);
  AdapterHandle* shared = OpenDeviceHandleShared(0);
  ASSERT_NE(shared, nullptr);
  DeviceInfo info{};
  GetDeviceInfo(0, &info);
  EXPECT_EQ(info.openers, 1u);  // the driver saw one open of this program
  EXPECT_EQ(CloseAdapter(exclusive), kOk);
  GetDeviceInfo(0, &info);
  EXPECT_EQ(info.openers, 1u);  // still held by the shared opener: no close request yet
  EXPECT_EQ(CloseDeviceHandle(shared), kOk);
  GetDeviceInfo(0, &info);
  EXPECT_EQ(info.openers, 0u);
}

TEST_F(CoreTest, OpenArgumentsAreChecked) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  EXPECT_EQ(OpenDeviceHandle(0, 3), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(OpenDeviceHandle(0, kOpenBusLock), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNoBusLock);
  EXPECT_EQ(OpenAdapterEx(0, kOpenShared), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(OpenAdapter(16), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(OpenAdapter(1), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(OpenSubChannel(h, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNoSubChannels);
  CloseAdapter(h);
}

TEST_F(CoreTest, ErrorWordsKeepTheFirstErrorUntilTaken) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  TakeFirstError();
  EXPECT_EQ(ReadRegister(nullptr, 1), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadHandle);
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  ReadRegister(h, 1);
  EXPECT_EQ(GetLastErrorCode(), kOk);
  EXPECT_EQ(TakeFirstError(), kErrBadHandle);
  EXPECT_EQ(TakeFirstError(), kOk);
  // A closed handle loses its tag before it is freed; a copy of the record shows it.
  AdapterHandle copy = *h;
  copy.tag = 0;
  EXPECT_EQ(WriteRegister(&copy, 1, 0), kErrBadHandle);
  CloseAdapter(h);
}

TEST_F(CoreTest, HostObjectsOfOneHandleAreFreedTogether) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids) + BoardSection(3, kQc430Ids)));
  AdapterHandle* a = OpenAdapter(0);
  AdapterHandle* b = OpenAdapter(1);
  ASSERT_TRUE(a && b);
  const std::int32_t before = HostObjectCount();
  void* a1 = AllocHostObject(a, 16, 0);
  void* b1 = AllocHostObject(b, 16, 1);
  void* a2 = AllocHostObject(a, 32, 3);
  void* b2 = AllocHostObject(b, 8, 5);
  ASSERT_TRUE(a1 && b1 && a2 && b2);
  EXPECT_EQ(AllocHostObject(nullptr, 4, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadHandle);
  int stranger = 0;
  void* strangerPtr = &stranger;
  EXPECT_EQ(FreeHostObject(&strangerPtr), kErrBadArgument);
  EXPECT_EQ(FreeHandleObjects(a), kOk);
  ASSERT_EQ(HostObjectCount(), before + 2);
  EXPECT_EQ(HostObjectAt(before)->memory, b1);
  EXPECT_EQ(HostObjectAt(before + 1)->memory, b2);
  EXPECT_EQ(FreeHostObject(&b2), kOk);  // the tail: b1 becomes the tail
  EXPECT_EQ(HostObjectAt(before)->next, nullptr);
  CloseAdapter(b);  // frees b1 with it
  EXPECT_EQ(HostObjectCount(), before);
  CloseAdapter(a);
}

// Every live block is found wherever it stands in the list, and only live blocks are.
TEST_F(CoreTest, AnyHostObjectIsFreedByItsBlockAndTheOthersKeepTheirOrder) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  const std::int32_t before = HostObjectCount();
  for (int n = 1; n <= 6; ++n) {
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(::testing::Message() << n << " objects, freeing number " << k);
      std::vector<void*> blocks;
      for (int i = 0; i < n; ++i) blocks.push_back(AllocHostObject(h, 4, 0));
      void* freed = blocks[k];
      EXPECT_EQ(FreeHostObject(&freed), kOk);
      EXPECT_EQ(FreeHostObject(&freed), kErrBadArgument) << "freed already";
      blocks.erase(blocks.begin() + k);
      ASSERT_EQ(HostObjectCount(), before + n - 1);
      for (int i = 0; i + 1 < n; ++i) EXPECT_EQ(HostObjectAt(before + i)->memory, blocks[i]) << i;
      for (void* b : blocks) EXPECT_EQ(FreeHostObject(&b), kOk);
      EXPECT_EQ(HostObjectCount(), before);
    }
  }
  CloseAdapter(h);
}

// Freed blocks are handed out again: each at most once while live, and every live block
// whole, of the size asked, whatever sizes came and went before (more than the kept ones).
TEST_F(CoreTest, FreedHostObjectsAreReusedOnceAndWhole) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  const std::int32_t before = HostObjectCount();
  constexpr int kObjects = 300;
  const std::uint32_t sizes[] = {24, 560, 6, 560, 100};
  for (const std::uint32_t size : sizes) {
    SCOPED_TRACE(::testing::Message() << size << " bytes");
    std::vector<void*> blocks;
    for (int i = 0; i < kObjects; ++i) {
      auto* b = static_cast<unsigned char*>(AllocHostObject(h, size, 0));
      ASSERT_NE(b, nullptr);
      std::memset(b, i & 0xFF, size);
      blocks.push_back(b);
    }
    ASSERT_EQ(HostObjectCount(), before + kObjects);
    for (int i = 0; i < kObjects; ++i) {
      const auto* b = static_cast<const unsigned char*>(blocks[i]);
      ASSERT_EQ(HostObjectAt(before + i)->size, size);
      ASSERT_EQ(b[0], i & 0xFF) << "block " << i << " shared with a later one";
      ASSERT_EQ(b[size - 1], i & 0xFF) << "block " << i << " shared with a later one";
    }
    for (void* b : blocks) ASSERT_EQ(FreeHostObject(&b), kOk);
    ASSERT_EQ(HostObjectCount(), before);
  }
  CloseAdapter(h);
}

// Each group of eight sub-channels has its own 64K-word bank of the board's RAM.
TEST_F(CoreTest, ASubChannelReachesTheRamBankOfItsGroup) {
  ASSERT_TRUE(StartBench(BoardSection(4, kQc410Ids)));
  AdapterHandle* board = OpenAdapter(0);
  ASSERT_NE(board, nullptr);
  Board(0).SetRegister(2, 0x4000);
  struct Case {
    int n;
    std::uint32_t bank;
  };
  for (const Case& c : {Case{0, 0}, Case{7, 0}, Case{8, 1}, Case{21, 2}, Case{31, 3}}) {
    AdapterHandle* sub = OpenAdapterSubChannel(board, c.n);
    ASSERT_NE(sub, nullptr) << c.n << " " << GetLastErrorCode();
    const auto value = static_cast<std::uint16_t>(0x5A00 + c.n);
    ASSERT_EQ(WriteRam(sub, 0x0123, value), kOk) << c.n;
    EXPECT_EQ(Board(0).ReadRam(c.bank * 0x10000u + 0x0123), value) << c.n;
    EXPECT_EQ(sub->ramSize, 0x10000u) << c.n;
    EXPECT_EQ(CloseAdapter(sub), kOk) << c.n;
  }
  EXPECT_EQ(CloseAdapter(board), kOk);
}

TEST_F(CoreTest, SubChannelsOfAMultiChannelBoard) {
  ASSERT_TRUE(StartBench(BoardSection(4, kQc410Ids)));
  AdapterHandle* board = OpenAdapter(0);
  ASSERT_NE(board, nullptr);
  EXPECT_STREQ(board->model->name, "QC-440");
  EXPECT_EQ(board->ramPoolCount, 4);
  EXPECT_EQ(OpenAdapterSubChannel(board, 0), nullptr);  // register 2 bit 14 is clear
  EXPECT_EQ(GetLastErrorCode(), kErrNoSubChannels);
  Board(0).SetRegister(2, 0x4000);
  EXPECT_EQ(OpenAdapterSubChannel(board, 32), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  AdapterHandle* sub = OpenAdapterSubChannel(board, 5);
  ASSERT_NE(sub, nullptr) << GetLastErrorCode();
  EXPECT_EQ(OpenAdapterSubChannel(board, 5), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrBusy);
  EXPECT_EQ(sub->mode, 2);
  EXPECT_EQ(ReadRam32(board, 258), 1u << 5);  // enabled in the board's mask
  // With the mapping on, register 1 is split between the shared register 17 and its own.
  WriteRegister(sub, 255, 0x08);
  Board(0).SetRegister(1, 0);
  EXPECT_EQ(WriteRegister(sub, 1, 0xA123), kOk);
  EXPECT_EQ(Board(0).ReadRegister(17), 0x0123);
  EXPECT_EQ(Board(0).ReadRegister(1) & 0xF000, 0xA000);
  EXPECT_EQ(Board(0).ReadRegister(16), 5);  // the shared access selected sub-channel 5
  EXPECT_EQ((ReadRegister(sub, 9) >> 1) & 0x1F, 5);
  // A poll reads a mapped or shared register one by one; a plain one at once, as it reads.
  std::uint16_t polled[3] = {};
  for (const std::uint8_t reg : {std::uint8_t{1}, std::uint8_t{9}, std::uint8_t{13},
                                 std::uint8_t{14}, std::uint8_t{17}, std::uint8_t{29}})
    EXPECT_EQ(detail::ReadRegisterRepeated(sub, reg, polled, 3), 0u) << static_cast<int>(reg);
  Board(0).SetRegister(5, 0x0505);
  EXPECT_EQ(detail::ReadRegisterRepeated(sub, 5, polled, 3), 3u);
  EXPECT_EQ(polled[2], ReadRegister(sub, 5));
  EXPECT_EQ(SetMode(sub, 1), kErrMode);
  // Closing the board closes its sub-channels first.
  EXPECT_EQ(CloseAdapter(board), kOk);
  EXPECT_EQ(GetLastErrorCode(), kOk);
}

struct InterruptProbe {
  static inline std::atomic<int> calls{0};
  static inline std::atomic<int> policy{-1};
  static inline platform::Event seen{true, false};
  static void Handler(AdapterHandle*) {
    ++calls;
    policy = sched_getscheduler(0);
    seen.Set();
  }
};

// Whether this system lets a thread of the program take the real-time class at all.
bool RealTimeAllowed() {
  platform::Thread probe;
  platform::Event go{true, false};
  if (!probe.Start([&go](const std::stop_token&) -> std::uint32_t {
        go.Wait(5000);
        return 0;
      }))
    return false;
  const bool allowed = probe.SetTimeCritical();
  go.Set();
  probe.Join();
  return allowed;
}

class InterruptTest : public BenchTest, public ::testing::WithParamInterface<DescribeBackend> {};

TEST_P(InterruptTest, HandlerRunsOnTheBoardsInterruptAndTheThreadStops) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  InterruptProbe::calls = 0;
  InterruptProbe::seen.Reset();
  ASSERT_EQ(SetInterruptHandler(h, &InterruptProbe::Handler), kOk);
  ASSERT_NE(h->interruptThread, nullptr);
  // The interrupt may come before the thread waits: the event (or the driver) keeps it.
  KestrinBenchRaiseInterrupt(0);
  EXPECT_EQ(InterruptProbe::seen.Wait(5000), platform::WAIT_OBJECT_0);
  EXPECT_EQ(InterruptProbe::calls.load(), 1);
  EXPECT_EQ(SetInterruptHandler(h, nullptr), kOk);
  EXPECT_EQ(h->interruptThread, nullptr);
  EXPECT_EQ(h->interruptEvent, nullptr);
  // Closing with a running thread stops it too.
  ASSERT_EQ(SetInterruptHandler(h, &InterruptProbe::Handler), kOk);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

// The handler answers the board from a thread of the real-time class.
TEST_P(InterruptTest, TheHandlerRunsTimeCritical) {
  if (!RealTimeAllowed()) GTEST_SKIP() << "the system refuses real-time scheduling here";
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), GetParam()));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  InterruptProbe::policy = -1;
  InterruptProbe::seen.Reset();
  ASSERT_EQ(SetInterruptHandler(h, &InterruptProbe::Handler), kOk);
  KestrinBenchRaiseInterrupt(0);
  ASSERT_EQ(InterruptProbe::seen.Wait(5000), platform::WAIT_OBJECT_0);
  EXPECT_EQ(InterruptProbe::policy.load(), SCHED_FIFO);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

// The older driver's refusals of the interrupt wait end the thread with the library's number.
TEST_F(CoreTest, OlderDriverWaitFailuresEndTheInterruptThreadWithTheirNumber) {
  struct Case {
    std::uint32_t systemError;
    std::uint32_t exitCode;
  };
  const Case cases[] = {
      {32, kErrWaitRefused}, {1223, kErrWaitCancelled}, {170, kErrBusy}, {5, kErrDriver}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "system error " << c.systemError);
    ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids), &GetPci9xBackend));
    AdapterHandle* h = OpenAdapter(0);
    ASSERT_NE(h, nullptr);
    Board(0).SetInterruptWaitRefusal(c.systemError);
    // The thread may not have ended yet when the installation looks at it; then its end shows
    // the number.
    std::int64_t seen = SetInterruptHandler(h, &InterruptProbe::Handler);
    if (seen == kOk) {
      ASSERT_NE(h->interruptThread, nullptr);
      ASSERT_TRUE(h->interruptThread->Join());
      seen = h->interruptThread->ExitCode();
    }
    EXPECT_EQ(seen, static_cast<std::int64_t>(c.exitCode));
    Board(0).SetInterruptWaitRefusal(0);
    EXPECT_EQ(CloseAdapter(h), kOk);
  }
}

INSTANTIATE_TEST_SUITE_P(PciBackends, InterruptTest,
                         ::testing::Values(&GetPciNtBackend, &GetPci9xBackend),
                         [](const auto& param) { return param.index == 0 ? "Nt" : "Older"; });

}  // namespace
}  // namespace zevl2::testing

// A program may end with an adapter still open; the simulated driver, like a real one, must
// outlive every handle the program's teardown closes.
TEST(CoreExitTest, ProcessEndsCleanlyWithAnAdapterStillOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        zevl2::InitBackends();
        if (!zevl2::OpenAdapter(0)) std::exit(3);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}
