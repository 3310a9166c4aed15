// A run as the window's Start makes it in the mode "run the selected node": the node and its
// subtree in tree order on channel A, then the same on channel B, every node through the
// engine's run controller; and the verdicts it leaves, one line per test, each printed as soon
// as the test has run on every channel asked.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "RunOutcome.h"

namespace kengine {
class NodeTree;
class TotalManager;
}  // namespace kengine

namespace kestrin_run {

class ConsoleOperator;
class RunGuard;

struct WalkSetup {
  bool channelA = true;
  bool channelB = true;
  RunGuard* guard = nullptr;  // the signals and the time limit (none: neither)
  std::string limitText;      // the guard's time limit as given, for the messages
  std::FILE* out = nullptr;   // the test lines (none: not printed); once a write fails (a reader
                              // that went, as head does) none is printed any more
  std::function<void()> afterNode;  // after each node the engine was asked to run
};

class RunWalk {
 public:
  RunWalk(kengine::TotalManager& manager, ConsoleOperator& console, kengine::NodeTree& root,
          WalkSetup setup);

  // Runs start and its subtree on the channels; false when the run was stopped (by a signal,
  // or a stop the engine reported), with the rest not run.
  bool Run(kengine::NodeTree* start);

  // The tests the run reached, in the order it first reached them.
  const std::vector<TestVerdicts>& Verdicts() const { return verdicts_; }
  // The lines not printed yet (tests the run did not reach on every channel) and the summary.
  void PrintRest() const;

 private:
  struct Stopped {};
  void RunNode(kengine::NodeTree* node, bool channelA);
  ChannelVerdict RunTest(kengine::NodeTree* node, bool channelA, bool* endsRun);
  TestVerdicts& VerdictsOf(const kengine::NodeTree* node);
  void RefreshGroups(const kengine::NodeTree* start);
  bool Complete(const TestVerdicts& line) const;
  void PrintLine(const TestVerdicts& line) const;
  void PrintReady();
  void Print(const std::string& cp1251) const;

  kengine::TotalManager& manager_;
  ConsoleOperator& console_;
  kengine::NodeTree& root_;
  WalkSetup setup_;
  std::vector<TestVerdicts> verdicts_;
  mutable std::size_t printed_ = 0;  // the lines printed so far, in order
  mutable bool outLost_ = false;     // a write to out failed
};

}  // namespace kestrin_run
