#include "kshared/BusCommandWord.h"

#include <gtest/gtest.h>

namespace {

using namespace kshared::bus;

TEST(BusCommandWordTest, OnlySubaddressesZeroAndThirtyOneCarryAModeCode) {
  for (int sa = 0; sa < 32; ++sa) {
    const bool mode = sa == 0 || sa == 31;
    EXPECT_EQ(IsModeSubaddress(sa), mode) << sa;
    EXPECT_EQ(IsModeCommand(MakeCommandWord(3, false, sa, 2)), mode) << sa;
  }
}

TEST(BusCommandWordTest, ModeCodesSixteenAndUpComeWithAWord) {
  for (int code = 0; code < 32; ++code) EXPECT_EQ(ModeCodeHasData(code), code >= 16) << code;
}

TEST(BusCommandWordTest, FieldsAreCutToTheirWidthsAndReadBack) {
  const std::uint16_t cw = MakeCommandWord(33, false, 34, 35);  // 1, 2 and 3 after the cut
  EXPECT_EQ(AddressOf(cw), 1);
  EXPECT_FALSE(TransmitBit(cw));
  EXPECT_EQ(SubaddressOf(cw), 2);
  EXPECT_EQ(CountOf(cw), 3);
  EXPECT_FALSE(IsBroadcast(cw));
  EXPECT_TRUE(IsBroadcast(MakeCommandWord(31, true, 1, 1)));
  EXPECT_EQ(WithCountField(0xFFFF, 0), 0xFFE0);
  EXPECT_EQ(StatusFlagsOf(MakeStatusWord(0, 0xFFFF)), 0x07FF);
}

}  // namespace
