// What a test's run leaves in its node: no verdict after a stop at a statement the loader could
// not translate, a fault that an empty report of the tester does not hide, result lines that
// carry only what their own statement wrote, a channel switched off that leaves the other
// channel's verdict alone, a message field, an IF, a WHILE or a TIMER named by a variable that
// does not exist, which stops the test, and a message skipped for its class, which keeps a
// fault found before it.
#include <gtest/gtest.h>

#include <ostream>

#include "DataDizSupport.h"
#include "kengine/Register.h"

namespace kengine {

// A failed comparison of two lines names their fields.
void PrintTo(const ResultItem& i, std::ostream* out) {
  *out << "{config " << i.config << ", name '" << i.messageName << "', text '" << i.messageText
       << "', extra '" << i.extraText << "', mark " << i.result << ", crit " << i.crit << ", info "
       << i.information << ", electrical " << i.electrical << ", prefix '" << i.prefix
       << "', suffix '" << i.suffix << "', counts " << i.total << "/" << i.errors << "/" << i.busy
       << ", range '" << i.range << "', unit '" << i.unit << "', value '" << i.value << "'}";
}

using namespace runtest;

namespace {

using kshared::CommandRecord;

// One result the fake tester reports after FINAL_REPORT, with every field set.
CommandRecord DeviceResult(int check) {
  CommandRecord r;
  r.buff.At(0) = 0x00A5;  // class word
  r.buff.At(1) = static_cast<std::uint16_t>(check);
  r.buff.At(2) = 7;  // criteria information
  r.buff.At(3) = 5;  // checks
  r.buff.At(4) = check == 1 ? 0 : 5;
  r.buff.At(5) = 2;  // busy
  r.name = "Приём";
  r.dop_name = "1-000";
  r.text3 = "отклик";
  return r;
}

constexpr const char* kReport =
    R"(<FINAL_REPORT type="Tester" hollow_description="Результатов нет"/>)";

class VerdictLinesTest : public DataDizTest {
 protected:
  void RunOn(bool channelA, const std::string& body) {
    Register::Instance().GetProject()->configuration.currentChannel = channelA;
    RunDiz(body);
  }
  // The channel as the tree, the protocol and the runner's line show it.
  std::string Shown(bool channelA) const { return node->ShortStateText(channelA); }
};

// A stop at a statement the loader could not translate ends the test like every other stop:
// the lines judged before it are no verdict, on either channel, and the saved project says so.
TEST_F(VerdictLinesTest, ALoaderErrorStopLeavesNoVerdict) {
  const struct {
    const char* passing;
    const char* error;
  } cases[] = {
      {R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)", R"(<WRITE_RESULTT ok="TRUE"/>)"},
      {R"(<VARIABLE_DECL type="INT" var="N" value="1"/>
          <HANDLE result="N" min="1" max="1" type_var="INT" description="до ошибки"/>)",
       R"(<VARIABLE_OP op1="N" code="ADD" value="1"/>)"},
      {kReport, R"(<VARIABLE_DECL type="INT" var="M" value="один"/>)"},
  };
  for (const auto& c : cases) {
    for (const bool channelA : {true, false}) {
      SCOPED_TRACE(std::string(c.passing) + (channelA ? " A" : " B"));
      fake->results = {DeviceResult(1)};
      boxes.Clear();
      // What follows the error would fail the channel if it ran.
      RunOn(channelA, std::string(c.passing) + c.error +
                          R"(<WRITE_RESULT ok="FALSE" description="после ошибки"/>)");
      EXPECT_TRUE(ended);
      ASSERT_EQ(boxes.Count(), 1u);
      EXPECT_EQ(boxes.Shown()[0].caption, "Ошибка синтаксиса тестов (Загрузчик тестов)");
      EXPECT_EQ(node->result.State(channelA), ResultState::NotRun);
      EXPECT_TRUE(node->result.Items(channelA).empty());
      EXPECT_EQ(Shown(channelA), " - ");
    }
  }
  // The other channel's verdict of an earlier run stays; the saved file keeps no pass.
  RunOn(true, R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)");
  ASSERT_EQ(node->result.stateA, ResultState::Passed);
  RunOn(false, R"(<WRITE_RESULT ok="TRUE" description="Строка"/><STEPP/>)");
  EXPECT_EQ(node->result.stateA, ResultState::Passed);
  const std::string path = folder.Path() + "/saved.xprj";
  ASSERT_TRUE(Register::Instance().GetProject()->Save(path));
  Project reread;
  ASSERT_TRUE(reread.Load(path));
  const NodeTree* again = reread.tree.FindById("T1");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->result.stateA, ResultState::Passed);
  EXPECT_EQ(again->result.stateB, ResultState::NotRun);
  EXPECT_TRUE(again->result.itemsB.empty());
}

// A report of the tester that has no results makes a channel that judged nothing "excluded",
// but never hides a fault, nor a norm, that the test's own lines gave; its line is written.
TEST_F(VerdictLinesTest, AnEmptyFrameReportHidesNoVerdict) {
  const struct {
    const char* before;
    std::vector<CommandRecord> results;  // of a first report, before the empty one
    int state;
  } cases[] = {
      {R"(<WRITE_RESULT ok="FALSE" description="Строка"/>)", {}, ResultState::Failed},
      {R"(<VARIABLE_DECL type="INT" var="N" value="7"/>
          <HANDLE result="N" min="1" max="5" type_var="INT" description="Вне допуска"/>)",
       {},
       ResultState::Failed},
      {kReport, {DeviceResult(0)}, ResultState::Failed},
      {R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)", {}, ResultState::Passed},
      {R"(<WRITE description="Только текст"/>)", {}, ResultState::Excluded},
      {"", {}, ResultState::Excluded},
  };
  for (const auto& c : cases) {
    for (const bool channelA : {true, false}) {
      SCOPED_TRACE(std::string(c.before) + (channelA ? " A" : " B"));
      fake->results = c.results;
      RunOn(channelA, std::string(c.before) + kReport);
      EXPECT_EQ(node->result.State(channelA), c.state);
      ASSERT_FALSE(node->result.Items(channelA).empty());
      const ResultItem& last = node->result.Items(channelA).back();
      EXPECT_EQ(last.messageName, "Результатов нет");
      EXPECT_TRUE(last.information);
      EXPECT_EQ(last.result, ResultMark::NotEvaluated);
    }
  }
}

ResultItem Line(const std::string& name, int mark, bool information) {
  ResultItem item;
  item.messageName = name;
  item.result = mark;
  item.information = information;
  return item;
}

ResultItem Measurement() {
  ResultItem item = Line("Напряжение", ResultMark::Norm, false);
  item.electrical = true;
  item.range = "1 - 10";
  item.unit = "В";
  item.value = "5";
  return item;
}

// Each result line starts from an empty item: after a tester's report on the same channel, and
// on channel B after channel A's lines, a line carries no counts, texts or marks of another.
TEST_F(VerdictLinesTest, EachResultLineCarriesOnlyWhatItsStatementWrote) {
  node->kind = NodeTree::kProtocol;
  ResultItem noise = Line("Шум", ResultMark::Norm, true);
  noise.total = 3;
  const struct {
    const char* statement;
    ResultItem expected;
  } cases[] = {
      {R"(<VARIABLE_DECL type="INT" var="U" value="5"/>
          <HANDLE result="U" unit="В" min="1" max="10" type_var="INT" description="Напряжение"/>)",
       Measurement()},
      {R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)", Line("Строка", ResultMark::Norm, true)},
      {R"(<WRITE description="Текст"/>)", Line("Текст", ResultMark::NotEvaluated, true)},
      {R"(<WRITE_RESULT_NOISE ok="1" description="Шум" mess="3" errors="0"/>)", noise},
      {kReport, Line("Результатов нет", ResultMark::NotEvaluated, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    // Channel A: the tester's report, then the line.
    fake->results = {DeviceResult(0)};
    RunOn(true, std::string(kReport) + c.statement);
    ASSERT_EQ(node->result.itemsA.size(), 2u);
    EXPECT_EQ(node->result.itemsA[0].total, 5) << "the report's own line keeps its counts";
    EXPECT_EQ(node->result.itemsA[1], c.expected);
    // Channel B: the line alone, after A's lines.
    RunOn(false, c.statement);
    ASSERT_EQ(node->result.itemsB.size(), 1u);
    EXPECT_EQ(node->result.itemsB[0], c.expected);
  }
}

// A test that the operator switched off on one channel runs on the other and is judged there,
// on either channel: the switched-off channel has no say in that verdict and keeps its own.
TEST_F(VerdictLinesTest, AChannelSwitchedOffLeavesTheOtherChannelsVerdictAlone) {
  const struct {
    const char* body;
    std::vector<CommandRecord> results;
    int state;
    const char* shown;
  } cases[] = {
      {R"(<WRITE_RESULT ok="FALSE" description="Строка"/>)", {}, ResultState::Failed, "Сбой"},
      {R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)", {}, ResultState::Passed, "Норма"},
      {kReport, {DeviceResult(0)}, ResultState::Failed, "Сбой"},
      {kReport, {DeviceResult(1)}, ResultState::Passed, "Норма"},
  };
  for (const auto& c : cases) {
    for (const bool channelA : {true, false}) {
      SCOPED_TRACE(std::string(c.body) + (channelA ? " on A" : " on B"));
      node->result = Result{};
      node->SetChannelOff(!channelA);
      fake->results = c.results;
      RunOn(channelA, c.body);
      EXPECT_EQ(node->result.State(channelA), c.state);
      EXPECT_EQ(Shown(channelA), c.shown);
      EXPECT_TRUE(node->result.SwitchedOff(!channelA)) << "the other channel stays off";
      // A channel switched off in the project (its initial state, which the test's start
      // returns to) keeps that state when a run reaches it anyway.
      node->result = Result{};
      node->result.SetInitial("Откл.", channelA, ResultState::Excluded);
      node->SetChannelOff(channelA);
      fake->results = c.results;
      RunOn(channelA, c.body);
      EXPECT_TRUE(node->result.SwitchedOff(channelA));
    }
  }
}

// A MESSAGE field given by a word that names no variable stops the test with the same text as
// every other missing variable: the message is not sent, and the channel has no verdict.
TEST_F(VerdictLinesTest, AMessageFieldOfAMissingVariableStopsTheTest) {
  const struct {
    const char* attribute;
    const char* others;  // the message's other attributes
  } cases[] = {
      {"adress1", R"(type_mess="BCtoRT" sa1="3" data_count="2" role="BC")"},
      {"sa1", R"(type_mess="BCtoRT" adress1="TM" data_count="2" role="BC")"},
      {"adress2", R"(type_mess="RTtoRT" adress1="TM" sa1="3" sa2="4" data_count="2" role="BC")"},
      {"sa2", R"(type_mess="RTtoRT" adress1="TM" adress2="NOTM" sa1="3" data_count="2" role="BC")"},
      {"data_count", R"(type_mess="BCtoRT" adress1="TM" sa1="3" role="BC")"},
      {"channel", R"(type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" role="BC")"},
      {"role", R"(type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2")"},
      {"stat1", R"(type_mess="RTtoBC" adress1="TM" sa1="3" data_count="2" role="BC")"},
      {"stat2", R"(type_mess="BCtoRT" adress1="TM" sa1="3" data_count="2" role="BC")"},
      {"code", R"(type_mess="MODECODE" adress1="TM" role="BC")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attribute);
    fake->Reset();
    fake->open[0] = true;
    boxes.Clear();
    RunDiz(std::string(R"(<WRITE_RESULT ok="TRUE" description="Строка"/>
        <MESSAGE name_mess="m" )") +
           c.others + " " + c.attribute + R"(="nWords" config="ALL"/>
        <WRITE_RESULT ok="TRUE" description="после"/>)");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Переменная nWords не определена. "}));
    for (unsigned n : fake->Numbers()) EXPECT_NE(n, 5u) << "no message is sent";
    EXPECT_EQ(node->result.stateA, ResultState::NotRun);
    EXPECT_TRUE(node->result.itemsA.empty());
  }
  // A variable that exists gives the field its value.
  fake->Reset();
  fake->open[0] = true;
  boxes.Clear();
  RunDiz(R"(<VARIABLE_DECL type="INT" var="nWords" value="4"/>
      <MESSAGE name_mess="m" type_mess="BCtoRT" adress1="TM" sa1="3" data_count="nWords" role="BC" config="ALL"/>)");
  EXPECT_EQ(boxes.Count(), 0u);
  int sent = 0;
  for (const CommandRecord& r : fake->records) {
    if ((r.command >> 24) != 5) continue;
    ++sent;
    EXPECT_EQ(r.buff.Peek(3) & 0xFF, 4) << "four data words";
  }
  EXPECT_EQ(sent, 1);
}

// IF, WHILE and TIMER on a word that names no variable stop the test as every other missing
// variable does, where they read 0, looped for ever or did without it, and the test went on.
TEST_F(VerdictLinesTest, IfWhileAndTimerOnAMissingVariableStopTheTest) {
  const char* const statements[] = {
      R"(<IF var="nWords"><WRITE_RESULT ok="TRUE" description="внутри"/></IF>)",
      R"(<VARIABLE_DECL type="INT" var="N" value="0"/>
         <IF var="N" code="EQU" value="nWords"><WRITE_RESULT ok="TRUE" description="внутри"/></IF>
         <ELSE><WRITE_RESULT ok="TRUE" description="иначе"/></ELSE>)",
      R"(<WHILE var="nWords"><BREAK/></WHILE>)",
      R"(<STEP GUID="S" name="s"><WHILE var="nWords"><WRITE description="круг"/></WHILE></STEP>)",
      R"(<TIMER name="TIMER1" command="GET" value="nWords"/>)",
  };
  for (const char* statement : statements) {
    for (const bool channelA : {true, false}) {
      SCOPED_TRACE(std::string(statement) + (channelA ? " A" : " B"));
      boxes.Clear();
      RunOn(channelA, std::string(R"(<WRITE_RESULT ok="TRUE" description="до"/>)") + statement +
                          R"(<WRITE_RESULT ok="TRUE" description="после"/>)");
      EXPECT_TRUE(ended) << "no loop without end";
      EXPECT_EQ(Boxes(), (std::vector<std::string>{"Переменная nWords не определена. "}));
      EXPECT_EQ(node->result.State(channelA), ResultState::NotRun);
      EXPECT_TRUE(node->result.Items(channelA).empty());
    }
  }
  // Variables that exist, and a loop on a constant (in the test and in a step), run as written.
  boxes.Clear();
  RunOn(true, R"(<VARIABLE_DECL type="INT" var="PASSES" value="0"/>
      <VARIABLE_DECL type="INT" var="ONE" value="1"/>
      <IF var="ONE" code="EQU" value="ONE"><VARIABLE_OP op1="PASSES" code="PLUS" value="1"/></IF>
      <WHILE var="TRUE"><VARIABLE_OP op1="PASSES" code="PLUS" value="10"/><BREAK/></WHILE>
      <STEP GUID="S" name="s">
        <WHILE var="7"><VARIABLE_OP op1="PASSES" code="PLUS" value="100"/><BREAK/></WHILE>
        <WHILE var="FALSE"><VARIABLE_OP op1="PASSES" code="PLUS" value="1000"/></WHILE>
      </STEP>
      <VARIABLE_DECL type="INT" var="ELAPSED" value="99999"/>
      <TIMER name="TIMER1" command="INIT" value="MS"/>
      <TIMER name="TIMER1" command="GET" value="ELAPSED"/>
      <HANDLE result="PASSES" min="111" max="111" type_var="INT" description="проходы"/>
      <HANDLE result="ELAPSED" min="0" max="60000" type_var="INT" description="время"/>)");
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(node->result.stateA, ResultState::Passed);
  ASSERT_EQ(node->result.itemsA.size(), 2u);
  for (const ResultItem& line : node->result.itemsA) EXPECT_EQ(line.result, ResultMark::Norm);
}

// A message of a class neither it nor its step gives: the engine skips it and ends the test.
constexpr const char* kSkipped = R"(<STEP GUID="S" name="s">
    <MESSAGE name_mess="status" type_mess="MODECODE" adress1="TM" code="TRANSMIT_STATUS" role="BC"/>
    </STEP>)";

// A message skipped for its class ends the test: a fault judged before it is evidence found
// and stays "failed", with its lines; a channel with nothing failed is "excluded" for this run,
// also after norm lines, since the rest of the test was left out for the message's class.
TEST_F(VerdictLinesTest, AMessageSkippedForItsClassKeepsAFaultFoundBeforeIt) {
  const struct {
    const char* before;
    std::vector<CommandRecord> results;
    int state;
    const char* shown;
    std::size_t lines;  // kept on the channel
  } cases[] = {
      {R"(<WRITE_RESULT ok="FALSE" description="Строка"/>)", {}, ResultState::Failed, "Сбой", 1},
      {R"(<VARIABLE_DECL type="INT" var="N" value="7"/>
          <HANDLE result="N" min="1" max="5" type_var="INT" description="Вне допуска"/>)",
       {},
       ResultState::Failed,
       "Сбой",
       1},
      {kReport, {DeviceResult(0)}, ResultState::Failed, "Сбой", 1},
      {R"(<WRITE_RESULT ok="FALSE" description="Строка"/><WRITE_RESULT ok="TRUE" description="Норма"/>)",
       {},
       ResultState::Failed,
       "Сбой",
       2},
      {R"(<WRITE_RESULT ok="TRUE" description="Строка"/>)", {}, ResultState::Excluded, "Искл.", 1},
      {kReport, {}, ResultState::Excluded, "Искл.", 1},
      {"", {}, ResultState::Excluded, "Искл.", 0},
  };
  for (const auto& c : cases) {
    for (const bool channelA : {true, false}) {
      SCOPED_TRACE(std::string(c.before) + (channelA ? " A" : " B"));
      fake->results = c.results;
      boxes.Clear();
      // The fault after the skip would fail the channel if the test went on.
      RunOn(channelA, std::string(c.before) + kSkipped +
                          R"(<WRITE_RESULT ok="FALSE" description="после пропуска"/>)");
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].rfind("Пропущено сообщ. <status>", 0), 0u) << Boxes()[0];
      EXPECT_EQ(node->result.State(channelA), c.state);
      EXPECT_EQ(Shown(channelA), c.shown);
      EXPECT_FALSE(node->result.SwitchedOff(channelA)) << "the next run judges it again";
      ASSERT_EQ(node->result.Items(channelA).size(), c.lines);
      for (const ResultItem& line : node->result.Items(channelA)) {
        EXPECT_NE(line.messageName, "после пропуска");
      }
    }
  }
  // A channel switched off in the project that a run reaches anyway stays the operator's.
  for (const bool channelA : {true, false}) {
    SCOPED_TRACE(channelA ? "switched off on A" : "switched off on B");
    node->result = Result{};
    node->result.SetInitial("Откл.", channelA, ResultState::Excluded);
    node->SetChannelOff(channelA);
    RunOn(channelA, std::string(R"(<WRITE_RESULT ok="FALSE" description="Строка"/>)") + kSkipped);
    EXPECT_TRUE(node->result.SwitchedOff(channelA));
  }
}

}  // namespace

}  // namespace kengine
