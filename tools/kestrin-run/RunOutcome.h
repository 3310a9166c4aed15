// What a run of tests gave, per test and channel, and what the runner makes of it: the exit
// status and the summary's counts.
#pragma once

#include <string>
#include <vector>

namespace kengine {
class NodeTree;
}  // namespace kengine

namespace kestrin_run {

enum class Outcome {
  kNotAsked,  // the channel was not part of the run, or the run stopped before it
  kPassed,    // passed, or passed with excluded parts
  kExcluded,  // the run found nothing to judge: excluded for this run
  kFailed,
  kNoVerdict,    // ran to its end and judged nothing (a test that only talks to the operator)
  kCouldNotRun,  // not built, ended by an error, a refused request, a stop or its time limit
  kSwitchedOff,  // disabled, or excluded from the channel by the operator: not run
};

struct ChannelVerdict {
  Outcome outcome = Outcome::kNotAsked;
  std::string text;       // the state text the tree shows (Windows-1251)
  bool finished = false;  // the engine ran the test on the channel to its end, undisturbed
};

struct TestVerdicts {
  const kengine::NodeTree* node = nullptr;
  ChannelVerdict a;
  ChannelVerdict b;
};

// 2 when a test could not run or nothing was run at all (every test switched off, or none
// below the node), else 1 when a test failed, else 0; an excluded test counts as passed.
int ExitStatus(const std::vector<TestVerdicts>& tests);

// Whether any test ran on some channel (so that something was checked).
bool AnythingRan(const std::vector<TestVerdicts>& tests);

struct Tally {
  int tests = 0;
  int passed = 0;
  int excluded = 0;
  int failed = 0;
  int noVerdict = 0;
  int notRun = 0;  // could not run, or asked and not reached
  int switchedOff = 0;
};

// The channels asked, counted by what they gave.
Tally Count(const std::vector<TestVerdicts>& tests, bool channelA, bool channelB);

// "Итого: ..." (Windows-1251).
std::string SummaryLine(const Tally& tally);

}  // namespace kestrin_run
