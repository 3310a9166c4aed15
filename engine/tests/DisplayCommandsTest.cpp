// The display commands: the requests the operator callback receives, the values the engine
// reads into them and writes from their answers, and the measured value checked against its
// limits into the test node's result.
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

// The operator interface as the engine relies on it: a message box keeps its button as the
// last answer, the value entry writes the number and the exclude flag, the button request
// gives the last answer back. Every request is kept as it arrived.
struct Operator {
  struct Entry {
    float value = 0.0f;
    bool exclude = false;
    bool cancel = false;
  };
  std::vector<int> buttons;              // answers of the message boxes, in order
  std::vector<Entry> entries;            // answers of the value entries, in order
  std::function<void()> atFirstRequest;  // a change to the project while the test runs
  std::vector<kshared::CommandRecord> requests;
  int lastAnswer = 0;

  int operator()(kshared::CommandRecord* r) {
    if (requests.empty() && atFirstRequest) atFirstRequest();
    requests.push_back(*r);
    switch (r->Word().Number()) {
      case 1:
        lastAnswer = buttons.empty() ? 1 : buttons.front();
        if (!buttons.empty()) buttons.erase(buttons.begin());
        return 1;
      case 7: {
        const Entry e = entries.empty() ? Entry{} : entries.front();
        if (!entries.empty()) entries.erase(entries.begin());
        if (e.cancel) return 0;
        r->VALUE.Float = e.value;
        r->VALUE.Int =
            std::isfinite(e.value) && std::fabs(e.value) < 2e9f ? static_cast<int>(e.value) : 0;
        r->buff.At(1) = e.exclude ? 1 : 0;
        return 1;
      }
      case 16: r->VALUE.Int = lastAnswer; return 1;
      default: return 1;
    }
  }
  std::vector<unsigned> Numbers() const {
    std::vector<unsigned> numbers;
    for (const auto& r : requests) numbers.push_back(r.Word().Number());
    return numbers;
  }
  // The requests with one number.
  std::vector<kshared::CommandRecord> Of(unsigned number) const {
    std::vector<kshared::CommandRecord> out;
    for (const auto& r : requests) {
      if (r.Word().Number() == number) out.push_back(r);
    }
    return out;
  }
};

// A declaration record as the loader makes it from VARIABLE_DECL (a long one as no statement
// makes it: the test language declares LONG as an integer).
kshared::CommandRecord Declaration(const std::string& name, std::uint16_t type, int value = 0,
                                   const std::string& text = {}) {
  kshared::CommandRecord r = Record(24, kshared::PROCESSOR, name);
  r.buff.At(0) = type;
  r.VALUE.Int = value;
  r.VALUE.Long = value;
  r.VALUE.Float = static_cast<float>(value);
  r.dop_name = text;
  return r;
}

// The variables the commands under test use, declared at the start of every test.
std::vector<kshared::CommandRecord> Declarations() {
  return {Declaration("I", VariableType::Int),
          Declaration("Yes", VariableType::Int),
          Declaration("Skip", VariableType::Int),
          Declaration("L", VariableType::Long),
          Declaration("U", VariableType::Float),
          Declaration("S", VariableType::String, 0, "уровень"),
          Declaration("Step", VariableType::Int, 2)};
}

class DisplayCommandsTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Register::Instance().GetConsole().SetOutput(
        [this](kshared::CommandRecord* r) { return desk(r); });
  }

  // The records behind a test-begin record for node T1, the declarations and a first console
  // line.
  int RunTest(std::vector<kshared::CommandRecord> records) {
    std::vector<kshared::CommandRecord> head = {Record(1, kshared::PROCESSOR, "T1")};
    for (const auto& d : Declarations()) head.push_back(d);
    head.push_back(Record(20, kshared::Display, "begin"));
    records.insert(records.begin(), head.begin(), head.end());
    return Run(records);
  }

  static kshared::CommandRecord Display(std::uint32_t number, const std::string& name,
                                        std::initializer_list<std::uint16_t> words = {}) {
    kshared::CommandRecord r = Record(number, kshared::Display, name);
    int i = 0;
    for (std::uint16_t w : words) r.buff.At(i++) = w;
    return r;
  }
  static kshared::CommandRecord EntryInto(const std::string& var, const std::string& cancel = {}) {
    kshared::CommandRecord r = Display(7, "prompt", {1});
    r.dop_name = var;
    r.text3 = cancel;
    return r;
  }
  // The two measurement records as the loader makes them.
  static std::vector<kshared::CommandRecord> Measure(const std::string& var, std::uint16_t type,
                                                     std::uint16_t flags, double min, double max,
                                                     const std::string& minText = {},
                                                     const std::string& maxText = {}) {
    kshared::CommandRecord first = Display(8, var, {type, flags});
    first.dop_name = "V";
    first.VALUE.Int = static_cast<int>(min);
    first.VALUE.Float = static_cast<float>(min);
    kshared::CommandRecord second = Display(9, "Питание", {type, flags});
    second.dop_name = minText;
    second.text3 = maxText;
    second.VALUE.Int = static_cast<int>(max);
    second.VALUE.Float = static_cast<float>(max);
    return {first, second};
  }
  bool Stopped(const std::string& text) {
    for (const auto& box : boxes.Shown()) {
      if (box.text.rfind(text, 0) == 0 &&
          box.caption == "канал А: Ошибка. Тестирование остановлено.")
        return true;
    }
    return false;
  }

  Operator desk;
};

// ---- a whole test from its DIZ file ----

// The test shows a message, asks Yes/No and branches on the answer, takes two values, records
// them against their limits and drives the progress bar.
const char* const kDiz = R"(<?xml version="1.0" encoding="windows-1251"?>
<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>
<UNDERTEST name="Пульт" GUID="T1">
  <VARIABLE_DECL type="INT" var="Yes"/>
  <VARIABLE_DECL type="INT" var="Skip"/>
  <VARIABLE_DECL type="INT" var="I"/>
  <VARIABLE_DECL type="FLOAT" var="U"/>
  <VARIABLE_DECL type="INT" var="Step" value="2"/>
  <DESCRIPTION on_display="YES">Проверка пульта</DESCRIPTION>
  <PROGRESSOR_INIT max="3"/>
  <DEVICE type="Display" direction="OUT" type_mess="YES_NO" description="Подать питание?"/>
  <CHECK_BUTTON_PUSH var="Yes" value="YES"/>
  <IF var="Yes">
    <DEVICE type="Display" direction="OUT" type_mess="OK" description="Питание подано"/>
  </IF>
  <PROGRESSOR_SET value="1"/>
  <DEVICE type="Display" direction="IN" description="Напряжение, В" var="U" type_var="FLOAT" cancel="Skip"/>
  <HANDLE result="U" unit="В" min="1" max="10" type_var="FLOAT" description="Напряжение"/>
  <DEVICE type="Display" direction="IN" description="Ток, мА" var="I"/>
  <HANDLE result="I" unit="мА" min="1" max="10" type_var="INT" description="Ток"/>
  <PROGRESSOR_SET value="Step"/>
  <DEBUG var="Skip" description="Исключено"/>
</UNDERTEST>
</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>
)";

struct DizCase {
  const char* name;
  int button;        // the operator's answer to the Yes/No box
  float current;     // the entered current, limits 1 .. 10
  bool branch;       // the second message is shown
  int state;         // channel A's state at the end
  const char* text;  // channel A's text at the end
};

// The case's name in test listings, where its bytes (addresses among them) would stand.
void PrintTo(const DizCase& c, std::ostream* os) { *os << c.name; }

class DisplayDizTest : public DisplayCommandsTest, public ::testing::WithParamInterface<DizCase> {};

TEST_P(DisplayDizTest, RunsMessagesEntriesMeasurementsAndProgress) {
  const DizCase& c = GetParam();
  folder.LinkLoader();
  folder.WriteFile("TOTAL/TESTPLANS/display.diz", kDiz);
  Register& reg = Register::Instance();
  ASSERT_TRUE(reg.builder.Initial());
  Order scratch;
  ASSERT_TRUE(reg.builder.CreateTest(2, 2, "display.diz", "T1", scratch));
  desk.buttons = {c.button};
  desk.entries = {{2.5f, true}, {c.current}};
  Run(reg.builder.Loaded());
  ASSERT_TRUE(ended);
  EXPECT_EQ(boxes.Count(), 0u) << boxes.Shown()[0].text;

  std::vector<unsigned> numbers = {20, 21, 1, 16};
  if (c.branch) numbers.push_back(1);
  numbers.insert(numbers.end(), {22, 7, 7, 22, 15, 22});
  EXPECT_EQ(desk.Numbers(), numbers);

  const auto& r = desk.requests;
  EXPECT_EQ(r[0].name, "Описание: Проверка пульта");
  EXPECT_EQ(r[1].VALUE.Int, 3);
  EXPECT_EQ(r[2].name, "Подать питание?");
  EXPECT_EQ(r[2].buff.Peek(0), 4u) << "a Yes/No box";
  EXPECT_EQ(r[3].buff.Peek(0), 6u) << "the button expected";
  std::size_t i = 4;
  if (c.branch) {
    EXPECT_EQ(r[i].name, "Питание подано");
    EXPECT_EQ(r[i++].buff.Peek(0), 0u);
  }
  EXPECT_EQ(r[i++].VALUE.Int, 1);
  EXPECT_EQ(r[i].name, "Напряжение, В");
  EXPECT_EQ(r[i].buff.Peek(0), 2u) << "a real number asked for";
  EXPECT_EQ(r[i++].text3, "Skip");
  EXPECT_EQ(r[i].name, "Ток, мА");
  EXPECT_EQ(r[i++].buff.Peek(0), 1u);
  EXPECT_EQ(r[i++].VALUE.Int, 2) << "the progress from the variable Step";
  EXPECT_EQ(r[i].dop_name, "Исключено");
  EXPECT_EQ(r[i].VALUE.Int, 1) << "the exclude choice of the first entry";
  EXPECT_EQ(r[i++].buff.Peek(1), 1u);
  EXPECT_EQ(r[i].VALUE.Int, 0) << "the test's end resets the bar";

  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].messageName, "Напряжение");
  EXPECT_EQ(items[0].range, "1.00 - 10.00");
  EXPECT_EQ(items[0].value, "2.50");
  EXPECT_EQ(items[0].unit, "В");
  EXPECT_EQ(items[0].result, ResultMark::Norm);
  EXPECT_TRUE(items[0].electrical);
  EXPECT_EQ(items[1].range, "1 - 10");
  EXPECT_EQ(items[1].result, c.state == ResultState::Failed ? ResultMark::Fault : ResultMark::Norm);
  EXPECT_EQ(node->result.State(true), c.state);
  EXPECT_EQ(node->result.Text(true), c.text);
  EXPECT_TRUE(node->result.Items(false).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DisplayDizTest,
    ::testing::Values(DizCase{"YesInLimits", 6, 4.0f, true, ResultState::Passed, ""},
                      // NO (7) shares bits with YES (6) but is not it.
                      DizCase{"NoOutOfLimits", 7, 11.9f, false, ResultState::Failed, "11 мА"},
                      DizCase{"OkIsNotYes", 1, 10.0f, false, ResultState::Passed, ""}),
    [](const ::testing::TestParamInfo<DizCase>& param) { return std::string(param.param.name); });

// ---- value entry ----

TEST_F(DisplayCommandsTest, EntryStoresByTheVariablesType) {
  desk.entries = {{2.5f}, {2.5f}, {-7.9f}, {3.0f, true}};
  RunTest({EntryInto("U"), Display(15, "U"), EntryInto("I"), Display(15, "I"), EntryInto("L"),
           Display(15, "L"), EntryInto("I", "Skip"), Display(15, "Skip")});
  const auto debug = desk.Of(15);
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[0].VALUE.Float, 2.5f);
  EXPECT_EQ(debug[0].buff.Peek(1), 2u);
  EXPECT_EQ(debug[1].VALUE.Int, 2) << "truncated";
  EXPECT_EQ(debug[2].VALUE.Long, -7) << "toward zero";
  EXPECT_EQ(debug[2].buff.Peek(1), 3u);
  EXPECT_EQ(debug[3].VALUE.Int, 1) << "the exclude flag";
  EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(DisplayCommandsTest, EntryWithoutCancelVariableWritesNoFlag) {
  desk.entries = {{5.0f, true}};
  RunTest({EntryInto("I"), Display(15, "Skip")});
  ASSERT_EQ(desk.Of(15).size(), 1u);
  EXPECT_EQ(desk.Of(15)[0].VALUE.Int, 0);
}

TEST_F(DisplayCommandsTest, EntryFailuresStopTheTest) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* var;
    Operator::Entry entry;
    const char* text;
  } cases[] = {
      {"I", {1.0f, false, true}, "Тест прерван пользователем!"},
      {"X", {1.0f}, " Переменная X не найдена"},
      {"S", {1.0f}, " Переменная S не найдена"},
      {"I",
       {std::numeric_limits<float>::quiet_NaN()},
       " Введённое значение nan не подходит для переменной I"},
      {"L", {inf}, " Введённое значение inf не подходит для переменной L"},
      {"I", {3e9f}, " Введённое значение 3e+09 не подходит для переменной I"},
      {"I", {-2.2e9f}, " Введённое значение -2.2e+09 не подходит для переменной I"},
      {"U", {-inf}, " Введённое значение -inf не подходит для переменной U"},
  };
  for (const auto& c : cases) {
    desk = Operator{};
    desk.entries = {c.entry};
    boxes.Clear();
    RunTest({EntryInto(c.var, "Skip"), Display(20, "after")});
    EXPECT_TRUE(Stopped(c.text)) << c.text;
    EXPECT_EQ(desk.Numbers(), (std::vector<unsigned>{20, 7, 20}))
        << c.text << ": the error line, not 'after'";
    EXPECT_EQ(desk.requests.back().name, std::string("(!) Произошла ошибка : ") + c.text);
  }
}

TEST_F(DisplayCommandsTest, EntryWithoutOperatorStopsTheTest) {
  Register::Instance().GetConsole().SetOutput([](kshared::CommandRecord*) { return 0; });
  Run({Record(1, kshared::PROCESSOR, "T1"), EntryInto("I"), Display(1, "never")});
  EXPECT_TRUE(Stopped("Тест прерван пользователем!"));
  EXPECT_TRUE(ended);
}

TEST_F(DisplayCommandsTest, LargeRealEntryFitsAFloatVariable) {
  desk.entries = {{3e9f}};
  RunTest({EntryInto("U"), Display(15, "U")});
  ASSERT_EQ(desk.Of(15).size(), 1u);
  EXPECT_EQ(desk.Of(15)[0].VALUE.Float, 3e9f);
}

// ---- measurement ----

TEST_F(DisplayCommandsTest, MeasurementAgainstItsLimits) {
  const struct {
    const char* name;
    float value;  // entered into U (real) or I (integer)
    std::uint16_t type;
    std::uint16_t flags;
    double min, max;
    const char* range;
    const char* shown;
    int mark;
    int state;
    const char* channelText;
  } cases[] = {
      {"int inside", 5, 1, 3, 1, 10, "1 - 10", "5", ResultMark::Norm, ResultState::Passed, ""},
      {"int above", 11, 1, 3, 1, 10, "1 - 10", "11", ResultMark::Fault, ResultState::Failed,
       "11 V"},
      {"int at both limits", 1, 1, 3, 1, 1, "1 - 1", "1", ResultMark::Norm, ResultState::Passed,
       ""},
      {"int below the minimum", 0, 1, 1, 1, -5, "min = 1", "0", ResultMark::Fault,
       ResultState::Failed, "0 V"},
      {"int without limits", -9, 1, 0, 1, 10, "", "-9", ResultMark::Norm, ResultState::Passed, ""},
      {"real below max", 2, 2, 2, 0, 3.5, "max = 3.50", "2.00", ResultMark::Norm,
       ResultState::Passed, ""},
      {"real above max", 3.6f, 2, 2, 0, 3.5, "max = 3.50", "3.60", ResultMark::Fault,
       ResultState::Failed, "3.60 V"},
      {"real below min", 0.4f, 2, 1, 0.5, 0, "min = 0.50", "0.40", ResultMark::Fault,
       ResultState::Failed, "0.40 V"},
      // The statement asks for an integer of a real variable: its value, truncated.
      {"int of a real", 10.7f, 1, 3, 1, 10, "1 - 10", "10", ResultMark::Norm, ResultState::Passed,
       ""},
  };
  for (const auto& c : cases) {
    desk = Operator{};
    const bool real = c.type == 2 || c.name == std::string("int of a real");
    desk.entries = {{c.value}};
    std::vector<kshared::CommandRecord> records = {EntryInto(real ? "U" : "I")};
    for (auto& r : Measure(real ? "U" : "I", c.type, c.flags, c.min, c.max)) records.push_back(r);
    RunTest(records);
    EXPECT_EQ(boxes.Count(), 0u) << c.name;
    const auto& items = node->result.Items(true);
    ASSERT_EQ(items.size(), 1u) << c.name;
    EXPECT_EQ(items[0].range, c.range) << c.name;
    EXPECT_EQ(items[0].value, c.shown) << c.name;
    EXPECT_EQ(items[0].unit, "V") << c.name;
    EXPECT_EQ(items[0].messageName, "Питание") << c.name;
    EXPECT_EQ(items[0].result, c.mark) << c.name;
    EXPECT_FALSE(items[0].information) << c.name;
    EXPECT_EQ(node->result.State(true), c.state) << c.name;
    EXPECT_EQ(node->result.Text(true), c.channelText) << c.name;
    EXPECT_EQ(desk.Numbers(), (std::vector<unsigned>{20, 7}))
        << c.name << ": the operator is not asked";
  }
}

// A real that is not a number compares false with everything: it fails a lower limit but
// passes an upper one.
TEST_F(DisplayCommandsTest, NotANumberPassesTheUpperLimitOnly) {
  const struct {
    std::uint16_t flags;
    int mark;
  } cases[] = {
      {2, ResultMark::Norm}, {1, ResultMark::Fault}, {3, ResultMark::Fault}, {0, ResultMark::Norm}};
  for (const auto& c : cases) {
    kshared::CommandRecord nan = Declaration("N", VariableType::Float);
    nan.VALUE.Float = std::numeric_limits<float>::quiet_NaN();
    std::vector<kshared::CommandRecord> records = {nan};
    for (auto& r : Measure("N", 2, c.flags, -1.0, 1.0)) records.push_back(r);
    RunTest(records);
    EXPECT_EQ(boxes.Count(), 0u) << c.flags;
    const auto& items = node->result.Items(true);
    ASSERT_EQ(items.size(), 1u) << c.flags;
    EXPECT_EQ(items[0].value, "nan") << c.flags;
    EXPECT_EQ(items[0].result, c.mark) << "limits " << c.flags;
  }
}

TEST_F(DisplayCommandsTest, TextMeasurementShowsItsTextAndIsNotEvaluated) {
  RunTest(Measure("S", 4, 0, 0, 0, "низкий", "высокий"));
  const auto& items = node->result.Items(true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].range, "низкий - высокий");
  EXPECT_EQ(items[0].value, "уровень");
  EXPECT_EQ(items[0].result, ResultMark::NotEvaluated);
  EXPECT_EQ(node->result.State(true), ResultState::NotRun);
  EXPECT_EQ(boxes.Count(), 0u);

  // An empty text shows as a dash, like a measurement without a value.
  std::vector<kshared::CommandRecord> records = {Declaration("Empty", VariableType::String)};
  for (auto& r : Measure("Empty", 4, 0, 0, 0, "a", "b")) records.push_back(r);
  RunTest(records);
  ASSERT_EQ(node->result.Items(true).size(), 1u);
  EXPECT_EQ(node->result.Items(true)[0].value, "-");
}

TEST_F(DisplayCommandsTest, MeasurementFailures) {
  RunTest(Measure("X", 1, 3, 1, 10));
  EXPECT_TRUE(Stopped(" Переменная X не найдена"));
  EXPECT_TRUE(node->result.Items(true).empty());

  // The test's node left the tree while it ran.
  boxes.Clear();
  desk = Operator{};
  desk.atFirstRequest = [this] { node->guid = "T1-gone"; };
  RunTest(Measure("I", 1, 3, 1, 10));
  EXPECT_TRUE(Stopped("Тест (узел дерева) не найден!\nGUID = T1"));
}

// ---- debug value, button, progress ----

TEST_F(DisplayCommandsTest, DebugValueOfEachType) {
  RunTest({Display(15, "Step", {1}), Display(15, "S"), Display(15, "L"), Display(15, "X")});
  const auto debug = desk.Of(15);
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_EQ(debug[0].VALUE.Int, 2);
  EXPECT_EQ(debug[0].buff.Peek(0), 1u) << "hexadecimal asked for";
  EXPECT_EQ(debug[0].buff.Peek(1), 1u);
  EXPECT_EQ(debug[1].text3, "уровень");
  EXPECT_EQ(debug[1].buff.Peek(1), 4u);
  EXPECT_EQ(debug[2].buff.Peek(1), 3u);
  EXPECT_EQ(debug[3].buff.Peek(1), 0u) << "no variable";
}

TEST_F(DisplayCommandsTest, ButtonMatchesOnlyTheExpectedAnswer) {
  const struct {
    int expected, answer, value;
  } cases[] = {{6, 6, 6}, {6, 7, 0}, {6, 2, 0}, {7, 6, 0},
               {1, 1, 1}, {1, 3, 0}, {2, 2, 2}, {4, 5, 0}};
  for (const auto& c : cases) {
    desk = Operator{};
    desk.buttons = {c.answer};
    RunTest({Display(1, "box", {4}), Display(16, "Yes", {static_cast<std::uint16_t>(c.expected)}),
             Display(15, "Yes")});
    const auto debug = desk.Of(15);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(debug[0].VALUE.Int, c.value) << c.expected << " answered " << c.answer;
  }
}

// A position from an integer variable, INT or LONG; one that does not exist stops the test,
// where the bar was set to -1 without a word.
TEST_F(DisplayCommandsTest, ProgressFromANumberOrAVariable) {
  kshared::CommandRecord init = Display(21, "");
  init.VALUE.Int = 40;
  kshared::CommandRecord three = Record(25, kshared::PROCESSOR, "L");  // VARIABLE_OP INIT 3
  three.buff.At(0) = 3;
  three.VALUE.Long = 3;
  RunTest({three, init, Display(22, "Step"), Display(22, "L"), Display(22, "X"), Display(21, "U")});
  const auto progress = desk.requests;
  // The last console line is the stop's.
  ASSERT_EQ(desk.Numbers(), (std::vector<unsigned>{20, 21, 22, 22, 20}));
  EXPECT_EQ(progress[1].VALUE.Int, 40);
  EXPECT_EQ(progress[2].VALUE.Int, 2);
  EXPECT_EQ(progress[3].VALUE.Int, 3);
  EXPECT_TRUE(Stopped("Переменная X не определена. "));
}

TEST_F(DisplayCommandsTest, OtherCommandsPassToTheConsoleOrDoNothing) {
  RunTest({Display(10, "R"), Display(11, "unit"), Display(12, ""), Display(1, "box", {0}),
           Display(252, "other")});
  EXPECT_EQ(desk.Numbers(), (std::vector<unsigned>{20, 1, 252}));
  EXPECT_EQ(desk.requests[1].name, "box");
}

}  // namespace

}  // namespace kengine
