/*
 * Turns the lines of an answers file into Answer values and hands them out strictly in file order.
 * Load puts each line through ParseAnswer and replaces the shared list only when the whole file
 * has parsed, so a bad line leaves the earlier answers in place. TakeFitting looks at the next
 * answer alone and moves past it only when the caller's test accepts it. The list and the position
 * in it are shared between threads under one mutex.
 */
#include "Answers.h"

#include "kengine/OperatorRequests.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Path.h"

namespace kestrin_run {

namespace {

struct ButtonWord {
  const char* name;
  int code;
};
// Read both ways: ParseAnswer goes from word to code, ButtonName from code to word. No code here
// may be 0, which ParseAnswer takes as "no button matched".
constexpr ButtonWord kButtons[] = {{"OK", platform::IDOK},
                                   {"CANCEL", platform::IDCANCEL},
                                   {"ABORT", platform::IDABORT},
                                   {"RETRY", platform::IDRETRY},
                                   {"IGNORE", platform::IDIGNORE},
                                   {"YES", platform::IDYES},
                                   {"NO", platform::IDNO},
                                   {"TRYAGAIN", platform::IDTRYAGAIN},
                                   {"CONTINUE", platform::IDCONTINUE}};

bool Blank(char c) { return c == ' ' || c == '\t'; }

// A '\r' goes only from the end, so lines ending in CRLF read like the others. The result is a
// view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (Blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

}  // namespace

const char* ButtonName(int code) {
  for (const auto& b : kButtons)
    if (b.code == code) return b.name;
  return "?";
}

std::optional<Answer> ParseAnswer(std::string_view line, std::string* why) {
  const std::string_view text = Trimmed(line);
  // Without a blank the search gives npos and the word is the whole text: "cancel" leaves rest
  // empty, "box  YES" gives "box" and "YES".
  std::string_view word = text.substr(0, text.find_first_of(" \t"));
  const std::string_view rest = Trimmed(text.substr(word.size()));
  Answer answer;
  answer.text = std::string(text);
  if (word == "box") {
    answer.kind = Answer::Kind::kBox;
    for (const auto& b : kButtons)
      if (rest == b.name) answer.button = b.code;
    if (answer.button == 0) {
      *why =
          "после \"box\" нужна одна из кнопок OK, CANCEL, ABORT, RETRY, IGNORE, YES, NO, "
          "TRYAGAIN, CONTINUE";
      return std::nullopt;
    }
    return answer;
  }
  if (word == "value") {
    answer.kind = Answer::Kind::kValue;
    // The value entry's own rule: what the operator could not type is no answer either.
    bool empty = false;
    if (!kengine::ParseEnteredValue(std::string(rest), &answer.value, &empty)) {
      *why = "после \"value\" нужно число из цифр и точки, как в окне ввода значения";
      return std::nullopt;
    }
    return answer;
  }
  // Words after either of these make the line an error: "cancel now" falls through to the message
  // below.
  if ((word == "exclude" || word == "cancel") && rest.empty()) {
    answer.kind = word == "exclude" ? Answer::Kind::kExclude : Answer::Kind::kCancel;
    return answer;
  }
  *why = "ответ - это \"box КНОПКА\", \"value ЧИСЛО\", \"exclude\" или \"cancel\"";
  return std::nullopt;
}

bool Answers::Load(const std::string& path, std::string* why) {
  std::string text;
  std::string unread;
  if (!platform::ReadFile(path, &text, &unread)) {
    *why = unread;
    return false;
  }
  std::vector<Answer> answers;
  std::string_view rest = text;
  for (int number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, end));
    // A last line without '\n' is still read; the empty view then ends the loop.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    std::string problem;
    std::optional<Answer> answer = ParseAnswer(line, &problem);
    if (!answer) {
      *why = path + ", строка " + std::to_string(number) + ": " + problem;
      return false;
    }
    answer->line = number;
    answers.push_back(std::move(*answer));
  }
  // The list and the position change under one lock, so no request sees the new list with the old
  // position.
  std::lock_guard lock(mutex_);
  answers_ = std::move(answers);
  next_ = 0;
  return true;
}

std::optional<Answer> Answers::TakeFitting(const std::function<bool(const Answer&)>& fits,
                                           std::optional<Answer>* unfit) {
  std::lock_guard lock(mutex_);
  unfit->reset();
  if (next_ >= answers_.size()) return std::nullopt;
  // fits runs with mutex_ held, so it must not call back into this object.
  if (!fits(answers_[next_])) {
    *unfit = answers_[next_];
    return std::nullopt;
  }
  return answers_[next_++];
}

std::size_t Answers::Left(std::optional<Answer>* first) const {
  std::lock_guard lock(mutex_);
  if (first) {
    first->reset();
    if (next_ < answers_.size()) *first = answers_[next_];
  }
  return answers_.size() - next_;
}

}  // namespace kestrin_run
