// The block status bits the library publishes, at the positions the board writes them. The
// simulated board takes the same shared names, so the runs cannot tell a renumbering; the
// literal numbers here do.
#include <gtest/gtest.h>

#include <cstdint>

#include "zevl2/BcObjects.h"
#include "zevl2/RamStacks.h"
#include "zevl2/RtObjects.h"

namespace zevl2::testing {
namespace {

struct Bit {
  const char* name;
  std::uint16_t value;
  std::uint16_t expected;
};

TEST(BlockStatusBitsTest, TheBusControllersAndTheTerminalsBitsKeepTheirPositions) {
  const Bit bits[] = {
      {"kEntryComplete", kEntryComplete, 0x8000},
      {"kEntryInProgress", kEntryInProgress, 0x4000},
      {"kBcEndOfMessage", kBcEndOfMessage, 0x8000},
      {"kBcStartOfMessage", kBcStartOfMessage, 0x4000},
      {"kBcChannelB", kBcChannelB, 0x2000},
      {"kBcErrorFlag", kBcErrorFlag, 0x1000},
      {"kBcStatusSet", kBcStatusSet, 0x0800},
      {"kBcFormatError", kBcFormatError, 0x0400},
      {"kBcNoResponse", kBcNoResponse, 0x0200},
      {"kBcLoopbackFailed", kBcLoopbackFailed, 0x0100},
      {"kBcGoodDataBlock", kBcGoodDataBlock, 0x0010},
      {"kBcWordCountError", kBcWordCountError, 0x0004},
      {"kBcWrongSync", kBcWrongSync, 0x0002},
      {"kBcInvalidWord", kBcInvalidWord, 0x0001},
      {"kRtEndOfMessage", kRtEndOfMessage, 0x8000},
      {"kRtStartOfMessage", kRtStartOfMessage, 0x4000},
      {"kRtChannelB", kRtChannelB, 0x2000},
      {"kRtErrorFlag", kRtErrorFlag, 0x1000},
      {"kRtRtToRt", kRtRtToRt, 0x0800},
      {"kRtFormatError", kRtFormatError, 0x0400},
      {"kRtNoResponse", kRtNoResponse, 0x0200},
      {"kRtRingWrapped", kRtRingWrapped, 0x0080},
      {"kRtIllegalCommand", kRtIllegalCommand, 0x0040},
      {"kRtWordCountError", kRtWordCountError, 0x0020},
      {"kRtBusyAnswered", kRtBusyAnswered, 0x0004},
  };
  for (const Bit& b : bits) EXPECT_EQ(b.value, b.expected) << b.name;
}

}  // namespace
}  // namespace zevl2::testing
