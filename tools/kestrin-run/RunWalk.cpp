#include "RunWalk.h"

#include <utility>

#include "ConsoleOperator.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/Result.h"
#include "kengine/TotalManager.h"
#include "kplatform/Text.h"

namespace kestrin_run {

namespace {

using kengine::NodeTree;
using kengine::RunAnswer;

// The path from node down to target (both included), empty when target is not below node.
bool PathTo(NodeTree& node, const NodeTree* target, std::vector<NodeTree*>& path) {
  path.push_back(&node);
  if (&node == target) return true;
  for (NodeTree& child : node.children)
    if (PathTo(child, target, path)) return true;
  path.pop_back();
  return false;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ChannelVerdict Judge(const NodeTree& node, bool channelA, RunAnswer answer,
                     const TestEvents& events) {
  const std::string who =
      node.guid + " \"" + node.name + "\"" + (channelA ? " (канал А)" : " (канал Б)");
  ChannelVerdict v{Outcome::kCouldNotRun, node.ShortStateText(channelA)};
  switch (answer) {
    case RunAnswer::kDone: {
      if (events.refused || !events.errors.empty()) return v;
      const int state = node.result.State(channelA);
      if (state == kengine::ResultState::Passed || state == kengine::ResultState::Excluded ||
          state == kengine::ResultState::PassedWithExcluded) {
        v.outcome = Outcome::kPassed;
      } else if (state == kengine::ResultState::Failed) {
        v.outcome = Outcome::kFailed;
      } else if (state == kengine::ResultState::NotRun) {
        v.outcome = Outcome::kNoVerdict;
      } else {
        Tell(who + ": " + kengine::Result::TextOfState(state));
      }
      return v;
    }
    case RunAnswer::kNotRunnable: v.outcome = Outcome::kSwitchedOff; return v;
    case RunAnswer::kNotBuilt:
      Tell(who + ": its program could not be built (see the journal's lines above)");
      return v;
    case RunAnswer::kBusy:
    case RunAnswer::kNotStarted: Tell(who + ": the engine did not start the test"); return v;
    case RunAnswer::kStoppedByOperator:
      if (!events.refused) Tell(who + ": stopped");
      return v;
  }
  return v;
}

}  // namespace

RunWalk::RunWalk(kengine::TotalManager& manager, ConsoleOperator& console, NodeTree& root,
                 std::function<void()> afterNode)
    : manager_(manager), console_(console), root_(root), afterNode_(std::move(afterNode)) {}

bool RunWalk::Run(NodeTree* start, bool channelA, bool channelB) {
  manager_.BeginRun();
  bool completed = true;
  try {
    if (channelA) RunNode(start, true);
    if (channelB) RunNode(start, false);
  } catch (const Stopped&) {
    completed = false;
  }
  RefreshGroups(start);
  return completed;
}

void RunWalk::RunNode(NodeTree* node, bool channelA) {
  if (manager_.GetStatus() == kengine::RunState::kStopped) throw Stopped{};
  if (kengine::Project* project = kengine::Register::Instance().GetProject())
    project->configuration.currentChannel = channelA;
  // A node that names a test-description file has a test of its own; a group does not.
  const bool test = !node->fileName.empty();
  if (test) console_.BeginTest(node->guid, node->name);
  const RunAnswer answer = manager_.RunNode(node);
  const TestEvents events = test ? console_.EndTest() : TestEvents{};
  if (afterNode_) afterNode_();
  if (test) {
    TestVerdicts& line = VerdictsOf(node);
    (channelA ? line.a : line.b) = Judge(*node, channelA, answer, events);
  }
  // A refused request ends its test alone; any other stop ends the run.
  if (answer == RunAnswer::kStoppedByOperator && !events.refused) throw Stopped{};
  for (NodeTree& child : node->children) RunNode(&child, channelA);
}

TestVerdicts& RunWalk::VerdictsOf(const NodeTree* node) {
  for (TestVerdicts& line : verdicts_)
    if (line.node == node) return line;
  verdicts_.push_back(TestVerdicts{node, {}, {}});
  return verdicts_.back();
}

void RunWalk::RefreshGroups(const NodeTree* start) {
  std::vector<NodeTree*> path;
  if (!PathTo(root_, start, path)) return;
  // As the window's tree recomputes the rows it ran and the shown groups above them: each
  // group's states from the tests below it (the recomputation walks the whole subtree).
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    (*it)->ComputeState(true);
    (*it)->ComputeState(false);
  }
}

int RunWalk::ExitCode() const {
  int code = 0;
  for (const TestVerdicts& line : verdicts_) {
    for (const ChannelVerdict* v : {&line.a, &line.b}) {
      if (v->outcome == Outcome::kCouldNotRun) return 2;
      if (v->outcome == Outcome::kFailed) code = 1;
    }
  }
  return code;
}

void RunWalk::Print(std::FILE* out, bool channelA, bool channelB) const {
  int passed = 0, failed = 0, none = 0, notRun = 0, off = 0;
  for (const TestVerdicts& line : verdicts_) {
    std::string text = line.node->guid + "\t" + line.node->name;
    for (const bool a : {true, false}) {
      if (!(a ? channelA : channelB)) continue;
      const ChannelVerdict& v = a ? line.a : line.b;
      // Asked but not reached (the run stopped before): what the tree shows, no verdict.
      const std::string shown =
          v.outcome == Outcome::kNotAsked ? line.node->ShortStateText(a) : v.text;
      text += std::string(a ? "\tA: " : "\tB: ") + Trimmed(shown);
      switch (v.outcome) {
        case Outcome::kPassed: ++passed; break;
        case Outcome::kFailed: ++failed; break;
        case Outcome::kNoVerdict: ++none; break;
        case Outcome::kSwitchedOff: ++off; break;
        case Outcome::kCouldNotRun:
        case Outcome::kNotAsked: ++notRun; break;
      }
    }
    std::fputs((platform::Cp1251ToUtf8(text) + "\n").c_str(), out);
  }
  const std::string summary = platform::Format(
      "Итого: тестов %d; по каналам: норма %d, сбой %d, без оценки %d, не выполнено %d, "
      "отключено %d",
      static_cast<int>(verdicts_.size()), passed, failed, none, notRun, off);
  std::fputs((platform::Cp1251ToUtf8(summary) + "\n").c_str(), out);
}

}  // namespace kestrin_run
