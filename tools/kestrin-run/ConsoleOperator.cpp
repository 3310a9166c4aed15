/*
 * Answers the engine's and the platform's requests to the operator from the answers file, telling
 * each exchange through Tell. Message boxes go through AnswerBox, value entries through
 * EnterValue; when the next answer does not fit, both end in Refuse, which marks the running test
 * and stops it. BeginTest and EndTest bracket one test, and what happens between them gathers in
 * events_. mutex_ guards the test's state and is not held while a message is told.
 */
#include "ConsoleOperator.h"

#include <algorithm>
#include <cstdio>

#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/TotalManager.h"
#include "kplatform/Text.h"
#include "ktools/ToolText.h"

namespace kestrin_run {

namespace {

// Gives the words a "box" answer may use here, such as "[YES/NO]" for a box with those two
// buttons.
std::string Buttons(unsigned type) {
  std::string names;
  for (const int code : platform::ButtonsOf(type)) {
    if (!names.empty()) names += '/';
    names += ButtonName(code);
  }
  return "[" + names + "]";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The answer's text is UTF-8 as in its file, while the messages built here are Windows-1251, hence
// the conversion.
std::string AnswerLine(const Answer& answer) {
  return "строка " + std::to_string(answer.line) + " файла ответов: \"" +
         platform::Utf8ToCp1251(answer.text) + "\"";
}

std::string Unanswered(const std::optional<Answer>& unfit) {
  return unfit ? "следующий ответ (" + AnswerLine(*unfit) + ") к нему не подходит"
               : "ответов больше нет";
}

}  // namespace

void Tell(const std::string& cp1251) { ktools::Tell(kToolName, cp1251); }

// Each run of blanks and line breaks becomes one space, with none at either end: "a\r\n  b " gives
// "a b".
std::string OneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

ConsoleOperator::ConsoleOperator(Answers& answers, kengine::TotalManager& manager)
    : answers_(answers), manager_(manager) {}

void ConsoleOperator::BeginTest(const std::string& guid, const std::string& name) {
  std::lock_guard lock(mutex_);
  inTest_ = true;
  guid_ = guid;
  name_ = name;
  // Fresh events, so that a refusal or an error of the test before is not counted against this
  // one.
  events_ = TestEvents{};
}

TestEvents ConsoleOperator::EndTest() {
  std::lock_guard lock(mutex_);
  inTest_ = false;
  return std::move(events_);
}

// Locks mutex_ itself, so a caller must not hold it. With no project registered the channel is
// told as A.
std::string ConsoleOperator::Who() const {
  std::lock_guard lock(mutex_);
  if (!inTest_) return "вне теста";
  const kengine::Project* project = kengine::Register::Instance().GetProject();
  const bool channelA = !project || project->configuration.currentChannel;
  return guid_ + " " + Quoted(name_) + (channelA ? " (канал А)" : " (канал Б)");
}

void ConsoleOperator::Refuse(const std::string& request, const std::string& why) {
  bool inTest = false;
  {
    // The flag is copied and the lock let go before Who below, which takes the same mutex; holding
    // it across that call would deadlock.
    std::lock_guard lock(mutex_);
    inTest = inTest_;
    if (inTest) events_.refused = true;
  }
  // Outside a test there are no events to mark and nothing to stop, so the refusal is kept in a
  // flag of its own.
  if (!inTest) refusedOutside_ = true;
  Tell("отказ: " + Who() + ": " + request + ": " + why + (inTest ? "; тест завершён" : ""));
  // The worker leaves the test before its next record; the run goes on with the next node.
  if (inTest) manager_.Stop();
}

int ConsoleOperator::AnswerBox(const std::string& what, unsigned type, bool needsAnswer) {
  const std::vector<int> buttons = platform::ButtonsOf(type);
  // A box that only reports uses up no answer: the next one stays for the next real question.
  if (!needsAnswer) {
    Tell(Who() + ": " + what);
    return platform::DefaultAnswer(type);
  }
  std::optional<Answer> unfit;
  const std::optional<Answer> answer = answers_.TakeFitting(
      [&](const Answer& a) {
        // The button must be one this box offers: "box YES" does not fit an OK/CANCEL box, stays
        // in place and leads to the refusal.
        return a.kind == Answer::Kind::kBox &&
               std::find(buttons.begin(), buttons.end(), a.button) != buttons.end();
      },
      &unfit);
  if (!answer) {
    Refuse(what + " " + Buttons(type), Unanswered(unfit));
    // The caller needs some code even after a refusal; inside a test it is the stop asked for in
    // Refuse that ends the test.
    return platform::DefaultAnswer(type);
  }
  Tell(Who() + ": " + what + " " + Buttons(type) + ": ответ " + ButtonName(answer->button) + " (" +
       AnswerLine(*answer) + ")");
  return answer->button;
}

int ConsoleOperator::Present(const platform::MessageBoxRequest& box) {
  // A box with one button reports; only a question waits for an answer.
  const bool question = platform::ButtonsOf(box.type).size() > 1;
  // The caption apart from the text, as the window shows them.
  return AnswerBox("окно " + Quoted(OneLine(box.caption)) + ": " + Quoted(OneLine(box.text)),
                   box.type, question);
}

// Without a record it returns 1 and asks nothing; otherwise the engine's own routine handles the
// record with this object as the operator.
int ConsoleOperator::Request(kshared::CommandRecord* record) {
  if (!record) return 1;
  return kengine::AnswerOperatorRequest(*record, *this);
}

// Unlike Present, this needs an answer from the file even when the message has a single button.
int ConsoleOperator::ShowMessage(const std::string& text, unsigned type) {
  return AnswerBox("сообщение " + Quoted(OneLine(text)), type, true);
}

kengine::EnteredValue ConsoleOperator::EnterValue(const std::string& prompt, bool allowExclude) {
  const std::string what = "ввод значения " + Quoted(OneLine(prompt)) +
                           (allowExclude ? " [value/exclude/cancel]" : " [value/cancel]");
  std::optional<Answer> unfit;
  const std::optional<Answer> answer = answers_.TakeFitting(
      [&](const Answer& a) {
        // "cancel" fits every value entry, "exclude" only where the request allows it; otherwise
        // "exclude" is refused and stays next in line.
        return a.kind == Answer::Kind::kValue || a.kind == Answer::Kind::kCancel ||
               (a.kind == Answer::Kind::kExclude && allowExclude);
      },
      &unfit);
  kengine::EnteredValue entry;
  if (!answer) {
    Refuse(what, Unanswered(unfit));
    return entry;
  }
  Tell(Who() + ": " + what + ": ответ (" + AnswerLine(*answer) + ")");
  // "exclude" gives value 0, exclude and accepted both true; "cancel" gives value 0 with accepted
  // false, so the value counts only when accepted is true and exclude false.
  entry.value = answer->kind == Answer::Kind::kValue ? answer->value : 0.0f;
  entry.exclude = answer->kind == Answer::Kind::kExclude;
  entry.accepted = answer->kind != Answer::Kind::kCancel;
  return entry;
}

void ConsoleOperator::ShowDebugValue(const std::string& text, const std::string& line) {
  // The window's box offers OK alone: nothing to answer.
  Tell(Who() + ": DEBUG " + Quoted(OneLine(text + "\n" + line)));
}

void ConsoleOperator::ShowDescription(const std::string& text) {
  // Descriptions without the engine's error prefix are dropped, neither told nor recorded.
  if (!std::string_view(text).starts_with(kengine::Processor::kErrorLinePrefix)) return;
  Tell(Who() + ": " + OneLine(text));
  // Locked only after the message, since Who takes mutex_ too. The error is stored as it came,
  // line breaks included, not in the one-line form told above.
  std::lock_guard lock(mutex_);
  events_.errors.push_back(text);
}

}  // namespace kestrin_run
