#include "kengine/Result.h"

#include <algorithm>
#include <utility>

namespace kengine {

void ResultItem::Reset() {
  config = 0;
  result = ResultMark::NotEvaluated;
  crit = 0;
  information = false;
  electrical = false;
  prefix.clear();
  suffix.clear();
  total = 0;
  errors = 0;
  busy = 0;
}

int ResultItem::MarkFromCheck(int code) {
  if (code == 1) return ResultMark::Norm;
  if (code == 0) return ResultMark::Fault;
  return ResultMark::NotEvaluated;
}

std::string ResultMarkText(int mark) {
  switch (mark) {
    case ResultMark::Norm: return "Норма";
    case ResultMark::Fault: return "Сбой";
    case ResultMark::NotEvaluated: return " - ";
    default: return " ? ";
  }
}

std::string Result::TextOfState(int state) {
  switch (state) {
    case ResultState::NotRun: return "тест не выполнен (?)";
    case ResultState::Passed: return "тест пройден (OK)";
    case ResultState::Failed: return "тест не пройден (ERROR)";
    case ResultState::Excluded: return "тест исключён из тестирования (EXCLUDE)";
    case ResultState::PassedWithExcluded:
      return "тест содержит исключённые и пройденные подтесты (OK_EXCLUDE)";
    case ResultState::ExecutionFailure: return "ощибка исполнения (FAILURE)";
    default: return "неинтерпретируемый результат ";
  }
}

std::string Result::CodeOfState(int state) {
  switch (state) {
    case ResultState::NotRun: return "?";
    case ResultState::Passed: return "OK";
    case ResultState::Failed: return "ERROR";
    case ResultState::Excluded:
    case ResultState::PassedWithExcluded: return "EXCLUDE";
    default: return "FAIL";
  }
}

int Result::StateOfCode(const std::string& code) {
  if (code == "?") return ResultState::NotRun;
  if (code == "OK") return ResultState::Passed;
  if (code == "ERROR") return ResultState::Failed;
  if (code == "EXCLUDE") return ResultState::Excluded;
  return ResultState::ExecutionFailure;
}

int Result::CombinedState() const {
  using namespace ResultState;
  const bool oneA = stateA == Passed || stateA == Failed;
  const bool oneB = stateB == Passed || stateB == Failed;
  if (oneA || oneB) return (stateA == Failed || stateB == Failed) ? Failed : Passed;
  if (stateA != 0 && stateB != 0) return Excluded;
  return NotRun;
}

std::string Result::StateText(bool channel) const { return TextOfState(State(channel)); }

std::string Result::StateCode(bool channel, bool initial) const {
  return CodeOfState(initial ? InitialState(channel) : State(channel));
}

void Result::ClearChannel(bool channel) {
  Items(channel).clear();
  RestoreInitial(channel);
}

void Result::RestoreInitial(bool channel) {
  RunExcluded(channel) = false;
  if (channel) {
    stateA = initialStateA;
    textA = initialTextA;
  } else {
    stateB = initialStateB;
    textB = initialTextB;
  }
}

void Result::SetInitial(const std::string& text, bool channel, int state) {
  if (channel) {
    initialTextA = text;
    initialStateA = state;
  } else {
    initialTextB = text;
    initialStateB = state;
  }
}

int Result::InitialState(bool channel) const { return channel ? initialStateA : initialStateB; }

int Result::ItemCount() const { return static_cast<int>(std::max(itemsA.size(), itemsB.size())); }

void Result::EvaluateChannel(bool channel) {
  // A channel the operator switched off keeps its state, on either channel. The other
  // channel's switch has no say here: a test switched off on one channel still runs on the
  // other, and earns its verdict there.
  if (SwitchedOff(channel)) return;
  RunExcluded(channel) = false;
  int& state = State(channel);
  const auto& items = Items(channel);
  if (items.empty()) {
    state = ResultState::NotRun;
    return;
  }
  bool norm = false;
  for (const auto& item : items) {
    if (item.result == ResultMark::Fault) {
      state = ResultState::Failed;
      return;
    }
    if (item.result == ResultMark::Norm) norm = true;
  }
  state = norm ? ResultState::Passed : ResultState::NotRun;
}

void Result::ExcludeByRun(bool channel) {
  State(channel) = ResultState::Excluded;
  RunExcluded(channel) = true;
}

void Result::EndSkippedRun(bool channel, std::vector<ResultItem> lines) {
  if (SwitchedOff(channel)) return;
  Items(channel) = std::move(lines);
  EvaluateChannel(channel);
  if (State(channel) != ResultState::Failed) ExcludeByRun(channel);
}

void Result::DropInterruptedRun(bool channel) {
  Items(channel).clear();
  State(channel) = ResultState::NotRun;
  Text(channel).clear();
  RunExcluded(channel) = false;
}

bool Result::SwitchedOff(bool channel) const {
  return State(channel) == ResultState::Excluded && !RunExcluded(channel);
}

}  // namespace kengine
