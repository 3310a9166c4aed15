// The result of one test node: a state and a short text per bus channel, the state and text
// each channel returns to when cleared, and the items (checked messages, measured values,
// written lines) per channel.
#pragma once

#include <string>
#include <vector>

namespace kengine {

// Result states of a channel.
namespace ResultState {
enum : int {
  NotRun = 0,
  Passed = 1,
  Failed = 2,
  Excluded = 3,
  PassedWithExcluded = 4,
  ExecutionFailure = 5,
};
}  // namespace ResultState

// Marks of one item.
namespace ResultMark {
enum : int { Norm = 0, Fault = 1, NotEvaluated = 2 };
}  // namespace ResultMark

struct ResultItem {
  int config = 0;           // class word of the checked message as the device reports it
  std::string messageName;  // or the text of a written line
  std::string messageText;
  std::string extraText;  // not stored in the project file
  int result = ResultMark::NotEvaluated;
  int crit = 0;
  bool information = false;  // an information line rather than a checked message
  bool electrical = false;   // an electrical measurement
  std::string prefix;
  std::string suffix;
  int total = 0;
  int errors = 0;
  int busy = 0;
  std::string range;
  std::string unit;
  std::string value;

  // Back to the defaults; the message texts and the measurement texts are kept.
  void Reset();
  // The device's check outcome as a mark: 1 (passed) gives norm, 0 fault, else not evaluated.
  static int MarkFromCheck(int code);

  bool operator==(const ResultItem&) const = default;
};

// Report text of a mark.
std::string ResultMarkText(int mark);

class Result {
 public:
  Result() = default;
  Result(const Result&) = default;
  Result& operator=(const Result&) = default;
  Result(Result&&) = default;
  Result& operator=(Result&&) = default;
  virtual ~Result() = default;

  int CombinedState() const;
  std::string StateText(bool channel) const;
  std::string StateCode(bool channel, bool initial) const;
  void ClearChannel(bool channel);
  void RestoreInitial(bool channel);
  void SetInitial(const std::string& text, bool channel, int state);
  int InitialState(bool channel) const;
  int ItemCount() const;
  void EvaluateChannel(bool channel);
  // A run that found nothing to judge on the channel gives the verdict "excluded"; unlike the
  // operator's switching off, it does not keep the node from later runs, which judge it again.
  void ExcludeByRun(bool channel);
  // A run that ended at a message skipped for its class, with the lines it judged before: a
  // fault among them is a fault found and fails the channel; else the channel is excluded for
  // this run. The lines stay. A channel the operator switched off keeps its state.
  void EndSkippedRun(bool channel, std::vector<ResultItem> lines);
  // A run stopped before the test ended earned no verdict: the channel says "not run" and keeps
  // none of that run's items, whatever the test had judged or the channel said before.
  void DropInterruptedRun(bool channel);
  // Excluded by the operator (not by a run's verdict): the node is not run on the channel.
  bool SwitchedOff(bool channel) const;
  bool& RunExcluded(bool channel) { return channel ? runExcludedA : runExcludedB; }
  bool RunExcluded(bool channel) const { return channel ? runExcludedA : runExcludedB; }

  // One channel's fields (true = channel A).
  int& State(bool channel) { return channel ? stateA : stateB; }
  int State(bool channel) const { return channel ? stateA : stateB; }
  std::string& Text(bool channel) { return channel ? textA : textB; }
  const std::string& Text(bool channel) const { return channel ? textA : textB; }
  std::vector<ResultItem>& Items(bool channel) { return channel ? itemsA : itemsB; }
  const std::vector<ResultItem>& Items(bool channel) const { return channel ? itemsA : itemsB; }

  // Long and short texts of a state, for reports and the project file.
  static std::string TextOfState(int state);
  static std::string CodeOfState(int state);
  // A state code as the project file reads it back: unknown texts are execution failures.
  static int StateOfCode(const std::string& code);

  int initialStateA = 0;
  int initialStateB = 0;
  std::string initialTextA;
  std::string initialTextB;
  int stateA = 0;
  int stateB = 0;
  std::string textA;
  std::string textB;
  // The excluded state of the channel is a run's verdict (marked so in the project file).
  bool runExcludedA = false;
  bool runExcludedB = false;
  // The last line written: each result-writing command fills it from empty, then appends a
  // copy to a channel's list.
  ResultItem work;
  std::vector<ResultItem> itemsA;
  std::vector<ResultItem> itemsB;
};

}  // namespace kengine
