// Result states, their texts and how a channel's state follows from its items.
#include <gtest/gtest.h>

#include "kengine/Result.h"

namespace kengine {

namespace {

// Checks how Result turns state numbers into texts and codes, derives a channel's state from its
// items' marks and merges two channels into one. Each test fills a fresh Result directly and
// compares what the methods answer, so the tests share no state. A channel is named by a bool,
// true for A. Marks and states are separate scales: mark 0 is normal and 1 a fault, while state 1
// is passed and 2 failed.
TEST(Result, StateTextsAndCodes) {
  struct Case {
    int state;
    const char* text;
    const char* code;
  };
  const Case cases[] = {
      {0, "тест не выполнен (?)", "?"},
      {1, "тест пройден (OK)", "OK"},
      {2, "тест не пройден (ERROR)", "ERROR"},
      {3, "тест исключён из тестирования (EXCLUDE)", "EXCLUDE"},
      {4, "тест содержит исключённые и пройденные подтесты (OK_EXCLUDE)", "EXCLUDE"},
      {5, "ощибка исполнения (FAILURE)", "FAIL"},
      {6, "неинтерпретируемый результат ", "FAIL"},
      {-1, "неинтерпретируемый результат ", "FAIL"},
  };
  for (const Case& c : cases) {
    Result r;
    r.stateB = c.state;
    r.initialStateA = c.state;
    EXPECT_EQ(r.StateText(false), c.text) << c.state;
    EXPECT_EQ(r.StateCode(false, false), c.code) << c.state;
    EXPECT_EQ(r.StateCode(true, true), c.code) << c.state;
    // The second argument picks the initial state over the current one. Only initialStateA was
    // set, so the current stateA still reads as "?".
    EXPECT_EQ(r.StateCode(true, false), "?");
  }
  // Reading a code back is no full inverse: states 3 and 4 both give EXCLUDE, which returns as 3.
  // A lower-case ok is read as 5, like FAIL.
  EXPECT_EQ(Result::StateOfCode("EXCLUDE"), 3);
  EXPECT_EQ(Result::StateOfCode("FAIL"), 5);
  EXPECT_EQ(Result::StateOfCode("ok"), 5);
}

TEST(Result, CombinedState) {
  struct Case {
    int a, b, combined;
  };
  // The rows fit one ranking: a 2 on either channel wins, then a 1, then a 0, and the rest gives
  // 3. So {1, 2} is 2, {3, 0} is 0 and {5, 5} is 3.
  const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {3, 4, 3}, {1, 5, 1}, {1, 2, 2},
                        {2, 0, 2}, {0, 1, 1}, {5, 5, 3}, {4, 1, 1}, {2, 2, 2}};
  for (const Case& c : cases) {
    Result r;
    r.stateA = c.a;
    r.stateB = c.b;
    EXPECT_EQ(r.CombinedState(), c.combined) << c.a << "," << c.b;
  }
}

ResultItem Mark(int mark) {
  ResultItem item;
  item.result = mark;
  return item;
}

TEST(Result, EvaluateChannelFromItems) {
  struct Case {
    std::vector<int> marks;
    int state;
  };
  // A mark of 1 makes the state 2, else a mark of 0 makes it 1, else it is 0. Marks 2 and 7 decide
  // nothing, so {2, 0, 2} passes on its single 0.
  const Case cases[] = {{{}, 0},        {{0}, 1},    {{2, 2}, 0}, {{2, 0, 2}, 1},
                        {{0, 1, 0}, 2}, {{1, 7}, 2}, {{7, 0}, 1}};
  for (const Case& c : cases) {
    Result r;
    r.stateB = 4;
    for (int m : c.marks) r.itemsB.push_back(Mark(m));
    r.EvaluateChannel(false);
    EXPECT_EQ(r.stateB, c.state) << ::testing::PrintToString(c.marks);
  }
  // A channel switched off keeps its state; the other channel's switch does not stop the
  // channel's own verdict. The same on either channel; a run's exclusion is judged again.
  for (const bool channel : {true, false}) {
    Result r;
    r.State(channel) = 3;
    r.Items(channel).push_back(Mark(1));
    r.EvaluateChannel(channel);
    EXPECT_EQ(r.State(channel), 3);
    r.State(!channel) = 3;
    r.State(channel) = 0;
    r.EvaluateChannel(channel);
    EXPECT_EQ(r.State(channel), 2) << "the other channel switched off";
    r.ExcludeByRun(channel);
    r.EvaluateChannel(channel);
    EXPECT_EQ(r.State(channel), 2) << "excluded by a run";
  }
}

// A channel that a run excluded and a later judgement passed is no longer the run's
// exclusion: the operator switching it off afterwards switches it off.
TEST(Result, AJudgementEndsTheRunsExclusion) {
  for (const bool channel : {true, false}) {
    SCOPED_TRACE(channel ? "A" : "B");
    Result r;
    r.ExcludeByRun(channel);
    EXPECT_FALSE(r.SwitchedOff(channel));
    r.Items(channel).push_back(Mark(0));
    r.EvaluateChannel(channel);
    EXPECT_EQ(r.State(channel), ResultState::Passed);
    EXPECT_FALSE(r.RunExcluded(channel));
    // This writes straight into the state, so SwitchedOff can tell the two exclusions apart only
    // if the judgement has already dropped the run's mark.
    r.State(channel) = ResultState::Excluded;
    EXPECT_TRUE(r.SwitchedOff(channel));
  }
}

TEST(Result, ClearRestoresTheInitialStateAndText) {
  Result r;
  r.SetInitial("Откл.", true, 3);
  r.stateA = 2;
  r.textA = "Сбой";
  r.itemsA.push_back(Mark(1));
  r.itemsB.push_back(Mark(0));
  r.itemsB.push_back(Mark(0));
  // One item on A and two on B count as 2, the longer list and not the sum.
  EXPECT_EQ(r.ItemCount(), 2);
  EXPECT_EQ(r.InitialState(true), 3);
  r.ClearChannel(true);
  EXPECT_TRUE(r.itemsA.empty());
  EXPECT_EQ(r.itemsB.size(), 2u);
  EXPECT_EQ(r.stateA, 3);
  EXPECT_EQ(r.textA, "Откл.");
}

TEST(ResultItem, ResetKeepsTheTextsAndMarksMapFromChecks) {
  ResultItem item;
  EXPECT_EQ(item.result, 2);
  item.config = 165;
  item.messageName = "КШ-ОУ";
  item.messageText = "приём";
  item.extraText = "доп.";
  item.result = 0;
  item.crit = 4;
  item.information = item.electrical = true;
  item.prefix = "<";
  item.suffix = ">";
  item.total = item.errors = item.busy = 9;
  item.range = "1..2";
  item.unit = "В";
  item.value = "1,5";
  item.Reset();
  // Only the six texts are set again here, so comparing whole items also demands that the mark,
  // config, flags, prefix, suffix and counters return to their defaults.
  ResultItem expected;
  expected.messageName = "КШ-ОУ";
  expected.messageText = "приём";
  expected.extraText = "доп.";
  expected.range = "1..2";
  expected.unit = "В";
  expected.value = "1,5";
  EXPECT_EQ(item, expected);

  EXPECT_EQ(ResultItem::MarkFromCheck(1), 0);
  EXPECT_EQ(ResultItem::MarkFromCheck(0), 1);
  EXPECT_EQ(ResultItem::MarkFromCheck(-1), 2);
  EXPECT_EQ(ResultMarkText(0), "Норма");
  EXPECT_EQ(ResultMarkText(1), "Сбой");
  EXPECT_EQ(ResultMarkText(2), " - ");
  EXPECT_EQ(ResultMarkText(3), " ? ");
}

}  // namespace

}  // namespace kengine
