#include "ConsoleOperator.h"

#include <algorithm>
#include <cstdio>

#include "kengine/OperatorRequests.h"
#include "kengine/Processor.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kengine/TotalManager.h"
#include "kplatform/Text.h"
#include "kshared/DisplayCommandNumbers.h"
#include "kshared/DisplayRecords.h"

namespace kestrin_run {

namespace {

// Every text the engine reports as an error on its console begins so.

std::string Buttons(unsigned type) {
  std::string names;
  for (const int code : platform::ButtonsOf(type)) {
    if (!names.empty()) names += '/';
    names += ButtonName(code);
  }
  return "[" + names + "]";
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string AnswerLine(const Answer& answer) {
  return "answers line " + std::to_string(answer.line) + " \"" +
         platform::Utf8ToCp1251(answer.text) + "\"";
}

}  // namespace

void Tell(const std::string& cp1251) {
  std::fputs(("kestrin-run: " + platform::Cp1251ToUtf8(cp1251) + "\n").c_str(), stderr);
}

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
  events_ = TestEvents{};
}

TestEvents ConsoleOperator::EndTest() {
  std::lock_guard lock(mutex_);
  inTest_ = false;
  return std::move(events_);
}

std::string ConsoleOperator::Who() const {
  std::lock_guard lock(mutex_);
  if (!inTest_) return "while no test runs";
  const kengine::Project* project = kengine::Register::Instance().GetProject();
  const bool channelA = !project || project->configuration.currentChannel;
  return guid_ + " " + Quoted(name_) + (channelA ? " (канал А)" : " (канал Б)");
}

void ConsoleOperator::Refuse(const std::string& request, const std::string& why) {
  bool inTest = false;
  {
    std::lock_guard lock(mutex_);
    inTest = inTest_;
    if (inTest) events_.refused = true;
  }
  if (!inTest) refusedOutside_ = true;
  Tell("refused: " + Who() + ": " + request + ": " + why + (inTest ? "; the test is ended" : ""));
  // The worker leaves the test before its next record; the run goes on with the next node.
  if (inTest) manager_.Stop();
}

int ConsoleOperator::AnswerBox(const std::string& what, unsigned type, bool needsAnswer) {
  const std::vector<int> buttons = platform::ButtonsOf(type);
  if (!needsAnswer) {
    Tell(Who() + ": " + what);
    return platform::DefaultAnswer(type);
  }
  std::optional<Answer> unfit;
  const std::optional<Answer> answer = answers_.TakeFitting(
      [&](const Answer& a) {
        return a.kind == Answer::Kind::kBox &&
               std::find(buttons.begin(), buttons.end(), a.button) != buttons.end();
      },
      &unfit);
  if (!answer) {
    Refuse(
        what + " " + Buttons(type),
        unfit ? "the next answer (" + AnswerLine(*unfit) + ") does not fit it" : "no answer left");
    return platform::DefaultAnswer(type);
  }
  Tell(Who() + ": " + what + " " + Buttons(type) + " answered " + ButtonName(answer->button) +
       " (" + AnswerLine(*answer) + ")");
  return answer->button;
}

int ConsoleOperator::Present(const platform::MessageBoxRequest& box) {
  // A box with one button reports; only a question waits for an answer.
  const bool question = platform::ButtonsOf(box.type).size() > 1;
  return AnswerBox("box " + Quoted(OneLine(box.caption + ": " + box.text)), box.type, question);
}

int ConsoleOperator::Request(kshared::CommandRecord* record) {
  if (!record) return 1;
  switch (record->Command() >> 24) {
    case kshared::display::kOut: {
      const unsigned type = record->buff.At(kshared::display_record::out::Buttons);
      lastAnswer_ = AnswerBox("message box " + Quoted(OneLine(record->name)), type, true);
      return 1;
    }
    case kshared::display::kIn: {
      const bool allowExclude = !record->text3.empty();
      const std::string what = "value entry " + Quoted(OneLine(record->name)) +
                               (allowExclude ? " [value/exclude/cancel]" : " [value/cancel]");
      std::optional<Answer> unfit;
      const std::optional<Answer> answer = answers_.TakeFitting(
          [&](const Answer& a) {
            return a.kind == Answer::Kind::kValue || a.kind == Answer::Kind::kCancel ||
                   (a.kind == Answer::Kind::kExclude && allowExclude);
          },
          &unfit);
      float value = 0.0f;
      bool exclude = false;
      bool accepted = false;
      if (!answer) {
        Refuse(what, unfit ? "the next answer (" + AnswerLine(*unfit) + ") does not fit it"
                           : "no answer left");
      } else {
        Tell(Who() + ": " + what + " answered (" + AnswerLine(*answer) + ")");
        value = answer->kind == Answer::Kind::kValue ? answer->value : 0.0f;
        exclude = answer->kind == Answer::Kind::kExclude;
        accepted = answer->kind != Answer::Kind::kCancel;
      }
      // Written whichever way the entry ended, as the window writes them.
      kengine::StoreEnteredValue(*record, value, exclude);
      return accepted ? 1 : 0;
    }
    case kshared::display::kDebug: {
      const std::string line = kengine::DebugValueLine(*record);
      // The window's box offers OK alone: nothing to answer.
      Tell(Who() + ": DEBUG " + Quoted(OneLine(record->dop_name + "\n" + line)));
      return 1;
    }
    case kshared::display::kCheckButtonPush: record->VALUE.Int = lastAnswer_; return 1;
    case kshared::display::kDescription:
      if (std::string_view(record->name).starts_with(kengine::Processor::kErrorLinePrefix)) {
        Tell(Who() + ": " + OneLine(record->name));
        std::lock_guard lock(mutex_);
        events_.errors.push_back(record->name);
      }
      return 1;
    default:
      // The progress indicator and the rest: no window to show them in.
      return 1;
  }
}

}  // namespace kestrin_run
