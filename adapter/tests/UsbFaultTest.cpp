// What a USB adapter's faults give the caller: a dropped, late or damaged reply, a disconnect,
// and a close while a long block read is under way.
#include <chrono>
#include <thread>

#include "UsbFixture.h"
#include "zevl2/RtObjects.h"

namespace zevl2::testing {
namespace {

using UsbFaultTest = UsbBench;

kbench::UsbFaults Dropped() {
  kbench::UsbFaults f;
  f.dropReplies = 1;
  return f;
}
kbench::UsbFaults Late() {
  kbench::UsbFaults f;
  f.lateReplies = 1;
  f.lateMs = 3 * kUsbPacketTimeoutMs;
  return f;
}
kbench::UsbFaults Corrupt() {
  kbench::UsbFaults f;
  f.corruptHeaders = 1;
  return f;
}
kbench::UsbFaults Disconnected() {
  kbench::UsbFaults f;
  f.disconnected = true;
  return f;
}

TEST_F(UsbFaultTest, EachFaultGivesItsErrorAndTheLinkRecovers) {
  struct Case {
    const char* name;
    kbench::UsbFaults faults;
    std::int32_t error;
    std::int32_t driverStatus;
    std::uint32_t unmatched;  // replies that came but answered nothing
  };
  const Case cases[] = {
      {"dropped reply", Dropped(), kErrUsbTimeout, 0, 0},
      {"late reply", Late(), kErrUsbTimeout, 0, 1},
      {"corrupt header", Corrupt(), kErrUsbTimeout, 0, 1},
      {"disconnect", Disconnected(), kErrUsbDriver, 4, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StartUsb(UsbSection("A1"))) << c.name;
    AdapterHandle* h = OpenAdapter(kFirstUsb);
    ASSERT_NE(h, nullptr) << c.name << " " << GetLastErrorCode();
    UsbBoard(0).SetRegister(6, 0x0606);
    UsbBoard(0).SetRegister(7, 0x0707);
    SetDriverStatus(0);
    Link(0).SetFaults(c.faults);
    EXPECT_EQ(ReadRegister(h, 6), 0) << c.name;
    EXPECT_EQ(GetLastErrorCode(), c.error) << c.name;
    EXPECT_EQ(GetDriverStatus(), c.driverStatus) << c.name;
    Link(0).SetFaults({});
    // Another request goes through at once; a late reply to the first cannot answer it.
    EXPECT_EQ(ReadRegister(h, 7), 0x0707) << c.name;
    EXPECT_EQ(GetLastErrorCode(), kOk) << c.name;
    UsbLinkCounters counters{};
    for (int k = 0; k < 5000; ++k) {
      ASSERT_EQ(UsbGetLinkCounters(h, &counters), kOk);
      if (counters.unmatchedReplies >= c.unmatched) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(counters.unmatchedReplies, c.unmatched) << c.name;
    EXPECT_EQ(ReadRegister(h, 6), 0x0606) << c.name;
    EXPECT_EQ(CloseAdapter(h), kOk) << c.name;
    ShutdownBackends();
  }
}

TEST_F(UsbFaultTest, DisconnectDuringABlockWriteFailsTheBlockAndCloseStillWorks) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  Link(0).SetFaults(Disconnected());
  std::vector<std::uint16_t> words(300, 0x5555);
  EXPECT_EQ(WriteRamBlock(h, 0, words.data(), 300), kErrUsbDriver);
  EXPECT_EQ(GetDriverStatus(), 4);
  EXPECT_NE(UsbBoard(0).ReadRam(0), 0x5555);
  EXPECT_EQ(CloseAdapter(h), kOk);
  EXPECT_FALSE(Link(0).IsOpen());
}

// The stack's size comes from register 7: when that read fails no stack is made at a guessed
// size.
TEST_F(UsbFaultTest, AStackWhoseSizeCannotBeReadIsNotCreated) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  Link(0).SetFaults(Disconnected());
  EXPECT_EQ(CreateRtCommandStack(h), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrUsbDriver);
  Link(0).SetFaults({});
  RamBlock* s = CreateRtCommandStack(h);
  ASSERT_NE(s, nullptr) << GetLastErrorCode();
  EXPECT_EQ(s->size, RtStackWords(h));
  EXPECT_EQ(CloseAdapter(h), kOk);
}

TEST_F(UsbFaultTest, CloseDuringALongBlockReadEndsTheReadWithoutDeadlock) {
  // A slow link: the whole RAM takes seconds to come, far longer than the test waits.
  ASSERT_TRUE(StartUsb(UsbSection("A1", 50000)));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  const std::uint64_t before = Link(0).RequestsServed();
  std::vector<std::uint16_t> words(0x1000);
  std::int32_t result = -1;
  std::thread reader([&] { result = ReadRamBlock(h, 0, words.data(), 0x1000); });
  // Bounded: a read that never reaches the adapter fails here by name, and the close below
  // still ends it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Link(0).RequestsServed() == before && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
  EXPECT_NE(Link(0).RequestsServed(), before) << "the read sent nothing to the adapter";
  EXPECT_EQ(CloseAdapter(h), kOk);
  reader.join();
  // Abandoned by the close, neither finished nor timed out.
  EXPECT_EQ(result, kErrUsbOvertaken);
  EXPECT_FALSE(Link(0).IsOpen());
}

}  // namespace
}  // namespace zevl2::testing
