// The frame's check against response criteria through the library's ExecuteCommand on the
// simulated bench: one frame of every message kind with its criteria, run against a compliant
// terminal and against each fault of the terminal model, the error log, protocol log and the
// final report's hand-out compared byte for byte with golden files.
#include <algorithm>

#include "CriteriaSlot.h"

namespace devices::testing {
namespace {

constexpr std::uint16_t kValidConfig = 1;

struct Knob {
  const char* name;                  // golden file criteria/<name>.txt
  const char* terminal;              // terminal 1's extra bench lines
  std::vector<std::string> failing;  // the messages whose criteria must fail, no more
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const Knob& c, std::ostream* os) { *os << c.name; }

// Terminal 1 transmits its vector word 0x1234; terminal 2 only transmits for rt-rt.
const char kVector[] = "vector = 0x1234\n";

const std::vector<std::string> kEveryAnswer = {
    "bc-rt", "rt-bc", "rt-rt", "status-after-broad", "synchronize", "vector", "synchronize-data"};

class FaultKnobs : public CriteriaSlot, public ::testing::WithParamInterface<Knob> {
 protected:
  void SetUp() override {
    terminal1_ = std::string(kVector) + GetParam().terminal;
    CriteriaSlot::SetUp();
  }
  void RecordCriteria();
};

// The frame: each message kind with the criterion a test of a compliant terminal gives it.
void FaultKnobs::RecordCriteria() {
  auto add = [&](const std::string& m, const CriterionFields& c) { ASSERT_TRUE(Autho(m, c)) << m; };
  add("bc-rt", {kStat2, kCs, -1, 0x008, "Приём"});  // busy is no normal answer here
  add("rt-bc", {kStat1 | kData, kCs, -1, 0, "Передача"});
  add("rt-rt", {kStat1 | kStat2 | kData, kCs, -1, 0, ""});
  add("bc-rt-broad", {0, 0, -1, 0, "Групповое"});  // nothing answers a broadcast
  add("status-after-broad", {kStat1, kBcr, -1, 0, ""});
  add("synchronize", {kStat1, kCs | kNoGap, -1, 0, ""});  // its answer may come late
  add("vector", {kStat1 | kData, kCs, 0x1234, 0, ""});
  add("synchronize-data", {kStat2, kCs, -1, 0, ""});
  add("broad-mode", {0, 0, -1, 0, ""});
}

std::vector<MessageFields> Frame() {
  std::vector<MessageFields> frame = {
      MessageFields("bc-rt", 0, 1, 2, 2).Data({0x1111, 0x2222}).Status(0xFFFF, 0x0800),
      MessageFields("rt-bc", 1, 1, 3, 3).Data({0x1111, 0x2222, 0x3333}).Status(0x0800, 0xFFFF),
      MessageFields("rt-rt", 2, 1, 4, 1).Transmitter(2, 3).Data({0x0300}).Status(0x1000, 0x0800),
      MessageFields("bc-rt-broad", 3, 31, 2, 1).Data({0x4444}),
      MessageFields("status-after-broad", 5, 1, 0, 2).Status(0x0810, 0xFFFF),
      MessageFields("synchronize", 5, 1, 0, 1).Status(0x0800, 0xFFFF),
      MessageFields("vector", 6, 1, 0, 16).Data({0x1234}).Status(0x0800, 0xFFFF),
      MessageFields("synchronize-data", 7, 1, 31, 17).Data({0x0055}).Status(0xFFFF, 0x0800),
      MessageFields("broad-mode", 8, 31, 0, 1),
  };
  for (MessageFields& m : frame) m.configuration = kValidConfig;
  return frame;
}

TEST_P(FaultKnobs, ExactlyTheCriteriaThatCatchTheFaultFail) {
  const Knob& knob = GetParam();
  OpenLogs(knob.name);
  ASSERT_TRUE(Execute(55));
  ASSERT_TRUE(Config(kValidConfig));
  RecordCriteria();
  ASSERT_TRUE(Execute(42));
  ASSERT_TRUE(Execute(56));
  for (const MessageFields& m : Frame()) ASSERT_TRUE(Add(m)) << m.name;
  ASSERT_TRUE(Run());
  CommandRecord report = Command(30);
  EXPECT_TRUE(Execute(report)) << "a failed check is no failed command: " << report.dop_name;

  const std::vector<HandedResult> results = FinalReport();
  std::vector<std::string> failing;
  for (const HandedResult& r : results) {
    EXPECT_EQ(r.words[3], 1) << r.name << ": one check each";
    if (r.words[1] == 0) failing.push_back(r.name);
  }
  ASSERT_EQ(results.size(), Frame().size());
  std::vector<std::string> expected = knob.failing;
  // The hand-out names a message by its alias where it has one.
  for (std::string& name : expected) {
    if (name == "bc-rt") name = "Приём";
    if (name == "rt-bc") name = "Передача";
  }
  EXPECT_EQ(failing, expected);

  std::string protocol, errors;
  CloseLogs(&protocol, &errors);
  const std::string actual =
      "== error log\n" + errors + "== protocol log\n" + protocol + "== results\n" + Lines(results);
  const std::string golden = std::string("criteria/") + knob.name + ".txt";
  EXPECT_EQ(actual, Golden(golden)) << "actual: " << Keep(golden, actual);
}

// Each knob fails the messages that terminal 1 answers, in the way the knob spoils the answer;
// the broadcasts, which nobody answers, pass throughout.
INSTANTIATE_TEST_SUITE_P(
    Terminal, FaultKnobs,
    ::testing::Values(
        Knob{"compliant", "", {}}, Knob{"no-response", "no_response = 1\n", kEveryAnswer},
        Knob{"wrong-address", "wrong_address = 7\n", kEveryAnswer},
        // Busy passes as a normal status except where the criterion excludes it or demands
        // other flags alone; the transmitting messages, left without data, fail in their data.
        Knob{"busy", "busy = 1\n", {"bc-rt", "rt-bc", "status-after-broad", "vector"}},
        Knob{"word-count", "word_count_delta = -1\n", {"rt-bc"}},
        Knob{"word-count-extra", "word_count_delta = 1\n", {"rt-bc"}},
        Knob{"parity", "parity_error = 1\n", kEveryAnswer},
        // A status word after too long a gap passes only where the criterion allows it.
        Knob{"late-response",
             "response_us = 13\n",
             {"bc-rt", "rt-bc", "rt-rt", "status-after-broad", "vector", "synchronize-data"}},
        Knob{"other-channel", "other_channel = 1\n", kEveryAnswer},
        Knob{"stuck-flag", "stuck_set = 0x1\n", kEveryAnswer}),
    [](const ::testing::TestParamInfo<Knob>& param) {
      std::string name = param.param.name;
      std::replace(name.begin(), name.end(), '-', '_');
      return name;
    });

}  // namespace
}  // namespace devices::testing
