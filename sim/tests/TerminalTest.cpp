// The remote-terminal model: what it answers, fed word by word as the bus delivers them.
#include <gtest/gtest.h>

#include "kbench/RemoteTerminal.h"

namespace kbench {
namespace {

using wire::BusWord;
using wire::Outgoing;
using wire::Sync;
using wire::Tick;

constexpr int kFrom = 0;  // the bus controller

class TerminalFixture : public ::testing::Test {
 protected:
  void Make(TerminalConfig c = {}) { rt_ = std::make_unique<RemoteTerminal>(c, 1); }

  // A word that starts gap ticks after the previous one ended; answers what the terminal sent.
  std::vector<Outgoing> Put(std::uint16_t value, Sync sync, Tick gap = 0, int channel = 0,
                            wire::WordError error = wire::WordError::None) {
    BusWord w;
    w.value = value;
    w.sync = sync;
    w.channel = channel;
    w.error = error;
    w.start = t_ + gap;
    w.end = w.start + wire::kTicksPerWord;
    w.source = kFrom;
    t_ = w.end;
    std::vector<Outgoing> out;
    rt_->OnWord(w, out);
    return out;
  }
  std::vector<Outgoing> Cmd(std::uint16_t cw, int channel = 0) {
    return Put(cw, Sync::Command, 10 * wire::kTicksPerMicrosecond, channel);
  }
  std::vector<Outgoing> Data(std::uint16_t v) { return Put(v, Sync::Data); }
  // The answer to a transmit-status mode code.
  std::uint16_t StatusNow() {
    auto out = Cmd(0x0C02);
    return out.empty() ? 0xFFFF : out[0].value;
  }

  std::unique_ptr<RemoteTerminal> rt_;
  Tick t_ = 0;
};

TEST_F(TerminalFixture, ReceiveCommandTakesItsDataAndAnswersStatusAfterItsResponseTime) {
  Make();
  EXPECT_TRUE(Cmd(0x0842).empty());  // address 1, receive, subaddress 2, two words
  EXPECT_TRUE(Data(0x1111).empty());
  auto out = Data(0x2222);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800);
  EXPECT_EQ(out[0].sync, Sync::Command);
  EXPECT_EQ(out[0].channel, 0);
  EXPECT_EQ(out[0].start, t_ + 6 * wire::kTicksPerMicrosecond);  // 8 us response: 6 us dead
  EXPECT_EQ(rt_->Data(2)[0], 0x1111);
  EXPECT_EQ(rt_->Data(2)[1], 0x2222);
}

TEST_F(TerminalFixture, TransmitCommandAnswersStatusThenItsDataContiguously) {
  TerminalConfig c;
  c.data[3][0] = 0xAAAA;
  c.data[3][1] = 0xBBBB;
  Make(c);
  auto out = Cmd(0x0C62, 1);  // transmit, subaddress 3, two words, on channel B
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].value, 0x0800);
  EXPECT_EQ(out[0].channel, 1);
  EXPECT_EQ(out[1].value, 0xAAAA);
  EXPECT_EQ(out[1].sync, Sync::Data);
  EXPECT_TRUE(out[1].followsPrevious);
  EXPECT_EQ(out[2].value, 0xBBBB);
}

TEST_F(TerminalFixture, BroadcastIsNotAnsweredAndShowsAsBcrUntilTheNextCommand) {
  Make();
  EXPECT_TRUE(Cmd(0xF841).empty());
  EXPECT_TRUE(Data(0x1234).empty());
  EXPECT_EQ(rt_->Data(2)[0], 0x1234);
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kBCR);
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kBCR);  // transmit status keeps it
  Cmd(0x0C41);                                            // an ordinary command clears it
  EXPECT_EQ(StatusNow(), 0x0800);
  // A broadcast cannot be answered, so a transmit command to every terminal is illegal.
  EXPECT_TRUE(Cmd(0xFC42).empty());
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kBCR | RemoteTerminal::kME);
}

// Inhibiting the terminal flag hides it from the status of the messages after it, until the
// override or a reset (each mode code's own status is formed before it acts).
TEST_F(TerminalFixture, TheTerminalFlagIsInhibitedUntilTheOverrideOrAReset) {
  TerminalConfig c;
  c.statusFlags = RemoteTerminal::kTerminalFlag;
  Make(c);
  EXPECT_EQ(Cmd(0x0C42).at(0).value, 0x0801);
  for (const std::uint16_t restore : {0x0C07, 0x0C08}) {  // override inhibit, reset
    EXPECT_EQ(Cmd(0x0C06).size(), 1u);
    EXPECT_EQ(Cmd(0x0C42).at(0).value, 0x0800) << std::hex << restore;
    EXPECT_EQ(Cmd(restore).size(), 1u);
    EXPECT_EQ(Cmd(0x0C42).at(0).value, 0x0801) << std::hex << restore;
  }
}

TEST_F(TerminalFixture, IllegalCommandsAnswerWithMessageErrorAndNoData) {
  TerminalConfig c;
  c.rxSubaddresses = 0x7FE;   // 1-10
  c.txCounts[4] = 1ull << 2;  // subaddress 4 transmits two words only
  Make(c);
  Cmd(0x0981);  // receive at subaddress 12, one word
  auto out = Data(0x5555);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800 | RemoteTerminal::kME);
  EXPECT_NE(rt_->Data(12)[0], 0x5555);
  out = Cmd(0x0C83);  // transmit three words from subaddress 4
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800 | RemoteTerminal::kME);
  out = Cmd(0x0C00 | 9);  // mode code 9 is not carried out
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800 | RemoteTerminal::kME);
  out = Cmd(0x0800 | 1);  // synchronize given as a receive command: wrong direction
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800 | RemoteTerminal::kME);
  EXPECT_EQ(Cmd(0x0C42).size(), 3u);  // a legal command clears ME again
}

// A mode code with a data word is legal only in the direction of that word: 16, 18 and 19
// answer it (transmit), 17, 20 and 21 take it (receive); the other direction is a message error.
TEST_F(TerminalFixture, ModeCodesWithADataWordKeepToItsDirection) {
  for (const int code : {16, 18, 19, 17, 20, 21}) {
    const bool answersData = code != 17 && code != 20 && code != 21;
    for (const bool transmit : {true, false}) {
      Make();
      const auto cw = static_cast<std::uint16_t>(0x0800 | (transmit ? 0x0400 : 0) | code);
      auto out = Cmd(cw);
      if (!transmit) {
        EXPECT_TRUE(out.empty()) << code << ": waits for its data word";
        out = Data(0x1234);
      }
      const bool legal = transmit == answersData;
      ASSERT_EQ(out.size(), legal && answersData ? 2u : 1u) << code << " " << transmit;
      EXPECT_EQ(out[0].value, legal ? 0x0800 : 0x0800 | RemoteTerminal::kME)
          << code << " " << transmit;
    }
  }
}

TEST_F(TerminalFixture, InvalidWordsAreNotAnswered) {
  Make();
  EXPECT_TRUE(Put(0x0C41, Sync::Command, 200, 0, wire::WordError::Parity).empty());
  EXPECT_EQ(StatusNow(), 0x0800);  // an invalid command is not even seen as one
  Cmd(0x0842);
  Data(0x1);
  EXPECT_TRUE(Put(0x2, Sync::Data, 0, 0, wire::WordError::Manchester).empty());
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kME);
  Cmd(0x0842);
  Data(0x1);
  EXPECT_TRUE(Put(0x2, Sync::Data, 3 * wire::kTicksPerMicrosecond).empty());  // not contiguous
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kME);
  Cmd(0x0842);
  EXPECT_TRUE(Put(0x1, Sync::Command).empty());  // a command where data belong
  EXPECT_EQ(StatusNow(), 0x0800 | RemoteTerminal::kME);
}

TEST_F(TerminalFixture, TerminalToTerminalInBothRoles) {
  Make();
  // Receiving: CW1 to us, CW2 to terminal 5, its status and the data, then our status.
  EXPECT_TRUE(Cmd(0x0862).empty());
  EXPECT_TRUE(Put(0x2C62, Sync::Command).empty());
  EXPECT_TRUE(Put(0x2800, Sync::Command, 150).empty());
  EXPECT_TRUE(Data(0x7777).empty());
  auto out = Data(0x8888);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800);
  EXPECT_EQ(rt_->Data(3)[1], 0x8888);
  // Transmitting: CW1 to terminal 7, CW2 to us.
  EXPECT_TRUE(Cmd(0x3862).empty());
  out = Put(0x0C62, Sync::Command);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].value, 0x7777);
}

TEST_F(TerminalFixture, NewCommandSupersedesAnUnfinishedMessage) {
  Make();
  Cmd(0x0844);
  Data(1);
  Data(2);
  auto out = Cmd(0x0C41);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].value, 0x0800);
}

TEST_F(TerminalFixture, TheOtherBusInterruptsOnlyWithACommandToThisTerminal) {
  Make();
  Cmd(0x0842);
  Data(1);
  EXPECT_TRUE(Put(0x1041, Sync::Command, 0, 1).empty());  // to terminal 2, on channel B
  EXPECT_TRUE(Put(0x9, Sync::Data, 0, 1, wire::WordError::Parity).empty());
  t_ -= wire::kTicksPerWord * 2;  // channel A goes on meanwhile
  auto out = Data(2);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].value, 0x0800);
  Cmd(0x0842);
  out = Put(0x0C41, Sync::Command, 0, 1);  // a command to it on B supersedes
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].channel, 1);
}

TEST_F(TerminalFixture, ModeCodesWithDataAndTransmitterShutdown) {
  TerminalConfig c;
  c.vectorWord = 0xBEEF;
  Make(c);
  auto out = Cmd(0x0C10);  // transmit vector word
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].value, 0xBEEF);
  out = Cmd(0x0C12);  // transmit last command: the vector command before it
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].value, 0x0C10);
  out = Cmd(0x0C12);  // asked again: it is not the last command itself
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].value, 0x0C10);
  Cmd(0x0811);  // synchronize with data word
  out = Data(0x0042);
  EXPECT_EQ(out.size(), 1u);
  Cmd(0x0C04, 0);  // shut down the transmitter of channel B
  EXPECT_TRUE(Cmd(0x0C41, 1).empty());
  EXPECT_EQ(Cmd(0x0C41, 0).size(), 2u);
  Cmd(0x0C05, 0);  // override
  EXPECT_EQ(Cmd(0x0C41, 1).size(), 2u);
}

struct KnobCase {
  const char* name;
  void (*set)(TerminalConfig&);
  std::size_t words;
  std::uint16_t status;
  int channel;
  std::uint16_t injection;
};

const KnobCase kKnobs[] = {
    {"no response", [](TerminalConfig& c) { c.noResponse = true; }, 0, 0, 0, 0},
    {"wrong address", [](TerminalConfig& c) { c.wrongAddress = 7; }, 3, 0x3800, 0, 0},
    {"one word less", [](TerminalConfig& c) { c.wordCountDelta = -1; }, 2, 0x0800, 0, 0},
    {"two words more", [](TerminalConfig& c) { c.wordCountDelta = 2; }, 5, 0x0800, 0, 0},
    {"parity error", [](TerminalConfig& c) { c.parityError = true; }, 3, 0x0800, 0,
     wire::kParityInvert},
    {"Manchester error", [](TerminalConfig& c) { c.manchesterError = true; }, 3, 0x0800, 0,
     wire::kManchesterAtBit1},
    {"busy", [](TerminalConfig& c) { c.busy = true; }, 1, 0x0808, 0, 0},
    {"stuck terminal flag", [](TerminalConfig& c) { c.stuckSet = 1; }, 3, 0x0801, 0, 0},
    {"other channel", [](TerminalConfig& c) { c.otherChannel = true; }, 3, 0x0800, 1, 0},
};

TEST_F(TerminalFixture, EachFaultKnobMakesItWrongInItsOwnWay) {
  for (const KnobCase& k : kKnobs) {
    TerminalConfig c;
    k.set(c);
    Make(c);
    auto out = Cmd(0x0C42);  // transmit two words from subaddress 2
    ASSERT_EQ(out.size(), k.words) << k.name;
    if (out.empty()) continue;
    EXPECT_EQ(out[0].value, k.status) << k.name;
    EXPECT_EQ(out[0].channel, k.channel) << k.name;
    EXPECT_EQ(out[0].injection, k.injection) << k.name;
  }
}

// Each fault knob limited to a subaddress or a channel: the command of the knob table, to
// subaddress 2 on channel A, meets the fault only where the limits let it through; elsewhere
// the answer is the compliant one (status, two data words, on A, undistorted).
TEST_F(TerminalFixture, EachFaultKnobKeepsToItsLimits) {
  const struct Limit {
    int subaddress, channel;
    bool faulty;
  } limits[] = {
      {2, -1, true}, {3, -1, false}, {0, -1, false},  // mode codes count as subaddress 0
      {-1, 0, true}, {-1, 1, false}, {2, 0, true},   {2, 1, false}, {3, 0, false},
  };
  const KnobCase compliant{"compliant", nullptr, 3, 0x0800, 0, 0};
  for (const KnobCase& k : kKnobs) {
    for (const Limit& l : limits) {
      SCOPED_TRACE(testing::Message()
                   << k.name << ", subaddress " << l.subaddress << ", channel " << l.channel);
      TerminalConfig c;
      k.set(c);
      c.faultSubaddress = l.subaddress;
      c.faultChannel = l.channel;
      Make(c);
      const KnobCase& expected = l.faulty ? k : compliant;
      const auto out = Cmd(0x0C42);
      ASSERT_EQ(out.size(), expected.words);
      if (out.empty()) continue;
      EXPECT_EQ(out[0].value, expected.status);
      EXPECT_EQ(out[0].channel, expected.channel);
      EXPECT_EQ(out[0].injection, expected.injection);
    }
  }
}

}  // namespace

// The fixture's helpers, open to the table of exchanges below.
class ProtocolKnobs : public TerminalFixture {
 public:
  using TerminalFixture::Cmd;
  using TerminalFixture::Data;
  using TerminalFixture::Make;
  using TerminalFixture::Put;
  void TestBody() override {}
};

namespace {

// Each protocol fault knob against the compliant terminal: a short exchange and the status and
// first data word the terminal then puts on the bus, compliant and faulty.
struct ProtocolKnobCase {
  const char* name;
  void (*set)(TerminalConfig&);
  std::vector<Outgoing> (*exchange)(ProtocolKnobs&);
  std::vector<std::uint16_t> compliant;
  std::vector<std::uint16_t> faulty;
  int judgedAt = 2;  // the subaddress of the message the knob acts on (mode codes: 0)
};

std::vector<std::uint16_t> Values(const std::vector<Outgoing>& out) {
  std::vector<std::uint16_t> v;
  for (const Outgoing& o : out) v.push_back(o.value);
  return v;
}

const ProtocolKnobCase kProtocolKnobs[] = {
    {"illegal command without ME",
     [](TerminalConfig& c) { c.illegalNoMe = true; },
     [](ProtocolKnobs& k) { return k.Cmd(0x0C00 | 9); },
     {0x0800 | RemoteTerminal::kME},
     {0x0800},
     0},
    {"no BCR after a broadcast",
     [](TerminalConfig& c) { c.noBcr = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0xF841);
       k.Data(0x1234);
       return k.Cmd(0x0C02);
     },
     {0x0800 | RemoteTerminal::kBCR},
     {0x0800}},
    {"answers a broadcast",
     [](TerminalConfig& c) { c.answerBroadcast = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0xF841);
       return k.Data(0x1234);
     },
     {},
     {0x0800 | RemoteTerminal::kBCR}},
    {"superseding command ignored",
     [](TerminalConfig& c) { c.ignoreSupersede = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0844);
       k.Data(1);
       return k.Cmd(0x0C41);
     },
     {0x0800, 0x0200},
     {}},
    {"answers a command with a parity error",
     [](TerminalConfig& c) { c.answerInvalidCommand = true; },
     [](ProtocolKnobs& k) { return k.Put(0x0C41, Sync::Command, 200, 0, wire::WordError::Parity); },
     {},
     {0x0800, 0x0200}},
    {"answers a command with a Manchester error",
     [](TerminalConfig& c) { c.answerInvalidCommand = true; },
     [](ProtocolKnobs& k) {
       return k.Put(0x0C41, Sync::Command, 200, 0, wire::WordError::Manchester);
     },
     {},
     {0x0800, 0x0200}},
    {"keeps the data of a message in error",
     [](TerminalConfig& c) { c.keepErrorData = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0842);  // two words to subaddress 2, the second one spoilt
       k.Data(0x1111);
       k.Put(0x2222, Sync::Data, 0, 0, wire::WordError::Parity);
       return k.Cmd(0x0C41);
     },
     {0x0800, 0x0200},
     {0x0800, 0x1111}},
    {"transmitter shutdown not carried out",
     [](TerminalConfig& c) { c.modeFaults = 1u << 4; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C04, 0);
       return k.Cmd(0x0C02, 1);
     },
     {},
     {0x0800},
     0},
    {"override of shutdown not carried out",
     [](TerminalConfig& c) { c.modeFaults = 1u << 5; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C04, 0);
       k.Cmd(0x0C05, 0);
       return k.Cmd(0x0C02, 1);
     },
     {0x0800},
     {},
     0},
    {"reset leaves the transmitter shut down",
     [](TerminalConfig& c) { c.modeFaults = 1u << 8; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C04, 0);
       k.Cmd(0x0C08, 0);
       return k.Cmd(0x0C02, 1);
     },
     {0x0800},
     {},
     0},
    {"wrong vector word",
     [](TerminalConfig& c) { c.modeFaults = 1u << 16; },
     [](ProtocolKnobs& k) { return k.Cmd(0x0C10); },
     {0x0800, 0x00F0},
     {0x0800, 0xFF0F},
     0},
    {"synchronize with data rejected",
     [](TerminalConfig& c) { c.modeFaults = 1u << 17; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0811);
       return k.Data(0x0042);
     },
     {0x0800},
     {0x0800 | RemoteTerminal::kME},
     0},
    {"initiate self-test rejected",
     [](TerminalConfig& c) { c.modeFaults = 1u << 3; },
     [](ProtocolKnobs& k) { return k.Cmd(0x0C03); },
     {0x0800},
     {0x0800 | RemoteTerminal::kME},
     0},
    {"selected transmitter shutdown rejected",
     [](TerminalConfig& c) { c.modeFaults = 1u << 20; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0814);
       return k.Data(0x0001);
     },
     {0x0800},
     {0x0800 | RemoteTerminal::kME},
     0},
    {"selected transmitter override rejected",
     [](TerminalConfig& c) { c.modeFaults = 1u << 21; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0815);
       return k.Data(0x0001);
     },
     {0x0800},
     {0x0800 | RemoteTerminal::kME},
     0},
    {"extra data word accepted: no ME",
     [](TerminalConfig& c) { c.acceptExtraWords = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0841);  // one word to subaddress 2, two sent
       k.Data(0x1111);
       k.Data(0x2222);
       return k.Cmd(0x0C02);
     },
     {0x0800 | RemoteTerminal::kME},
     {0x0800}},
    {"extra data word accepted: data taken",
     [](TerminalConfig& c) { c.acceptExtraWords = true; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0841);
       k.Data(0x1111);
       k.Data(0x2222);
       return k.Cmd(0x0C41);
     },
     {0x0800, 0x0200},
     {0x0800, 0x1111}},
    {"a command 4 us after its answer missed",
     [](TerminalConfig& c) { c.minGapUs = 8; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C41);  // answered 6 us after, with its status and one data word
       return k.Put(0x0C02, Sync::Command, (6 + 40 + 2) * wire::kTicksPerMicrosecond);
     },
     {0x0800},
     {},
     0},
    {"a command 8 us after its answer taken",
     [](TerminalConfig& c) { c.minGapUs = 8; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C41);
       return k.Put(0x0C02, Sync::Command, (6 + 40 + 6) * wire::kTicksPerMicrosecond);
     },
     {0x0800},
     {0x0800},
     0},
    {"a command 4 us after a broadcast missed",
     [](TerminalConfig& c) { c.minGapUs = 8; },
     [](ProtocolKnobs& k) {
       k.Cmd(0xF841);
       k.Data(0x1234);
       return k.Put(0x0C02, Sync::Command, 2 * wire::kTicksPerMicrosecond);
     },
     {0x0800 | RemoteTerminal::kBCR},
     {},
     0},
    {"the second command word of a transfer is no new message",
     [](TerminalConfig& c) { c.minGapUs = 8; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x1041);  // terminal 2 to receive one word, then this one to transmit it
       return k.Put(0x0C41, Sync::Command, 0);
     },
     {0x0800, 0x0200},
     {0x0800, 0x0200}},
    {"transmit last command gives the current one",
     [](TerminalConfig& c) { c.modeFaults = 1u << 18; },
     [](ProtocolKnobs& k) {
       k.Cmd(0x0C41);
       return k.Cmd(0x0C12);
     },
     {0x0800, 0x0C41},
     {0x0800, 0x0C12},
     0},
};

// The exchange's status and first data word with the knob set (or not), under the limits.
std::vector<std::uint16_t> Exchange(const ProtocolKnobCase& k, bool set, int subaddress = -1,
                                    int channel = -1) {
  ProtocolKnobs f;
  TerminalConfig c;
  c.vectorWord = 0x00F0;
  if (set) k.set(c);
  c.faultSubaddress = subaddress;
  c.faultChannel = channel;
  f.Make(c);
  auto out = k.exchange(f);
  if (out.size() > 2) out.resize(2);  // the status and the first data word tell
  return Values(out);
}

TEST(TerminalProtocolKnobs, EachBreaksItsRuleWhereTheCompliantTerminalKeepsIt) {
  for (const ProtocolKnobCase& k : kProtocolKnobs) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Exchange(k, false), k.compliant) << "compliant";
    EXPECT_EQ(Exchange(k, true), k.faulty) << "faulty";
  }
}

// Each protocol knob limited: its fault where the limits take in the message it acts on (every
// exchange runs on channel A), the compliant answer where they leave it out.
TEST(TerminalProtocolKnobs, EachKeepsToItsLimits) {
  for (const ProtocolKnobCase& k : kProtocolKnobs) {
    SCOPED_TRACE(k.name);
    const int elsewhere = k.judgedAt == 0 ? 2 : 0;
    EXPECT_EQ(Exchange(k, true, k.judgedAt), k.faulty) << "its subaddress";
    EXPECT_EQ(Exchange(k, true, elsewhere), k.compliant) << "another subaddress";
    EXPECT_EQ(Exchange(k, true, -1, 0), k.faulty) << "channel A";
    EXPECT_EQ(Exchange(k, true, -1, 1), k.compliant) << "channel B";
    EXPECT_EQ(Exchange(k, true, k.judgedAt, 1), k.compliant) << "its subaddress on channel B";
  }
}

// A knob limited to one subaddress or one channel leaves the others compliant.
TEST(TerminalProtocolKnobs, LimitedToOneSubaddressOrChannel) {
  struct Case {
    int subaddress, channel;
    std::uint16_t command;  // an illegal one
    int on;
    bool me;
  } const cases[] = {
      {5, -1, 0x0CA9, 0, false},  // illegal count at the limited subaddress
      {5, -1, 0x0C09, 0, true},   // mode codes count as subaddress 0
      {0, -1, 0x0C09, 0, false},
      {-1, 1, 0x0C09, 0, true},  // limited to channel B, the command on A
      {-1, 1, 0x0C09, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.subaddress << " " << c.channel << " " << c.command);
    ProtocolKnobs f;
    TerminalConfig config;
    config.illegalNoMe = true;
    config.faultSubaddress = c.subaddress;
    config.faultChannel = c.channel;
    config.txCounts[5] = 1ull << 1;  // subaddress 5 transmits one word only: 9 is illegal
    f.Make(config);
    const auto out = f.Cmd(c.command, c.on);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ((out[0].value & RemoteTerminal::kME) != 0, c.me);
  }
}

TEST_F(TerminalFixture, ResponseTimeSetsWhenTheAnswerStarts) {
  TerminalConfig c;
  c.responseUs = 20;
  Make(c);
  auto out = Cmd(0x0C41);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].start, t_ + 18 * wire::kTicksPerMicrosecond);
}

TEST(TerminalConfigFile, KeysOfTheBenchFileSetTheTerminal) {
  BenchFile f = ParseBenchText(
      "[board]\nkind = 3\n[terminal]\naddress = 5\nrx = 1-4, 7\nbroadcast =\n"
      "rx_counts.2 = 1-2\nmode_codes = 2, 17\nresponse_us = 11.5\ndata.3 = 0x1, 2\n"
      "busy = 1\nword_count_delta = -2\nnonsense = 1\naddress2 = x\n[terminal 2]\npresent = 0\n");
  BenchConfig bench = BenchConfigFromFile(f);
  ASSERT_EQ(bench.boards.size(), 1u);
  std::vector<BenchProblem> problems;
  auto terminals = TerminalsOf(bench.boards[0], &problems);
  ASSERT_EQ(terminals.size(), 1u);
  const TerminalConfig& t = terminals[0];
  EXPECT_EQ(t.address, 5);
  EXPECT_EQ(t.rxSubaddresses, 0x9Eu);
  EXPECT_EQ(t.broadcastSubaddresses, 0u);
  EXPECT_EQ(t.rxCounts[2], 0x6u);
  EXPECT_EQ(t.rxCounts[3], 0x1FFFFFFFEull);
  EXPECT_EQ(t.modeCodes, (1u << 2) | (1u << 17));
  EXPECT_DOUBLE_EQ(t.responseUs, 11.5);
  EXPECT_EQ(t.data[3][0], 1);
  EXPECT_EQ(t.data[3][1], 2);
  EXPECT_EQ(t.data[3][2], 0x0302);  // the rest keeps its default
  EXPECT_TRUE(t.busy);
  EXPECT_EQ(t.wordCountDelta, -2);
  EXPECT_EQ(problems.size(), 2u);  // the two keys it does not know

  // The protocol fault knobs; a mode code no knob can spoil is a problem.
  problems.clear();
  BenchConfig faulty = BenchConfigFromFile(ParseBenchText(
      "[board]\nkind = 3\n[terminal]\nmode_faults = 4, 16-18\nfault_channel = 1\n"
      "fault_subaddress = 0\nkeep_error_data = 1\nno_bcr = 1\naccept_extra_words = 1\n"
      "min_gap_us = 7.5\n[terminal 2]\n"
      "address = 2\nmode_faults = 9\nfault_channel = 2\n"));
  auto knobs = TerminalsOf(faulty.boards[0], &problems);
  ASSERT_EQ(knobs.size(), 2u);
  EXPECT_EQ(knobs[0].modeFaults, 1u << 4 | 1u << 16 | 1u << 17 | 1u << 18);
  EXPECT_EQ(knobs[0].faultChannel, 1);
  EXPECT_EQ(knobs[0].faultSubaddress, 0);  // mode_faults take no other
  EXPECT_TRUE(knobs[0].keepErrorData);
  EXPECT_TRUE(knobs[0].noBcr);
  EXPECT_FALSE(knobs[0].answerBroadcast);
  EXPECT_TRUE(knobs[0].acceptExtraWords);
  EXPECT_DOUBLE_EQ(knobs[0].minGapUs, 7.5);
  EXPECT_FALSE(knobs[1].acceptExtraWords);
  EXPECT_DOUBLE_EQ(knobs[1].minGapUs, 0);
  EXPECT_EQ(knobs[1].modeFaults, 0u);
  EXPECT_EQ(knobs[1].faultChannel, -1);
  EXPECT_EQ(problems.size(), 2u);

  BenchConfig none = BenchConfigFromFile(ParseBenchText("[board]\nkind = 3\n"));
  auto defaults = TerminalsOf(none.boards[0], &problems);
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(defaults[0].address, 1);
}

TEST(TerminalConfigFile, TerminalsPastTheLimitAreLeftOutWithAProblem) {
  std::string text = "[board]\nkind = 3\n";
  for (std::size_t i = 0; i < kMaxTerminals + 100; ++i) {
    text += "[terminal " + std::to_string(i) + "]\naddress = " + std::to_string(i % 32) + "\n";
  }
  const BenchConfig bench = BenchConfigFromFile(ParseBenchText(text));
  std::vector<BenchProblem> problems;
  const auto terminals = TerminalsOf(bench.boards[0], &problems);
  ASSERT_EQ(terminals.size(), kMaxTerminals);
  EXPECT_EQ(terminals.back().address, 31);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], (BenchProblem{static_cast<int>(3 + 2 * kMaxTerminals), "",
                                       "раздел [terminal " + std::to_string(kMaxTerminals) +
                                           "] и терминалы после него не учтены: на шине не более "
                                           "32 терминалов"}));
}

// A [terminal] section of the given lines, numbered from 2 as under a header on line 1.
BenchSection TerminalSection(const std::vector<std::string>& lines) {
  BenchSection section;
  section.name = "terminal";
  section.line = 1;
  for (const std::string& line : lines) {
    const std::size_t eq = line.find(" = ");
    section.entries.push_back(
        {line.substr(0, eq), line.substr(eq + 3), static_cast<int>(section.entries.size()) + 2});
  }
  return section;
}

std::string ExampleLine(const TerminalKey& key) {
  return std::string(key.name) + (key.bySubaddress ? ".3" : "") + " = " + key.example;
}

// Each key of the table takes its example; a knob's example turns the knob on, so the terminal
// it configures is no longer the compliant one.
TEST(TerminalKeys, EachKeyTakesItsExampleAndEachKnobsExampleTurnsItOn) {
  ASSERT_FALSE(TerminalKeys().empty());
  for (const TerminalKey& key : TerminalKeys()) {
    SCOPED_TRACE(ExampleLine(key));
    std::vector<BenchProblem> problems;
    const TerminalConfig c = ParseTerminalSection(TerminalSection({ExampleLine(key)}), &problems);
    EXPECT_EQ(problems, std::vector<BenchProblem>{});
    if (key.limits != KnobLimits::kNotAKnob) {
      EXPECT_FALSE(c == TerminalConfig{});
    }
    // A knob that can refuse a limit says when it acts, and what for its problem.
    const bool refuses = key.limits == KnobLimits::kNeither || key.limits == KnobLimits::kModeCodes;
    EXPECT_EQ(key.acts != nullptr, refuses);
    EXPECT_EQ(key.acting != nullptr, key.limits == KnobLimits::kNeither);
  }
  // A key the table lacks, and a subaddress given to a key that takes none.
  std::vector<BenchProblem> problems;
  ParseTerminalSection(TerminalSection({"bussy = 1", "no_bcr.2 = 1"}), &problems);
  EXPECT_EQ(problems, (std::vector<BenchProblem>{
                          {2, "bussy", "неизвестный ключ"},
                          {3, "no_bcr.2", "у ключа no_bcr не бывает номера подадреса"}}));
}

// Each knob beside each limit: refused exactly where its row says it cannot keep to that limit.
TEST(TerminalKeys, EachKnobTakesTheLimitsItsRowNames) {
  const struct Limit {
    std::string key, value;
    bool subaddress, channel, modeSubaddress;
  } limits[] = {
      {"fault_subaddress", "2", true, false, false},
      {"fault_subaddress", "0", true, false, true},
      {"fault_channel", "1", false, true, false},
  };
  int refusing = 0;
  for (const TerminalKey& key : TerminalKeys()) {
    if (key.limits == KnobLimits::kNotAKnob) continue;
    for (const Limit& l : limits) {
      SCOPED_TRACE(ExampleLine(key) + ", " + l.key + " = " + l.value);
      bool refused = false;
      switch (key.limits) {
        case KnobLimits::kNeither: refused = true; break;
        case KnobLimits::kModeCodes: refused = l.subaddress && !l.modeSubaddress; break;
        default: break;
      }
      std::vector<BenchProblem> problems;
      const BenchSection section = TerminalSection({ExampleLine(key), l.key + " = " + l.value});
      const TerminalConfig c = ParseTerminalSection(section, &problems);
      ASSERT_EQ(problems.size(), refused ? 1u : 0u);
      if (refused) {
        refusing += 1;
        EXPECT_EQ(problems[0].line, 2);
        EXPECT_EQ(problems[0].key, key.name);
        EXPECT_NE(problems[0].what.find(l.key + " (строка 3)"), std::string::npos)
            << problems[0].what;
      }
      // The section is kept as written, refused or not.
      EXPECT_EQ(c.faultSubaddress, l.subaddress ? (l.modeSubaddress ? 0 : 2) : -1);
      EXPECT_EQ(c.faultChannel, l.channel ? 1 : -1);
    }
  }
  EXPECT_EQ(refusing, 4) << "response_us beside each limit, mode_faults beside subaddress 2";
}

}  // namespace
}  // namespace kbench
