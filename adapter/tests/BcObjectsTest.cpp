// Bus-controller message blocks and command stacks in adapter RAM: layouts, words, edits,
// activation and what freeing a block does to the stacks that name it.
#include <algorithm>
#include <vector>

#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

MessageDescription Message(std::uint16_t format, std::uint16_t cw1, std::uint16_t count,
                           std::uint16_t cw2 = 0, std::uint16_t options = 0) {
  MessageDescription d{};
  d.format = format;
  d.commandWord1 = cw1;
  d.commandWord2 = cw2;
  d.dataCount = count;
  d.options = options;
  for (std::uint16_t i = 0; i < 32; ++i) d.dataWords[i] = static_cast<std::uint16_t>(0xD000 + i);
  return d;
}

class BcObjectsTest : public RamObjectTest {
 protected:
  void SetUp() override { Open(1); }
  std::vector<std::uint16_t> Words(const RamBlock* b) {
    std::vector<std::uint16_t> w(b->size);
    EXPECT_EQ(ReadRamBlock(h_, b->start, w.data(), static_cast<std::uint16_t>(w.size())), kOk);
    return w;
  }
};

TEST(BcLayoutTest, EveryBlockKindDecodesToItsLayout) {
  struct Case {
    std::uint16_t control, cw1;
    std::uint16_t format, count, length, cw2, data, s1, s2, loop;
  };
  // CW1 counts 3 words (or carries a mode code with or without data).
  const Case cases[] = {
      {0, 0x0823, 1, 3, 7, 0, 2, 6, 0, 5},          {0, 0x0C23, 2, 3, 7, 0, 4, 3, 0, 2},
      {1, 0x0823, 3, 3, 9, 2, 5, 4, 8, 3},          {2, 0xF823, 9, 3, 6, 0, 2, 0, 0, 5},
      {3, 0xF823, 11, 3, 8, 2, 5, 4, 0, 3},         {4, 0x0C12, 6, 1, 5, 0, 4, 3, 0, 2},
      {4, 0x0811, 5, 1, 5, 0, 2, 4, 0, 3},          {4, 0x0C02, 4, 0, 4, 0, 0, 3, 0, 2},
      {6, 0xF811, 13, 1, 4, 0, 2, 0, 0, 3},         {6, 0xFC01, 12, 0, 3, 0, 0, 0, 0, 2},
      {0xFFF8, 0x0820, 1, 32, 36, 0, 2, 35, 0, 34},
  };
  for (const Case& c : cases) {
    BcBlockLayout l{};
    std::uint16_t length = 0;
    ASSERT_EQ(DescribeBcBlock(c.control, c.cw1, &length, &l), kOk);
    EXPECT_EQ(l.format, c.format) << c.control << " " << std::hex << c.cw1;
    EXPECT_EQ(l.dataCount, c.count) << l.format;
    EXPECT_EQ(length, c.length) << l.format;
    EXPECT_EQ(l.commandWord2Index, c.cw2) << l.format;
    EXPECT_EQ(l.dataIndex, c.data) << l.format;
    EXPECT_EQ(l.statusWord1Index, c.s1) << l.format;
    EXPECT_EQ(l.statusWord2Index, c.s2) << l.format;
    EXPECT_EQ(l.loopbackIndex, c.loop) << l.format;
    EXPECT_EQ(l.controlWord, c.control);
  }
  BcBlockLayout l{};
  EXPECT_EQ(DescribeBcBlock(5, 0x0821, nullptr, &l), kErrFormat);
  EXPECT_EQ(DescribeBcBlock(7, 0x0821, nullptr, &l), kErrFormat);
}

TEST_F(BcObjectsTest, BlocksHoldTheirWordsByLayout) {
  const MessageDescription d1 = Message(1, 0x0823, 3, 0, 0x0085);
  RamBlock* b1 = CreateBcMessageBlock(h_, &d1);
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->tag, kBcBlockTag);
  EXPECT_EQ(Words(b1), (std::vector<std::uint16_t>{0x0080, 0x0823, 0xD000, 0xD001, 0xD002, 0, 0}));
  EXPECT_EQ(ReadBcMessageWord(b1, kBcWordStatus2), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNoSuchWord);
  EXPECT_EQ(ReadBcMessageWord(b1, 3), 0);  // beyond the block's 3 data words
  EXPECT_EQ(GetLastErrorCode(), kErrNoSuchWord);
  EXPECT_EQ(ReadBcMessageWord(b1, 40), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);

  const MessageDescription d3 = Message(3, 0x0820, 32, 0x1420);
  RamBlock* b3 = CreateBcMessageBlock(h_, &d3);
  ASSERT_NE(b3, nullptr);
  EXPECT_EQ(b3->size, 38u);
  ASSERT_EQ(WriteRam(h_, static_cast<std::uint16_t>(b3->start + 37), 0x4321), kOk);
  EXPECT_EQ(ReadBcMessageWord(b3, kBcWordStatus2), 0x4321);
  EXPECT_EQ(ReadBcMessageWord(b3, kBcWordCw2), 0x1420);
  EXPECT_EQ(ReadBcMessageWord(b3, 31), 0xD01F);
  ASSERT_EQ(WriteBcMessageWord(b3, kBcWordControl, 0xFFFF), kOk);
  EXPECT_EQ(ReadBcMessageWord(b3, kBcWordControl), 0xFFF9);  // the kind stays
  std::uint16_t buffer[40] = {};
  EXPECT_EQ(ReadBcMessageData(b3, buffer, 40), 32);
  EXPECT_EQ(buffer[31], 0xD01F);

  ASSERT_EQ(WriteBcMessageWord(b1, kBcWordCount, 5), kOk);
  EXPECT_EQ(ReadBcMessageWord(b1, kBcWordCw1), 0x0825);
  const std::uint16_t news[2] = {0x1111, 0x2222};
  EXPECT_EQ(WriteBcMessageData(b1, news, 2), 2);
  MessageDescription out{};
  ASSERT_EQ(WriteBcMessageWord(b3, kBcWordLoopback, 0x0777), kOk);
  ASSERT_EQ(ReadBcMessage(b3, &out), kOk);
  EXPECT_EQ(out.format, 3);
  EXPECT_EQ(out.dataCount, 32);
  EXPECT_EQ(out.commandWord2, 0x1420);
  EXPECT_EQ(out.statusWord2, 0x4321);
  EXPECT_EQ(out.reserved[0], 0x0777);

  const MessageDescription bad = Message(7, 0x0821, 1);
  EXPECT_EQ(CreateBcMessageBlock(h_, &bad), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrFormat);
  EXPECT_EQ(ReadBcMessageWord(reinterpret_cast<RamBlock*>(h_), 33), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNotRamObject);
}

TEST_F(BcObjectsTest, ModeCodeBlocksCarryTheirOneDataWord) {
  const MessageDescription d5 = Message(5, 0x0811, 1);
  RamBlock* b5 = CreateBcMessageBlock(h_, &d5);
  ASSERT_NE(b5, nullptr);
  EXPECT_EQ(Words(b5), (std::vector<std::uint16_t>{0x0004, 0x0811, 0xD000, 0, 0}));
  const MessageDescription d6 = Message(6, 0x0C12, 1);
  RamBlock* b6 = CreateBcMessageBlock(h_, &d6);
  ASSERT_NE(b6, nullptr);
  EXPECT_EQ(Words(b6), (std::vector<std::uint16_t>{0x0004, 0x0C12, 0, 0, 0}));
  const MessageDescription d4 = Message(4, 0x0C02, 0);
  RamBlock* b4 = CreateBcMessageBlock(h_, &d4);
  ASSERT_NE(b4, nullptr);
  std::uint16_t buffer[2] = {};
  EXPECT_EQ(ReadBcMessageData(b4, buffer, 2), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrNoSuchWord);
}

TEST_F(BcObjectsTest, BlocksDoNotCrossA256WordBoundaryUnlessAllowed) {
  // Free from 0x1FA on, across the boundary at 0x200.
  ASSERT_NE(ClaimRamBlock(h_, 0, 0x100), nullptr);
  ASSERT_NE(ClaimRamBlock(h_, 0x108, 0x1FA - 0x108), nullptr);
  const MessageDescription d = Message(1, 0x0826, 6);  // 10 words
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->start, 0x200);
  ASSERT_EQ(FreeRamObject(b), kOk);
  ASSERT_EQ(SetRegisterBits(h_, BitCode(2, 0x0400), 1), kOk);
  RamBlock* anywhere = CreateBcMessageBlock(h_, &d);
  ASSERT_NE(anywhere, nullptr);
  EXPECT_EQ(anywhere->start, 0x1FA);
}

// A frame time too short for the gaps is raised to the next whole hundred of gap time.
TEST_F(BcObjectsTest, FrameTimeIsRaisedToCoverTheGapsRoundedUp) {
  const MessageDescription d = Message(1, 0x0821, 1);
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  ASSERT_NE(b, nullptr);
  struct Row {
    std::uint16_t frameTime;
    std::vector<std::uint16_t> gaps;
    bool enough;
    std::uint16_t after;
  };
  const Row rows[] = {
      {1, {150}, false, 2},     {10, {600, 401}, false, 11}, {10, {600, 400}, true, 10},
      {10, {999, 1}, true, 10}, {3, {1, 1, 299}, false, 4},  {0, {1}, false, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "frame time " << r.frameTime << ", " << r.gaps.size() << " gaps");
    RamBlock* s = CreateCommandStack(h_, r.frameTime, 8);
    ASSERT_NE(s, nullptr);
    for (std::uint16_t gap : r.gaps) ASSERT_EQ(AddMessageToStack(s, b, gap), kOk);
    EXPECT_EQ(CheckFrameTime(s, 1), r.enough);
    EXPECT_EQ(GetCommandStackInfo(s, 0), r.after);
    EXPECT_TRUE(CheckFrameTime(s, 0));
    ASSERT_EQ(FreeStackObject(s), kOk);
  }
}

TEST_F(BcObjectsTest, StacksAreBoundByRegister7AndActivateIntoTheirArea) {
  EXPECT_EQ(CreateCommandStack(h_, 10, 65), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrStackFull);
  RamBlock* s = CreateCommandStack(h_, 10, 8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start % 4, 0);
  const MessageDescription d = Message(1, 0x0821, 1);
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  for (std::uint16_t gap : {600, 500, 0}) ASSERT_EQ(AddMessageToStack(s, b, gap), kOk);
  EXPECT_EQ(ReadStackEntry(s, 1, 2), 500);
  EXPECT_EQ(ReadStackEntry(s, 1, 3), b->start);
  EXPECT_EQ(GetCommandStackInfo(s, 1), 3);
  EXPECT_EQ(GetCommandStackInfo(s, 2), 8);
  EXPECT_EQ(GetCommandStackInfo(s, 3), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  EXPECT_EQ(SetCommandStackInfo(s, 1, 4), kErrBadArgument);
  EXPECT_FALSE(CheckFrameTime(s, 0));
  EXPECT_EQ(GetCommandStackInfo(s, 0), 10);
  EXPECT_FALSE(CheckFrameTime(s, 1));
  EXPECT_EQ(GetCommandStackInfo(s, 0), 11);
  EXPECT_TRUE(CheckFrameTime(s, 1));

  ASSERT_EQ(ActivateCommandStack(s, 2), kOk);
  EXPECT_EQ(ReadRam(h_, 0x100), s->start);
  EXPECT_EQ(ReadRam(h_, 0x101), 0xFFFC);
  EXPECT_EQ(ReadRam(h_, 0x102), s->start);
  EXPECT_EQ(ReadRam(h_, 0x103), 0xFFFC);
  EXPECT_EQ(ReadRegister(h_, 13), 11);
  EXPECT_TRUE(TestRegisterBits(h_, BitCode(1, 0x0100)));
  EXPECT_EQ(ActivateCommandStack(s, 0), kErrInUse);

  RamBlock* second = CreateCommandStack(h_, 5, 4);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(ActivateCommandStack(second, 0), kOk);
  EXPECT_EQ(RestartCommandStack(s), kErrStackIdle);
  ASSERT_EQ(WriteRam(h_, 0x100, 0x1234), kOk);
  ASSERT_EQ(RestartCommandStack(second), kOk);
  EXPECT_EQ(ReadRam(h_, 0x100), second->start);
  EXPECT_EQ(ReadRam(h_, 0x101), 0xFFFF);
}

TEST_F(BcObjectsTest, StackEditsAndRefusals) {
  RamBlock* s = CreateCommandStack(h_, 10, 2);
  const MessageDescription d = Message(1, 0x0821, 1);
  RamBlock* a = CreateBcMessageBlock(h_, &d);
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  ASSERT_TRUE(s && a && b);
  EXPECT_EQ(AddMessageToStack(a, a, 0), kErrWrongObject);
  EXPECT_EQ(AddMessageToStack(s, s, 0), kErrWrongObject);
  RamBlock* list[] = {a, a, nullptr};
  EXPECT_EQ(AddMessageListToStack(s, list, nullptr), kOk);
  EXPECT_EQ(AddMessageToStack(s, b, 0), kErrStackFull);
  EXPECT_EQ(GetStackMessage(s, 2), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrStackEntry);
  ASSERT_EQ(WriteRam32(h_, s->start + 4, 0xFFFFFFFFu), kOk);
  EXPECT_EQ(ReplaceStackMessage(s, 1, b), a);
  EXPECT_EQ(GetStackMessage(s, 1), b);
  EXPECT_EQ(Ram32(static_cast<std::uint16_t>(s->start + 4)), 0u);  // status and time tag cleared
  EXPECT_EQ(ReadStackEntry(s, 1, 3), b->start);

  RamBlock* t = CreateCommandStack(h_, 10, 4);
  const std::uint16_t indices[] = {1, 0, 2, 0xFFFF};
  RamBlock* const blocks[] = {a, b};
  EXPECT_EQ(AddIndexedMessagesToStack(t, indices, blocks, 2, nullptr), kErrBadArgument);
  EXPECT_EQ(GetCommandStackInfo(t, 1), 2);  // the two before the bad index went in
  EXPECT_EQ(GetStackMessage(t, 0), b);
}

TEST_F(BcObjectsTest, AFreedBlockLeavesNoEntryBehind) {
  RamBlock* s = CreateCommandStack(h_, 10, 4);
  const MessageDescription d = Message(1, 0x0821, 1);
  RamBlock* a = CreateBcMessageBlock(h_, &d);
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  RamBlock* c = CreateBcMessageBlock(h_, &d);
  RamBlock* const list[] = {a, b, c, nullptr};
  const std::uint16_t gaps[] = {10, 20, 30};
  ASSERT_EQ(AddMessageListToStack(s, list, gaps), kOk);
  ASSERT_EQ(ActivateCommandStack(s, 0), kOk);
  const std::uint16_t cStart = c->start;
  ASSERT_EQ(FreeRamObject(b), kOk);
  EXPECT_EQ(GetCommandStackInfo(s, 1), 2);
  EXPECT_EQ(GetStackMessage(s, 1), c);
  EXPECT_EQ(ReadStackEntry(s, 1, 2), 30);
  EXPECT_EQ(ReadStackEntry(s, 1, 3), cStart);
  EXPECT_EQ(ReadStackEntry(s, 2, 3), 0);
  EXPECT_EQ(ReadRam(h_, 0x101), 0xFFFD);  // two messages left to run
  // A message the adapter has already run: its pointer steps back with the entries.
  ASSERT_EQ(WriteRam(h_, 0x100, static_cast<std::uint16_t>(s->start + 8)), kOk);
  ASSERT_EQ(FreeRamObject(a), kOk);
  EXPECT_EQ(ReadRam(h_, 0x100), s->start + 4);
  EXPECT_EQ(GetStackMessage(s, 0), c);
}

TEST_F(BcObjectsTest, ActivationNeedsTheModeAndTheStackArea) {
  RamBlock* s = CreateCommandStack(h_, 10, 4);
  ASSERT_EQ(ServiceAreaControl(h_, 4, 0x01), kOk);
  EXPECT_EQ(ActivateCommandStack(s, 0), kErrServiceArea);
  h_->mode = 2;
  EXPECT_EQ(ActivateCommandStack(s, 0), kErrWrongMode);
  EXPECT_EQ(RestartCommandStack(s), kErrWrongMode);
}

TEST_F(BcObjectsTest, EntriesReadBackWithStatusAndTimeTag) {
  RamBlock* s = CreateCommandStack(h_, 10, 4);
  const MessageDescription d = Message(2, 0x0C22, 2);
  RamBlock* b = CreateBcMessageBlock(h_, &d);
  ASSERT_EQ(AddMessageToStack(s, b, 0), kOk);
  ASSERT_EQ(ActivateCommandStack(s, 0), kOk);
  ASSERT_EQ(WriteRam32(h_, s->start, 0x00558010u), kOk);  // status 0x8010, time tag 0x0055
  MessageDescription out{};
  ASSERT_EQ(ReadBcStackEntry(s, 0, &out), kOk);
  EXPECT_EQ(out.reserved[1], 0x8010);
  EXPECT_EQ(out.reserved[2], 0x0055);
  EXPECT_EQ(out.dataCount, 2);
  EXPECT_EQ(ResolveStackIndex(s, kEntryAtRead), 1u);
  // Without a good data transfer an enhanced adapter reports no received data.
  ASSERT_EQ(SetRegisterBits(h_, BitCode(7, 0x8000), 1), kOk);
  ASSERT_EQ(WriteRam(h_, s->start, 0x8000), kOk);
  ASSERT_EQ(ReadBcStackEntry(s, 0, &out), kOk);
  EXPECT_EQ(out.dataCount, 0);
  EXPECT_EQ(ReadBcStackEntry(s, 1, &out), kErrStackEntry);
}

}  // namespace
}  // namespace zevl2::testing
