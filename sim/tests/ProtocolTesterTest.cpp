// The board's protocol tester running hand-written tester programs against simulated terminals.
#include <gtest/gtest.h>

#include "kbench/BoardModel.h"
#include "kbench/ProtocolTester.h"

namespace kbench {
namespace {

constexpr std::uint16_t kEnd = ProtocolTester::kEndMark;

class TesterFixture : public ::testing::Test {
 protected:
  void Make(const std::vector<TerminalConfig>& terminals = {TerminalConfig{}},
            BoardGeometry geometry = BoardGeometry{}) {
    board_ = std::make_unique<BoardModel>(0, BoardIdentity{}, geometry);
    tester_ = std::make_unique<ProtocolTester>(*board_, terminals);
    board_->SetCommandHook([this](BoardModel&, std::uint16_t v) { tester_->OnCommand(v); });
  }
  // Loads the program at tester address 0 and starts it as the host does.
  void Run(const std::vector<std::uint16_t>& program) {
    for (std::size_t i = 0; i < program.size(); ++i)
      board_->WriteTester(static_cast<std::uint32_t>(i), program[i]);
    board_->WriteRegister(4, 0);
    board_->WriteRegister(3, 2);
  }
  std::uint16_t Ram(std::uint32_t a) const { return board_->ReadRam(a); }
  // The (value, status) pairs of the list that the result word at tester address r points at.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> List(std::uint32_t r) const {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
    for (std::uint32_t a = board_->ReadTester(r);; a += 2) {
      if (Ram(a) == 0 && Ram(a + 1) == 0) return pairs;
      pairs.emplace_back(Ram(a), Ram(a + 1));
    }
  }
  std::uint16_t Monitored() const { return board_->ReadRegister(10); }

  std::unique_ptr<BoardModel> board_;
  std::unique_ptr<ProtocolTester> tester_;
};

TEST_F(TesterFixture, ReceiveMessageLeavesTheStatusInItsListAndEveryWordInTheMonitor) {
  Make();
  Run({0x218, 0x0842, 0x12, 0x1111, 0x12, 0x2222, 7, 136, 0, kEnd});
  ASSERT_TRUE(tester_->LastRun().ended);
  EXPECT_EQ(board_->ReadRegister(1) & ProtocolTester::kBusyBits, 0);
  const auto list = List(8);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, 0x0800);
  EXPECT_EQ(list[0].second, 0x8 | 8 << 10);  // command/status sync, answered in 8 us
  EXPECT_GE(board_->ReadTester(8), tester_->ResponseBase());

  ASSERT_EQ(Monitored(), 8);
  EXPECT_EQ(Ram(0), 0x0842);
  // 0x21: a message neither of a mode code nor broadcast; the dead time in half microseconds.
  EXPECT_EQ(Ram(1), 0x8 | 0x21 | 4 << 8);  // 2 us after the start
  EXPECT_EQ(Ram(2), 0x1111);
  EXPECT_EQ(Ram(3), 0x2 | 0x21);  // data sync, contiguous
  EXPECT_EQ(Ram(6), 0x0800);
  EXPECT_EQ(Ram(7), 0x8 | 0x21 | 12 << 8);  // 6 us dead time
  EXPECT_EQ(tester_->Terminals()[0]->Data(2)[1], 0x2222);
}

// The dead time before a monitored word: none for a word that starts before the one before it
// ends (the other channel's), and at most 255 half microseconds after a long pause.
TEST_F(TesterFixture, MonitorDeadTimeIsNoneForAnOverlapAndStopsAt255HalfMicroseconds) {
  Make();
  Run({0x218, 0x2841, 0x1C, 0x2841, 7, 600, 0, 0x18, 0x2841, kEnd});  // commands to no one
  ASSERT_EQ(Monitored(), 6);
  EXPECT_EQ(Ram(1), 0x8 | 0x21 | 4 << 8);
  EXPECT_EQ(Ram(3), 0x8 | 0x4 | 0x21);       // on B from 4.5 us, A's word ends at 22 us
  EXPECT_EQ(Ram(5), 0x8 | 0x21 | 255 << 8);  // 150 us after the word before
}

TEST_F(TesterFixture, TransmitMessageOnChannelBAnswersStatusAndDataThere) {
  Make();
  Run({0x21C, 0x0C42, 7, 3 * 80 + 56, 0, kEnd});
  const auto list = List(4);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].second, 0x8 | 0x4 | 8 << 10);
  EXPECT_EQ(list[1].first, 0x0200);
  EXPECT_EQ(list[1].second, 0x2 | 0x4);
  EXPECT_EQ(list[2].first, 0x0201);
}

TEST_F(TesterFixture, TwoMessagesKeepTheirOwnLists) {
  Make();
  Run({0x218, 0x0841, 0x12, 0xAAAA, 7, 136, 0, 0x218, 0x0C41, 7, 216, 0, kEnd});
  EXPECT_EQ(List(6).size(), 1u);
  const auto second = List(11);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[1].first, 0xAAAA);  // the terminal sends back what it took
}

TEST_F(TesterFixture, InjectedErrorInTheCommandLeavesTheTerminalSilent) {
  Make();
  Run({0x208, 0x4626, 0x0C41, 7, 216, 0, kEnd});  // command word with its parity inverted
  EXPECT_TRUE(List(5).empty());
  ASSERT_EQ(Monitored(), 2);
  EXPECT_EQ(Ram(1) & 0x3F, 0x8 | 0x10 | 0x21);
}

// The monitor marks the words of a broadcast message (0x20 clear) and of a mode-code message
// (0x1 clear), the answer included, by the command word that opened the message.
TEST_F(TesterFixture, MonitorMarksBroadcastAndModeCodeMessages) {
  Make();
  Run({0x218, 0xF842, 0x12, 0x1111, 0x12, 0x2222, 0x218, 0x0C02, 7, 136, 0, kEnd});
  ASSERT_EQ(Monitored(), 2 * 5);
  const std::uint16_t ids[5] = {0x8 | 0x1, 0x2 | 0x1, 0x2 | 0x1, 0x8 | 0x20, 0x8 | 0x20};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Ram(2 * i + 1) & 0xFF, ids[i]) << i;
  EXPECT_EQ(Ram(6), 0x0C02);
  EXPECT_EQ(Ram(8) >> 11, 1) << "the terminal's status answers the mode command";
}

TEST_F(TesterFixture, ResponseTimeOutsideTheLimitsIsFlaggedOrMissed) {
  TerminalConfig late;
  late.responseUs = 13;
  Make({late});
  Run({0x218, 0x0C41, 7, 216, 0, kEnd});
  auto list = List(4);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].second, 0x8);  // no response time: out of limits

  late.responseUs = 30;
  Make({late});
  Run({0x218, 0x0C41, 7, 216, 0, kEnd});
  EXPECT_TRUE(List(4).empty());
  EXPECT_EQ(Monitored(), 6);  // the late answer is still on the bus
}

// The response times the tester passes are the standard's 4.0 to 12.0 us, both included, and
// no more; the terminal's answer starts on the nearest tick of 1/24 us. The terminal
// configuration judges a response_us the same way.
TEST_F(TesterFixture, ResponseTimesPassFromFourToTwelveMicroseconds) {
  const struct Case {
    double us;
    std::uint16_t reported;  // 0: out of limits
  } cases[] = {
      {3.9, 0},   {3.96, 0},  {4.0, 4},   {4.02, 4}, {8.0, 8},
      {11.5, 12}, {12.0, 12}, {12.05, 0}, {12.1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.us);
    TerminalConfig terminal;
    terminal.responseUs = c.us;
    Make({terminal});
    Run({0x218, 0x0C41, 7, 216, 0, kEnd});
    const auto list = List(4);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].second, 0x8 | c.reported << 10);
    EXPECT_EQ(ResponseTimeCompliant(c.us), c.reported != 0);
  }
}

// A data word past the commanded count starts before the terminal's answer would: the answer
// gives way, and the terminal, seeing the message too long, keeps its data and sets ME.
TEST_F(TesterFixture, AnAnswerGivesWayToAWordStartedBeforeIt) {
  for (const bool accepts : {false, true}) {
    SCOPED_TRACE(accepts ? "accepts extra words" : "compliant");
    TerminalConfig c;
    c.acceptExtraWords = accepts;
    Make({c});
    Run({0x218, 0x0841, 0x12, 0x1111, 0x12, 0x2222, 7, 136, 0, 0x218, 0x0C02, 7, 136, 0, kEnd});
    EXPECT_TRUE(List(8).empty());
    ASSERT_EQ(Monitored(), 2 * 5);  // no word of the first answer reached the bus
    EXPECT_EQ(Ram(5) & ProtocolTester::kStatusError, 0) << "the extra word is not spoilt";
    const auto status = List(13);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].first, accepts ? 0x0800 : 0x0800 | RemoteTerminal::kME);
    EXPECT_EQ(tester_->Terminals()[0]->Data(2)[0], accepts ? 0x1111 : 0x0200);
  }
}

// Once the answer has begun, a word started on its bus meets it: both are spoilt.
TEST_F(TesterFixture, AWordStartedDuringAnAnswerCollidesWithIt) {
  Make();
  Run({0x218, 0x0C41, 0x12 | 32 << 6, 0x1234, 7, 136, 0, kEnd});  // the data word 8 us late
  ASSERT_EQ(Monitored(), 2 * 4);
  EXPECT_NE(Ram(3) & ProtocolTester::kStatusError, 0);  // the data word
  EXPECT_NE(Ram(5) & ProtocolTester::kStatusError, 0);  // the status word it met
}

// An answer's response time runs from the word that ended last before it began, on either
// channel, though a word that began after that one has ended since: a transmit command on A
// (ends at 22 us) interleaved with a command to no one on B (4.5 to 24.5 us) and its data
// (24.5 to 64.5 us); the status answers on A at 28 us, 3.5 us after the command on B ended.
TEST_F(TesterFixture, ResponseTimeRunsFromTheLastWordEndedBeforeTheAnswer) {
  Make();
  Run({0x218, 0x0C41, 0x1C, 0x2822, 0x14, 0x1111, 0x14, 0x2222, 7, 216, 0, kEnd});
  const auto list = List(10);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].first, 0x0800);
  EXPECT_EQ(list[0].second, 0x8 | 6 << 10);  // 5.5 us; 8 us after the command on A
}

TEST_F(TesterFixture, TesterPlaysTheTransmittingTerminalOfATransferToTheUnit) {
  Make();
  // CW1 receive to 1, CW2 transmit from 5, then terminal 5's status and data from the tester.
  Run({0x218, 0x0842, 26, 0x2C42, 0x218, 0x2800, 0x12, 0x5, 0x12, 0x6, 7, 136, 0, kEnd});
  const auto list = List(12);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, 0x0800);
  EXPECT_EQ(tester_->Terminals()[0]->Data(2)[1], 0x6);
}

TEST_F(TesterFixture, AnswersThatFindNoRoomAreCutShort) {
  BoardGeometry small;
  small.ramWords = 0x100;  // monitor 0x40 words, responses 0x40 to 0xFD, (0, 0) at 0xFE
  Make({TerminalConfig{}}, small);
  std::vector<std::uint16_t> program;
  for (int i = 0; i < 4; ++i)  // answers of 33 words: 68 RAM words each with the end pair
    program.insert(program.end(), {0x218, 0x0C40, 7, 33 * 80 + 56, 0});
  program.push_back(kEnd);
  Run(program);
  EXPECT_EQ(List(4).size(), 33u);
  EXPECT_EQ(board_->ReadTester(9), 0x40 + 68);
  EXPECT_EQ(List(14).size(), 26u);  // what fitted
  EXPECT_EQ(List(19).size(), 0u);   // nothing fitted: the last pair of RAM, kept (0, 0)
  EXPECT_EQ(board_->ReadTester(19), 0xFE);
  EXPECT_EQ(Monitored(), 0x40);  // the monitor stops when full
}

TEST_F(TesterFixture, PausesTakeTheirTimeAndAProgramWithoutEndStaysBusy) {
  Make({});
  Run({7, 20, 0, 7, 20, 0, kEnd});
  EXPECT_EQ(tester_->LastRun().busTicks, 2 * 20 * 6);
  Run({7, 20, 0, kEnd});
  EXPECT_EQ(tester_->TotalBusTicks(), 3 * 20 * 6);
  for (std::uint32_t a = 0; a < 0x10000; ++a) board_->WriteTester(a, 0x12);  // no end mark
  board_->WriteRegister(4, 0);
  board_->WriteRegister(3, 2);
  EXPECT_FALSE(tester_->LastRun().ended);
  EXPECT_NE(board_->ReadRegister(1) & 1, 0);
  board_->WriteRegister(3, 1);
  EXPECT_EQ(board_->ReadRegister(1) & ProtocolTester::kBusyBits, 0);
}

}  // namespace
}  // namespace kbench
