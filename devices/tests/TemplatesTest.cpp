// Reference templates through the library's ExecuteCommand: recorded by the template records,
// compared by the frame report (a slot without criteria) with the words the bus monitor left in
// adapter RAM, each comparison logged and counted into one result per template.
#include "CriteriaSlot.h"
#include "kplatform/Text.h"
#include "kshared/BoardRegisters.h"

namespace devices::testing {
namespace {

// Identification words of monitored words: a command or status word, a data word (both
// neither mode-code nor broadcast words), the channel B bit.
constexpr std::uint16_t kIdCommand = 0x29;
constexpr std::uint16_t kIdData = 0x23;
constexpr std::uint16_t kIdB = 0x04;

// Record flags.
constexpr std::uint16_t kRecCmd = 8;
constexpr std::uint16_t kRecStat = 264;
constexpr std::uint16_t kRecData = 0;
constexpr std::uint16_t kRecCd = 2;
// Mode-code and broadcast words allowed: any word fits.
constexpr std::uint16_t kRecAny = 33;

struct Rec {
  std::uint16_t flags;
  std::uint16_t count;
  std::uint16_t value = 0;
  bool valueGiven = false;
  bool optional = false;
  std::string valueVariable{};
  std::string countVariable{};
};

struct Group {
  std::vector<Rec> records;
  bool otherChannel = false;
};

class Templates : public CriteriaSlot {
 protected:
  void SetUp() override {
    CriteriaSlot::SetUp();
    OpenLogs("templates");
  }
  void Monitor(const std::vector<std::uint16_t>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      Board0().WriteRam(static_cast<std::uint32_t>(i), words[i]);
    }
    Board0().SetRegister(kshared::board_register::kMonitorCount,
                         static_cast<std::uint16_t>(words.size()));
  }
  bool Bracket(int code, bool opening, std::uint16_t word1 = 0, const std::string& name = "") {
    CommandRecord r = Command(code);
    r.buff.At(0) = opening ? 0 : 1;
    r.buff.At(1) = word1;
    r.name = name;
    return Execute(r);
  }
  void Template(const std::string& name, const std::vector<Group>& groups, bool invert = false) {
    ASSERT_TRUE(Bracket(71, true, invert ? 1 : 0, name));
    for (const Group& g : groups) {
      ASSERT_TRUE(Bracket(72, true, g.otherChannel ? 1 : 0));
      for (const Rec& rec : g.records) {
        CommandRecord r = Command(73);
        r.buff.At(0) = rec.optional ? 1 : 0;
        r.buff.At(1) = rec.flags;
        r.buff.At(2) = rec.count;
        r.buff.At(3) = rec.value;
        r.buff.At(4) = rec.valueGiven ? 1 : 0;
        r.name = rec.valueVariable;
        r.dop_name = rec.countVariable;
        ASSERT_TRUE(Execute(r));
      }
      ASSERT_TRUE(Bracket(72, false));
    }
    ASSERT_TRUE(Bracket(71, false));
  }
  // One template set of the templates, compared by the frame report; answers the protocol
  // log's lines after the frame header and the final report's results.
  std::string Compare(const std::vector<std::pair<std::string, std::vector<Group>>>& set,
                      std::vector<HandedResult>* results, bool invert = false) {
    EXPECT_TRUE(Bracket(70, true));
    for (const auto& [name, groups] : set) Template(name, groups, invert);
    EXPECT_TRUE(Bracket(70, false));
    EXPECT_TRUE(Execute(30)) << "a mismatch never fails the report";
    *results = FinalReport();
    std::string protocol, errors;
    CloseLogs(&protocol, &errors);
    const std::string header = "__________________ КАДР #0 __________________\n";
    const std::size_t at = protocol.find(header);
    EXPECT_NE(at, std::string::npos) << protocol;
    return at == std::string::npos ? protocol : protocol.substr(at + header.size());
  }
  // The monitor lines of the words the tests use.
  static std::string Mismatch(std::uint16_t address, std::uint16_t value, const char* reading,
                              std::uint16_t expected, std::uint16_t eid, const char* eidReading,
                              std::uint16_t id) {
    return "*** Ошибка сравнения с эталоном (шестн. зн.) *********\n" +
           platform::Format(" адрес: %4.4X  знач.: %4.4X ( ID: %4.4X - %s)\n", address, value, id,
                            reading) +
           platform::Format(" эталонное значение :  %4.4X ( ID: %4.4X - %s)\n", expected, eid,
                            eidReading) +
           std::string(54, '*') + "\n";
  }
};

TEST_F(Templates, MonitorLinesReadTheIdentification) {
  Monitor({0x2803, 0x0A09, 0x1234, 0x1427, 0x0800, 0x003C});
  std::vector<HandedResult> results;
  const std::string log = Compare({{"t", {{{{kRecAny, 1}}}}}}, &results);
  EXPECT_EQ(log,
            "0000 * А : 2803 (0A09 - (5.00 мкс)  COM/STAT  BROADCAST )\n"
            "0002 * Б : 1234 (1427 - (10.00 мкс)  DATA )\n"
            "0004 * Б : 0800 (003C - (0.00 мкс)  ERR  COM/STAT  MODECODE )\n");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Line(), "t | Шаблон |  | 0 1 0 1 0 0");
}

// One record against the first command word: its value matches, or it does not and the log
// shows the word and what was expected.
TEST_F(Templates, ValueMatchesOrIsLogged) {
  Monitor({0x0842, kIdCommand, 0x1111, kIdData});
  std::vector<HandedResult> results;
  const std::string log = Compare({{"same", {{{{kRecCmd, 1, 0x0842, true}}}}},
                                   {"other", {{{{kRecCmd, 1, 0x0843, true}}}}},
                                   {"data-as-command", {{{{kRecData, 1}, {kRecCmd, 1}}}}}},
                                  &results);
  EXPECT_EQ(log.substr(log.find("*** ")),
            Mismatch(0, 0x0842, "А: COM/STAT ", 0x0843, 0x29, "А: COM/STAT ", 0x29) +
                Mismatch(2, 0x1111, "А: DATA ", 0, 0x29, "А: COM/STAT ", 0x23));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Line(), "same | Шаблон |  | 0 1 0 1 0 0");
  EXPECT_EQ(results[1].Line(), "other | Шаблон |  | 0 0 0 1 1 0");
  EXPECT_EQ(results[2].Line(), "data-as-command | Шаблон |  | 0 0 0 1 1 0");
}

// An optional record that does not fit leaves the words to the next; an inverted template never
// counts a mismatch; both groups of a template start at the first word; a record of three words
// passes over the other channel's words between them.
TEST_F(Templates, OptionalRecordsGroupsAndRepeats) {
  Monitor({0x0842, kIdCommand, 0x0001, kIdData | kIdB, 0x0002, kIdData, 0x0003, kIdData, 0x0004,
           kIdData | kIdB, 0x0005, kIdData, 0x0006, kIdData});
  Rec optionalStatus{kRecStat, 1, 0x0800, true, true};
  std::vector<HandedResult> results;
  const std::string log =
      Compare({{"optional", {{{optionalStatus, {kRecCmd, 1, 0x0842, true}}}}},
               {"two-groups", {{{{kRecCmd, 1, 0x0842, true}}}, {{{kRecCmd, 1, 0x0842, true}}}}},
               {"repeat", {{{{kRecCmd, 1}, {kRecData, 3}, {kRecData, 1, 0x0006, true}}}}},
               {"channel-b", {{{{kRecData, 2}}, true}}},
               {"channel-b-value", {{{{kRecData, 1, 0x0001, true}}, true}}}},
              &results);
  ASSERT_EQ(results.size(), 5u);
  for (const HandedResult& r : results) EXPECT_EQ(r.words[4], 0) << r.name << "\n" << log;
  EXPECT_EQ(log.find("***"), std::string::npos);
}

TEST_F(Templates, InvertedTemplateAndBusyReplies) {
  Monitor({0x0842, kIdCommand, 0x0808, kIdCommand});
  std::vector<HandedResult> results;
  const std::string log = Compare(
      {{"busy", {{{{kRecCmd, 1}, {kRecStat, 1}}}}}, {"wrong", {{{{kRecCd, 2}}}}}}, &results, true);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Line(), "busy | Шаблон |  | 0 1 0 1 0 1") << "the busy bit is counted";
  EXPECT_EQ(results[1].Line(), "wrong | Шаблон |  | 0 1 0 1 0 0") << "inverted: no mismatch";
}

// Values and counts from variables; a count far beyond the monitored words stops with them,
// and a record that finds the words used up is a mismatch.
TEST_F(Templates, VariablesAndRecordsPastTheMonitoredWords) {
  Monitor({0x0842, kIdCommand, 0x1111, kIdData});
  ASSERT_TRUE(Bracket(70, true));
  ASSERT_TRUE(Bracket(71, true, 0, "from-variable"));
  ASSERT_TRUE(Bracket(72, true));
  CommandRecord command = Command(73);
  command.buff.At(1) = kRecCmd;
  command.buff.At(2) = 1;
  command.buff.At(3) = 0x0842;
  command.buff.At(4) = 1;
  ASSERT_TRUE(Execute(command));
  CommandRecord value = Command(51);  // the value for the record that follows
  value.name = "v";
  value.buff.At(2) = 0x1111;
  ASSERT_TRUE(Execute(value));
  CommandRecord data = Command(73);
  data.buff.At(1) = kRecData;
  data.buff.At(2) = 1;
  data.buff.At(4) = 1;
  data.name = "v";
  ASSERT_TRUE(Execute(data));
  ASSERT_TRUE(Bracket(72, false));
  ASSERT_TRUE(Bracket(71, false));
  // An optional record whose count, from a variable, is the largest a count can be, then a
  // required one when nothing is left.
  CommandRecord count = Command(51);
  count.name = "n";
  count.buff.At(2) = 0xFFFF;
  count.buff.At(3) = 0x7FFF;
  ASSERT_TRUE(Execute(count));
  ASSERT_TRUE(Bracket(71, true, 0, "past-the-end"));
  ASSERT_TRUE(Bracket(72, true));
  CommandRecord optional = Command(73);
  optional.buff.At(0) = 1;
  optional.buff.At(1) = kRecStat;
  optional.dop_name = "n";
  ASSERT_TRUE(Execute(optional));
  CommandRecord both = Command(73);
  both.buff.At(1) = kRecData;
  both.buff.At(2) = 2;
  ASSERT_TRUE(Execute(both));
  CommandRecord last = Command(73);
  last.buff.At(1) = kRecData;
  last.buff.At(2) = 1;
  ASSERT_TRUE(Execute(last));
  ASSERT_TRUE(Bracket(72, false));
  ASSERT_TRUE(Bracket(71, false));
  ASSERT_TRUE(Bracket(70, false));
  ASSERT_TRUE(Execute(30));
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Line(), "from-variable | Шаблон |  | 0 1 0 1 0 0");
  EXPECT_EQ(results[1].Line(), "past-the-end | Шаблон |  | 0 0 0 1 1 0");
}

// A count from a variable replaces the record's own: three data words, then the status.
TEST_F(Templates, CountFromAVariableReplacesTheRecordsCount) {
  Monitor(
      {0x0842, kIdCommand, 0x1111, kIdData, 0x2222, kIdData, 0x3333, kIdData, 0x0800, kIdCommand});
  ASSERT_TRUE(Bracket(70, true));
  ASSERT_TRUE(Bracket(71, true, 0, "counted"));
  ASSERT_TRUE(Bracket(72, true));
  CommandRecord command = Command(73);
  command.buff.At(1) = kRecCmd;
  command.buff.At(2) = 1;
  ASSERT_TRUE(Execute(command));
  CommandRecord count = Command(51);
  count.name = "n";
  count.buff.At(2) = 3;
  ASSERT_TRUE(Execute(count));
  CommandRecord data = Command(73);
  data.buff.At(1) = kRecData;
  data.buff.At(2) = 1;  // the variable's 3 stands instead
  data.dop_name = "n";
  ASSERT_TRUE(Execute(data));
  CommandRecord status = Command(73);
  status.buff.At(1) = kRecStat;
  status.buff.At(2) = 1;
  status.buff.At(3) = 0x0800;
  status.buff.At(4) = 1;
  ASSERT_TRUE(Execute(status));
  ASSERT_TRUE(Bracket(72, false));
  ASSERT_TRUE(Bracket(71, false));
  ASSERT_TRUE(Bracket(70, false));
  ASSERT_TRUE(Execute(30));
  const std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].Line(), "counted | Шаблон |  | 0 1 0 1 0 0");
}

// A template set closed without templates is no set: the report still has nothing to compare,
// also where it follows a set that had templates.
TEST_F(Templates, AnEmptyTemplateSetLeavesNothingToCompare) {
  Monitor({0x0842, kIdCommand});
  ASSERT_TRUE(Bracket(70, true));
  ASSERT_TRUE(Bracket(70, false));
  EXPECT_FALSE(Execute(30));
  ASSERT_TRUE(Bracket(70, true));
  Template("first", {{{{kRecCmd, 1}}}});
  ASSERT_TRUE(Bracket(70, false));
  ASSERT_TRUE(Execute(30));
  ASSERT_TRUE(Bracket(70, true));
  ASSERT_TRUE(Bracket(70, false));
  EXPECT_FALSE(Execute(30));
}

// A frame run on the bench against templates of what its message puts on the bus: the command
// word, two data words and the terminal's status, or a busy status it does not give.
TEST_F(Templates, RunFrameAgainstItsTemplates) {
  ASSERT_TRUE(Add(MessageFields("m", 0, 1, 2, 2).Data({0x1111, 0x2222}).Status(0xFFFF, 0x0800)));
  ASSERT_TRUE(Run());
  std::vector<HandedResult> results;
  const std::string log = Compare(
      {{"as-run", {{{{kRecCmd, 1, 0x0842, true}, {kRecData, 2}, {kRecStat, 1, 0x0800, true}}}}},
       {"busy", {{{{kRecCmd, 1}, {kRecData, 2}, {kRecStat, 1, 0x0808, true}}}}},
       {"other-channel", {{{{kRecCmd, 1}}, true}}}},
      &results);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].Line(), "as-run | Шаблон |  | 0 1 0 1 0 0") << log;
  EXPECT_EQ(results[1].Line(), "busy | Шаблон |  | 0 0 0 1 1 0");
  EXPECT_EQ(results[2].Line(), "other-channel | Шаблон |  | 0 0 0 1 1 0")
      << "nothing was on channel B";
  EXPECT_NE(log.find("0006 * А : 0800 (0C29 - (6.00 мкс)  COM/STAT )"), std::string::npos) << log;
}

// Without criteria or templates the report has nothing to compare; a new CRIT_TEMPL opening
// replaces the sets, and the test start forgets them.
TEST_F(Templates, SetsAreReplacedAndForgotten) {
  Monitor({0x0842, kIdCommand});
  ASSERT_TRUE(Bracket(70, true));
  Template("first", {{{{kRecCmd, 1}}}});
  ASSERT_TRUE(Bracket(70, false));
  ASSERT_TRUE(Bracket(70, true));
  Template("second", {{{{kRecCmd, 1}}}});
  ASSERT_TRUE(Bracket(70, false));
  ASSERT_TRUE(Execute(30));
  std::vector<HandedResult> results = FinalReport();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].name, "second");
  ASSERT_TRUE(Execute(67));
  EXPECT_FALSE(Execute(30));
}

}  // namespace
}  // namespace devices::testing
