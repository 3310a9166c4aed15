/*
 * Boils the outcomes of a run down to one exit status and one line of counts. ExitStatus looks at
 * both channels of each test, as a channel not asked keeps its default outcome and weighs nothing,
 * while Count must be told which channels to look at. The verdicts are only read.
 */
#include "RunOutcome.h"

#include "kplatform/Text.h"

namespace kestrin_run {

namespace {

// A test that was tried and could not run counts too, so ExitStatus reaches its own check for it.
bool Ran(Outcome o) {
  return o == Outcome::kPassed || o == Outcome::kExcluded || o == Outcome::kFailed ||
         o == Outcome::kNoVerdict || o == Outcome::kCouldNotRun;
}

}  // namespace

bool AnythingRan(const std::vector<TestVerdicts>& tests) {
  for (const TestVerdicts& t : tests)
    if (Ran(t.a.outcome) || Ran(t.b.outcome)) return true;
  return false;
}

int ExitStatus(const std::vector<TestVerdicts>& tests) {
  // Nothing checked is no pass: the caller asked for tests and none of them ran.
  if (!AnythingRan(tests)) return 2;
  int status = 0;
  for (const TestVerdicts& t : tests) {
    for (const ChannelVerdict* v : {&t.a, &t.b}) {
      // Returned at once, as 2 outranks 1: a failure on A and a test that could not run on B give
      // 2.
      if (v->outcome == Outcome::kCouldNotRun) return 2;
      if (v->outcome == Outcome::kFailed) status = 1;
    }
  }
  return status;
}

Tally Count(const std::vector<TestVerdicts>& tests, bool channelA, bool channelB) {
  Tally tally;
  tally.tests = static_cast<int>(tests.size());
  for (const TestVerdicts& t : tests) {
    for (const bool a : {true, false}) {
      // Three tests on both channels give six counted outcomes, on one channel three; tests stays
      // 3.
      if (!(a ? channelA : channelB)) continue;
      switch ((a ? t.a : t.b).outcome) {
        case Outcome::kPassed: ++tally.passed; break;
        case Outcome::kExcluded: ++tally.excluded; break;
        case Outcome::kFailed: ++tally.failed; break;
        case Outcome::kNoVerdict: ++tally.noVerdict; break;
        case Outcome::kSwitchedOff: ++tally.switchedOff; break;
        case Outcome::kCouldNotRun:
        case Outcome::kNotAsked: ++tally.notRun; break;
      }
    }
  }
  return tally;
}

std::string SummaryLine(const Tally& t) {
  return platform::Format(
      "Итого: тестов %d; по каналам: норма %d, исключено %d, сбой %d, без оценки %d, "
      "не выполнено %d, отключено %d",
      t.tests, t.passed, t.excluded, t.failed, t.noVerdict, t.notRun, t.switchedOff);
}

}  // namespace kestrin_run
