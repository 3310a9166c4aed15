#include "RunWalk.h"

#include <cerrno>
#include <utility>

#include "ConsoleOperator.h"
#include "RunGuard.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/Result.h"
#include "kengine/TotalManager.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"
#include "ktools/ToolText.h"

namespace kestrin_run {

namespace {

using kengine::NodeTree;
using kengine::RunAnswer;

// How the engine's error line for a message skipped for its class begins, after the error
// prefix: that skip ends the test with the verdict "excluded", which is no fault of the run.
constexpr std::string_view kSkippedMessage = " : Пропущено сообщ. <";

std::string Who(const NodeTree& node, bool channelA) {
  return node.guid + " \"" + node.name + "\"" + (channelA ? " (канал А)" : " (канал Б)");
}

// The channel's verdict after a run that the engine ran to its end.
ChannelVerdict JudgeDone(const NodeTree& node, bool channelA, const TestEvents& events) {
  ChannelVerdict v{Outcome::kCouldNotRun, node.ShortStateText(channelA), !events.refused};
  if (events.refused) return v;
  const int state = node.result.State(channelA);
  const bool onlySkipped =
      events.errors.size() == 1 && events.errors[0].find(kSkippedMessage) != std::string::npos;
  if (state == kengine::ResultState::Excluded && node.result.RunExcluded(channelA) &&
      (events.errors.empty() || onlySkipped)) {
    v.outcome = Outcome::kExcluded;
    return v;
  }
  if (!events.errors.empty()) return v;
  if (state == kengine::ResultState::Passed || state == kengine::ResultState::PassedWithExcluded) {
    v.outcome = Outcome::kPassed;
  } else if (state == kengine::ResultState::Failed) {
    v.outcome = Outcome::kFailed;
  } else if (state == kengine::ResultState::NotRun) {
    v.outcome = Outcome::kNoVerdict;
  } else {
    Tell(Who(node, channelA) + ": " + kengine::Result::TextOfState(state));
  }
  return v;
}

}  // namespace

RunWalk::RunWalk(kengine::TotalManager& manager, ConsoleOperator& console, NodeTree& root,
                 WalkSetup setup)
    : manager_(manager), console_(console), root_(root), setup_(std::move(setup)) {}

bool RunWalk::Run(NodeTree* start) {
  manager_.BeginRun();
  bool completed = true;
  try {
    if (setup_.channelA) RunNode(start, true);
    if (setup_.channelB) RunNode(start, false);
  } catch (const Stopped&) {
    completed = false;
  }
  RefreshGroups(start);
  return completed;
}

void RunWalk::RunNode(NodeTree* node, bool channelA) {
  // A signal that came before the run began, or between two tests, ends it here.
  if (RunGuard::Signal() != 0 || manager_.GetStatus() == kengine::RunState::kStopped)
    throw Stopped{};
  if (kengine::Project* project = kengine::Register::Instance().GetProject())
    project->configuration.currentChannel = channelA;
  // A node that names a test-description file has a test of its own; a group does not.
  if (node->fileName.empty()) {
    const RunAnswer answer = manager_.RunNode(node);
    if (setup_.afterNode) setup_.afterNode();
    if (answer == RunAnswer::kStoppedByOperator) throw Stopped{};
  } else {
    bool endsRun = false;
    const ChannelVerdict verdict = RunTest(node, channelA, &endsRun);
    TestVerdicts& line = VerdictsOf(node);
    (channelA ? line.a : line.b) = verdict;
    Tell(Who(*node, channelA) + ": " + ktools::Trimmed(verdict.text));
    PrintReady();
    if (endsRun) throw Stopped{};
  }
  for (NodeTree& child : node->children) RunNode(&child, channelA);
}

ChannelVerdict RunWalk::RunTest(NodeTree* node, bool channelA, bool* endsRun) {
  console_.BeginTest(node->guid, node->name);
  if (setup_.guard) setup_.guard->TestBegins();
  const RunAnswer answer = manager_.RunNode(node);
  const bool overTime = setup_.guard && setup_.guard->TestEnds();
  const TestEvents events = console_.EndTest();
  if (setup_.afterNode) setup_.afterNode();
  const std::string who = Who(*node, channelA);
  switch (answer) {
    case RunAnswer::kDone: return JudgeDone(*node, channelA, events);
    case RunAnswer::kNotRunnable:
      return ChannelVerdict{Outcome::kSwitchedOff, node->ShortStateText(channelA), false};
    case RunAnswer::kNotBuilt:
      Tell(who + ": программа теста не построена (см. строки журнала выше)");
      break;
    case RunAnswer::kBusy:
    case RunAnswer::kNotStarted: Tell(who + ": тест не запущен"); break;
    case RunAnswer::kStoppedByOperator: {
      // A refused request or the time limit ends its test alone; any other stop the run.
      *endsRun = !events.refused && !overTime;
      // A stop that came as the program ended cut nothing: the test keeps its verdict.
      if (manager_.RanToEnd()) return JudgeDone(*node, channelA, events);
      if (overTime) {
        Tell(who + ": выполнялся дольше --timeout " + setup_.limitText +
             " с; остановлен, не выполнен");
        kengine::Register::Instance().journal.Write(
            "(*) Тест прерван: время выполнения истекло (--timeout) : " + node->name +
            (channelA ? " (канал А)" : " (канал Б)"));
      } else if (!events.refused) {
        Tell(who + (manager_.InterruptedTest().empty() ? ": остановлен до начала"
                                                       : ": остановлен, не выполнен"));
      }
      break;
    }
  }
  return ChannelVerdict{Outcome::kCouldNotRun, node->ShortStateText(channelA), false};
}

TestVerdicts& RunWalk::VerdictsOf(const NodeTree* node) {
  for (TestVerdicts& line : verdicts_)
    if (line.node == node) return line;
  verdicts_.push_back(TestVerdicts{node, {}, {}});
  return verdicts_.back();
}

void RunWalk::RefreshGroups(const NodeTree* start) {
  const std::vector<NodeTree*> path = root_.PathTo(start);
  // As the window's tree recomputes the rows it ran and the shown groups above them: each
  // group's states from the tests below it (the recomputation walks the whole subtree).
  for (std::size_t i = path.size(); i-- > 0;) {
    path[i]->ComputeState(true);
    path[i]->ComputeState(false);
  }
}

bool RunWalk::Complete(const TestVerdicts& line) const {
  return (!setup_.channelA || line.a.outcome != Outcome::kNotAsked) &&
         (!setup_.channelB || line.b.outcome != Outcome::kNotAsked);
}

void RunWalk::Print(const std::string& cp1251) const {
  if (!setup_.out || outLost_) return;
  errno = 0;
  if (std::fputs((ktools::ForTerminal(cp1251) + "\n").c_str(), setup_.out) >= 0 &&
      std::fflush(setup_.out) == 0)
    return;
  const int error = errno;
  outLost_ = true;
  Tell((error == EPIPE ? std::string("стандартный вывод закрыт")
                       : "стандартный вывод не записывается: " + platform::SystemErrorText(error)) +
       "; строки тестов и итог больше не выводятся, прогон идёт до конца");
}

void RunWalk::PrintLine(const TestVerdicts& line) const {
  if (!setup_.out) return;
  std::string text = line.node->guid + "\t" + line.node->name;
  for (const bool a : {true, false}) {
    if (!(a ? setup_.channelA : setup_.channelB)) continue;
    const ChannelVerdict& v = a ? line.a : line.b;
    // Asked but not reached (the run stopped before): what the tree shows, no verdict.
    const std::string shown =
        v.outcome == Outcome::kNotAsked ? line.node->ShortStateText(a) : v.text;
    text += std::string(a ? "\tA: " : "\tB: ") + ktools::Trimmed(shown);
  }
  Print(text);
}

void RunWalk::PrintReady() {
  // In run order: a line waits for the lines before it.
  while (printed_ < verdicts_.size() && Complete(verdicts_[printed_]))
    PrintLine(verdicts_[printed_++]);
}

void RunWalk::PrintRest() const {
  while (printed_ < verdicts_.size()) PrintLine(verdicts_[printed_++]);
  Print(SummaryLine(Count(verdicts_, setup_.channelA, setup_.channelB)));
}

}  // namespace kestrin_run
