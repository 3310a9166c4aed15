// Two boards on one bus line: board 0 in bus-controller mode, board 1 a remote terminal at
// address 5 working from its tables, buffers and command stack; a terminal model at address 1.
#include <algorithm>

#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

const std::string kTwoBoards = BoardSection(3, kQc430Ids, "bus = cable") +
                               "[terminal]\naddress = 1\ndata.3 = 0x1111, 0x2222, 0x3333\n" +
                               BoardSection(3, kQc430Ids, "bus = cable\nrt_address = 5");

class RtRunTest : public RamObjectTest {
 protected:
  void SetUp() override {
    Open(1, {}, kTwoBoards);
    rt_ = OpenAdapter(1);
    ASSERT_NE(rt_, nullptr);
    ASSERT_EQ(SetMode(rt_, 2), kOk);
    // Enhanced mode with control words, mode-code tables and the subaddress (busy) bits.
    ASSERT_EQ(SetRegisterBits(rt_, BitCode(7, 0x8001), 1), kOk);
    ASSERT_EQ(SetRegisterBits(rt_, BitCode(2, 0x2002), 1), kOk);
    ASSERT_EQ(rt_->serviceAreasInUse & 0xF5, 0xF5);
    stack_ = CreateRtCommandStack(rt_);
    ASSERT_NE(stack_, nullptr);
    ASSERT_EQ(ActivateRtCommandStack(stack_, 0), kOk);
  }
  void TearDown() override {
    if (rt_) CloseAdapter(rt_);
    RamObjectTest::TearDown();
  }
  RamBlock* Block(std::uint16_t format, std::uint16_t cw1, std::uint16_t cw2 = 0) {
    MessageDescription d{};
    d.format = format;
    d.commandWord1 = cw1;
    d.commandWord2 = cw2;
    d.dataCount = static_cast<std::uint16_t>((cw1 & 31) == 0 ? 32 : cw1 & 31);
    for (std::uint16_t i = 0; i < 32; ++i) d.dataWords[i] = static_cast<std::uint16_t>(cw1 + i);
    return CreateBcMessageBlock(h_, &d);
  }
  RamBlock* Run(const std::vector<RamBlock*>& blocks) {
    RamBlock* s = CreateCommandStack(h_, 100, static_cast<std::uint16_t>(blocks.size()));
    EXPECT_NE(s, nullptr);
    for (RamBlock* b : blocks) EXPECT_EQ(AddMessageToStack(s, b, 0), kOk);
    EXPECT_EQ(ActivateCommandStack(s, 0), kOk);
    EXPECT_EQ(WriteCommandRegister(h_, 2), kOk);
    return s;
  }
  MessageDescription BcEntry(RamBlock* s, std::uint32_t i) {
    MessageDescription out{};
    EXPECT_EQ(ReadBcStackEntry(s, i, &out), kOk) << i;
    return out;
  }
  MessageDescription RtEntry(std::uint32_t i) {
    MessageDescription out{};
    EXPECT_EQ(CallStackHandler(stack_, i, &out), kOk) << i;
    return out;
  }
  AdapterHandle* rt_ = nullptr;
  RamBlock* stack_ = nullptr;
};

TEST_F(RtRunTest, TheTerminalBoardAnswersFromItsBuffersAndRecordsEveryMessage) {
  RamBlock* rx = CreateRtDataBlock(rt_, kRtSingle, 0);
  RamBlock* tx = CreateRtDataBlock(rt_, kRtSingle, 0);
  RamBlock* ring = CreateRtDataBlock(rt_, 1, 0);
  ASSERT_TRUE(rx && tx && ring);
  ASSERT_EQ(MapRtSubaddress(rt_, 1, kRtReceive, rx, 0), kOk);
  ASSERT_EQ(MapRtSubaddress(rt_, 2, kRtTransmit, tx, 0), kOk);
  ASSERT_EQ(MapRtSubaddress(rt_, 3, kRtReceive, ring, 0), kOk);
  const std::uint16_t out[3] = {0x7001, 0x7002, 0x7003};
  ASSERT_EQ(WriteRtData(tx, out, 0, 3, 0), 3);
  ASSERT_EQ(WriteModeCodeData(rt_, 0x2C10, 0xBEEF), kOk);  // transmit vector word

  struct Case {
    std::uint16_t format, cw1, cw2;
    std::uint16_t status;             // what the bus controller got
    std::vector<std::uint16_t> data;  // the data words of the message, as both sides see them
  };
  const std::vector<Case> cases = {
      {1, 0x2823, 0, 0x2800, {0x2823, 0x2824, 0x2825}},
      {2, 0x2C43, 0, 0x2800, {0x7001, 0x7002, 0x7003}},
      {1, 0x2864, 0, 0x2800, {0x2864, 0x2865, 0x2866, 0x2867}},
      {1, 0x2862, 0, 0x2800, {0x2862, 0x2863}},
      {5, 0x2811, 0, 0x2800, {0x2811}},
      {6, 0x2C10, 0, 0x2800, {0xBEEF}},
      {3, 0x2882, 0x0C62, 0x2800, {0x1111, 0x2222}},  // from the terminal model to the board
  };
  std::vector<RamBlock*> blocks;
  for (const Case& c : cases) blocks.push_back(Block(c.format, c.cw1, c.cw2));
  RamBlock* s = Run(blocks);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const MessageDescription bc = BcEntry(s, static_cast<std::uint32_t>(i));
    EXPECT_EQ(bc.reserved[1] & (kBcEndOfMessage | kBcErrorFlag | kBcStatusSet), kBcEndOfMessage)
        << i;
    EXPECT_EQ(c.format == 3 ? bc.statusWord2 : bc.statusWord1, c.status) << i;
    const MessageDescription rt = RtEntry(static_cast<std::uint32_t>(i));
    EXPECT_EQ(rt.commandWord1, c.cw1) << i;
    EXPECT_EQ(rt.reserved[1] & (kRtEndOfMessage | kRtErrorFlag), kRtEndOfMessage) << i;
    ASSERT_EQ(rt.dataCount, c.data.size()) << i;
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), rt.dataWords)) << i;
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), bc.dataWords)) << i;
  }
  EXPECT_EQ(RtEntry(6).reserved[1] & kRtRtToRt, kRtRtToRt);
  std::uint16_t words[3] = {};
  EXPECT_EQ(ReadRtData(rx, words, 0, 3, 0), 3);
  EXPECT_EQ(words[2], 0x2825);
  EXPECT_EQ(ReadRam(rt_, kRtDefaultArea + 1), 0x2222);  // subaddress 4 has no block of its own
  EXPECT_EQ(ReadModeCodeData(rt_, 0x2811), 0x2811);     // the data word of mode code 17
  // The circular buffer took six words in two messages, and its pointer moved on by them.
  std::uint16_t ringWords[10] = {};
  ASSERT_EQ(ReadRtCircular(ring, ringWords, 10), 6);
  EXPECT_EQ(ringWords[4], 0x2862);
  EXPECT_EQ(ReadRam(rt_, 0x143), ring->start + 6);
  // The stack pointer stands after the seventh entry.
  EXPECT_EQ(ReadRam(rt_, 0x100), stack_->start + 4 * 7);
}

TEST_F(RtRunTest, TheTerminalModelTakesDataFromTheTerminalBoard) {
  RamBlock* tx = CreateRtDataBlock(rt_, kRtSingle, 0);
  ASSERT_EQ(MapRtSubaddress(rt_, 2, kRtTransmit, tx, 0), kOk);
  const std::uint16_t out[2] = {0x6001, 0x6002};
  ASSERT_EQ(WriteRtData(tx, out, 0, 2, 0), 2);
  // Board 5 sends two words to the model at address 1, which then gives them back.
  RamBlock* s = Run({Block(3, 0x0882, 0x2C42), Block(2, 0x0C82)});
  const MessageDescription transfer = BcEntry(s, 0);
  EXPECT_EQ(transfer.reserved[1], kBcEndOfMessage | kBcGoodDataBlock);
  EXPECT_EQ(transfer.statusWord1, 0x2800);  // the transmitting board
  EXPECT_EQ(transfer.statusWord2, 0x0800);  // the receiving model
  const MessageDescription back = BcEntry(s, 1);
  EXPECT_EQ(back.dataWords[0], 0x6001);
  EXPECT_EQ(back.dataWords[1], 0x6002);
  EXPECT_EQ(RtEntry(0).commandWord1, 0x2C42);  // the board recorded its part only
  EXPECT_EQ(ReadRam(rt_, 0x100), stack_->start + 4);
}

TEST_F(RtRunTest, TablesGiveMEAndBusyAndKeepTheDataOut) {
  RamBlock* rx = CreateRtDataBlock(rt_, kRtSingle, 0);
  ASSERT_EQ(MapRtSubaddress(rt_, 5, kRtReceive, rx, 0), kOk);
  const std::uint16_t before[2] = {0xAAAA, 0xAAAA};
  ASSERT_EQ(WriteRtData(rx, before, 0, 2, 0), 2);
  ASSERT_EQ(SetIllegalCommandBits(rt_, 0x28A2, 0x28A2, 1), kOk);  // 2 words to subaddress 5
  EXPECT_TRUE(IsCommandIllegal(rt_, 0x28A2));
  ASSERT_EQ(SetSubaddressBits(rt_, 0x28C0, 0x28C0, 1), kOk);  // subaddress 6 busy
  RamBlock* s = Run({Block(1, 0x28A2), Block(1, 0x28A1), Block(1, 0x28C2), Block(4, 0x2C02)});
  const MessageDescription illegal = BcEntry(s, 0);
  EXPECT_EQ(illegal.statusWord1, 0x2800 | 0x0400);  // ME
  EXPECT_EQ(illegal.reserved[1] & kBcStatusSet, kBcStatusSet);
  EXPECT_EQ(RtEntry(0).reserved[1] & kRtIllegalCommand, kRtIllegalCommand);
  std::uint16_t words[2] = {};
  ASSERT_EQ(ReadRtData(rx, words, 0, 2, 0), 2);
  EXPECT_EQ(words[1], 0xAAAA);  // not stored
  EXPECT_EQ(words[0], 0x28A1);  // the legal one-word message was
  EXPECT_EQ(BcEntry(s, 1).statusWord1, 0x2800);
  EXPECT_EQ(BcEntry(s, 2).statusWord1, 0x2800 | 0x0008);  // busy
  EXPECT_EQ(RtEntry(2).reserved[1] & kRtBusyAnswered, kRtBusyAnswered);
  EXPECT_EQ(BcEntry(s, 3).statusWord1, 0x2808);  // transmit status: the busy one before
}

TEST_F(RtRunTest, ADoubleBufferSwitchesHalvesAfterEachMessage) {
  RamBlock* dbl = CreateRtDataBlock(rt_, kRtDouble, 0);
  ASSERT_NE(dbl, nullptr);
  ASSERT_EQ(MapRtSubaddress(rt_, 7, kRtReceive, dbl, 0), kOk);
  EXPECT_EQ(ReadRam(rt_, 0x1A7) & 0x8000, 0x8000);  // double buffering switched on
  Run({Block(1, 0x28E2), Block(1, 0x28E1)});
  EXPECT_EQ(ReadStackEntry(stack_, 0, 2), dbl->start);
  EXPECT_EQ(ReadStackEntry(stack_, 1, 2), dbl->start + 32);
  EXPECT_EQ(ReadRam(rt_, 0x147), dbl->start);  // twice switched
  EXPECT_EQ(RtEntry(0).dataWords[1], 0x28E3);
  std::uint16_t w = 0;
  ASSERT_EQ(ReadRtData(dbl, &w, 0, 1, kAccessOtherHalf), 1);  // the half last written
  EXPECT_EQ(w, 0x28E1);
}

TEST_F(RtRunTest, ObjectsOfOneBoardStayOutOfTheOthersStacksAndTables) {
  RamBlock* s = CreateCommandStack(h_, 10, 2);
  MessageDescription d{};
  d.format = 4;
  d.commandWord1 = 0x2C02;
  RamBlock* foreign = CreateBcMessageBlock(rt_, &d);
  ASSERT_TRUE(s && foreign);
  EXPECT_EQ(AddMessageToStack(s, foreign, 0), kErrOtherHandle);
  EXPECT_EQ(ReplaceStackMessage(s, 0, foreign), nullptr);
  RamBlock* other = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(MapRtSubaddress(rt_, 1, kRtReceive, other, 0), kErrOtherHandle);
}

TEST_F(RtRunTest, TheCommandStackWrapsAroundItsSize) {
  ASSERT_EQ(RtStackWords(rt_), 256);  // 64 entries
  RamBlock* first = Block(4, 0x2C01);
  RamBlock* second = Block(4, 0x2C02);
  Run(std::vector<RamBlock*>(64, first));
  EXPECT_EQ(ReadRam(rt_, 0x100), stack_->start);  // round once
  Run(std::vector<RamBlock*>(6, second));
  EXPECT_EQ(ReadRam(rt_, 0x100), stack_->start + 24);
  std::uint32_t last = kEntryLastWritten;
  ASSERT_EQ(FindStackEntry(stack_, &last), kOk);
  EXPECT_EQ(last, 5u);
  EXPECT_EQ(ReadStackEntry(stack_, 5, 3), 0x2C02);
  EXPECT_EQ(ReadStackEntry(stack_, 6, 3), 0x2C01);
  std::uint16_t cw = 0;
  ASSERT_EQ(ReadRtModeCodeEntry(stack_, kEntryLastWritten, &cw, nullptr), kOk);
  EXPECT_EQ(cw, 0x2C02);
}

}  // namespace
}  // namespace zevl2::testing
