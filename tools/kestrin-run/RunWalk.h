// A run as the window's Start makes it in the mode "run the selected node": the node and its
// subtree in tree order on channel A, then the same on channel B, every node through the
// engine's run controller; and the verdicts it leaves, one line per test.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kengine {
class NodeTree;
class TotalManager;
}  // namespace kengine

namespace kestrin_run {

class ConsoleOperator;

enum class Outcome {
  kNotAsked,  // the channel was not part of the run
  kPassed,    // passed, passed with excluded parts, or excluded by the run
  kFailed,
  kNoVerdict,    // ran to its end and judged nothing (a test that only talks to the operator)
  kCouldNotRun,  // not built, ended by an error or a refused request, or no verdict
  kSwitchedOff,  // disabled, or excluded from the channel by the operator: not run
};

struct ChannelVerdict {
  Outcome outcome = Outcome::kNotAsked;
  std::string text;  // the state text the tree shows (Windows-1251)
};

struct TestVerdicts {
  const kengine::NodeTree* node = nullptr;
  ChannelVerdict a;
  ChannelVerdict b;
};

class RunWalk {
 public:
  // afterNode is called after each node the engine was asked to run (the journal's new lines
  // are told then).
  RunWalk(kengine::TotalManager& manager, ConsoleOperator& console, kengine::NodeTree& root,
          std::function<void()> afterNode);

  // Runs start and its subtree on the channels; false when the run was stopped (by the
  // user's interrupt, or a stop the engine reported), with the rest not run.
  bool Run(kengine::NodeTree* start, bool channelA, bool channelB);

  // The tests the run reached, in the order it first reached them.
  const std::vector<TestVerdicts>& Verdicts() const { return verdicts_; }
  // 2 a test could not run, else 1 a test failed, else 0.
  int ExitCode() const;
  // One line per test and the summary.
  void Print(std::FILE* out, bool channelA, bool channelB) const;

 private:
  struct Stopped {};
  void RunNode(kengine::NodeTree* node, bool channelA);
  TestVerdicts& VerdictsOf(const kengine::NodeTree* node);
  void RefreshGroups(const kengine::NodeTree* start);

  kengine::TotalManager& manager_;
  ConsoleOperator& console_;
  kengine::NodeTree& root_;
  std::function<void()> afterNode_;
  std::vector<TestVerdicts> verdicts_;
};

}  // namespace kestrin_run
