// The tester commands with an engine action: the device's results and written lines into the
// test node, results into variables, the trace and error-file paths, and the forwarding of the
// others to the device unchanged.
#include <gtest/gtest.h>

#include <algorithm>

#include "DataDizSupport.h"
#include "RunTestSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using kshared::CommandRecord;
using kshared::PROCESSOR;
using kshared::Tester;
using Numbers = std::vector<unsigned>;

// One result the fake device reports after FINAL_REPORT.
CommandRecord DeviceResult(int classWord, int check, int checks, int failed,
                           const std::string& name, const std::string& text) {
  // The final report test reads these words back from the node's item: word 0 as config, 1 as the
  // mark, 2 as crit, 3 as total, 4 as errors and 5 as busy. Changing an index here changes what
  // those checks mean.
  CommandRecord r;
  r.buff.At(0) = static_cast<std::uint16_t>(classWord);
  r.buff.At(1) = static_cast<std::uint16_t>(check);
  r.buff.At(2) = 7;  // criteria information
  r.buff.At(3) = static_cast<std::uint16_t>(checks);
  r.buff.At(4) = static_cast<std::uint16_t>(failed);
  r.buff.At(5) = 1;
  r.name = name;
  r.dop_name = text;
  r.text3 = "доп";
  return r;
}

// Both VALUE members are written, Float last, so the helper relies on them being stored apart:
// Declare("v", VariableType::Int, -5) also stores 0.0f and must still show "-5". STRING and LONG
// start values are set by the caller, in dop_name and VALUE.Long.
CommandRecord Declare(const std::string& name, int type, int i = 0, float f = 0.0f) {
  CommandRecord r = Record(24, PROCESSOR, name);
  r.buff.At(0) = static_cast<std::uint16_t>(type);
  r.VALUE.Int = i;
  r.VALUE.Float = f;
  return r;
}

// The name is the text that becomes the node's single information line when the device reports no
// results; with results it does not appear among the items.
CommandRecord FinalReport() { return Record(33, Tester, "Сообщений нет"); }

// Tests hand over just the records between a test's start and end. RunTest adds the frame, runs
// it, and the checks then look at the node's items, the records the fake received and the message
// boxes.
class TesterCommandsTest : public EngineFixture {
 protected:
  // The body as test T1 on the given channel.
  void RunTest(std::vector<CommandRecord> body, bool channelA = true) {
    // The channel record, 18 for A or 19 for B, stands ahead of the test's start, so the body
    // already runs on its channel and its lines land in itemsA or itemsB.
    std::vector<CommandRecord> all{Record(channelA ? 18 : 19, Tester), Record(1, PROCESSOR, "T1")};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back(Record(2, PROCESSOR));
    Run(all);
  }
  // The numbers the fake received among those given.
  Numbers Seen(std::initializer_list<unsigned> of) const {
    // Keeps the order and the repeats of what the fake received, so a whole exchange can be
    // compared, such as 33, 32, 53. The order of the numbers passed in does not matter.
    Numbers seen;
    for (unsigned n : fake->Numbers()) {
      if (std::find(of.begin(), of.end(), n) != of.end()) seen.push_back(n);
    }
    return seen;
  }
  // Cuts each box text at its first blank line, leaving the message without what follows it. A
  // text with no blank line is kept whole, because find then gives npos and substr takes
  // everything.
  std::vector<std::string> BoxLines() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.Shown())
      texts.push_back(box.text.substr(0, box.text.find("\n\n")));
    return texts;
  }
};

TEST_F(TesterCommandsTest, FinalReportTakesEveryResultAndJudgesTheChannel) {
  struct Case {
    std::vector<CommandRecord> results;
    int state;
  };
  // One passed result gives Passed. In the second case the failed М2, with 2 errors of 4,
  // outweighs the passed М1. A lone result with check value 2 gives no verdict, so the state is
  // NotRun.
  const Case cases[] = {
      {{DeviceResult(0xA5, 1, 4, 0, "М1", "норма")}, ResultState::Passed},
      {{DeviceResult(0xA5, 1, 4, 0, "М1", "норма"), DeviceResult(0xA9, 0, 4, 2, "М2", "сбой"),
        DeviceResult(0x95, 3, 1, 0, "М3", "")},
       ResultState::Failed},
      {{DeviceResult(0xA5, 2, 0, 0, "М1", "")}, ResultState::NotRun},
  };
  for (const Case& c : cases) {
    fake->Reset();
    fake->open[0] = true;
    fake->results = c.results;
    RunTest({FinalReport()});
    // The report goes out first, then one request 32 per result, then a closing 53. For the second
    // case this builds 33, 32, 32, 32, 53.
    Numbers expected{33};
    for (std::size_t i = 0; i < c.results.size(); ++i) expected.push_back(32);
    expected.push_back(53);
    EXPECT_EQ(Seen({32, 33, 53}), expected);
    const auto& items = node->result.itemsA;
    // The node is not cleared between cases, so the size also shows that a new run replaces the
    // channel's items: the second case leaves three and the third must leave one. As an ASSERT it
    // also guards the indexing of c.results below.
    ASSERT_EQ(items.size(), c.results.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      const CommandRecord& r = c.results[i];
      EXPECT_EQ(items[i].messageName, r.name);
      EXPECT_EQ(items[i].messageText, r.dop_name);
      EXPECT_EQ(items[i].extraText, "доп");
      EXPECT_EQ(items[i].config, r.buff.Peek(0));
      // Both sides go through MarkFromCheck, so this checks that word 1 is what gets converted;
      // the state column covers how the marks are judged.
      EXPECT_EQ(items[i].result, ResultItem::MarkFromCheck(r.buff.Peek(1)));
      EXPECT_EQ(items[i].crit, 7);
      EXPECT_EQ(items[i].total, r.buff.Peek(3));
      EXPECT_EQ(items[i].errors, r.buff.Peek(4));
      EXPECT_EQ(items[i].busy, 1);
      EXPECT_FALSE(items[i].information);
      EXPECT_FALSE(items[i].electrical);
    }
    EXPECT_EQ(node->result.stateA, c.state);
    EXPECT_TRUE(node->result.itemsB.empty());
  }
}

TEST_F(TesterCommandsTest, FinalReportWithoutResultsExcludesThisRunOnly) {
  // The false argument runs channel B. With no results set in the fake there is no request 32
  // between the report and the closing 53.
  RunTest({FinalReport()}, false);
  EXPECT_EQ(Seen({32, 33, 53}), (Numbers{33, 53}));
  EXPECT_EQ(node->result.stateB, ResultState::Excluded);
  ASSERT_EQ(node->result.itemsB.size(), 1u);
  EXPECT_TRUE(node->result.itemsB[0].information);
  EXPECT_EQ(node->result.itemsB[0].messageName, "Сообщений нет");
  EXPECT_EQ(node->result.itemsB[0].result, ResultMark::NotEvaluated);
  // An exclusion made by a run and a switching off by the operator are separate facts: stateB is
  // Excluded here while SwitchedOff(false) stays false. The false means channel B, as in RunTest.
  EXPECT_FALSE(node->result.SwitchedOff(false)) << "the node may run again";

  // Channel A is judged although B holds a run's exclusion.
  fake->results = {DeviceResult(0xA5, 1, 4, 0, "М1", "")};
  RunTest({FinalReport()});
  EXPECT_EQ(node->result.stateA, ResultState::Passed);
  // A later run of B with results gives B its verdict again.
  fake->results = {DeviceResult(0xA9, 0, 4, 4, "М1", "")};
  RunTest({FinalReport()}, false);
  EXPECT_EQ(node->result.stateB, ResultState::Failed);

  // The operator's switching off of B does not hold channel A's verdict either.
  node->SetChannelOff(false);
  EXPECT_TRUE(node->result.SwitchedOff(false));
  fake->results = {DeviceResult(0xA9, 0, 4, 4, "М1", "")};
  RunTest({FinalReport()});
  EXPECT_EQ(node->result.stateA, ResultState::Failed);
  EXPECT_TRUE(node->result.SwitchedOff(false)) << "B stays switched off";
}

TEST_F(TesterCommandsTest, ResultTextsAreSavedInTheProjectFile) {
  fake->results = {DeviceResult(0xA5, 1, 4, 0, "Приём", "все слова"),
                   DeviceResult(0xA9, 0, 2, 1, "Передача", "нет ответа")};
  // The text line comes after the report, so it must be the third item, behind the two device
  // results.
  RunTest({FinalReport(), Record(66, Tester, "Строка")});
  const std::string path = folder.Path() + "/saved.xprj";
  ASSERT_TRUE(Register::Instance().GetProject()->Save(path));
  // A second Project is filled from the file, so the checks below see what was saved and not the
  // items still held in memory.
  Project reread;
  ASSERT_TRUE(reread.Load(path));
  NodeTree* again = reread.tree.FindById("T1");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->result.itemsA.size(), 3u);
  EXPECT_EQ(again->result.itemsA[0].messageName, "Приём");
  EXPECT_EQ(again->result.itemsA[0].messageText, "все слова");
  EXPECT_EQ(again->result.itemsA[1].messageName, "Передача");
  EXPECT_EQ(again->result.itemsA[1].messageText, "нет ответа");
  EXPECT_EQ(again->result.itemsA[1].result, ResultMark::Fault);
  EXPECT_EQ(again->result.itemsA[2].messageName, "Строка");
  // Failed comes from the second result, with 1 error of 2; the text line after it carries no
  // verdict.
  EXPECT_EQ(again->result.stateA, ResultState::Failed);
}

TEST_F(TesterCommandsTest, WrittenResultLineByNodeKind) {
  // The node's kind decides where a written line puts its value. Electric and noise nodes fill
  // value and unit, a protocol node uses messageText and extraText, and a total node keeps the
  // mark but leaves even the name empty. The verdict follows ok whatever the kind.
  const struct {
    int kind;
    int ok;
    const char* value;  // where the value text lands: value or message text
    bool information;
    bool electrical;
    int state;
  } cases[] = {
      {NodeTree::kElectric, 1, "value", false, true, ResultState::Passed},
      {NodeTree::kProtocol, 0, "text", true, false, ResultState::Failed},
      {NodeTree::kNoise, 2, "value", true, false, ResultState::NotRun},
      {NodeTree::kTotal, 1, "", false, false, ResultState::Passed},
  };
  for (const auto& c : cases) {
    node->kind = c.kind;
    // Dropped before each pass so that the check for 99 covers this run alone.
    fake->records.clear();
    CommandRecord line = Record(50, Tester, "Напряжение");
    // dop_name names the variable to show, word 0 is the ok value. The record after the line
    // supplies the units through its name, here "В". Word 1 is set here, where a units record
    // follows, and left unset in the next test, where none does.
    line.dop_name = "U";
    line.buff.At(0) = static_cast<std::uint16_t>(c.ok);
    line.buff.At(1) = 1;
    RunTest({Declare("U", VariableType::Float, 0, 2.5f), line, Record(99, Tester, "В")});
    EXPECT_TRUE(Seen({99}).empty()) << "the units record is consumed";
    ASSERT_EQ(node->result.itemsA.size(), 1u) << c.kind;
    const ResultItem& item = node->result.itemsA[0];
    EXPECT_EQ(item.result, ResultItem::MarkFromCheck(c.ok)) << c.kind;
    EXPECT_EQ(item.information, c.information) << c.kind;
    EXPECT_EQ(item.electrical, c.electrical) << c.kind;
    const std::string v = c.value;
    EXPECT_EQ(item.messageName, v.empty() ? "" : "Напряжение") << c.kind;
    EXPECT_EQ(item.value, v == "value" ? "2.50" : "") << c.kind;
    EXPECT_EQ(item.unit, v == "value" ? "В" : "") << c.kind;
    EXPECT_EQ(item.messageText, v == "text" ? "2.50" : "") << c.kind;
    EXPECT_EQ(item.extraText, v == "text" ? "В" : "") << c.kind;
    EXPECT_EQ(node->result.stateA, c.state) << c.kind;
  }
  CommandRecord missing = Record(50, Tester, "Ток");
  missing.dop_name = "I";
  RunTest({missing});
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{" Переменная I не найдена"}));
}

// The value a result line shows is the variable's, read as its type: an INT or a LONG in
// decimal, a FLOAT with two decimals, a STRING as it is.
TEST_F(TesterCommandsTest, AResultLineShowsTheVariableOfEachType) {
  // A STRING declaration carries its start value in dop_name, not in VALUE.
  CommandRecord text = Declare("v", VariableType::String);
  text.dop_name = "текст";
  CommandRecord wide = Declare("v", VariableType::Long);
  // 70000 does not fit in 16 bits, so a value cut to one word would show up as a different number.
  wide.VALUE.Long = 70000;  // a LONG declaration's start value
  const struct {
    CommandRecord declaration;
    const char* value;
  } cases[] = {{Declare("v", VariableType::Int, -5), "-5"},
               {wide, "70000"},
               {Declare("v", VariableType::Float, 0, 0.126f), "0.13"},
               {text, "текст"}};
  node->kind = NodeTree::kElectric;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    node->result.itemsA.clear();
    CommandRecord line = Record(50, Tester, "Величина");
    line.dop_name = "v";
    line.buff.At(0) = 1;
    RunTest({c.declaration, line});
    ASSERT_EQ(node->result.itemsA.size(), 1u);
    EXPECT_EQ(node->result.itemsA[0].value, c.value);
    // The streamed text is evaluated just when the check fails, that is when a box exists, so
    // indexing the first one is valid.
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  }
}

// The device's results are message lines even after a written text line made the node's
// working item an information line.
TEST_F(TesterCommandsTest, FinalReportResultsAfterATextLineAreMessageLines) {
  fake->open[0] = true;
  fake->results = {DeviceResult(0xA5, 1, 4, 0, "М1", "норма")};
  CommandRecord line = Record(66, Tester, "Заметка");
  // The order is the point: the text line must run before the report to leave its information mark
  // behind.
  RunTest({line, FinalReport()});
  const auto& items = node->result.itemsA;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].information);
  EXPECT_EQ(items[1].messageName, "М1");
  EXPECT_FALSE(items[1].information);
}

TEST_F(TesterCommandsTest, TextLineAndResultValue) {
  // Both fields are tried as variable names. "S" is declared, so its value "Привет" is shown; "нет
  // такой" matches no variable and is shown as it stands.
  CommandRecord line = Record(66, Tester, "S");
  line.dop_name = "нет такой";
  CommandRecord get = Record(40, Tester, "М1");
  get.dop_name = "R";
  get.VALUE.Int = 3;  // the fake leaves the value as it came
  CommandRecord impose = Record(54, Tester, "T");
  CommandRecord text = Declare("S", VariableType::String);
  text.dop_name = "Привет";
  // SendToTester("R") comes last so that it sends R as the result request left it: 3, not the
  // declared 0.
  RunTest({text, Declare("R", VariableType::Int), Declare("T", VariableType::Int, 250), line, get,
           impose, SendToTester("R")});
  ASSERT_EQ(node->result.itemsA.size(), 1u);
  EXPECT_EQ(node->result.itemsA[0].messageName, "Привет");
  EXPECT_EQ(node->result.itemsA[0].extraText, "нет такой");
  EXPECT_TRUE(node->result.itemsA[0].information);
  EXPECT_EQ(node->result.itemsA[0].result, ResultMark::NotEvaluated);
  EXPECT_EQ(node->result.stateA, ResultState::NotRun) << "a text line is not judged";
  std::vector<CommandRecord> imposed;
  for (const auto& r : fake->records) {
    // The command number sits in the top eight bits of the command word.
    if ((r.command >> 24) == 54) imposed.push_back(r);
  }
  ASSERT_EQ(imposed.size(), 1u);
  EXPECT_EQ(imposed[0].VALUE.Float, 250.0f) << "the variable's time as a real";
  EXPECT_EQ(SentValues(), (std::vector<int>{3})) << "the device's value in the variable";

  // A refused result value asks the operator; going on leaves the variable alone.
  fake->records.clear();
  fake->failCommand = 40;
  // IDNO is the answer that lets the test go on, and it must be queued before the run that raises
  // the box.
  boxes.Answer(platform::IDNO);
  // R starts at 8 while the refused record carries 3, so sending 8 afterwards shows that the
  // refused value was not stored.
  RunTest({Declare("R", VariableType::Int, 8), get, SendToTester("R")});
  EXPECT_EQ(BoxLines(), (std::vector<std::string>{"Ошибка возврата из тестера!М1"}));
  EXPECT_EQ(SentValues(), (std::vector<int>{8}));
}

TEST_F(TesterCommandsTest, TraceAndErrorFilesUnderTheChannelsFolder) {
  Configuration& c = Register::Instance().GetProject()->configuration;
  c.folders[Configuration::kWorkOutFolder] = "WORK_OUT";
  c.folders[Configuration::kReports] = "REPORTS";
  CommandRecord trace = Record(13, Tester, "Тест");
  trace.dop_name = "T.log";
  CommandRecord errors = Record(15, Tester, "Тест");
  errors.dop_name = "E.log";
  // Run on channel B, which puts a "B" folder into both paths: trace files go under the work
  // folder, error files under the reports folder.
  RunTest({trace, errors}, false);
  std::vector<std::string> sent;
  for (const auto& r : fake->records) {
    const unsigned n = r.command >> 24;
    if (n == 13 || n == 15) sent.push_back(r.dop_name);
  }
  const std::string tracePath = folder.Path() + "\\TOTAL\\WORK_OUT\\B\\T.log";
  const std::string errorsPath = folder.Path() + "\\TOTAL\\REPORTS\\B\\E.log";
  EXPECT_EQ(sent, (std::vector<std::string>{tracePath, errorsPath}));
  EXPECT_EQ(node->traceFileB, tracePath);
  EXPECT_EQ(node->errorFileB, errorsPath);
  EXPECT_TRUE(node->traceFileA.empty());

  // A name that leaves the folder is refused and not sent; an empty one means no log.
  fake->records.clear();
  // From TOTAL\WORK_OUT\A two steps up lead to TOTAL, outside the configured folder.
  trace.dop_name = "..\\..\\x.log";
  errors.dop_name.clear();
  boxes.Answer(platform::IDNO);
  RunTest({trace, errors});
  // Record 15 is still sent although its file name is empty, and the one box belongs to the
  // refused trace path.
  EXPECT_EQ(Seen({13, 15}), (Numbers{15}));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_TRUE(node->errorFileA.empty());
}

TEST_F(TesterCommandsTest, OtherTesterRecordsGoToTheDeviceUnchanged) {
  CommandRecord report = Record(30, Tester, "Отчёт");
  report.tag = "ADD_REPORT";
  report.buff.At(0) = 0x1234;
  report.buff.At(3) = 0x5678;
  report.dop_name = "критерии";
  RunTest({report, Record(34, Tester, "монитор")});
  std::vector<CommandRecord> got;
  for (const auto& r : fake->records) {
    if ((r.command >> 24) == 30) got.push_back(r);
  }
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].command, report.command);
  EXPECT_EQ(got[0].name, "Отчёт");
  EXPECT_EQ(got[0].dop_name, "критерии");
  // Two words were written, but At(3) extends the buffer through index 3, so the count is 4 and
  // must arrive as such.
  EXPECT_EQ(got[0].buff.Count(), 4);
  EXPECT_EQ(got[0].buff.Peek(0), 0x1234);
  EXPECT_EQ(got[0].buff.Peek(3), 0x5678);
  EXPECT_TRUE(Seen({34}).empty()) << "the monitor's trace is not forwarded";

  // A refusal shows the device's error text; the operator may go on.
  fake->failCommand = 30;
  boxes.Answer(platform::IDNO);
  // Record 101 serves as a marker: it reaches the device if the test went on after the refused
  // report.
  RunTest({report, Record(101, Tester)});
  EXPECT_EQ(BoxLines(),
            (std::vector<std::string>{"Ошибка возврата из тестера: \n-Тег : ADD_REPORT\n - Команда "
                                      ": Отчёт\n-Ошибка: критерии"}));
  EXPECT_EQ(Seen({101}), (Numbers{101})) << "went on after the refusal";
}

// The result statements as the loader translates them reach the node as the records above do.
class ResultStatementsRunTest : public DataDizTest {};

TEST_F(ResultStatementsRunTest, TranslatedResultLinesAndFinalReport) {
  // The electric kind is what sends the written value and units to the item's value and unit
  // fields.
  node->kind = NodeTree::kElectric;
  fake->results = {DeviceResult(0xA5, 1, 4, 0, "М1", "норма")};
  RunDiz(
      R"(<VARIABLE_DECL type="INT" var="U" value="27"/><VARIABLE_DECL type="STRING" var="T" value="12"/>
      <WRITE_RESULT ok="TRUE" description="Напряжение" result="U" units="В"/>
      <WRITE description="Строка" var="T"/>
      <FINAL_REPORT type="Tester" hollow_description="Сообщений нет"/>)");
  EXPECT_EQ(boxes.Count(), 0u);
  // The translated units record has number 51, where the hand-built one above uses 99; neither may
  // reach the device.
  for (unsigned n : fake->Numbers()) EXPECT_NE(n, 51u) << "the units record is not sent";
  const auto& items = node->result.itemsA;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].messageName, "Напряжение");
  EXPECT_EQ(items[0].value, "27");
  EXPECT_EQ(items[0].unit, "В");
  EXPECT_TRUE(items[0].electrical);
  EXPECT_EQ(items[1].messageName, "Строка");
  EXPECT_EQ(items[1].extraText, "12");
  EXPECT_EQ(items[2].messageName, "М1");
  // Both judged lines pass, the written one with ok="TRUE" and the device's М1; the WRITE line
  // between them does not count.
  EXPECT_EQ(node->result.stateA, ResultState::Passed);
}

}  // namespace

}  // namespace kengine
