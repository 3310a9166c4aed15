#include "kengine/StepDebugger.h"

#include "kengine/NodeTree.h"
#include "kengine/Register.h"

namespace kengine {

StepDebugger::StepDebugger(NodeTree* node) : node_(node) {
  if (!node_) return;
  // Without the tester and the console bound nothing can run: not loaded.
  const bool prepared = interpreter_.Initial();
  // From the start, not only once a callback is installed: a request of the test must never
  // reach the main window's callback while debugging.
  interpreter_.SetConsole(&console_);
  loaded_ = prepared && Load();
}

StepDebugger::~StepDebugger() { interpreter_.Reset(); }

bool StepDebugger::Load() {
  Register& reg = Register::Instance();
  if (!reg.builder.Initial()) return false;
  Order& program = interpreter_.GetOrder();
  if (!reg.builder.CreateTest(node_->kind, node_->unitKind, node_->fileName, node_->guid,
                              program)) {
    return false;
  }
  count_ = program.Count();
  listing_ = program.Records();
  target_ = count_;
  return true;
}

bool StepDebugger::SetOutput(OperatorCallback output) {
  if (!output) return false;
  console_.SetOutput(std::move(output));
  interpreter_.SetConsole(&console_);
  return true;
}

std::uint32_t StepDebugger::Step() {
  if (!loaded_) return 0;
  Order& program = interpreter_.GetOrder();
  position_ = program.GetCounter();
  if (position_ < count_ && HasProgram()) {
    interpreter_.Clock();
    position_ = program.GetCounter();
  }
  return position_;
}

std::uint32_t StepDebugger::NextTarget() {
  // The smallest breakpoint above the counter: a jump forward past it still ends the run.
  const auto next = breakpoints_.upper_bound(position_);
  target_ = next == breakpoints_.end() ? count_ : *next;
  return target_;
}

std::uint32_t StepDebugger::RunToBreakpoint() {
  if (!loaded_) return 0;
  Order& program = interpreter_.GetOrder();
  position_ = program.GetCounter();
  NextTarget();
  while (position_ < target_ && position_ + 1 < count_ && !interpreter_.IsStopped() &&
         HasProgram()) {
    interpreter_.Clock();
    position_ = program.GetCounter();
    // A loop that takes the counter back onto a breakpoint stops there on every pass, not only
    // on the first one.
    if (breakpoints_.count(position_) != 0) break;
  }
  return position_;
}

std::uint32_t StepDebugger::Finish() {
  interpreter_.Reset();
  position_ = count_ > 0 ? count_ - 1 : 0;
  return position_;
}

bool StepDebugger::IsRunning() {
  // A freed program (the test ended, or Finish) is not running, though the interpreter's
  // reset clears its stopped flag.
  return loaded_ && !interpreter_.IsStopped() && HasProgram();
}

bool StepDebugger::AddBreakpoint(std::uint32_t index) {
  if (!loaded_) return false;
  breakpoints_.insert(index);
  return true;
}

bool StepDebugger::RemoveBreakpoint(std::uint32_t index) {
  if (!loaded_) return false;
  return breakpoints_.erase(index) > 0;
}

}  // namespace kengine
