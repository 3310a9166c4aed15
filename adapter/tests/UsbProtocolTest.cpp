// The USB packets on the wire and the reader's framing, through the library's entry points on
// the simulated USB adapter.
#include <functional>

#include "UsbFixture.h"

namespace zevl2::testing {
namespace {

using UsbProtocolTest = UsbBench;

// Joins the parts in order, so a transfer that goes out as several packets can be compared as one
// run of bytes.
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The expected bytes of a write: four header bytes, then n copies of the value, low byte first, 4
// + 2n in all. With n = 38 byte one is 0xA6 and the packet is 80 bytes long. n has to stay below
// 64, or the sum spills into bit 6, which the update packets carry.
Bytes WritePacket(std::uint16_t address, std::uint8_t n, std::uint16_t value) {
  Bytes b = {0xA5, static_cast<std::uint8_t>(0x80 + n), static_cast<std::uint8_t>(address),
             static_cast<std::uint8_t>(address >> 8)};
  for (int k = 0; k < n; ++k) {
    b.push_back(static_cast<std::uint8_t>(value));
    b.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return b;
}

TEST_F(UsbProtocolTest, AccessesSendTheirPacketsByteForByte) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  kbench::BoardModel& board = UsbBoard(0);
  // No two words of this pattern are equal, so a read from a shifted address cannot pass by
  // chance.
  for (std::uint32_t a = 0; a < 0x1000; ++a)
    board.WriteRam(a, static_cast<std::uint16_t>(a * 3 + 1));
  board.SetRegister(6, 0x8421);

  struct Case {
    const char* name;
    std::function<void()> access;
    Bytes sent;
  };
  std::uint16_t block[130] = {};
  // The cases share one board and run in order; their writes stay clear of words 0x100 to 0x181,
  // which are checked after the loop. RAM word w travels as address 0x1000 + w, and 130 words
  // split into 62 + 62 + 6, hence the addresses 0x1100, 0x113E and 0x117C.
  const Case cases[] = {
      {"register read", [&] { EXPECT_EQ(ReadRegister(h, 6), 0x8421); }, {0xA5, 0x01, 0x06, 0x00}},
      {"two-word RAM write",
       [&] {
         const std::uint16_t words[2] = {0x1234, 0x0005};
         EXPECT_EQ(WriteRamBlock(h, 0x0010, words, 2), kOk);
       },
       {0xA5, 0x82, 0x10, 0x10, 0x34, 0x12, 0x05, 0x00}},
      {"130-word block read in three packets",
       [&] { EXPECT_EQ(ReadRamBlock(h, 0x0100, block, 130), kOk); },
       {0xA5, 0x3E, 0x00, 0x11, 0xA5, 0x3E, 0x3E, 0x11, 0xA5, 0x06, 0x7C, 0x11}},
      {"32-bit RAM write, low half first",
       [&] { EXPECT_EQ(WriteRam32(h, 0x0FFE, 0xCAFE0001u), kOk); },
       {0xA5, 0x82, 0xFE, 0x1F, 0x01, 0x00, 0xFE, 0xCA}},
      {"fill of 100 words in packets of 62 and 38",
       [&] { EXPECT_EQ(FillRam(h, 0x0200, 0x7777, 100), kOk); },
       Concat({WritePacket(0x1200, 62, 0x7777), WritePacket(0x123E, 38, 0x7777)})},
      {"RAM words 0x0000 and 0x1000 reach one adapter address",
       [&] {
         // Both reads must send address 0x1000: a RAM address wraps after 0x1000 words instead of
         // reaching 0x2000.
         std::uint16_t a = 0, b = 0;
         EXPECT_EQ(UsbReadRam(h, 0x0000, 1, &a), kOk);
         EXPECT_EQ(UsbReadRam(h, 0x1000, 1, &b), kOk);
         EXPECT_EQ(a, b);
       },
       {0xA5, 0x01, 0x00, 0x10, 0xA5, 0x01, 0x00, 0x10}},
  };
  for (const Case& c : cases) {
    // Cleared before each access, so that neither the open nor an earlier case adds to the
    // compared bytes.
    Link(0).ClearCapture();
    c.access();
    EXPECT_EQ(Link(0).Captured(), c.sent) << c.name;
  }
  // Shows that the three replies land one behind the other: block[62], the first word of the
  // second packet, must be 318 * 3 + 1 = 955.
  for (int k = 0; k < 130; ++k) {
    ASSERT_EQ(block[k], static_cast<std::uint16_t>((0x100 + k) * 3 + 1)) << k;
  }
  EXPECT_EQ(board.ReadRam(0x10), 0x1234);
  EXPECT_EQ(board.ReadRam(0x11), 0x0005);
  EXPECT_EQ(ReadRam32(h, 0x0FFE), 0xCAFE0001u);
  EXPECT_EQ(board.ReadRam(0x200 + 99), 0x7777);
  // The word just behind the fill still holds the pattern, 612 * 3 + 1 = 1837.
  EXPECT_EQ(board.ReadRam(0x200 + 100), static_cast<std::uint16_t>((0x200 + 100) * 3 + 1));
  // No tester memory and no bank registers behind a USB adapter.
  EXPECT_EQ(ReadTesterRam(h, 0), 0);
  // A returned 0 could also be a stored word; only the error code tells the refusal apart.
  EXPECT_EQ(GetLastErrorCode(), kErrRange);
  EXPECT_EQ(ReadBankRegister(h, 1), 0u);
  EXPECT_EQ(GetLastErrorCode(), kErrNotSupported);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

TEST_F(UsbProtocolTest, PacketLengthsFollowByteOneAlone) {
  struct Case {
    std::uint8_t byte1;
    std::int32_t length;
  };
  // Bit 7 without bit 6 means a bare four-byte header whatever the count, as for 0xBF; otherwise
  // the length is 4 + 2 * (byte & 0x3F), so 0xFF gives 4 + 126 = 130.
  const Case cases[] = {{0x00, 4}, {0x01, 6}, {0x3E, 128}, {0x80, 4},
                        {0xBF, 4}, {0x41, 6}, {0xC2, 8},   {0xFF, 130}};
  for (const Case& c : cases) EXPECT_EQ(UsbFrameLength(c.byte1), c.length) << int(c.byte1);
  std::int32_t send = 0, reply = 0;
  UsbRequestSizes(kUsbRead, 62, &send, &reply);
  EXPECT_EQ(send, 4);
  EXPECT_EQ(reply, 128);
  UsbRequestSizes(kUsbWrite, 62, &send, &reply);
  EXPECT_EQ(send, 128);
  EXPECT_EQ(reply, 4);
}

TEST_F(UsbProtocolTest, ReaderSkipsNoiseJoinsSplitPacketsAndHandsOnUpdates) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  // The sink is shared by the whole program, so packets from an earlier test would be counted
  // here.
  UpdateSink::Instance().Clear();
  ASSERT_EQ(UsbSetUpdateCallback(h, &UpdateSink::Callback), kOk);
  const Bytes update = {0xA5, 0xC2, 0x05, 0x10, 0x11, 0x22, 0x33, 0x44};
  Link(0).Inject({0x00, 0xFF});
  Link(0).Inject(Bytes(update.begin(), update.begin() + 3));
  // The first part is read on its own before the rest arrives.
  for (int k = 0; k < 1000; ++k) {
    // Starts above zero, so that only a reported empty queue ends the wait early.
    std::uint32_t queued = 1;
    Link(0).QueueStatus(&queued);
    if (queued == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Link(0).Inject(Bytes(update.begin() + 3, update.end()));
  const std::vector<Bytes> got = UpdateSink::Instance().WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], update);
  EXPECT_EQ(UpdateSink::Instance().Handles().at(0), h);
  // A reply still finds its request after the noise.
  UsbBoard(0).SetRegister(7, 0x0707);
  EXPECT_EQ(ReadRegister(h, 7), 0x0707);
  UsbLinkCounters counters{};
  ASSERT_EQ(UsbGetLinkCounters(h, &counters), kOk);
  // Just the two noise bytes; the split packet must not lose a byte to skipping.
  EXPECT_EQ(counters.skippedBytes, 2u);
  EXPECT_EQ(counters.deliveredUpdates, 1u);
  EXPECT_EQ(counters.unmatchedReplies, 0u);
  EXPECT_EQ(CloseAdapter(h), kOk);
}

TEST_F(UsbProtocolTest, UpdateStreamSendsRamChangesAndDropsThemWithoutCallback) {
  ASSERT_TRUE(StartUsb(UsbSection("A1")));
  AdapterHandle* h = OpenAdapter(kFirstUsb);
  ASSERT_NE(h, nullptr) << GetLastErrorCode();
  EXPECT_FALSE(Link(0).UpdateStreamRunning());  // the open switched it off
  UpdateSink::Instance().Clear();
  // Set before the stream starts, so that the first update already finds its receiver.
  ASSERT_EQ(UsbSetUpdateCallback(h, &UpdateSink::Callback), kOk);
  ASSERT_EQ(WriteRegister(h, kUsbUpdateControl, 2), kOk);
  ASSERT_TRUE(Link(0).UpdateStreamRunning());
  UsbBoard(0).WriteRam(0x0005, 0xBEEF);  // the adapter's own change, not the host's
  std::vector<Bytes> got = UpdateSink::Instance().WaitFor(1);
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0], (Bytes{0xA5, 0xC1, 0x05, 0x10, 0xEF, 0xBE}));
  ASSERT_EQ(UsbSetUpdateCallback(h, nullptr), kOk);
  ASSERT_EQ(WriteRam(h, 0x0006, 0x1111), kOk);
  UsbLinkCounters counters{};
  // The reader thread counts the drop some time after the write returns, so the counter is polled
  // for about a second at most.
  for (int k = 0; k < 1000 && counters.droppedUpdates == 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(UsbGetLinkCounters(h, &counters), kOk);
  }
  EXPECT_EQ(counters.droppedUpdates, 1u);
  // Waiting for zero packets returns at once with what is there; the drop is already counted, so a
  // wrongly delivered update would show.
  EXPECT_EQ(UpdateSink::Instance().WaitFor(0).size(), got.size());
  EXPECT_EQ(WriteRegister(h, kUsbUpdateControl, 3), kOk);
  EXPECT_FALSE(Link(0).UpdateStreamRunning());
  EXPECT_EQ(CloseAdapter(h), kOk);
}

}  // namespace
}  // namespace zevl2::testing
