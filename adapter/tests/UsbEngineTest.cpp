// The request engine: the ring's growth, the cap on the traffic in flight, replies that
// overtake older requests.
#include <memory>
#include <vector>

#include "../src/usb/UsbAdapter.h"
#include "UsbFixture.h"

namespace zevl2::testing {
namespace {

using UsbEngineTest = UsbBench;

// Far longer than any chain here takes, yet a bound: a chain that never goes out fails by name
// instead of holding the test until its time limit.
constexpr std::uint32_t kChainWaitMs = 10000;

// Requests with their own buffers, chained in order.
struct Chain {
  struct Packet {
    UsbRequest request;
    std::uint8_t send[kUsbMaxPacket];
    std::uint8_t reply[kUsbMaxPacket];
    std::uint16_t words[kUsbMaxWords];
  };
  std::vector<std::unique_ptr<Packet>> packets;

  UsbRequest* Add(std::uint8_t kind, std::uint16_t address, std::uint8_t n, std::uint16_t fill) {
    auto p = std::make_unique<Packet>();
    for (auto& w : p->words) w = fill;
    UsbBuildRequest(&p->request, kind, address, n, p->words, p->reply, p->send);
    if (!packets.empty()) packets.back()->request.next = &p->request;
    packets.push_back(std::move(p));
    return &packets.back()->request;
  }
  UsbRequest* First() { return &packets.front()->request; }
};

TEST(UsbRingTest, AFullRingDoublesAndKeepsItsOrderAndCursor) {
  usb::UsbRequestRing ring;
  ASSERT_TRUE(usb::CreateRing(ring, kUsbRingSlots));
  std::vector<UsbRequest> requests(400);
  // Move the tail off slot 0 first, so that the waiting requests wrap around the end.
  for (int k = 0; k < 100; ++k) ASSERT_TRUE(usb::QueueRequest(ring, &requests[k]));
  for (int k = 0; k < 100; ++k) requests[k].state = 2;
  usb::Retire(ring);
  EXPECT_EQ(ring.tail, 100);
  for (int k = 100; k < 259; ++k) ASSERT_TRUE(usb::QueueRequest(ring, &requests[k]));
  EXPECT_EQ(ring.capacity, 160);  // 159 waiting: full
  ring.sendCursor = (ring.tail + 7) % ring.capacity;
  ASSERT_TRUE(usb::QueueRequest(ring, &requests[259]));
  EXPECT_EQ(ring.capacity, 320);
  EXPECT_EQ(ring.tail, 0);
  EXPECT_EQ(ring.head, 160);
  EXPECT_EQ(ring.sendCursor, 7);
  for (int k = 0; k < 160; ++k) ASSERT_EQ(ring.slots[k], &requests[100 + k]) << k;
  usb::DestroyRing(ring);
}

TEST_F(UsbEngineTest, ABatchHoldsBackTheNextRequestUntilItIsAnswered) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  // Three 62-word writes of 128 bytes each: only the first fits the batch, and its
  // acknowledgement never comes.
  Chain chain;
  for (int k = 0; k < 3; ++k)
    chain.Add(kUsbWrite, 0x1000 + 62 * k, 62, static_cast<std::uint16_t>(k + 1));
  kbench::UsbFaults drop;
  drop.dropReplies = 1;
  Link(0).SetFaults(drop);
  Link(0).ClearCapture();
  ASSERT_EQ(UsbTransact(h, chain.First(), 3 * kUsbPacketTimeoutMs), kOk);
  EXPECT_EQ(Link(0).Captured().size(), 128u);
  for (const auto& p : chain.packets) EXPECT_EQ(p->request.result, kErrUsbTimeout);
  EXPECT_EQ(UsbBoard(0).ReadRam(0), 1);
  EXPECT_NE(UsbBoard(0).ReadRam(62), 2);
  // With the acknowledgements coming, the same chain goes out in three batches.
  Link(0).ClearCapture();
  Chain again;
  for (int k = 0; k < 3; ++k)
    again.Add(kUsbWrite, 0x1000 + 62 * k, 62, static_cast<std::uint16_t>(k + 1));
  ASSERT_EQ(UsbTransact(h, again.First(), 3 * kUsbPacketTimeoutMs), kOk);
  EXPECT_EQ(Link(0).Captured().size(), 3 * 128u);
  for (const auto& p : again.packets) EXPECT_EQ(p->request.result, kOk);
  EXPECT_EQ(UsbBoard(0).ReadRam(62 * 2 + 61), 3);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

TEST_F(UsbEngineTest, AReplyToALaterRequestOvertakesTheOlderOnes) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  UsbBoard(0).SetRegister(8, 0x0808);
  Chain chain;
  chain.Add(kUsbRead, 6, 1, 0);
  chain.Add(kUsbRead, 7, 1, 0);
  chain.Add(kUsbRead, 8, 1, 0);
  kbench::UsbFaults drop;
  drop.dropReplies = 2;
  Link(0).SetFaults(drop);
  ASSERT_EQ(UsbTransact(h, chain.First(), kChainWaitMs), kOk);
  EXPECT_EQ(chain.packets[0]->request.result, kErrUsbOvertaken);
  EXPECT_EQ(chain.packets[1]->request.result, kErrUsbOvertaken);
  const UsbRequest& third = chain.packets[2]->request;
  EXPECT_EQ(third.result, kOk);
  EXPECT_EQ(third.receivedLength, 6);
  EXPECT_EQ(third.copiedLength, 6);
  std::uint16_t value = 0;
  UsbCopyReplyWords(&third, &value);
  EXPECT_EQ(value, 0x0808);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

}  // namespace
}  // namespace zevl2::testing
