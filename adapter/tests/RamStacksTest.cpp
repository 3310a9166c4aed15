// Command-word decoding and the access all stack kinds share, on a bus-controller command stack
// of a 64K-word board.
#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

struct DecodeCase {
  std::uint16_t cw;
  std::uint16_t options;
  std::uint16_t register9;
  std::uint16_t register7;
  std::uint16_t format, count, flags, subaddress;
};

class DecodeTest : public RamObjectTest {};

TEST_F(DecodeTest, CommandWordsDecodeToFormatCountAndFlags) {
  Open(1);
  const DecodeCase cases[] = {
      {0x0821, 0, 0, 0, 1, 1, 0, 1},         // receive, 1 word
      {0x0C20, 0, 0, 0, 2, 32, 4, 1},        // transmit, count field 0 is 32
      {0xF811, 0, 0, 0, 13, 1, 3, 0},        // broadcast mode code 17 with data
      {0xF811, 0, 0x80, 0, 5, 1, 1, 0},      // register 9 bit 7: address 31 is a terminal
      {0x0C12, 0, 0, 0, 6, 1, 5, 0},         // transmit mode code 18 with data
      {0x0802, 0, 0, 0, 4, 0, 1, 0},         // mode code without data
      {0xF803, 0, 0, 0, 12, 0, 3, 0},        // broadcast mode code without data
      {0x0BE2, 0, 0, 0, 4, 0, 1, 31},        // subaddress 31 is a mode code ...
      {0x0BE2, 0, 0, 0x0002, 1, 2, 0, 31},   // ... unless register 7 bit 1 is set
      {0x0823, 0x0800, 0, 0, 3, 3, 8, 1},    // terminal to terminal
      {0xF823, 0x0800, 0, 0, 11, 3, 10, 1},  // broadcast terminal to terminal
      {0xF825, 0, 0, 0, 9, 5, 2, 1},         // broadcast receive
  };
  for (const DecodeCase& c : cases) {
    Board(0).SetRegister(9, c.register9);
    Board(0).SetRegister(7, c.register7);
    std::uint16_t format = 99, count = 99, flags = 99, sa = 99;
    DecodeCommandWord(h_, c.options, c.cw, &format, &count, &flags, &sa);
    EXPECT_EQ(format, c.format) << std::hex << c.cw;
    EXPECT_EQ(count, c.count) << std::hex << c.cw;
    EXPECT_EQ(flags, c.flags) << std::hex << c.cw;
    EXPECT_EQ(sa, c.subaddress) << std::hex << c.cw;
  }
  std::uint16_t format = 0, count = 0;
  DecodeCommandWord(h_, 0, 0x0C21, &format, &count, nullptr, nullptr);  // optional outputs
  EXPECT_EQ(format, 2);
}

class StackAccessTest : public RamObjectTest {
 protected:
  void SetUp() override {
    Open(1);
    s_ = CreateCommandStack(h_, 10, 8);
    ASSERT_NE(s_, nullptr);
    MessageDescription d{};
    d.format = 1;
    d.commandWord1 = 0x0821;
    d.dataCount = 1;
    block_ = CreateBcMessageBlock(h_, &d);
    ASSERT_NE(block_, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(AddMessageToStack(s_, block_, 0), kOk);
    ASSERT_EQ(ActivateCommandStack(s_, 0), kOk);
  }
  std::uint16_t At(std::uint32_t entry, std::uint32_t word) {
    return static_cast<std::uint16_t>(s_->start + 4 * entry + word);
  }
  RamBlock* s_ = nullptr;
  RamBlock* block_ = nullptr;
};

TEST_F(StackAccessTest, EntriesAndTheirStatusByPosition) {
  ASSERT_EQ(WriteRam(h_, At(1, 1), 0x1234), kOk);
  EXPECT_EQ(ReadStackEntry(s_, 1, 1), 0x1234);
  EXPECT_EQ(ReadStackEntry(s_, 1, 3), block_->start);
  EXPECT_EQ(ReadStackEntry(s_, 1, 4), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  // The last entry is readable, the position one past it is not.
  ASSERT_EQ(WriteRam(h_, At(7, 0), 0x8000), kOk);
  EXPECT_EQ(ReadStackEntry(s_, 7, 0), 0x8000);
  EXPECT_EQ(ReadStackEntry(s_, 8, 0), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrStackEntry);
  // Special numbers are refused by the plain reader and resolved by the status.
  EXPECT_EQ(ReadStackEntry(s_, kEntryLastWritten, 0), 0);
  EXPECT_EQ(GetLastErrorCode(), kErrStackEntry);
  EXPECT_EQ(GetStackEntryStatus(s_, kEntryLastWritten), 2);  // pointer at start: the last entry
  ASSERT_EQ(WriteRam(h_, At(7, 0), 0xC000), kOk);
  EXPECT_EQ(GetStackEntryStatus(s_, 7), 1);
  EXPECT_EQ(GetStackEntryStatus(s_, 0), 0);
}

TEST_F(StackAccessTest, SpecialPositionsResolveAroundTheReadPositionAndThePointer) {
  EXPECT_EQ(ResolveStackIndex(s_, kEntryBeforeRead), 7u);  // read position at the start
  EXPECT_EQ(ResolveStackIndex(s_, kEntryAtRead), 0u);
  SetStackReadPosition(s_, 2);
  EXPECT_EQ(ResolveStackIndex(s_, kEntryBeforeRead), 1u);
  ASSERT_EQ(WriteRam(h_, kStackAreaA, At(3, 0)), kOk);
  EXPECT_EQ(ResolveStackIndex(s_, kEntryLastWritten), 2u);
  EXPECT_EQ(ResolveStackIndex(s_, 5), 0u);
  EXPECT_EQ(GetLastErrorCode(), kErrBadArgument);
  ASSERT_EQ(WriteRam(h_, kStackAreaA, 0xF000), kOk);  // a pointer outside the stack
  EXPECT_EQ(ResolveStackIndex(s_, kEntryLastWritten), 0u);
  EXPECT_EQ(GetLastErrorCode(), kErrStackEntry);
}

TEST_F(StackAccessTest, FindStackEntryFollowsTheAdapter) {
  // Read to one past the end while the adapter began again at entry 0.
  SetStackReadPosition(s_, 8);
  ASSERT_EQ(WriteRam(h_, kStackAreaA, At(1, 0)), kOk);
  std::uint32_t request = kEntryAtRead;
  ASSERT_EQ(FindStackEntry(s_, &request), kOk);
  EXPECT_EQ(request, 0u);
  // Nothing new when the adapter's pointer stands at the read position.
  SetStackReadPosition(s_, 1);
  request = kEntryAtRead;
  EXPECT_EQ(FindStackEntry(s_, &request), kErrNothingNew);
  // The last written entry must be complete.
  request = kEntryLastWritten;
  EXPECT_EQ(FindStackEntry(s_, &request), kErrIncomplete);
  ASSERT_EQ(WriteRam(h_, At(0, 0), 0x8000), kOk);
  ASSERT_EQ(FindStackEntry(s_, &request), kOk);
  EXPECT_EQ(request, 0u);
  request = kEntryBeforeRead;
  ASSERT_EQ(FindStackEntry(s_, &request), kOk);
  EXPECT_EQ(request, 0u);
}

TEST_F(StackAccessTest, PointerMovesHandlersAndFreeing) {
  EXPECT_EQ(MoveStackPointer(s_, 1), kErrWrongObject);  // bus-controller stacks are not moved
  EXPECT_EQ(SetStackPointers(s_, 2), kOk);
  EXPECT_EQ(ReadRam(h_, kStackAreaA), At(2, 0));
  EXPECT_EQ(ResolveStackIndex(s_, kEntryAtRead), 2u);
  MessageDescription out{};
  EXPECT_EQ(CallStackHandler(block_, 0, &out), kErrWrongObject);
  EXPECT_EQ(CallStackHandler(nullptr, 0, &out), kErrNotRamObject);
  EXPECT_EQ(CallStackHandler(s_, 1, &out), kOk);
  EXPECT_EQ(out.commandWord1, 0x0821);
  EXPECT_EQ(h_->stackSlots[0], s_);
  EXPECT_EQ(FreeStackObject(s_), kOk);
  EXPECT_EQ(h_->stackSlots[0], nullptr);
}

}  // namespace
}  // namespace zevl2::testing
