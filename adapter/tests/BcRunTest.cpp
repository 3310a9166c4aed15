// A board in bus-controller mode running command stacks against the bench's terminal models:
// what the board writes back into the stack entries and message blocks.
#include <algorithm>

#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

const std::string kTerminals =
    "[terminal]\naddress = 1\ndata.3 = 0x1111, 0x2222, 0x3333\nbit_word = 0x0B17\n"
    "rx_counts.5 = 1-4\n[terminal 2]\naddress = 2\n";

class BcRunTest : public RamObjectTest {
 protected:
  void SetUp() override { Open(1, {}, BoardSection(3, kQc430Ids) + kTerminals); }

  RamBlock* Block(std::uint16_t format, std::uint16_t cw1, std::uint16_t cw2 = 0,
                  std::uint16_t options = 0) {
    MessageDescription d{};
    d.format = format;
    d.commandWord1 = cw1;
    d.commandWord2 = cw2;
    d.options = options;
    d.dataCount = static_cast<std::uint16_t>((cw1 & 31) == 0 ? 32 : cw1 & 31);
    for (std::uint16_t i = 0; i < 32; ++i) d.dataWords[i] = static_cast<std::uint16_t>(0xA000 + i);
    RamBlock* b = CreateBcMessageBlock(h_, &d);
    EXPECT_NE(b, nullptr) << format;
    return b;
  }
  // A stack of the blocks, activated in area A and run once.
  RamBlock* Run(const std::vector<RamBlock*>& blocks, std::uint32_t activation = 0) {
    RamBlock* s = CreateCommandStack(h_, 100, static_cast<std::uint16_t>(blocks.size()));
    EXPECT_NE(s, nullptr);
    for (RamBlock* b : blocks) EXPECT_EQ(AddMessageToStack(s, b, 0), kOk);
    EXPECT_EQ(ActivateCommandStack(s, activation), kOk);
    EXPECT_EQ(WriteCommandRegister(h_, 2), kOk);
    return s;
  }
  MessageDescription Entry(RamBlock* s, std::uint32_t i) {
    MessageDescription out{};
    EXPECT_EQ(CallStackHandler(s, i, &out), kOk) << i;
    return out;
  }
};

TEST_F(BcRunTest, EveryFormatRunsAgainstTheTerminals) {
  struct Case {
    std::uint16_t format, cw1, cw2;
    std::uint16_t blockStatus;  // beyond end of message
    std::uint16_t status1, status2;
    std::uint16_t loopback;           // the last word the board sent, as it came back
    std::vector<std::uint16_t> data;  // what the block holds after the run
  };
  const std::vector<Case> cases = {
      {1, 0x0823, 0, 0, 0x0800, 0, 0xA002, {0xA000, 0xA001, 0xA002}},
      {2, 0x0C63, 0, kBcGoodDataBlock, 0x0800, 0, 0x0C63, {0x1111, 0x2222, 0x3333}},
      {3, 0x1043, 0x0C63, kBcGoodDataBlock, 0x0800, 0x1000, 0x0C63, {0x1111, 0x2222, 0x3333}},
      {2, 0x1443, 0, kBcGoodDataBlock, 0x1000, 0, 0x1443, {0x1111, 0x2222, 0x3333}},  // 2 took it
      {4, 0x0C02, 0, 0, 0x0800, 0, 0x0C02, {}},
      {5, 0x0811, 0, 0, 0x0800, 0, 0xA000, {0xA000}},
      {6, 0x0C13, 0, kBcGoodDataBlock, 0x0800, 0, 0x0C13, {0x0B17}},
      {9, 0xF823, 0, 0, 0, 0, 0xA002, {0xA000, 0xA001, 0xA002}},
      {4, 0x0C02, 0, kBcStatusSet, 0x0810, 0, 0x0C02, {}},  // transmit status: BCR after it
      {11, 0xF843, 0x0C63, kBcGoodDataBlock, 0x0800, 0, 0x0C63, {0x1111, 0x2222, 0x3333}},
      {12, 0xFC01, 0, 0, 0, 0, 0xFC01, {}},
      {13, 0xF811, 0, 0, 0, 0, 0xA000, {0xA000}},
  };
  std::vector<RamBlock*> blocks;
  for (const Case& c : cases) blocks.push_back(Block(c.format, c.cw1, c.cw2));
  RamBlock* s = Run(blocks);
  std::uint16_t lastTag = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const MessageDescription m = Entry(s, static_cast<std::uint32_t>(i));
    EXPECT_EQ(m.format, c.format) << i;
    EXPECT_EQ(m.reserved[1], kBcEndOfMessage | c.blockStatus) << i;
    EXPECT_TRUE(i == 0 || m.reserved[2] > lastTag) << i;  // time tags run on
    lastTag = m.reserved[2];
    EXPECT_EQ(m.statusWord1, c.status1) << i;
    EXPECT_EQ(m.statusWord2, c.status2) << i;
    EXPECT_EQ(m.reserved[0], c.loopback) << i;
    ASSERT_EQ(m.dataCount, c.data.size()) << i;
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), m.dataWords)) << i;
  }
  // The pointer stands after the last entry, no message left.
  EXPECT_EQ(ReadRam(h_, 0x100), s->start + 4 * cases.size());
  EXPECT_EQ(ReadRam(h_, 0x101), 0xFFFF);
}

TEST_F(BcRunTest, FailuresShowInTheBlockStatusWord) {
  RamBlock* silent = Block(1, 0x4821);           // address 9: nobody answers
  RamBlock* tooMany = Block(1, 0x08A5);          // subaddress 5 takes 1 to 4 words only
  RamBlock* busB = Block(2, 0x0C62, 0, 0x0080);  // on bus B
  RamBlock* s = Run({silent, tooMany, busB});
  EXPECT_EQ(Entry(s, 0).reserved[1], kBcEndOfMessage | kBcErrorFlag | kBcNoResponse);
  const MessageDescription me = Entry(s, 1);
  EXPECT_EQ(me.reserved[1], kBcEndOfMessage | kBcStatusSet);
  EXPECT_EQ(me.statusWord1, 0x0800 | 0x400);  // ME
  const MessageDescription b = Entry(s, 2);
  EXPECT_EQ(b.reserved[1], kBcEndOfMessage | kBcChannelB | kBcGoodDataBlock);
  EXPECT_EQ(b.dataWords[1], 0x2222);
}

TEST_F(BcRunTest, AnEditedBlockRunsAgainWithItsNewWords) {
  RamBlock* send = Block(1, 0x0862);   // two words to subaddress 3
  RamBlock* fetch = Block(2, 0x0C62);  // and back
  RamBlock* s = Run({send, fetch});
  EXPECT_EQ(Entry(s, 1).dataWords[0], 0xA000);
  const std::uint16_t words[2] = {0x5151, 0x5252};
  ASSERT_EQ(WriteBcMessageData(send, words, 2), 2);
  ASSERT_EQ(WriteBcMessageWord(fetch, kBcWordCount, 1), kOk);  // one word back now
  ASSERT_EQ(RestartCommandStack(s), kOk);
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  const MessageDescription m = Entry(s, 1);
  EXPECT_EQ(m.dataCount, 1);
  EXPECT_EQ(m.dataWords[0], 0x5151);
  EXPECT_EQ(m.reserved[1], kBcEndOfMessage | kBcGoodDataBlock);
}

TEST_F(BcRunTest, AFullStackWrapsAndAFrameStartsAgain) {
  std::vector<RamBlock*> blocks(64, Block(4, 0x0C02));
  RamBlock* s = Run(blocks, 2);  // with the initial pointer and counter
  EXPECT_EQ(s->start % 256, 0);
  EXPECT_EQ(ReadRam(h_, 0x100), s->start);  // wrapped, and put back for the next frame
  EXPECT_EQ(ReadRam(h_, 0x101), 0xFFFF - 64);
  const std::uint16_t lastTagOfFirstFrame = ReadStackEntry(s, 63, 1);
  EXPECT_LT(ReadStackEntry(s, 0, 1), lastTagOfFirstFrame);
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  EXPECT_GT(ReadStackEntry(s, 0, 1), lastTagOfFirstFrame);  // the second frame came later
  EXPECT_EQ(ReadStackEntry(s, 63, 0), kBcEndOfMessage);
}

}  // namespace
}  // namespace zevl2::testing
