// Frames run through the library on the simulated bench: a compliant terminal answers every
// format as expected; each fault knob and each injected error gives the result the read-back
// defines for it; the monitor shows every word.
#include <cmath>
#include <cstring>

#include "FrameFixture.h"

namespace zevl2::testing {
namespace {

const char* kTwoTerminals = "[terminal]\naddress = 1\nvector = 0x1234\n[terminal 2]\naddress = 2\n";

class FrameRun : public FrameBench {};

TEST_F(FrameRun, CompliantTerminalAnswersEveryFormatAsExpected) {
  ASSERT_TRUE(Open(kTwoTerminals));
  const std::uint16_t data[3] = {0x1111, 0x2222, 0x3333};
  const std::uint16_t vector[1] = {0x1234};
  const std::uint16_t fromTwo[2] = {0x0300, 0x0301};  // terminal 2's data at subaddress 3
  Add(1, 1, 2, 0, 0, 3, data, 0xFFFF, 0x0800, 0x40);
  Add(2, 1, 2, 0, 0, 3, data, 0x0800, 0xFFFF, 0xC0);  // back on channel B
  Add(4, 1, 0, 1, 0, 0, nullptr, 0x0800, 0xFFFF, 0x40);
  Add(5, 1, 0, 17, 0x55, 0, nullptr, 0xFFFF, 0x0800, 0x40);
  Add(6, 1, 0, 16, 0, 1, vector, 0x0800, 0xFFFF, 0x40);
  Add(3, 2, 3, 1, 4, 2, fromTwo, 0x1000, 0x0800, 0x40);
  Add(9, 0, 5, 0, 0, 2, data, 0xFFFF, 0xFFFF, 0x40);
  Add(4, 1, 0, 2, 0, 0, nullptr, 0x0800 | 0x10, 0xFFFF, 0x40);  // status shows the broadcast
  Add(11, 2, 3, 0, 6, 2, fromTwo, 0x1000, 0xFFFF, 0x40);
  Add(12, 0, 0, 1, 0, 0, nullptr, 0xFFFF, 0xFFFF, 0x40);
  Add(13, 0, 0, 17, 0x66, 0, nullptr, 0xFFFF, 0xFFFF, 0x40);
  ASSERT_EQ(Start(), kOk);
  for (std::int32_t i = 0; i < GetFrameSize(frame_); ++i)
    EXPECT_EQ(GetMessageResult(frame_, i, nullptr, nullptr, nullptr, 0), 0) << "message " << i;

  MessageDescription received, status;
  EXPECT_EQ(GetMessageResult(frame_, 5, &status, &received, nullptr, 0), 0);
  EXPECT_EQ(received.statusWord1, 0x1000);
  EXPECT_EQ(received.dataWords[1], 0x0301);
  EXPECT_EQ(received.statusWord2, 0x0800);  // read from where it was stored
  EXPECT_EQ(status.statusWord2, 0);
  EXPECT_EQ(GetMessageResult(frame_, 1, nullptr, &received, nullptr, 0), 0);
  EXPECT_EQ(received.dataWords[2], 0x3333);
  EXPECT_EQ(GetMessageResult(frame_, 99, nullptr, nullptr, nullptr, 0), kErrNoElement);
}

// The received words come from the same lists as when they are read alone, also where the
// answer shows a gap: the words after it are still the list's.
TEST_F(FrameRun, ReceivedWordsAreTheListsWordsAlsoPastAGapInTheData) {
  ASSERT_TRUE(Open(kTwoTerminals));
  const std::uint16_t data[3] = {0x1111, 0x2222, 0x3333};
  const std::uint16_t fromTwo[2] = {0x0300, 0x0301};
  Add(1, 1, 2, 0, 0, 3, data, 0xFFFF, 0x0800, 0x40);
  Add(2, 1, 2, 0, 0, 3, data, 0x0800, 0xFFFF, 0x40);
  Add(3, 2, 3, 1, 4, 2, fromTwo, 0x1000, 0x0800, 0x40);
  ASSERT_EQ(Start(), kOk);
  // A blank pair where an answer's data word was: the second data word of the transfer to the
  // tester, the first of the terminal-to-terminal one (its second status word follows).
  struct Gap {
    std::int32_t element;
    std::uint16_t pair;  // pairs after the list's first, the status word
  };
  for (const Gap& g : {Gap{1, 2}, Gap{2, 1}}) {
    const FrameMessage* e = GetFrameElement(frame_, g.element);
    const std::uint16_t list = ReadTesterRam(h_, e->slots[2].resultAddress);
    ASSERT_EQ(WriteRam(h_, static_cast<std::uint16_t>(list + 2 * g.pair), 0), kOk);
    ASSERT_EQ(WriteRam(h_, static_cast<std::uint16_t>(list + 2 * g.pair + 1), 0), kOk);
  }
  for (std::int32_t i = 0; i < GetFrameSize(frame_); ++i) {
    MessageDescription judged{}, alone{};
    GetMessageResult(frame_, i, nullptr, &judged, nullptr, 0);
    EXPECT_EQ(ReadMessageWords(frame_, i, &alone), kOk);
    EXPECT_EQ(std::memcmp(&judged, &alone, sizeof judged), 0) << "message " << i;
  }
  MessageDescription received{};
  EXPECT_EQ(GetMessageResult(frame_, 1, nullptr, &received, nullptr, 0), 81);
  EXPECT_EQ(received.dataWords[1], 0);
  EXPECT_EQ(received.dataWords[2], 0x3333);
  EXPECT_EQ(GetMessageResult(frame_, 2, nullptr, &received, nullptr, 0), 81);
  EXPECT_EQ(received.dataWords[1], 0x0301);
  EXPECT_EQ(received.statusWord2, 0x0800);
}

TEST_F(FrameRun, TesterPlaysTheOtherTerminalOfATransfer) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0xCAFE, 0xF00D};
  // Terminal 5 (the tester) sends to terminal 1: the tester sends both commands, terminal 5's
  // status and the data, and waits for terminal 1's status.
  Add(3, 5, 3, 1, 4, 2, data, 0x2800, 0x0800, 0x60);
  Add(2, 1, 4, 0, 0, 2, data, 0x0800, 0xFFFF, 0x40);  // terminal 1 hands the data back
  ASSERT_EQ(Start(), kOk);
  EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetMessageResult(frame_, 1, nullptr, nullptr, nullptr, 0), 0);
}

TEST_F(FrameRun, OverlaidMessagesRunAndReadBackTheirAnswers) {
  ASSERT_TRUE(Open(kTwoTerminals));
  const std::uint16_t data[2] = {0x1111, 0x2222};
  Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);
  Add(1, 2, 3, 0, 0, 1, data, 0xFFFF, 0x1000, 0xC0);
  ASSERT_EQ(SetMessageOverlay(frame_, 1, 30.0f), kOk);
  ASSERT_EQ(Start(), kOk);
  EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetMessageResult(frame_, 1, nullptr, nullptr, nullptr, 0), 0);
}

struct KnobCase {
  const char* knob;
  std::int32_t result;
};

const KnobCase kKnobs[] = {
    {"", 0},
    {"no_response = 1", 81},
    {"wrong_address = 3", 80},
    {"word_count_delta = -1", 81},
    {"word_count_delta = 1", 82},
    {"parity_error = 1", 84},
    {"manchester_error = 1", 84},
    {"busy = 1", 86},
    {"stuck_set = 0x1", 80},
    {"other_channel = 1", 85},
    {"response_us = 13", 84},
    {"response_us = 2", 84},
    {"response_us = 20", 81},
};

TEST_F(FrameRun, EachFaultKnobGivesItsResult) {
  for (const KnobCase& k : kKnobs) {
    SCOPED_TRACE(k.knob);
    ASSERT_TRUE(Open(std::string("[terminal]\n") + k.knob + "\n"));
    const std::uint16_t data[2] = {0x0200, 0x0201};  // what subaddress 2 holds
    Add(2, 1, 2, 0, 0, 2, data, 0x0800, 0xFFFF, 0x40);
    ASSERT_EQ(Start(), kOk);
    EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 0), k.result);
    TearDown();
    h_ = nullptr;
    frame_ = nullptr;
  }
}

TEST_F(FrameRun, BusyIsOnlyAnAddressMatchWhenOnlyTheAddressIsAsked) {
  ASSERT_TRUE(Open("[terminal]\nbusy = 1\n"));
  const std::uint16_t data[1] = {0x5};
  Add(1, 1, 2, 0, 0, 1, data, 0xFFFF, 0x0800, 0x40);
  ASSERT_EQ(Start(), kOk);
  EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 0), 86);
  EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 1), 0);
}

// The parameter word of each distortion kind, as the device layer computes it (bit b, time t).
std::uint16_t Distortion(int kind, int b, double t) {
  const int n = static_cast<int>(t / 41.66);
  const int m = static_cast<int>(12 - t / 41.66);
  switch (kind) {
    case 1: return static_cast<std::uint16_t>(m * 64 + 2);
    case 2: return static_cast<std::uint16_t>(n * 64 | 0x4003);
    case 3: return static_cast<std::uint16_t>((2 * b + 6) | 0x8600);
    case 4: return static_cast<std::uint16_t>((2 * b + 4) | m * 64);
    case 5: return static_cast<std::uint16_t>((2 * b + 5) | 0x4000 | n * 64);
    case 6: return static_cast<std::uint16_t>((2 * b + 4) | 0x4600);
    case 7: return static_cast<std::uint16_t>(t != 0 ? (2 * b + 5) | 0x4000 : (2 * b + 4) | 0x2C0);
    case 8: return static_cast<std::uint16_t>(m * 64 | 0x26);
    case 9: return static_cast<std::uint16_t>(n * 64 | 0x4027);
    case 10: return 0x4626;
    case 11: return 0xC003;
    case 12: return 0xC002;
    case 13: return 0xC001;
    case 14: return 0xC004;
    case 15: return 0xC005;
    case 16: return 0xC006;
    case 17:
    case 21: return 0x4303;
    case 18:
    case 22: return 0x4302;
    case 19:
    case 23: return 0x4305;
    case 20:
    case 24: return 0x4300;
    default: return 0;
  }
}

TEST_F(FrameRun, EachInjectedErrorKindSilencesTheTerminal) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x1111, 0x2222};
  for (int kind = 1; kind <= 24; ++kind) {
    FrameMessage* m = Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);
    const WordControl inject = {33, 0, 0x50, Distortion(kind, 5, 250)};
    ASSERT_NE(SetWordControlRecord(m, &inject), nullptr);
  }
  // Distortions within the receiver's tolerance are answered.
  FrameMessage* m = Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);
  const WordControl small = {33, 0, 0x50, Distortion(1, 0, 100)};
  ASSERT_NE(SetWordControlRecord(m, &small), nullptr);
  m = Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0x40);
  const WordControl onData = {1, 0, 0x50, Distortion(6, 9, 0)};  // an inverted bit in the data
  ASSERT_NE(SetWordControlRecord(m, &onData), nullptr);
  ASSERT_EQ(Start(), kOk);
  for (int i = 0; i < 24; ++i)
    EXPECT_EQ(GetMessageResult(frame_, i, nullptr, nullptr, nullptr, 0), 81) << "kind " << i + 1;
  EXPECT_EQ(GetMessageResult(frame_, 24, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(GetMessageResult(frame_, 25, nullptr, nullptr, nullptr, 0), 81);
}

TEST_F(FrameRun, MonitorShowsEveryWordWithChannelSyncErrorAndGap) {
  ASSERT_TRUE(Open());
  const std::uint16_t data[2] = {0x1111, 0x2222};
  FrameMessage* m = Add(1, 1, 2, 0, 0, 2, data, 0xFFFF, 0x0800, 0xC0);
  const WordControl inject = {1, 0, 0x50, 0x4626};
  ASSERT_NE(SetWordControlRecord(m, &inject), nullptr);
  Add(4, 1, 0, 2, 0, 0, nullptr, 0x0800 | 0x400, 0xFFFF, 0x40);  // its status now shows ME
  ASSERT_EQ(Start(), kOk);
  EXPECT_EQ(GetMessageResult(frame_, 0, nullptr, nullptr, nullptr, 0), 81);
  EXPECT_EQ(GetMessageResult(frame_, 1, nullptr, nullptr, nullptr, 0), 0);
  ASSERT_EQ(ReadRegister(h_, 10), 2 * 5);
  // 0x21: neither a mode-code nor a broadcast message; the gap in half microseconds.
  const std::uint16_t expected[5][2] = {
      {0x0842, 0x8 | 0x4 | 0x21 | 4 << 8},
      {0x1111, 0x2 | 0x4 | 0x21},
      {0x2222, 0x2 | 0x4 | 0x10 | 0x21},
      {0x0C02, 0x8 | 0x20 | 72 << 8},  // 2 us after the silent terminal's 34 us window
      {0x0C00, 0x8 | 0x20 | 12 << 8}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ReadRam(h_, static_cast<std::uint16_t>(2 * i)), expected[i][0]) << i;
    EXPECT_EQ(ReadRam(h_, static_cast<std::uint16_t>(2 * i + 1)), expected[i][1]) << i;
  }
}

TEST_F(FrameRun, WaitEndsAfterHundredAndOneIdleReads) {
  ASSERT_TRUE(Open());
  Add(4, 1, 0, 1, 0, 0, nullptr, 0x0800, 0xFFFF, 0x40);
  ASSERT_NE(CompileFrame(frame_, 3000), nullptr);
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  const std::uint64_t before = Board(0).HostReads();
  EXPECT_EQ(WaitFrameDone(h_), kOk);
  EXPECT_EQ(Board(0).HostReads() - before, 101u);
  EXPECT_EQ(WaitFrameDone(nullptr), kErrBadHandle);
}

TEST_F(FrameRun, WaitGivesUpWithAClearErrorWhenTheFrameNeverEnds) {
  ASSERT_TRUE(Open());
  for (std::uint32_t a = 0; a < 0x10000; a += 2) {
    WriteTesterRam(h_, a, 0x13);  // markers only, and no end mark
    WriteTesterRam(h_, a + 1, 0);
  }
  SetFrameWaitLimit(50);
  ASSERT_EQ(WriteCommandRegister(h_, 2), kOk);
  EXPECT_EQ(WaitFrameDone(h_), kErrFrameTimeout);
  EXPECT_EQ(GetLastErrorCode(), kErrFrameTimeout);
  ASSERT_EQ(WriteCommandRegister(h_, 1), kOk);
  EXPECT_EQ(WaitFrameDone(h_), kOk);
  SetFrameWaitLimit(30000);
}

TEST_F(FrameRun, BoardWithoutTesterMemoryRefusesToCompile) {
  ASSERT_TRUE(StartBench(BoardSection(1, kQc410Ids)));
  h_ = OpenAdapter(0);
  ASSERT_NE(h_, nullptr);
  EXPECT_NE(InitTesterMode(h_, 0, 1), kOk);
  frame_ = CreateFrame(h_);
  ASSERT_NE(frame_, nullptr);
  Add(1, 1, 2, 0, 0, 1, nullptr, 0xFFFF, 0x0800, 0x40);
  EXPECT_EQ(CompileFrame(frame_, 3000), nullptr);
  EXPECT_EQ(GetLastErrorCode(), kErrNotSupported);
}

}  // namespace
}  // namespace zevl2::testing
