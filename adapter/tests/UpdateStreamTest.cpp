// Update streams on the simulated USB adapter: after a run in bus-controller and in
// remote-terminal mode the copy equals the board's RAM from the update packets alone; a lost
// and an overtaken message update are noticed and the stack is read again.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "UsbFixture.h"

namespace zevl2::testing {
namespace {

using Clock = std::chrono::steady_clock;

class UpdateStreamTest : public UsbBench {
 protected:
  void TearDown() override {
    for (AdapterHandle* h : {usb_, pci_}) {
      if (h) CloseAdapter(h);
    }
    usb_ = pci_ = nullptr;
    UsbBench::TearDown();
  }
  std::vector<std::uint16_t> BoardRam() {
    std::vector<std::uint16_t> words(m_->ramWords);
    for (std::uint32_t a = 0; a < words.size(); ++a) words[a] = UsbBoard(0).ReadRam(a);
    return words;
  }
  std::vector<std::uint16_t> Copy() {
    MirrorLockGuard guard(m_->lock);
    return {m_->cache, m_->cache + m_->ramWords};
  }
  // The USB adapter in a mode, its update stream ready to start, mirrored.
  void OpenUsb(std::uint32_t mode, std::uint16_t reg7, std::uint16_t reg2 = 0) {
    usb_ = OpenAdapter(kFirstUsb);
    ASSERT_NE(usb_, nullptr);
    ASSERT_EQ(SetMode(usb_, mode), kOk);
    ASSERT_EQ(SetRegisterBits(usb_, BitCode(7, reg7), 1), kOk);
    if (reg2) {
      ASSERT_EQ(SetRegisterBits(usb_, BitCode(2, reg2), 1), kOk);
    }
    ASSERT_EQ(EnableMirror(usb_), kOk);
    m_ = GetMirrorRecord(usb_);
    ASSERT_NE(m_, nullptr);
  }
  // Drains the ring until the copy equals the board or the guard time is out.
  bool PollUntilEqual() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      UsbPollUpdates(m_);
      if (Copy() == BoardRam()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Drains the ring until a sequence break was seen and what came in the same burst is in.
  void PollUntilBreak() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && MirrorSequenceBreaks(usb_) == 0) {
      UsbPollUpdates(m_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 50; ++i) {
      UsbPollUpdates(m_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  RamBlock* BcStack(AdapterHandle* h, const std::vector<std::uint16_t>& commands) {
    RamBlock* s = CreateCommandStack(h, 100, static_cast<std::uint16_t>(commands.size()));
    EXPECT_NE(s, nullptr);
    for (const std::uint16_t cw : commands) {
      MessageDescription d{};
      d.format = static_cast<std::uint16_t>((cw & 0x400) ? 2 : 1);
      d.commandWord1 = cw;
      d.dataCount = static_cast<std::uint16_t>((cw & 31) == 0 ? 32 : cw & 31);
      for (std::uint16_t i = 0; i < 32; ++i) d.dataWords[i] = static_cast<std::uint16_t>(cw + i);
      RamBlock* b = CreateBcMessageBlock(h, &d);
      EXPECT_NE(b, nullptr);
      EXPECT_EQ(AddMessageToStack(s, b, 0), kOk);
    }
    EXPECT_EQ(ActivateCommandStack(s, 0), kOk);
    return s;
  }
  // A bus-controller run on the USB adapter against a terminal model at address 1.
  RamBlock* RunUsbBusController(const std::vector<std::uint16_t>& commands) {
    RamBlock* s = BcStack(usb_, commands);
    EXPECT_EQ(FlushMirrorWrites(usb_), kOk);
    EXPECT_EQ(StartUpdateStream(usb_), kOk);
    EXPECT_EQ(WriteCommandRegister(usb_, 2), kOk);
    EXPECT_EQ(FlushMirrorWrites(usb_), kOk);
    return s;
  }

  void RunWithFault(const kbench::UsbFaults& faults);

  AdapterHandle* usb_ = nullptr;
  AdapterHandle* pci_ = nullptr;
  HostMirror* m_ = nullptr;
};

const std::string kTerminal = "[terminal]\naddress = 1\ndata.3 = 0x1111, 0x2222, 0x3333\n";

TEST_F(UpdateStreamTest, StartingChecksTheAdapterTheMirrorAndTheMode) {
  ASSERT_TRUE(StartUsb(UsbSection("KU3101")));
  pci_ = OpenAdapter(0);
  ASSERT_NE(pci_, nullptr);
  ASSERT_EQ(EnableMirror(pci_), kOk);
  EXPECT_EQ(StartUpdateStream(pci_), kErrNotSupported);
  usb_ = OpenAdapter(kFirstUsb);
  ASSERT_NE(usb_, nullptr);
  EXPECT_EQ(StartUpdateStream(usb_), kErrNoMirror);
  ASSERT_EQ(EnableMirror(usb_), kOk);
  EXPECT_EQ(StartUpdateStream(usb_), kErrNoSubChannels);  // no mode chosen yet
  ASSERT_EQ(DisableMirror(usb_), kOk);
  ASSERT_EQ(SetMode(usb_, 1), kOk);
  ASSERT_EQ(EnableMirror(usb_), kOk);
  EXPECT_EQ(StartUpdateStream(usb_), kErrRtOption);  // register 7 bit 15 is clear
  EXPECT_EQ(StopUpdateStream(usb_), kErrMirrorState);
  // The USB model has no tester memory: nothing of it reaches the mirror's refusing slots.
  EXPECT_EQ(usb_->testerMemorySize, 0u);
  EXPECT_EQ(ReadTesterRam(usb_, 0), 0);
  // Ranges past the end of the adapter's 4096 words.
  ASSERT_EQ(DiscardMirrorQueues(usb_), kOk);
  TakeFirstError();
  QueueMirrorRangeRead(usb_, static_cast<std::uint16_t>(GetMirrorRecord(usb_)->ramWords), 1);
  EXPECT_EQ(TakeFirstError(), kErrBadArgument);
  EXPECT_EQ(GetMirrorRecord(usb_)->readQueue.rangeCount, 0u);
}

// Stopping follows the mirror's rule for its refusals; starting stores its own in any case.
TEST_F(UpdateStreamTest, StopRefusalsAreStoredOnlyWhileMirrorErrorsAreRecorded) {
  ASSERT_TRUE(StartUsb(UsbSection("KU3104")));
  usb_ = OpenAdapter(kFirstUsb);
  ASSERT_NE(usb_, nullptr);
  struct Case {
    const char* name;
    bool mirrored;
    bool recording;
    std::int32_t (*call)(AdapterHandle*);
    std::int32_t answer;
    std::int32_t stored;  // lastError after the call, which starts at kErrBadArgument
  };
  const Case cases[] = {
      {"stop, no mirror, recording", false, true, &StopUpdateStream, kErrNoMirror, kErrNoMirror},
      {"stop, no mirror, not recording", false, false, &StopUpdateStream, kErrNoMirror,
       kErrBadArgument},
      {"stop, no stream, recording", true, true, &StopUpdateStream, kErrMirrorState,
       kErrMirrorState},
      {"stop, no stream, not recording", true, false, &StopUpdateStream, kErrMirrorState,
       kErrBadArgument},
      {"start, no mirror, not recording", false, false, &StartUpdateStream, kErrNoMirror,
       kErrNoMirror},
  };
  for (const Case& c : cases) {
    if (c.mirrored) {
      ASSERT_EQ(EnableMirror(usb_), kOk) << c.name;
    }
    SetMirrorOption(c.recording ? 6 : 7);
    SetLastErrorCode(kErrBadArgument);
    EXPECT_EQ(c.call(usb_), c.answer) << c.name;
    SetMirrorOption(6);
    EXPECT_EQ(GetLastErrorCode(), c.stored) << c.name;
    if (c.mirrored) {
      ASSERT_EQ(DisableMirror(usb_), kOk) << c.name;
    }
  }
}

TEST_F(UpdateStreamTest, ABusControllerRunReachesTheCopyThroughUpdatePackets) {
  ASSERT_TRUE(StartUsb(UsbSection("KU3102") + kTerminal));
  OpenUsb(1, 0x8000);
  const std::vector<std::uint16_t> before = Copy();
  RunUsbBusController({0x0823, 0x0C63, 0x0823, 0x0C62});
  ASSERT_NE(BoardRam(), before);  // the board ran
  EXPECT_TRUE(PollUntilEqual());
  EXPECT_EQ(MirrorSequenceBreaks(usb_), 0u);
  EXPECT_EQ(StopUpdateStream(usb_), kOk);
  EXPECT_FALSE(Link(0).UpdateStreamRunning());
}

// With one message update lost or overtaken the updates alone leave the copy behind; the
// stack pointers they carry show it, and the next sync reads the stack again.
void UpdateStreamTest::RunWithFault(const kbench::UsbFaults& faults) {
  ASSERT_TRUE(StartUsb(UsbSection("KU3103") + kTerminal));
  OpenUsb(1, 0x8000);
  Link(0).SetFaults(faults);
  RamBlock* s = RunUsbBusController({0x0823, 0x0C63});
  PollUntilBreak();
  EXPECT_GE(MirrorSequenceBreaks(usb_), 1u);
  EXPECT_NE(Copy(), BoardRam());
  EXPECT_EQ(SyncMirrorObject(s), kOk);
  EXPECT_EQ(Copy(), BoardRam());
}

TEST_F(UpdateStreamTest, ALostMessageUpdateIsNoticedAndTheStackReadAgain) {
  kbench::UsbFaults drop;
  drop.dropMessageUpdates = 1;
  RunWithFault(drop);
}

TEST_F(UpdateStreamTest, AnOvertakenMessageUpdateIsNoticedAndTheStackReadAgain) {
  kbench::UsbFaults swap;
  swap.swapMessageUpdates = 1;
  RunWithFault(swap);
}

// Board 0 (PCI) is the bus controller; the USB adapter is the terminal at address 5.
TEST_F(UpdateStreamTest, ARemoteTerminalRunReachesTheCopyThroughUpdatePackets) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids, "bus = cable") + UsbSection("KU3104") +
                         "bus = cable\nrt_address = 5\n"));
  ASSERT_EQ(RegisterBackend(&GetUsbBackend), kOk);
  OpenUsb(2, 0x8001, 0x0002);
  RamBlock* rx = CreateRtDataBlock(usb_, kRtSingle, 0);
  RamBlock* ring = CreateRtDataBlock(usb_, 1, 0);
  ASSERT_TRUE(rx && ring);
  ASSERT_EQ(MapRtSubaddress(usb_, 1, kRtReceive, rx, 0), kOk);
  ASSERT_EQ(MapRtSubaddress(usb_, 3, kRtReceive, ring, 0), kOk);
  RamBlock* stack = CreateRtCommandStack(usb_);
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(ActivateRtCommandStack(stack, 0), kOk);
  ASSERT_EQ(FlushMirrorWrites(usb_), kOk);
  ASSERT_EQ(StartUpdateStream(usb_), kOk);
  pci_ = OpenAdapter(0);
  ASSERT_NE(pci_, nullptr);
  ASSERT_EQ(SetMode(pci_, 1), kOk);
  const std::vector<std::uint16_t> before = Copy();
  BcStack(pci_, {0x2823, 0x2864, 0x2862, 0x2811, 0x2C43});
  ASSERT_EQ(WriteCommandRegister(pci_, 2), kOk);
  ASSERT_NE(BoardRam(), before);
  EXPECT_TRUE(PollUntilEqual());
  EXPECT_EQ(MirrorSequenceBreaks(usb_), 0u);
  // Closing the handle stops the stream and frees the mirror.
  CloseAdapter(usb_);
  usb_ = nullptr;
  EXPECT_FALSE(Link(0).UpdateStreamRunning());
}

}  // namespace
}  // namespace zevl2::testing
