// Boards in bus-controller and remote-terminal mode on one bus line, driven through their RAM
// and registers as the host would leave them.
#include <gtest/gtest.h>

#include "board/BcEngine.h"
#include "board/BusLine.h"
#include "board/RtEngine.h"

namespace kbench {
namespace {

class BusModesTest : public ::testing::Test {
 protected:
  BusModesTest()
      : line_(std::make_shared<BusLine>(std::vector<TerminalConfig>{})),
        bc_(controller_, line_),
        rt_(terminal_, line_, 5) {
    // One message in the controller's stack at 0x500: two words to subaddress 1 of address 5.
    const std::uint16_t block[] = {0x0000, 0x2822, 0x1234, 0x5678};
    controller_.WriteRamBlock(0x600, block, 4);
    Start();
    // The terminal's command stack at 0x800 (256 words), subaddress 1 receiving at 0x900.
    terminal_.WriteRam(0x100, 0x800);
    terminal_.WriteRam(0x141, 0x900);
  }
  void Start() {
    const std::uint16_t entry[] = {0, 0, 0, 0x600};
    controller_.WriteRamBlock(0x500, entry, 4);
    controller_.WriteRam(0x100, 0x500);
    controller_.WriteRam(0x101, 0xFFFE);  // one message
    bc_.Run();
  }

  BoardModel controller_{0, BoardIdentity{}, BoardGeometry{}};
  BoardModel terminal_{1, BoardIdentity{}, BoardGeometry{}};
  std::shared_ptr<BusLine> line_;
  BcEngine bc_;
  RtEngine rt_;
};

TEST_F(BusModesTest, AnOfflineTerminalBoardStaysSilent) {
  EXPECT_EQ(controller_.ReadRam(0x500), 0x8000 | 0x1000 | 0x0200);  // error: no response
  EXPECT_EQ(controller_.ReadRam(0x100), 0x504);
  EXPECT_EQ(controller_.ReadRam(0x101), 0xFFFF);
  EXPECT_EQ(terminal_.ReadRam(0x800), 0);
}

TEST_F(BusModesTest, AnOnlineTerminalBoardTakesTheMessageAndRecordsIt) {
  terminal_.SetRegister(1, 0x8000);
  Start();
  EXPECT_EQ(controller_.ReadRam(0x500), 0x8000);
  EXPECT_EQ(controller_.ReadRam(0x600 + 5), 0x2800);  // the terminal's status
  EXPECT_EQ(controller_.ReadRam(0x600 + 4), 0x5678);  // looped back
  EXPECT_EQ(terminal_.ReadRam(0x900), 0x1234);
  EXPECT_EQ(terminal_.ReadRam(0x901), 0x5678);
  EXPECT_EQ(terminal_.ReadRam(0x800), 0x8000);
  EXPECT_EQ(terminal_.ReadRam(0x802), 0x900);
  EXPECT_EQ(terminal_.ReadRam(0x803), 0x2822);
  EXPECT_EQ(terminal_.ReadRam(0x100), 0x804);
  EXPECT_EQ(bc_.LastRun().messages, 1);
}

TEST_F(BusModesTest, TheTerminalsStackPointerWrapsWithinItsSize) {
  terminal_.SetRegister(1, 0x8000);
  terminal_.WriteRam(0x100, 0x8FC);  // the last entry of a 256-word stack at 0x800
  Start();
  EXPECT_EQ(terminal_.ReadRam(0x8FF), 0x2822);
  EXPECT_EQ(terminal_.ReadRam(0x100), 0x800);
  // Table B and stack area B while register 1 bit 13 is set.
  terminal_.SetRegister(1, 0xA000);
  terminal_.WriteRam(0x104, 0xA00);
  terminal_.WriteRam(0x1C1, 0xB00);
  Start();
  EXPECT_EQ(terminal_.ReadRam(0xB00), 0x1234);
  EXPECT_EQ(terminal_.ReadRam(0x104), 0xA04);
}

TEST_F(BusModesTest, BoardsShareALineOnlyWhenTheyNameIt) {
  BoardConfig a, b, c;
  a.section.entries = {{"bus", "cable"}};
  b.section.entries = {{"bus", "cable"}};
  const auto first = LineOfBoard(a, 0);
  EXPECT_EQ(LineOfBoard(b, 1), first);
  EXPECT_NE(LineOfBoard(c, 2), first);
  EXPECT_NE(LineOfBoard(c, 3), LineOfBoard(c, 2));
  EXPECT_EQ(first->Terminals().size(), 1u);  // the first board's: one at address 1
}

}  // namespace
}  // namespace kbench
