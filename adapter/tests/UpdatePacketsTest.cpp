// Update packets applied to a mirror's copy: registers, RAM, and the message updates of a bus
// controller, a remote terminal and a monitor, with the layouts they read from the copy; the
// ring between the reader thread and the poller; the queue maintenance helpers.
#include <gtest/gtest.h>

#include <vector>

#include "../src/mirror/MirrorInternal.h"
#include "zevl2/Zevl2.h"

namespace zevl2::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Packet(std::uint16_t address, const std::vector<std::uint16_t>& words,
             std::uint8_t kind = 0x40) {
  Bytes p = {0xA5, static_cast<std::uint8_t>(kind | words.size()),
             static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8)};
  for (const std::uint16_t w : words) {
    p.push_back(static_cast<std::uint8_t>(w));
    p.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return p;
}

// A mirror record of its own over a bare handle in a chosen mode.
class MirrorCopy {
 public:
  MirrorCopy(std::uint32_t words, std::uint16_t mode) : cache_(words, 0), write_(words, 0) {
    handle_.tag = kHandleTag;
    handle_.mode = mode;
    m_.handle = &handle_;
    m_.cache = cache_.data();
    m_.writeBuffer = write_.data();
    m_.ramWords = words;
    m_.lock = &lock_;
    m_.readQueue.lock = m_.writeQueue.lock = &lock_;
    m_.readQueue.registerCount = m_.readQueue.rangeCount = 0;
    m_.writeQueue.registerCount = m_.writeQueue.rangeCount = 0;
    m_.lastMessagePointer[0] = m_.lastMessagePointer[1] = mirror::kNoPointer;
    m_.source = GetUsbUpdateSource();
    for (auto& r : m_.registerCache) r = 0;
  }
  void Apply(const Bytes& p) {
    UsbApplyUpdate(&m_, p.data(), static_cast<std::uint32_t>(p.size()));
  }
  std::uint16_t& Ram(std::uint32_t a) { return cache_.at(a); }
  std::uint16_t& Reg(std::uint32_t r) { return m_.registerCache[r]; }
  const std::vector<std::uint16_t>& All() const { return cache_; }
  HostMirror* Mirror() { return &m_; }

 private:
  std::vector<std::uint16_t> cache_, write_;
  AdapterHandle handle_{};
  MirrorLock lock_;
  HostMirror m_{};
};

TEST(UpdatePacketsTest, RegisterAndRamUpdatesStayInsideTheCopy) {
  MirrorCopy c(4096, 1);
  c.Apply(Packet(0x0024, {1, 2, 3}));
  EXPECT_EQ(c.Reg(36), 1);
  EXPECT_EQ(c.Reg(37), 2);
  EXPECT_EQ(c.Reg(38), 3);
  c.Apply(Packet(0x1FFE, {7, 8, 9, 10}));
  EXPECT_EQ(c.Ram(0x0FFE), 7);
  EXPECT_EQ(c.Ram(0x0FFF), 8);
  const std::vector<std::uint16_t> before = c.All();
  for (const std::uint16_t ignored : {std::uint16_t{0x0100}, std::uint16_t{0xA000}}) {
    c.Apply(Packet(ignored, {0x5555, 0x6666}));
  }
  Bytes shortened = Packet(0x1000, {1, 2, 3});
  shortened.pop_back();
  c.Apply(shortened);
  EXPECT_EQ(c.All(), before);
}

TEST(UpdatePacketsTest, StepInAreaWrapsWithinTheAlignedArea) {
  struct Case {
    std::uint16_t position;
    std::int32_t delta;
    std::uint16_t size, result;
  };
  const std::vector<Case> cases = {
      {0x0400, -4, 256, 0x04FC}, {0x04FC, 4, 256, 0x0400}, {0x0410, 4, 256, 0x0414},
      {0x047F, 1, 128, 0x0400},  {0x0123, 0, 0, 0x0123},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(StepInArea(k.position, k.delta, k.size), k.result) << k.position << " " << k.delta;
  }
}

// Bus-controller entry at 0x200 pointing at a block at 0x800; the packet's stack pointer is the
// entry after it.
TEST(UpdatePacketsTest, BusControllerUpdatesPlaceTheReceivedWordsByMessageKind) {
  struct Case {
    std::uint16_t ctrl, cw;
    std::uint32_t offset, count;  // where the received words go
  };
  const std::vector<Case> cases = {
      {0x0000, 0x0824, 7, 1},  // receive, k = 4: the status word behind the data
      {0x0000, 0x0C24, 3, 5},  // transmit, k = 4: status and data from word 3
      {0x0004, 0x0C12, 3, 2},  // mode code with data word, transmit
      {0x0004, 0x0812, 4, 1},  // mode code with data word, receive
      {0x0004, 0x0802, 0, 0},  // mode code without data word, receive
      {0x0001, 0x0823, 4, 5},  // terminal to terminal
      {0x0002, 0x0823, 0, 0},  // broadcast
  };
  for (const Case& k : cases) {
    MirrorCopy c(4096, 1);
    c.Ram(0x203) = 0x800;
    c.Ram(0x800) = k.ctrl;
    c.Ram(0x801) = k.cw;
    std::vector<std::uint16_t> words = {0x8000, 0x1234};
    for (std::uint16_t i = 0; i < 8; ++i) words.push_back(static_cast<std::uint16_t>(0xB000 + i));
    c.Apply(Packet(0x2000 | 0x204, words));
    EXPECT_EQ(c.Ram(0x200), 0x8000) << k.cw;
    EXPECT_EQ(c.Ram(0x201), 0x1234) << k.cw;
    EXPECT_EQ(c.Ram(0x100), 0x204) << k.cw;
    for (std::uint32_t w = 2; w < 48; ++w) {
      const bool inside = k.count > 0 && w >= k.offset && w < k.offset + k.count;
      const std::uint16_t expected =
          inside ? static_cast<std::uint16_t>(0xB000 + w - k.offset) : std::uint16_t{0};
      EXPECT_EQ(c.Ram(0x800 + w), expected) << k.cw << " word " << w;
    }
  }
  MirrorCopy terminal(4096, 2);  // another mode: ignored
  terminal.Ram(0x203) = 0x800;
  terminal.Apply(Packet(0x2204, {0x8000, 1, 2}));
  EXPECT_EQ(terminal.Ram(0x200), 0);
}

TEST(UpdatePacketsTest, TerminalUpdatesFollowTheSubaddressBuffers) {
  // Lookup form, control words in force, receive into a 128-word circular buffer at 0x600.
  MirrorCopy ring(4096, 2);
  ring.Reg(2) = 0x0002;
  ring.Ram(0x140 + 0x60 + 3) = 1 << 5;  // buffer code 1 for receive
  const std::uint16_t cmd = 0x2800 | (3 << 5) | 4;
  ring.Apply(Packet(0x8000 | 0x404, {0x8000, 0x10, 0x067E, cmd, 0x0602, 0xD1, 0xD2, 0xD3, 0xD4}));
  EXPECT_EQ(ring.Ram(0x67E), 0xD1);
  EXPECT_EQ(ring.Ram(0x67F), 0xD2);
  EXPECT_EQ(ring.Ram(0x600), 0xD3);  // on at the start of the buffer
  EXPECT_EQ(ring.Ram(0x601), 0xD4);
  EXPECT_EQ(ring.Ram(0x143), 0x0602);
  EXPECT_EQ(ring.Reg(10), 0x0602);
  EXPECT_EQ(ring.Ram(0x400), 0x8000);
  EXPECT_EQ(ring.Ram(0x403), cmd);
  EXPECT_EQ(ring.Ram(0x100), 0x404);
  // Plain form with alternating receive pointers: the lookup word flips to the other half.
  MirrorCopy alternating(4096, 2);
  alternating.Reg(2) = 0x1000;
  alternating.Apply(Packet(0x4000 | 0x404, {0x8000, 0x10, 0x0420, 0x2800 | (1 << 5) | 2, 5, 6}));
  EXPECT_EQ(alternating.Ram(0x141), 0x0400);
  EXPECT_EQ(alternating.Ram(0x420), 5);
  EXPECT_EQ(alternating.Reg(10), 0x0422);
  // The entry before a stack pointer at the start of the stack is its last one.
  MirrorCopy wrapped(4096, 2);
  wrapped.Apply(Packet(0x4000 | 0x400, {0x8000, 0x10, 0x0900, 0x2800 | (1 << 5) | 1, 5}));
  EXPECT_EQ(wrapped.Ram(0x4FC), 0x8000);
  EXPECT_EQ(wrapped.Ram(0x900), 5);
}

// Plain form, alternating receive pointers in force (register 2 bit 12): with the control
// words in force too (bit 1), a subaddress alternates only when its control word has bit 15
// and no buffer for this message's kind; then its lookup word flips to the other half.
TEST(UpdatePacketsTest, AReceivePointerAlternatesOnlyWhereItsControlWordSaysSo) {
  constexpr std::uint16_t kToOne = 0x0800 | (1 << 5) | 2;            // terminal 1, subaddress 1
  constexpr std::uint16_t kToAll = 0xF800 | (1 << 5) | 2;            // broadcast, subaddress 1
  constexpr std::uint16_t kFromOne = 0x0800 | 0x400 | (1 << 5) | 2;  // transmit
  constexpr std::uint16_t kUntouched = 0x7777;
  const struct {
    const char* what;
    std::uint16_t register2;
    std::uint16_t control;
    std::uint16_t cmd;
    std::uint32_t flipped;  // the lookup word that flips, 0 for none
  } cases[] = {
      {"bit 15, no buffer", 0x1002, 0x8000, kToOne, 0x141},
      {"bit 15 and a receive buffer", 0x1002, 0x8000 | (1 << 5), kToOne, 0},
      {"no bit 15", 0x1002, 0x0000, kToOne, 0},
      {"buffers of every kind, no bit 15", 0x1002, (7 << 5) | 7 | (7 << 10), kToOne, 0},
      {"a broadcast buffer does not count for a receive", 0x1002, 0x8000 | 1, kToOne, 0x141},
      {"a transmit buffer does not count for a receive", 0x1002, 0x8000 | (1 << 10), kToOne, 0x141},
      {"broadcast: its own code and pointer", 0x1003, 0x8000 | (1 << 5), kToAll, 0x181},
      {"broadcast with a broadcast buffer", 0x1003, 0x8000 | 1, kToAll, 0},
      {"broadcast buffers not separate: the receive ones", 0x1002, 0x8000 | 1, kToAll, 0x141},
      {"control words not in force: always", 0x1000, 0x0000, kToOne, 0x141},
      {"no alternating pointers: never", 0x0002, 0x8000, kToOne, 0},
      {"a transmit message: never", 0x1002, 0x8000, kFromOne, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MirrorCopy copy(4096, 2);
    copy.Reg(2) = c.register2;
    copy.Ram(0x140 + 0x60 + 1) = c.control;
    for (const std::uint32_t lookup : {0x141u, 0x161u, 0x181u}) copy.Ram(lookup) = kUntouched;
    copy.Apply(Packet(0x4000 | 0x404, {0x8000, 0x10, 0x0420, c.cmd, 5, 6}));
    EXPECT_EQ(copy.Ram(0x403), c.cmd) << "the entry was written";
    for (const std::uint32_t lookup : {0x141u, 0x161u, 0x181u})
      EXPECT_EQ(copy.Ram(lookup), lookup == c.flipped ? 0x0400 : kUntouched) << std::hex << lookup;
  }
}

TEST(UpdatePacketsTest, MonitorUpdatesWrapTheirEntryAndData) {
  MirrorCopy c(0x4000, 4);
  c.Reg(7) = 0x0700;  // data stack of 512 words
  c.Apply(Packet(0x6000 | 0x1000, {0x8000, 0x20, 0x05FF, 0x2822, 0xE1, 0xE2}));
  EXPECT_EQ(c.Ram(0x10FC), 0x8000);  // 256-word command stack: the entry before wraps
  EXPECT_EQ(c.Ram(0x10FE), 0x05FF);
  EXPECT_EQ(c.Ram(0x5FF), 0xE1);
  EXPECT_EQ(c.Ram(0x400), 0xE2);
  EXPECT_EQ(c.Ram(0x102), 0x1000);
}

TEST(UpdatePacketsTest, AMessageUpdateThatSkipsAnEntryCountsAsABreak) {
  MirrorCopy c(4096, 2);
  const auto rt = [&](std::uint16_t sp) {
    c.Apply(Packet(0x4000 | sp, {0x8000, 1, 0x900, 0x2800 | (1 << 5) | 1, 5}));
  };
  rt(0x404);
  rt(0x408);
  EXPECT_EQ(c.Mirror()->sequenceBreaks.load(), 0u);
  rt(0x410);  // 0x40C never came
  EXPECT_EQ(c.Mirror()->sequenceBreaks.load(), 1u);
  rt(0x40C);  // and now it comes late
  EXPECT_EQ(c.Mirror()->sequenceBreaks.load(), 2u);
}

TEST(UpdateRingTest, PollStopsAtTheSecondBatchStart) {
  MirrorCopy c(4096, 1);
  UpdateRing* ring = CreateUpdateRing();
  ASSERT_NE(ring, nullptr);
  c.Mirror()->updateRing = ring;
  const Bytes a = Packet(0x1000, {1}, 0xC0), b = Packet(0x1001, {2}),
              cc = Packet(0x1002, {3}, 0xC0), d = Packet(0x1003, {4});
  for (const Bytes* p : {&a, &b, &cc, &d}) {
    ASSERT_TRUE(UpdateRingWrite(ring, p->data(), static_cast<std::uint32_t>(p->size())));
  }
  EXPECT_TRUE(UsbPollUpdates(c.Mirror()));
  EXPECT_EQ(c.Ram(1), 2);
  EXPECT_EQ(c.Ram(2), 0);
  EXPECT_FALSE(UsbPollUpdates(c.Mirror()));
  EXPECT_EQ(c.Ram(3), 4);
  c.Mirror()->updateRing = nullptr;
  FreeUpdateRing(ring);
}

TEST(UpdateRingTest, APacketThatDoesNotFitIsDroppedAndWrappedOnesArriveWhole) {
  UpdateRing* ring = CreateUpdateRing();
  ASSERT_NE(ring, nullptr);
  std::vector<std::uint8_t> big(kUpdateRingBytes - 10, 0x11);
  ASSERT_TRUE(UpdateRingWrite(ring, big.data(), static_cast<std::uint32_t>(big.size())));
  const Bytes p = Packet(0x1000, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});  // 12 bytes: no room
  EXPECT_FALSE(UpdateRingWrite(ring, p.data(), static_cast<std::uint32_t>(p.size())));
  UpdateRingConsume(ring, static_cast<std::uint32_t>(big.size()));
  // The next one fits and runs across the end of the buffer; the peek gives it whole.
  ASSERT_TRUE(UpdateRingWrite(ring, p.data(), static_cast<std::uint32_t>(p.size())));
  const std::uint8_t* got = UpdateRingPeek(ring, static_cast<std::uint32_t>(p.size()));
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Bytes(got, got + p.size()), p);
  UpdateRingConsume(ring, static_cast<std::uint32_t>(p.size()));
  EXPECT_EQ(UpdateRingPeek(ring, 1), nullptr);
  FreeUpdateRing(ring);
}

// A drain applies packets that run across the ring's end, also one whose header is split.
TEST(UpdateRingTest, PacketsAcrossTheEndOfTheRingAreAppliedWhole) {
  for (const std::uint32_t before : {1u, 3u, 7u}) {
    SCOPED_TRACE(before);
    MirrorCopy c(4096, 1);
    UpdateRing* ring = CreateUpdateRing();
    ASSERT_NE(ring, nullptr);
    c.Mirror()->updateRing = ring;
    const std::vector<std::uint8_t> filler(kUpdateRingBytes - before, 0);
    ASSERT_TRUE(UpdateRingWrite(ring, filler.data(), static_cast<std::uint32_t>(filler.size())));
    UpdateRingConsume(ring, static_cast<std::uint32_t>(filler.size()));
    const Bytes a = Packet(0x1010, {0x1111, 0x2222}, 0xC0), b = Packet(0x1012, {0x3333});
    for (const Bytes* p : {&a, &b}) {
      ASSERT_TRUE(UpdateRingWrite(ring, p->data(), static_cast<std::uint32_t>(p->size())));
    }
    EXPECT_FALSE(UsbPollUpdates(c.Mirror()));
    EXPECT_EQ(c.Ram(0x10), 0x1111);
    EXPECT_EQ(c.Ram(0x11), 0x2222);
    EXPECT_EQ(c.Ram(0x12), 0x3333);
    EXPECT_EQ(UpdateRingPeek(ring, 1), nullptr) << "everything was consumed";
    c.Mirror()->updateRing = nullptr;
    FreeUpdateRing(ring);
  }
}

TEST(MirrorQueuesTest, HelpersWorkOnTheQueueLayout) {
  MirrorCopy c(4096, 1);
  HostMirror* m = c.Mirror();
  EXPECT_TRUE(MirrorQueueIsEmpty(m, 1));
  m->writeQueue.registerEntries[0] = {3, 1};
  m->writeQueue.registerCount = 1;
  EXPECT_FALSE(MirrorQueueIsEmpty(m, 1));
  EXPECT_TRUE(MirrorQueueIsEmpty(m, 2));
  EXPECT_FALSE(MirrorQueueIsEmpty(m, 3));
  EXPECT_EQ(FitCount(10, 4, 3), 3);
  EXPECT_EQ(FitCount(10, 8, 3), 1);
  EXPECT_EQ(FitCount(10, 7, 3), 2) << "items that would reach the end keep the last place free";
  EXPECT_EQ(FitCount(10, 6, 3), 3);
  EXPECT_EQ(FitCount(10, -2, 3), 3) << "the comparison is signed";
  // Register entries 1 to 2 of five.
  for (std::uint16_t i = 0; i < 5; ++i) m->writeQueue.registerEntries[i] = {i, i};
  m->writeQueue.registerCount = 5;
  RemoveMirrorQueueEntries(m, 1, 1, 1, 2);
  ASSERT_EQ(m->writeQueue.registerCount, 3u);
  EXPECT_EQ(m->writeQueue.registerEntries[0].reg, 0);
  EXPECT_EQ(m->writeQueue.registerEntries[1].reg, 3);
  EXPECT_EQ(m->writeQueue.registerEntries[2].reg, 4);
  // Leading range words.
  MirrorQueue& q = m->readQueue;
  q.rangeEntries[0] = {0x10, 5};
  q.rangeCount = 1;
  RemoveMirrorQueueEntries(m, 2, 3, 0, 2);
  ASSERT_EQ(q.rangeCount, 1u);
  EXPECT_EQ(q.rangeEntries[0].start, 0x13);
  EXPECT_EQ(q.rangeEntries[0].count, 2u);
  q.rangeEntries[0] = {0x10, 5};
  RemoveMirrorQueueEntries(m, 2, 3, 0, 4);
  EXPECT_EQ(q.rangeCount, 0u);
  // Single-word ranges.
  q.rangeEntries[0] = {0x10, 2};
  q.rangeEntries[1] = {0x20, 1};
  q.rangeEntries[2] = {0x30, 3};
  q.rangeCount = 3;
  EXPECT_EQ(CountSingleWordRanges(&q), 1);
  EXPECT_EQ(TakeSingleWordRange(&q), 0x20);
  ASSERT_EQ(q.rangeCount, 2u);
  EXPECT_EQ(q.rangeEntries[0].start, 0x10);
  EXPECT_EQ(q.rangeEntries[1].start, 0x30);
  EXPECT_EQ(TakeSingleWordRange(&q), 0);
  EXPECT_EQ(CountSingleWordRanges(nullptr), 0);
  // Compaction keeps the order of what is left.
  q.rangeEntries[0].count = 0;
  CompactMirrorRanges(&q);
  ASSERT_EQ(q.rangeCount, 1u);
  EXPECT_EQ(q.rangeEntries[0].start, 0x30);
}

}  // namespace
}  // namespace zevl2::testing
