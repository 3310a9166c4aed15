// Operating modes by board kind and model, and the register field and bit codes.
#include <algorithm>
#include <vector>

#include "BenchFixture.h"

namespace zevl2::testing {
namespace {

using ModesTest = BenchTest;

TEST_F(ModesTest, SetModeIsAcceptedOrRefusedByKindAndModel) {
  struct Row {
    int kind;
    const char* ids;
    std::uint32_t flags;
    std::int32_t expected;
  };
  const Row rows[] = {
      {1, kQc410Ids, 32, kErrMode},                  // kind 1, model without 32
      {2, "0x5A17, 0x0152, 0x0C50, 0x10", 32, kOk},  // kind 2, model list {32}
      {2, "0x5A17, 0x0152, 0x0C50, 0x10", 40, kOk},  // kind 2 allows 40
      {3, kQc430Ids, 40, kErrMode},                  // kind 3 does not
      {3, kQc430Ids, 0x20, kOk},
      {1, kQc410Ids, 2, kOk},
      {1, kQc410Ids, 64, kErrMode},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "kind " << r.kind << " flags " << r.flags);
    ASSERT_TRUE(StartBench(BoardSection(r.kind, r.ids)));
    AdapterHandle* h = OpenAdapter(0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SetMode(h, r.flags), r.expected);
    EXPECT_EQ(GetLastErrorCode(), r.expected);
    EXPECT_EQ(CloseAdapter(h), kOk);
  }
}

TEST_F(ModesTest, ProtocolTesterModeOnAKind3Board) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  kbench::BoardModel& b = Board(0);
  b.SetRegister(1, 0xB030);  // bits 15, 13, 12, 5, 4
  b.SetRegister(0, 0x0007);
  std::vector<std::uint16_t> commands;
  b.SetCommandHook([&](kbench::BoardModel&, std::uint16_t v) { commands.push_back(v); });
  ASSERT_EQ(SetMode(h, 0x20), kOk);
  EXPECT_EQ(commands, std::vector<std::uint16_t>{1});  // reset first
  EXPECT_EQ(b.ReadRegister(1), 0x6010);  // 4, 5, 12, 15 cleared, 14 and 4 set, 13 kept
  EXPECT_EQ(b.ReadRegister(7) & 0x8000, 0x8000);
  EXPECT_EQ(b.ReadRegister(34), 2);
  EXPECT_EQ(b.ReadRegister(9) & 0x8000, 0x8000);
  EXPECT_EQ(b.ReadRegister(0), 0x0003);  // bit 2 cleared
  EXPECT_EQ(h->mode, 0x20);
  // Back to an ordinary mode: register 34 leaves the tester setting, register 9 follows it.
  ASSERT_EQ(SetMode(h, 0x102), kOk);
  EXPECT_EQ(b.ReadRegister(34), 0);
  EXPECT_EQ(b.ReadRegister(9) & 0x8000, 0);
  EXPECT_EQ(commands.size(), 1u);  // 0x100: no reset
  b.SetCommandHook(nullptr);
  CloseAdapter(h);
}

TEST_F(ModesTest, ConfigurationModeKeepsTheBitsItDoesNotName) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  Board(0).SetRegister(1, 0x3000);
  EXPECT_EQ(SetConfigurationMode(h, 16), kOk);
  EXPECT_EQ(Board(0).ReadRegister(1), 0xF000);
  EXPECT_EQ(SetConfigurationMode(h, 1), kOk);
  EXPECT_EQ(Board(0).ReadRegister(1), 0x3000);
  EXPECT_EQ(SetConfigurationMode(h, 0x4020), kOk);
  EXPECT_EQ(Board(0).ReadRegister(1), 0x6020);
  EXPECT_EQ(SetConfigurationMode(h, 3), kErrMode);
  EXPECT_EQ(Board(0).ReadRegister(1), 0x6020);
  CloseAdapter(h);
}

// Each mode's bits of register 1, set and cleared from both ends.
TEST_F(ModesTest, ConfigurationModeTable) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  struct Row {
    std::uint32_t flags;
    std::uint16_t fromAll, fromNone;  // register 1 after the call from 0xFFFF and from 0
  };
  const Row rows[] = {
      {2, 0xAFFF, 0x8000}, {4, 0x7FFF, 0x5000},  {6, 0xBFFF, 0x9000},
      {8, 0x6FFF, 0x4000}, {40, 0x6FDF, 0x4010}, {0x4020, 0x6FEF, 0x4020},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "flags " << std::hex << r.flags);
    Board(0).SetRegister(1, 0xFFFF);
    ASSERT_EQ(SetConfigurationMode(h, r.flags), kOk);
    EXPECT_EQ(Board(0).ReadRegister(1), r.fromAll);
    Board(0).SetRegister(1, 0);
    ASSERT_EQ(SetConfigurationMode(h, r.flags), kOk);
    EXPECT_EQ(Board(0).ReadRegister(1), r.fromNone);
  }
  CloseAdapter(h);
}

// A multi-channel board already running its sub-channels is not reset by another multi-channel
// mode; any other change of mode resets it first.
TEST_F(ModesTest, AMultiChannelBoardStaysUnresetBetweenMultiChannelModes) {
  ASSERT_TRUE(StartBench(BoardSection(4, kQc410Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  Board(0).SetRegister(1, 0x8000);  // a terminal mode: the command register reaches this hook
  std::vector<std::uint16_t> commands;
  Board(0).SetCommandHook([&](kbench::BoardModel&, std::uint16_t v) { commands.push_back(v); });
  struct Step {
    std::uint32_t flags;
    std::size_t resets;  // reset commands seen so far
  };
  const Step steps[] = {{64, 1}, {64, 1}, {2, 2}, {64, 3}};
  for (const Step& step : steps) {
    ASSERT_EQ(SetMode(h, step.flags), kOk) << step.flags;
    EXPECT_EQ(std::count(commands.begin(), commands.end(), 1), static_cast<long>(step.resets))
        << step.flags;
  }
  Board(0).SetCommandHook(nullptr);
  CloseAdapter(h);
}

// The list's registers from 32 up are set before the mode (so that the mode sees them), those
// below 32 after it (so that the mode does not overwrite them).
TEST_F(ModesTest, SetModeExAppliesItsListsAroundTheMode) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  kbench::BoardModel& b = Board(0);
  b.SetRegister(34, 0);
  b.SetRegister(1, 0);
  const RegisterBitCode bits[] = {BitCode(1, 0x4000), 0};  // the mode clears bit 14 of register 1
  const RegisterSetting settings[] = {{0x0022FFFFu, 1}, {0, 0}};  // register 34 := 1
  EXPECT_EQ(SetModeEx(nullptr, 2, bits, settings), kErrBadHandle);
  ASSERT_EQ(SetModeEx(h, 2, bits, settings), kOk);
  EXPECT_EQ(b.ReadRegister(34), 1);
  EXPECT_EQ(b.ReadRegister(9) & 0x8000, 0x8000);  // the mode saw register 34 at 1
  EXPECT_EQ(b.ReadRegister(1) & 0xC000, 0xC000);  // set after the mode's bit 15
  EXPECT_EQ(h->mode, 2);
  EXPECT_EQ(h->setupPhase, 0);
  CloseAdapter(h);
}

// A list that asks for the re-initialisation bit has it reach the board before every other
// register of the list, even one of a lower number.
TEST_F(ModesTest, TheReinitialisationBitIsWrittenFirst) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  kbench::BoardModel& b = Board(0);
  b.SetRegister(7, 0);
  b.SetRegister(1, 0x8000);  // a terminal mode: the command register reaches this hook
  std::vector<std::uint16_t> r7AtCommand;
  b.SetCommandHook([&](kbench::BoardModel& board, std::uint16_t) {
    r7AtCommand.push_back(board.ReadRegister(7));
  });
  const RegisterBitCode list[] = {BitCode(3, 0x0100), 0x78000u, 0};
  ASSERT_EQ(ApplyRegisterBitList(h, list, 1), kOk);
  ASSERT_EQ(r7AtCommand.size(), 1u);
  EXPECT_EQ(r7AtCommand[0] & 0x8000, 0x8000);
  // The same bit named through another code is an ordinary bit, written in register order.
  b.SetRegister(7, 0);
  r7AtCommand.clear();
  const RegisterBitCode plain[] = {BitCode(3, 0x0100), BitCode(7, 0x8001), 0};
  ASSERT_EQ(ApplyRegisterBitList(h, plain, 1), kOk);
  ASSERT_EQ(r7AtCommand.size(), 1u);
  EXPECT_EQ(r7AtCommand[0] & 0x8000, 0);
  EXPECT_EQ(b.ReadRegister(7) & 0x8001, 0x8001);
  b.SetCommandHook(nullptr);
  CloseAdapter(h);
}

TEST_F(ModesTest, RegisterFieldsAndBits) {
  ASSERT_TRUE(StartBench(BoardSection(3, kQc430Ids)));
  AdapterHandle* h = OpenAdapter(0);
  ASSERT_NE(h, nullptr);
  kbench::BoardModel& b = Board(0);
  EXPECT_EQ(WriteRegisterField(h, 0x21001F, 5), kOk);
  EXPECT_EQ(b.ReadRegister(33) & 0x3F, 0x25);  // two ones: parity bit set
  EXPECT_EQ(WriteRegisterField(h, 0x21001F, 7), kOk);
  EXPECT_EQ(b.ReadRegister(33) & 0x3F, 0x07);
  b.SetRegister(22, 0xFFFF);
  EXPECT_EQ(ReadRegisterField(h, 0x16FF00), 31);
  b.SetRegister(22, 0x0100);
  EXPECT_EQ(ReadRegisterField(h, 0x16FF00), 1);
  // Each gathered bit from its own place; bits 9, 12 and 13 and the low byte take no part.
  const std::pair<std::uint16_t, std::uint16_t> gathered[] = {
      {0x0400, 2}, {0x0800, 4}, {0x4000, 8}, {0x8000, 16}, {0x32FF, 0}, {0xC500, 27}};
  for (const auto& [reg22, field] : gathered) {
    b.SetRegister(22, reg22);
    EXPECT_EQ(ReadRegisterField(h, 0x16FF00), field) << std::hex << reg22;
  }
  b.SetRegister(5, 0x0ABC);
  EXPECT_EQ(ReadRegisterField(h, 0x80050F00u), 0xA);  // mask 0x0F00 of register 5, shift 8
  EXPECT_EQ(SetRegisterBits(h, BitCode(5, 0x0001), 1), kOk);
  EXPECT_EQ(TestRegisterBits(h, BitCode(5, 0x0001)), 1);
  EXPECT_EQ(TestRegisterBits(h, BitCode(5, 0x0001) | 0x80000000u), 0);
  const RegisterBitCode bad[] = {BitCode(5, 0x1000), BitCode(40, 1), 0};
  EXPECT_EQ(ApplyRegisterBitList(h, bad, 1), kErrRegisterList);
  EXPECT_EQ(b.ReadRegister(5), 0x0ABD);  // nothing written
  const RegisterBitCode same[] = {BitCode(6, 0x0001), BitCode(6, 0x0100), BitCode(255, 0x8), 0};
  EXPECT_EQ(ApplyRegisterBitList(h, same, 1), kOk);
  EXPECT_EQ(b.ReadRegister(6), 0x0101);
  EXPECT_EQ(h->register255 & 0x8, 0x8);
  b.SetRegister(4, 0xF0FF);
  const RegisterSetting settings[] = {{0x80040F00u, 0x3}, {0, 0}};
  EXPECT_EQ(ApplyRegisterSettings(h, settings), kOk);
  EXPECT_EQ(b.ReadRegister(4), 0xF3FF);
  CloseAdapter(h);
}

}  // namespace
}  // namespace zevl2::testing
