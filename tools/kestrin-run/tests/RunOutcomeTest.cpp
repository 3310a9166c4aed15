// The runner's exit status and summary from the verdicts of a run, rule by rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunOutcome.h"
#include "kplatform/Text.h"

namespace kestrin_run {
namespace {

using O = Outcome;

// One test a line: its outcome on channel A and on channel B.
std::vector<TestVerdicts> Tests(const std::vector<std::pair<O, O>>& tests) {
  std::vector<TestVerdicts> run;
  // Every entry carries a null first member, so these tests hold only while ExitStatus and Count
  // work from the outcomes alone and never follow it.
  for (const auto& [a, b] : tests)
    run.push_back(TestVerdicts{nullptr, {a, {}, false}, {b, {}, false}});
  return run;
}

// The rows fix a precedence: 2 beats 1 and 1 beats 0, whichever test or channel comes first. A
// status of 0 also needs something to have run, so an empty run or one entirely switched off gives
// 2.
TEST(RunOutcome, TheExitStatusFollowsTheRulesOfTheHelp) {
  struct Case {
    const char* rule;
    std::vector<std::pair<O, O>> tests;
    int exit;
  };
  const Case cases[] = {
      {"all passed", {{O::kPassed, O::kPassed}}, 0},
      {"excluded counts as passed", {{O::kExcluded, O::kExcluded}}, 0},
      {"excluded beside passed", {{O::kPassed, O::kExcluded}, {O::kExcluded, O::kPassed}}, 0},
      {"judged nothing fails nothing", {{O::kNoVerdict, O::kPassed}}, 0},
      {"switched off beside a pass",
       {{O::kSwitchedOff, O::kSwitchedOff}, {O::kPassed, O::kNotAsked}},
       0},
      {"a failure", {{O::kPassed, O::kFailed}}, 1},
      {"a failure beside an exclusion", {{O::kExcluded, O::kFailed}}, 1},
      {"failed, then one could not run: 2 wins",
       {{O::kFailed, O::kFailed}, {O::kCouldNotRun, O::kPassed}},
       2},
      {"could not run, then failed: 2 wins",
       {{O::kCouldNotRun, O::kPassed}, {O::kFailed, O::kFailed}},
       2},
      {"failed on A, could not run on B", {{O::kFailed, O::kCouldNotRun}}, 2},
      {"nothing reached", {}, 2},
      {"every test switched off: nothing run", {{O::kSwitchedOff, O::kSwitchedOff}}, 2},
      {"channels asked, none reached", {{O::kNotAsked, O::kNotAsked}}, 2},
  };
  for (const Case& c : cases) {
    // Names the rule in a failure message, since the EXPECT_EQ line is the same for each row.
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(ExitStatus(Tests(c.tests)), c.exit);
  }
}

TEST(RunOutcome, TheSummaryCountsEachChannelAskedByWhatItGave) {
  // Read down the columns: A gives passed, excluded, no verdict, switched off; B gives excluded,
  // failed, could not run, not asked.
  const std::vector<TestVerdicts> run = Tests({{O::kPassed, O::kExcluded},
                                               {O::kExcluded, O::kFailed},
                                               {O::kNoVerdict, O::kCouldNotRun},
                                               {O::kSwitchedOff, O::kNotAsked}});
  // The flags ask for channels A and B, so the six outcome counts share 4 x 2 = 8 results: 1 + 2 +
  // 1 + 1 + 2 + 1.
  const Tally both = Count(run, true, true);
  EXPECT_EQ(both.tests, 4);
  EXPECT_EQ(both.passed, 1);
  EXPECT_EQ(both.excluded, 2);  // apart from the passed
  EXPECT_EQ(both.failed, 1);
  EXPECT_EQ(both.noVerdict, 1);
  EXPECT_EQ(both.notRun, 2);  // could not run, and asked but not reached
  EXPECT_EQ(both.switchedOff, 1);
  // With A left out only column B counts: 1 excluded, 1 failed and 2 not run make 4, one result
  // for each test.
  const Tally onlyB = Count(run, false, true);
  EXPECT_EQ(onlyB.passed + onlyB.excluded + onlyB.failed + onlyB.noVerdict + onlyB.notRun +
                onlyB.switchedOff,
            4);
  EXPECT_EQ(onlyB.excluded, 1);
  // SummaryLine gives Windows-1251 text, so it is converted before being compared with the UTF-8
  // literal.
  EXPECT_EQ(platform::Cp1251ToUtf8(SummaryLine(both)),
            reinterpret_cast<const char*>(
                u8"Итого: тестов 4; по каналам: норма 1, исключено 2, сбой 1, без оценки 1, "
                u8"не выполнено 2, отключено 1"));
}

}  // namespace
}  // namespace kestrin_run
