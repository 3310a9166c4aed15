// The remote-terminal tables: which words and bits each call writes and tests.
#include "RamObjectFixture.h"

namespace zevl2::testing {
namespace {

class RtTablesTest : public RamObjectTest {
 protected:
  void SetUp() override { Open(2, {{7, 0x8001}, {2, 0x2000}}); }
  void SetBit(std::uint8_t reg, std::uint16_t mask, bool on) {
    ASSERT_EQ(SetRegisterBits(h_, BitCode(reg, mask), on ? 1 : 0), kOk);
  }
};

TEST_F(RtTablesTest, AllTablesAreClaimedInRemoteTerminalMode) {
  EXPECT_EQ(h_->serviceAreasInUse & 0xF1, 0xF1);
}

TEST_F(RtTablesTest, IllegalCommandBitsAreABoxOfCells) {
  ASSERT_EQ(WriteRam(h_, 0x382, 0x0008), kOk);
  EXPECT_TRUE(IsCommandIllegal(h_, 0x0823));  // address 1, receive, subaddress 1, 3 words
  EXPECT_FALSE(IsCommandIllegal(h_, 0x0822));
  EXPECT_FALSE(IsCommandIllegal(h_, 0xF823));  // the broadcast cell is another
  // Address 1, subaddresses 1-2, both directions, word counts 1-3.
  ASSERT_EQ(SetIllegalCommandBits(h_, 0x0821, 0x0C43, 1), kOk);
  for (std::uint16_t cell : {0x382, 0x384, 0x3C2, 0x3C4})
    EXPECT_EQ(Ram32(cell), 0x0Eu) << std::hex << cell;
  for (std::uint16_t cell : {0x380, 0x386, 0x302, 0x3C6})
    EXPECT_EQ(Ram32(cell), 0u) << std::hex << cell;
  EXPECT_TRUE(IsCommandIllegal(h_, 0x0C42));
  ASSERT_EQ(SetIllegalCommandBits(h_, 0x0822, 0x0822, 0), kOk);
  EXPECT_EQ(Ram32(0x382), 0x0Au);
  const CommandRange ranges[] = {{0x0830, 0x0830}, {0x0850, 0x0851}};
  ASSERT_EQ(SetIllegalCommandRanges(h_, ranges, 2, 1), kOk);
  EXPECT_TRUE(IsCommandIllegal(h_, 0x0830));
  EXPECT_TRUE(IsCommandIllegal(h_, 0x0851));
  ASSERT_EQ(WriteIllegalCommandMasks(h_, 0x0040, 0xFC40, 0x12345678), kOk);  // sa 2, every cell
  for (std::uint16_t cell : {0x304, 0x344, 0x384, 0x3C4}) EXPECT_EQ(Ram32(cell), 0x12345678u);
}

TEST_F(RtTablesTest, LegalWordCountsOfABoundBlockWriteItsCells) {
  SetBit(2, 0x0001, true);  // broadcasts have buffers of their own
  ASSERT_EQ(WriteRegister(h_, 255, 0x0002), kOk);
  RamBlock* b = CreateRtDataBlock(h_, kRtSingle, 0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(MapRtSubaddress(h_, 2, kRtReceive, b, 0), kOk);
  ASSERT_EQ(WriteRam32(h_, 0x304, 0x5555), kOk);
  struct Case {
    std::uint8_t first, last;
    std::uint32_t mask;
  };
  for (const Case& c : {Case{4, 10, ~0x7F0u}, Case{1, 32, 0u}, Case{32, 32, 0xFFFFFFFEu},
                        Case{0, 3, 0xFFFFFFF0u}}) {
    ASSERT_EQ(SetLegalWordCounts(b, c.first, c.last), kOk);
    EXPECT_EQ(Ram32(0x384), c.mask) << int(c.first) << "-" << int(c.last);
  }
  EXPECT_EQ(Ram32(0x304), 0x5555u);  // the broadcast cell is not the receive section's
  EXPECT_EQ(SetLegalWordCounts(b, 5, 4), kErrBadArgument);
  EXPECT_EQ(SetLegalWordCounts(b, 1, 33), kErrBadArgument);
  // Without broadcast buffers of their own the receive section covers address 31 too.
  SetBit(2, 0x0001, false);
  ASSERT_EQ(SetLegalWordCounts(b, 2, 2), kOk);
  EXPECT_EQ(Ram32(0x304), ~0x4u);
  EXPECT_EQ(Ram32(0x384), ~0x4u);
}

TEST_F(RtTablesTest, MarkingASubaddressIllegalSetsEveryCellOfTheDirection) {
  ASSERT_EQ(MarkSubaddressIllegal(h_, 5, kRtTransmit), kOk);
  EXPECT_EQ(Ram32(0x3CA), 0xFFFFFFFFu);
  EXPECT_EQ(Ram32(0x34A), 0xFFFFFFFFu);
  EXPECT_EQ(Ram32(0x38A), 0u);
  EXPECT_EQ(MarkSubaddressIllegal(h_, 32, kRtTransmit), kErrBadArgument);
  EXPECT_EQ(MarkSubaddressIllegal(h_, 5, 3), kErrBadArgument);
}

TEST_F(RtTablesTest, ModeCodeDataWordsByDirection) {
  struct Case {
    std::uint16_t cw;
    bool ownBroadcast;
    std::uint16_t word;
  };
  const Case cases[] = {{0x0411, false, 0x121},
                        {0x0011, false, 0x111},
                        {0xF811, true, 0x131},
                        {0xF811, false, 0x111}};
  std::uint16_t value = 0x100;
  for (const Case& c : cases) {
    SetBit(2, 0x0001, c.ownBroadcast);
    ASSERT_EQ(WriteModeCodeData(h_, c.cw, ++value), kOk);
    EXPECT_EQ(ReadRam(h_, c.word), value) << std::hex << c.cw;
    EXPECT_EQ(ReadModeCodeData(h_, c.cw), value);
  }
  EXPECT_EQ(WriteModeCodeData(h_, 0x0402, 1), kErrNoModeData);
  const ModeCodeDataItem list[] = {{0x0413, 0xAAAA}, {0x0410, 0xBBBB}, {0, 0}};
  ASSERT_EQ(WriteModeCodeDataList(h_, list), kOk);
  EXPECT_EQ(ReadRam(h_, 0x123), 0xAAAA);
  EXPECT_EQ(ReadRam(h_, 0x120), 0xBBBB);
}

TEST_F(RtTablesTest, ModeCodeAndSubaddressBits) {
  ASSERT_EQ(SetModeCodeBit(h_, 0xFC12, 1), kOk);  // transmit mode code 18 to address 31
  EXPECT_EQ(ReadRam(h_, 0x10F), 0x0004);
  EXPECT_TRUE(TestModeCodeBit(h_, 0xFC12));
  EXPECT_FALSE(TestModeCodeBit(h_, 0x0C12));
  const std::uint16_t list[] = {0x0401, 0x0402, 0};
  ASSERT_EQ(SetModeCodeBitList(h_, list, 1), kOk);
  EXPECT_EQ(ReadRam(h_, 0x10A), 0x0006);
  // Receive to address 31, subaddress 19: bit 3 of word 0x245.
  ASSERT_EQ(SetSubaddressBits(h_, 0xFA60, 0xFA60, 1), kOk);
  EXPECT_EQ(ReadRam(h_, 0x245), 0x0008);
  EXPECT_TRUE(TestSubaddressBit(h_, 0xFA60));
  EXPECT_FALSE(TestSubaddressBit(h_, 0x0A60));
  // A box: own and broadcast, receive and transmit, subaddresses 1-3.
  ASSERT_EQ(SetSubaddressBits(h_, 0x0020, 0xFC60, 1), kOk);
  for (std::uint16_t cell : {0x240, 0x242, 0x244, 0x246}) EXPECT_EQ(Ram32(cell) & 0xE, 0xEu);
  ASSERT_EQ(SetSubaddressBits(h_, 0x0040, 0x0040, 0), kOk);
  EXPECT_EQ(Ram32(0x240), 0xAu);
}

// Both range lists set every range they hold; a missing list is refused, and so is the list of
// a table that is not claimed.
TEST_F(RtTablesTest, RangeListsSetEachRangeTheyHold) {
  struct Case {
    const char* name;
    std::int32_t (*set)(AdapterHandle*, const CommandRange*, std::uint32_t, std::int32_t);
    bool (*test)(AdapterHandle*, std::uint16_t);
    std::uint16_t area;
  };
  const Case cases[] = {
      {"illegal commands", SetIllegalCommandRanges, IsCommandIllegal, 0x80},
      {"subaddress bits", SetSubaddressBitRanges, TestSubaddressBit, 0x40},
  };
  const CommandRange ranges[] = {{0x0830, 0x0830}, {0x0850, 0x0851}};  // subaddresses 1 and 2
  for (const Case& c : cases) {
    ASSERT_EQ(c.set(h_, ranges, 2, 1), kOk) << c.name;
    EXPECT_TRUE(c.test(h_, 0x0830)) << c.name;
    EXPECT_TRUE(c.test(h_, 0x0851)) << c.name;
    EXPECT_FALSE(c.test(h_, 0x0870)) << c.name;  // subaddress 3
    ASSERT_EQ(c.set(h_, ranges, 1, 0), kOk) << c.name;
    EXPECT_FALSE(c.test(h_, 0x0830)) << c.name;
    EXPECT_TRUE(c.test(h_, 0x0851)) << c.name;  // beyond the count given
    EXPECT_EQ(c.set(h_, nullptr, 1, 1), kErrBadArgument) << c.name;
    EXPECT_EQ(c.set(h_, nullptr, 0, 1), kOk) << c.name;
    ASSERT_EQ(ServiceAreaControl(h_, 4, c.area), kOk) << c.name;
    EXPECT_EQ(c.set(h_, ranges, 2, 1), kErrServiceArea) << c.name;
  }
}

TEST_F(RtTablesTest, AnUnclaimedTableIsRefused) {
  ASSERT_EQ(ServiceAreaControl(h_, 4, 0x80), kOk);
  EXPECT_EQ(SetIllegalCommandBits(h_, 0x0821, 0x0821, 1), kErrServiceArea);
  EXPECT_FALSE(IsCommandIllegal(h_, 0x0821));
  EXPECT_EQ(GetLastErrorCode(), kErrServiceArea);
  EXPECT_EQ(SetModeCodeBit(nullptr, 0x0401, 1), kErrBadHandle);
}

}  // namespace
}  // namespace zevl2::testing
