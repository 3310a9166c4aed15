// Message descriptions: validation, command words, word masks and positions.
#include <gtest/gtest.h>

#include "zevl2/Errors.h"
#include "zevl2/Frames.h"

namespace zevl2 {
namespace {

struct BuildCase {
  const char* name;
  std::uint8_t format, rtA, saA, rtB;
  std::uint16_t saB;
  std::uint8_t count;
  std::uint32_t options;
  std::uint16_t format_after;  // 0: refused
  std::uint16_t cw1, cw2, dataCount;
};

const BuildCase kBuilds[] = {
    {"receive, 32 words", 1, 5, 2, 0, 0, 32, 0, 1, 0x2840, 0, 32},
    {"transmit, 32 words", 2, 5, 2, 0, 0, 32, 0, 2, 0x2C40, 0, 32},
    {"terminal to terminal", 3, 5, 2, 6, 3, 4, 0, 3, 0x3064, 0x2C44, 4},
    {"mode code 2", 4, 5, 0, 2, 0, 0, 0, 4, 0x2C02, 0, 0},
    {"mode code at subaddress 31", 4, 5, 31, 1, 0, 0, 0, 4, 0x2FE1, 0, 0},
    {"mode code 2 in broadcast", 12, 5, 0, 2, 0, 0, 0, 0, 0, 0, 0},
    {"mode code 1 in broadcast", 12, 5, 0, 1, 0, 0, 0, 12, 0xFC01, 0, 0},
    {"mode code 16 with data from the terminal", 6, 5, 0, 16, 0, 0, 0, 6, 0x2C10, 0, 1},
    {"mode code 16 as receive", 5, 5, 0, 16, 0, 0, 0, 0, 0, 0, 0},
    {"mode code 17 with its data word", 5, 5, 0, 17, 0x1234, 0, 0, 5, 0x2811, 0, 1},
    {"mode code 17 broadcast", 13, 0, 0, 17, 0x55, 0, 0, 13, 0xF811, 0, 1},
    {"mode code at subaddress 3", 4, 5, 3, 1, 0, 0, 0, 0, 0, 0, 0},
    // Each mode code with a data word keeps to the direction of that word.
    {"mode code 18 without its data word", 4, 5, 0, 18, 0, 0, 0, 0, 0, 0, 0},
    {"mode code 19 with data from the terminal", 6, 5, 0, 19, 0, 0, 0, 6, 0x2C13, 0, 1},
    {"mode code 19 as receive", 5, 5, 0, 19, 0, 0, 0, 0, 0, 0, 0},
    {"mode code 20 with its data word", 5, 5, 0, 20, 7, 0, 0, 5, 0x2814, 0, 1},
    {"mode code 21 broadcast", 13, 0, 0, 21, 7, 0, 0, 13, 0xF815, 0, 1},
    {"mode code 21 with data from the terminal", 6, 5, 0, 21, 0, 0, 0, 0, 0, 0, 0},
    {"mode code 22 either way", 4, 5, 0, 22, 0, 0, 0, 4, 0x2C16, 0, 0},
    {"mode code 22 with a data word", 5, 5, 0, 22, 7, 0, 0, 5, 0x2816, 0, 1},
    {"address 31 without the option", 1, 31, 2, 0, 0, 1, 0, 0, 0, 0, 0},
    {"address 31 as an address", 1, 31, 2, 0, 0, 1, kOptionPlainAddress31, 1, 0xF841, 0, 1},
    {"broadcast receive", 9, 0, 2, 0, 0, 3, 0, 9, 0xF843, 0, 3},
    {"terminal to terminal from 31 without the option", 3, 31, 2, 6, 3, 4, 0, 0, 0, 0, 0},
    {"terminal to terminal from 31 as an address", 3, 31, 2, 6, 3, 4, kOptionPlainAddress31, 3,
     0x3064, 0xFC44, 4},
    {"terminal to terminal to 31 without the option", 3, 5, 2, 31, 3, 4, 0, 0, 0, 0, 0},
    {"broadcast terminal to terminal", 11, 5, 2, 0, 7, 2, 0, 11, 0xF8E2, 0x2C42, 2},
    {"subaddress 0", 1, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {"subaddress 31", 2, 5, 31, 0, 0, 1, 0, 0, 0, 0, 0},
    {"subaddress 31 as a subaddress", 2, 5, 31, 0, 0, 1, kOptionPlainSubaddress31, 2, 0x2FE1, 0, 1},
    {"33 words", 1, 5, 2, 0, 0, 33, 0, 0, 0, 0, 0},
    {"blank", 16, 99, 99, 99, 99, 99, 0, 16, 0, 0, 0},
};

TEST(MessageDescription, ValidatesAndBuildsTheCommandWords) {
  for (const BuildCase& c : kBuilds) {
    MessageDescription d;
    std::uint16_t data[32] = {0xAAAA, 0xBBBB};  // the caller gives count words
    InitMessageDescription(&d, c.format, c.rtA, c.saA, c.rtB, c.saB, c.count, data, c.options);
    EXPECT_EQ(d.format, c.format_after) << c.name;
    EXPECT_EQ(GetLastErrorCode(), c.format_after ? kOk : kErrFormat) << c.name;
    if (c.format_after == 0) continue;
    EXPECT_EQ(d.commandWord1, c.cw1) << c.name;
    EXPECT_EQ(d.commandWord2, c.cw2) << c.name;
    EXPECT_EQ(d.dataCount, c.dataCount) << c.name;
  }
}

TEST(MessageDescription, ModeDataWordComesFromTheSecondSubaddressArgument) {
  MessageDescription d;
  InitMessageDescription(&d, 5, 5, 0, 17, 0x1234, 0, nullptr, 0);
  EXPECT_EQ(d.dataWords[0], 0x1234);
  InitMessageDescription(&d, 99, 5, 2, 0, 0, 1, nullptr, 0);
  EXPECT_EQ(GetLastErrorCode(), kErrFormat);
}

TEST(MessageDescription, MasksFollowTheResponseOptions) {
  MessageDescription d;
  ASSERT_NE(MakeMessageDescription(&d, 1, 5, 2, 0, 0, 2, nullptr, 0xFFFF, 0x2800, 0x40, 0),
            nullptr);
  EXPECT_EQ(d.presentWords, kWordCw1 | kWordData | kWordSw2);
  EXPECT_EQ(d.transmittedWords, kWordCw1 | kWordData);
  EXPECT_EQ(d.expectedWords, kWordSw2);
  ASSERT_NE(MakeMessageDescription(&d, 1, 5, 2, 0, 0, 2, nullptr, 0xFFFF, 0xFFFF, 0x40, 0),
            nullptr);
  EXPECT_EQ(d.presentWords, kWordCw1 | kWordData);  // no status word 2 ...
  EXPECT_EQ(d.expectedWords, kWordSw2);             // ... while it stays expected
  // The tester plays the transmitting terminal of a transfer to the unit.
  ASSERT_NE(MakeMessageDescription(&d, 3, 5, 2, 6, 3, 2, nullptr, 0x2800, 0x3000, 0x60, 0),
            nullptr);
  EXPECT_EQ(d.transmittedWords, kWordCw1 | kWordCw2 | kWordSw1 | kWordData);
  EXPECT_EQ(d.expectedWords, kWordSw2);
  ASSERT_NE(MakeMessageDescription(&d, 2, 5, 2, 0, 0, 3, nullptr, 0x2800, 0xFFFF, 0xC0, 0),
            nullptr);
  EXPECT_EQ(d.presentWords, kWordCw1 | kWordSw1 | kWordData);
  EXPECT_EQ(d.expectedWords, kWordSw1 | kWordData);
  EXPECT_EQ(d.responseOptions, 0xC0);
}

TEST(MessageDescription, DataFormatsWithoutDataAreRefused) {
  MessageDescription d;
  EXPECT_EQ(MakeMessageDescription(&d, 1, 5, 2, 0, 0, 0, nullptr, 0, 0, 0x40, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrFormat);
  EXPECT_EQ(d.format, 0);
  EXPECT_EQ(MakeMessageDescription(&d, 1, 31, 2, 0, 0, 1, nullptr, 0, 0, 0x40, 0), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrFormat);
}

TEST(MessageDescription, WordPositionCountsTheExpectedWordsUpToTheNextTransmittedOne) {
  MessageDescription d;
  MakeMessageDescription(&d, 1, 5, 2, 0, 0, 4, nullptr, 0xFFFF, 0x2800, 0x40, 0);
  EXPECT_EQ(WordPosition(kWordSw2, d), 136);
  EXPECT_EQ(WordPosition(kWordCw1, d), 0);
  MakeMessageDescription(&d, 2, 5, 2, 0, 0, 3, nullptr, 0x2800, 0xFFFF, 0x40, 0);
  EXPECT_EQ(WordPosition(kWordSw1, d), 4 * 80 + 56);
  MakeMessageDescription(&d, 3, 5, 2, 6, 3, 2, nullptr, 0x2800, 0x3000, 0x40, 0);
  EXPECT_EQ(WordPosition(kWordSw1, d), 4 * 80 + 56);
  MakeMessageDescription(&d, 3, 5, 2, 6, 3, 2, nullptr, 0x2800, 0x3000, 0x60, 0);
  EXPECT_EQ(WordPosition(kWordSw2, d), 136);
}

// Where a transmitted word follows expected ones, the count stops there: the tester sends it
// itself, so the words expected after it lie in a later response.
TEST(MessageDescription, WordPositionStopsAtTheFirstTransmittedWordAfterTheBit) {
  struct Case {
    const char* name;
    std::uint8_t format, responseOptions, count;
    std::uint8_t bit;
    std::uint16_t words;  // expected words counted; 0: the bit is not expected
  };
  const Case cases[] = {
      // Terminal to terminal, the tester the transmitting terminal only: both command words
      // are expected, then the tester's status and data, then the receiver's status.
      {"command word 1 before the sent status", 3, 0x20, 2, kWordCw1, 2},
      {"command word 2 before the sent status", 3, 0x20, 2, kWordCw2, 1},
      {"status word 1 sent", 3, 0x20, 2, kWordSw1, 0},
      {"status word 2 after the sent data", 3, 0x20, 2, kWordSw2, 1},
      {"broadcast transfer, command word 1", 11, 0x20, 2, kWordCw1, 2},
      // Nothing transmitted after the bit: every expected word up to the end counts.
      {"tester the receiver's status only", 3, 0x10, 2, kWordCw1, 5},
      {"tester silent", 2, 0x00, 3, kWordCw1, 5},
  };
  for (const Case& c : cases) {
    MessageDescription d;
    ASSERT_NE(MakeMessageDescription(&d, c.format, 5, 2, 6, 3, c.count, nullptr, 0x2800, 0x3000,
                                     c.responseOptions, 0),
              nullptr)
        << c.name;
    EXPECT_EQ(WordPosition(c.bit, d), c.words ? c.words * 80 + 56 : 0) << c.name;
  }
}

TEST(MessageDescription, WordIdsSlotsAndBits) {
  const std::pair<int, int> ids[] = {{0, 4},    {31, 35},  {32, 255}, {33, 0},  {36, 3},
                                     {37, 255}, {63, 255}, {64, 0},   {99, 35}, {255, 191}};
  for (auto [id, slot] : ids) EXPECT_EQ(SlotOfWordId(static_cast<std::uint8_t>(id)), slot) << id;
  const std::uint8_t bits[] = {1, 2, 4, 8, 16};
  const std::uint8_t slots[] = {0, 1, 2, 4, 3};
  const std::uint8_t wordIds[] = {33, 34, 35, 0, 36};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(SlotOfWordBit(bits[i]), slots[i]);
    EXPECT_EQ(WordIdOfBit(bits[i]), wordIds[i]);
    EXPECT_EQ(WordBitOfSlot(slots[i]), bits[i]);
  }
  EXPECT_EQ(WordBitOfSlot(5), 0);
  EXPECT_EQ(SlotOfWordBit(3), 255);
}

TEST(MessageDescription, ComputeGapKeepsTheOverlayGapInItsLimits) {
  EXPECT_EQ(ComputeGap(3.0f, 0x12, 0xFFC0, 0), 6);  // 2 raised to the minimum
  EXPECT_EQ(ComputeGap(12.0f, 0x12, 0x12, 0), 38);
  EXPECT_EQ(ComputeGap(30.0f, 0x12, 0x12, 0), 60);  // capped by the word that follows
  EXPECT_EQ(ComputeGap(30.0f, 0x02, 0x02, 0), 64);
  EXPECT_EQ(ComputeGap(300.0f, 0x12, 7, 0), 1022);
  EXPECT_EQ(ComputeGap(5.0f, 0x12, 0x12, 1), 6);
  // Each row of limits at both ends: a remainder below the offset, and one far beyond.
  struct Row {
    int variant;
    std::uint16_t codeB, codeA;
    std::uint16_t least, most;
  };
  const Row rows[] = {
      {0, 0x12, 0x12, 6, 60}, {0, 0x12, 0x02, 6, 62}, {0, 0x02, 0x12, 8, 62},
      {0, 0x02, 0x02, 8, 64}, {1, 0x12, 0x12, 2, 56}, {1, 0x12, 0x02, 2, 58},
      {1, 0x02, 0x12, 4, 58}, {1, 0x02, 0x02, 4, 60}, {1, 0x12, 3, 2, 1022},
      {1, 0x02, 7, 4, 1022},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message()
                 << "variant " << r.variant << std::hex << " B " << r.codeB << " A " << r.codeA);
    EXPECT_EQ(ComputeGap(0.0f, r.codeB, r.codeA, r.variant), r.least);
    EXPECT_EQ(ComputeGap(1000.0f, r.codeB, r.codeA, r.variant), r.most);
  }
  // The variant's offset: 3.5 us before a word with bit 4, 3 us before one without.
  EXPECT_EQ(ComputeGap(6.0f, 0x12, 0x12, 1), 10);
  EXPECT_EQ(ComputeGap(6.0f, 0x02, 0x12, 1), 12);
}

}  // namespace
}  // namespace zevl2
