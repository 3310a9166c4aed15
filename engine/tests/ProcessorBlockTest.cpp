// Test, step and block commands run as programs of records, the loop variable observed through
// the values an insert-variable record sends to the tester.
#include <gtest/gtest.h>

#include "RunTestSupport.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

using BlockTest = EngineFixture;
using R = kshared::CommandRecord;

Processor& P() { return Register::Instance().processor; }

R P16(const std::string& var, std::uint16_t code = 0, std::int32_t constant = 0,
      const std::string& other = {}) {
  R r = Record(16, kshared::PROCESSOR, var);
  r.buff.At(0) = code ? 1 : 0;
  r.buff.At(1) = code;
  r.buff.At(2) = other.empty() ? 0 : 1;
  r.buff.At(3) = static_cast<std::uint16_t>(static_cast<std::uint32_t>(constant) >> 16);
  r.buff.At(4) = static_cast<std::uint16_t>(constant & 0xFFFF);
  r.dop_name = other;
  return r;
}
R End() { return Record(19, kshared::PROCESSOR); }
R Else() { return Record(34, kshared::PROCESSOR); }
R Mark(unsigned number) { return Record(number, kshared::Tester); }
R Cycle(const std::string& var, int begin, int end, int step, bool down) {
  R r = Record(32, kshared::PROCESSOR, var);
  r.buff.At(0) = 0;
  r.buff.At(1) = static_cast<std::uint16_t>(static_cast<std::uint32_t>(begin) >> 16);
  r.buff.At(2) = static_cast<std::uint16_t>(begin & 0xFFFF);
  r.buff.At(3) = static_cast<std::uint16_t>(static_cast<std::uint32_t>(end) >> 16);
  r.buff.At(4) = static_cast<std::uint16_t>(end & 0xFFFF);
  r.buff.At(5) = down ? 1 : 0;
  r.VALUE.Int = step;
  return r;
}

void SetInt(const std::string& name, int value) {
  if (!P().Variables().SetInt(name, value))
    P().Variables().Create(name, VariableType::Int, &value, 1);
}

std::vector<unsigned> AfterSelect(const FakeDeviceState& f) {
  auto n = f.Numbers();
  if (!n.empty()) n.erase(n.begin());
  return n;
}

TEST_F(BlockTest, IfTakesTheBlockOrTheElseByItsCondition) {
  struct Case {
    int v;
    std::uint16_t code;
    int constant;
    std::vector<unsigned> seen;
  };
  const Case cases[] = {
      {-1, 0, 0, {101, 103}},                          // no comparison: v != 0
      {0, 0, 0, {102, 103}},  {5, 21, 5, {102, 103}},  // GR 5 > 5 is false
      {5, 23, 5, {101, 103}},                          // GREQ
      {5, 99, 5, {102, 103}},                          // an unknown code is false
  };
  for (const auto& c : cases) {
    fake->records.clear();
    SetInt("V", c.v);
    Run({P16("V", c.code, c.constant), Mark(101), End(), Else(), Mark(102), End(), Mark(103)});
    EXPECT_EQ(AfterSelect(*fake), c.seen) << c.v << " " << c.code;
  }
}

TEST_F(BlockTest, IfWithoutElseSkipsItsBlockAndComparesWithAVariable) {
  SetInt("V", 3);
  SetInt("W", 4);
  Run({P16("V", 22, 0, "W"), Mark(101), End(), Mark(103)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{101, 103}));
  fake->records.clear();
  SetInt("V", 0);
  Run({P16("V"), Mark(101), End(), Mark(103)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{103}));
}

TEST_F(BlockTest, CycleUnderRunsItsBodyForEveryValueUpToTheEnd) {
  struct Case {
    int begin, end, step;
    bool down;
    std::vector<int> values;
  };
  const Case cases[] = {
      {0, 3, 1, false, {0, 1, 2, 3}},
      {5, 3, 1, false, {5}},  // the body runs at least once
      {3, 0, 2, true, {3, 1}},
      {2147483646, 2147483647, 5, false, {2147483646}},  // no wrap past the int range
  };
  for (const auto& c : cases) {
    fake->records.clear();
    Run({Cycle("I", c.begin, c.end, c.step, c.down), SendToTester("I"), End()});
    EXPECT_EQ(SentValues(), c.values) << c.begin << ".." << c.end;
  }
}

TEST_F(BlockTest, CycleUnderTakesAMarkedBeginAndFreezesIt) {
  SetInt("N", 10);
  // The insert variable ahead of the loop marks N as the value of parameter bit 1 (begin).
  R begin = SendToTester("N");
  begin.buff.At(0) = 0x2014;
  begin.buff.At(1) = 0x010A;
  begin.buff.At(2) = 1;
  R cycle = Cycle("I", 0, 11, 1, false);
  cycle.buff.At(0) = 1;
  ASSERT_TRUE(P().GetOrder().Build({begin, cycle, SendToTester("I"), End()}));
  // The built program opens with the test's own record, so the loop is record 2 and its body
  // starts at record 3.
  const kshared::CommandRecord& loop = P().GetOrder().Records()[2];
  ASSERT_EQ(loop.Word().Number(), 32u);
  ASSERT_EQ(loop.buff.Peek(0), 1);  // begin marked before the loop has run
  for (int i = 0; i < 10 && !P().IsStopped() && P().GetOrder().GetCounter() != 3; ++i) {
    P().Clock();
  }
  ASSERT_EQ(P().GetOrder().GetCounter(), 3u);
  // Once entered, the loop holds N's value as its own begin and no longer a mark: frozen.
  EXPECT_EQ(loop.buff.Peek(0), 0);
  EXPECT_EQ(loop.buff.Peek(1), 0);
  EXPECT_EQ(loop.buff.Peek(2), 10);
  while (!P().IsStopped()) P().Clock();
  EXPECT_EQ(SentValues(), (std::vector<int>{10, 11}));
}

// Each bound a variable gives comes by its own tag: begin 1, end 2, step 4.
TEST_F(BlockTest, CycleUnderTakesEachMarkedBoundByItsTag) {
  SetInt("B", 2);
  SetInt("E", 8);
  SetInt("S", 3);
  const auto marked = [](const std::string& name, std::uint16_t tag) {
    R r = SendToTester(name);
    r.buff.At(0) = 0x2014;  // the tagged value goes to the interpreter
    r.buff.At(1) = 0x010A;
    r.buff.At(2) = tag;
    return r;
  };
  R cycle = Cycle("I", 0, 0, 0, false);
  cycle.buff.At(0) = 1 | 2 | 4;
  Run({marked("S", 4), marked("E", 2), marked("B", 1), cycle, SendToTester("I"), End()});
  EXPECT_EQ(SentValues(), (std::vector<int>{2, 5, 8}));
}

TEST_F(BlockTest, NestedCycleStartsFromBeginInEveryOuterPass) {
  Run({Cycle("A", 0, 1, 1, false), Cycle("B", 5, 6, 1, false), SendToTester("B"), End(), End()});
  EXPECT_EQ(SentValues(), (std::vector<int>{5, 6, 5, 6}));
}

TEST_F(BlockTest, BreakLeavesTheLoopWhichStartsAfreshNextTime) {
  SetInt("Stop", 0);
  // Outer runs twice; the inner loop breaks when I reaches 1 each time.
  R ifOne = P16("I", 20, 1);
  Run({Cycle("K", 0, 1, 1, false), Cycle("I", 0, 5, 1, false), SendToTester("I"), ifOne,
       Record(38, kshared::PROCESSOR), End(), End(), End()});
  EXPECT_EQ(SentValues(), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(BlockTest, WhileReadsItsVariableBeforeEveryPass) {
  SetInt("Go", 1);
  // The body breaks out through an IF after the first pass would otherwise repeat forever.
  Run({Record(21, kshared::PROCESSOR, "Go"), Mark(101), P16("Go"), Record(38, kshared::PROCESSOR),
       End(), End(), Mark(103)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{101, 103}));
  fake->records.clear();
  SetInt("Go", 0);
  Run({Record(21, kshared::PROCESSOR, "Go"), Mark(101), End(), Mark(103)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{103}));
}

TEST_F(BlockTest, WhileOnAConstantUsesItsWordZero) {
  R w = Record(21, kshared::PROCESSOR, "ST1_0");
  w.buff.At(0) = 0;
  Run({w, Mark(101), End(), Mark(103)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{103}));
  fake->records.clear();
  w.buff.At(0) = 1;
  const int clocks = Run({w, Mark(101), End(), Mark(103)}, 300);
  EXPECT_EQ(clocks, 300);  // still looping
  EXPECT_FALSE(ended);
}

TEST_F(BlockTest, TestBeginAndEndFrameTheNodeAndJournalItsResult) {
  node->result.stateA = ResultState::Failed;
  node->result.itemsA.push_back({});
  Run({Record(1, kshared::PROCESSOR, "T1"), Record(3, kshared::PROCESSOR, "Шаг"),
       Record(3, kshared::PROCESSOR, ""), Record(6, kshared::PROCESSOR),
       Record(3, kshared::PROCESSOR, "Скрытый"), Record(2, kshared::PROCESSOR)});
  const auto lines = JournalSince(mark);
  EXPECT_EQ(lines, (std::vector<std::string>{"Канал А : Проверка", "Шаг",
                                             "Результат : " + node->result.StateText(true)}));
  EXPECT_EQ(node->result.stateA, ResultState::NotRun);
  EXPECT_TRUE(node->result.itemsA.empty());
  EXPECT_TRUE(P().TestId().empty());
}

TEST_F(BlockTest, UnknownNodeAndIllegalBlockStartEndTheTest) {
  Run({Record(1, kshared::PROCESSOR, "nowhere"), Mark(101)});
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Не найден узел подтеста! ", 0), 0u);
  Run({Record(18, kshared::PROCESSOR), Mark(101)});
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_EQ(
      boxes.Shown()[1].text.rfind("Ошибка - начала блока операторов\nИнструкция незаконна!", 0),
      0u);
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{18}));  // second program's channel select
}

TEST_F(BlockTest, ExitJournalsItsNameAndSkipsTheTestEnd) {
  Run({Record(1, kshared::PROCESSOR, "T1"), Record(55, kshared::PROCESSOR, "Done"),
       Record(2, kshared::PROCESSOR)});
  const auto lines = JournalSince(mark);
  EXPECT_EQ(lines.back(), "Done");
  for (const auto& l : lines) EXPECT_EQ(l.rfind("Результат", 0), std::string::npos);
}

TEST_F(BlockTest, LoaderErrorRecordShowsItsBoxAndStopsTheTest) {
  R error = Record(100, kshared::PROCESSOR, "Неизвестный тэг - <ZZZ>  ");
  Run({error, Mark(101)});
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Shown()[0].caption, "Ошибка синтаксиса тестов (Загрузчик тестов)");
  EXPECT_EQ(boxes.Shown()[0].text, "Произошла ошибка: Неизвестный тэг - <ZZZ>  \nТест остановлен.");
  EXPECT_EQ(op.Texts().back(), "(!) Произошла ошибка (Загрузчик) : Неизвестный тэг - <ZZZ>  ");
  EXPECT_TRUE(AfterSelect(*fake).empty());
}

TEST_F(BlockTest, LaterCommandSetsAreJournalledAndTheTestGoesOn) {
  // Every processor command set is built in: none is journalled as not implemented.
  Run({Record(56, kshared::PROCESSOR, "VAR"), Record(69, kshared::PROCESSOR), Mark(101)});
  EXPECT_EQ(AfterSelect(*fake), (std::vector<unsigned>{101}));
  for (const auto& line : JournalSince(mark))
    EXPECT_EQ(line.find("не реализована"), std::string::npos) << line;
}

}  // namespace

}  // namespace kengine
