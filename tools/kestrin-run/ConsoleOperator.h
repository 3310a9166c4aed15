// The operator at a console: what the main window's operator callback does for a running
// test, with the message boxes and value entries answered from the answers file, and the
// engine's and the libraries' own message boxes likewise. A request the answers do not cover
// is refused: it is told on stderr and the test is ended.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Answers.h"
#include "kengine/Operator.h"
#include "kplatform/MessageBox.h"
#include "kshared/CommandRecord.h"

namespace kengine {
class TotalManager;
}  // namespace kengine

namespace kestrin_run {

// What a test's run on one channel brought besides its verdict.
struct TestEvents {
  bool refused = false;             // a request was refused, so the test was ended
  std::vector<std::string> errors;  // the errors the engine reported (Windows-1251)
};

class ConsoleOperator : public kengine::Operator {
 public:
  ConsoleOperator(Answers& answers, kengine::TotalManager& manager);

  // The engine's display console (TotalManager::SetConsoleOutput).
  int Request(kshared::CommandRecord* record);
  // Every other message box of the process (platform::SetMessagePresenter).
  int Present(const platform::MessageBoxRequest& box);

  // The requests between the two belong to the test named (Windows-1251) on the project's
  // current channel.
  void BeginTest(const std::string& guid, const std::string& name);
  TestEvents EndTest();
  // A box outside a test was refused (while the project loaded, for instance).
  bool RefusedOutsideTests() const { return refusedOutside_; }

 private:
  // A running test's requests (kengine::AnswerOperatorRequest): the boxes and entries from the
  // answers, the engine's errors kept for the test's events.
  int ShowMessage(const std::string& text, unsigned type) override;
  kengine::EnteredValue EnterValue(const std::string& prompt, bool allowExclude) override;
  void ShowDebugValue(const std::string& text, const std::string& line) override;
  void ShowDescription(const std::string& text) override;
  // No window to show the progress in.
  void SetProgressRange(int) override {}
  void SetProgressPosition(int) override {}

  // The answer for a box of this type, or a refusal (then the box's default button).
  int AnswerBox(const std::string& what, unsigned type, bool needsAnswer);
  void Refuse(const std::string& request, const std::string& why);
  // "GUID "name" (channel)" of the running test, UTF-8.
  std::string Who() const;

  Answers& answers_;
  kengine::TotalManager& manager_;
  mutable std::mutex mutex_;  // the test's names and events, between the worker and the walk
  bool inTest_ = false;
  std::string guid_;
  std::string name_;
  TestEvents events_;
  std::atomic<bool> refusedOutside_{false};
};

// The runner's name, before each line it tells.
inline constexpr std::string_view kToolName = "kestrin-run";

// Tells one line on stderr, "kestrin-run: " and the Windows-1251 text in UTF-8.
void Tell(const std::string& cp1251);

// The text on one line: each run of line breaks and blanks one blank.
std::string OneLine(const std::string& text);

}  // namespace kestrin_run
