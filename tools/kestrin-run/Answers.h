// The operator's answers for a run without a window: read from a file (UTF-8, one a line),
// handed out in order to the message boxes and value entries the run meets.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin_run {

struct Answer {
  enum class Kind { kBox, kValue, kExclude, kCancel };
  Kind kind = Kind::kBox;
  int button = 0;     // kBox: the Win32 answer code of the button pressed
  float value = 0.f;  // kValue: the number entered
  int line = 0;       // in the answers file
  std::string text;   // the line as written (UTF-8), for messages
};

// The answer the line gives (nullopt with the reason in *why): "box BUTTON", "value NUMBER",
// "exclude" or "cancel". A number reads as the value-entry dialog reads it: digits and one or
// more points (a comma stands for a point), the longest leading part that is a number.
std::optional<Answer> ParseAnswer(std::string_view line, std::string* why);

// The button names of "box" answers, by their answer codes.
const char* ButtonName(int code);

class Answers {
 public:
  // Reads the file; false with the reason (file, line) in *why. Blank lines and lines
  // starting with '#' are skipped.
  bool Load(const std::string& path, std::string* why);

  // The next answer when it fits the request (it is then used up). Otherwise nullopt, the
  // answer left in place for the next request, and in *unfit when there is one.
  std::optional<Answer> TakeFitting(const std::function<bool(const Answer&)>& fits,
                                    std::optional<Answer>* unfit);
  // The answers not used yet; the first of them in *first.
  std::size_t Left(std::optional<Answer>* first = nullptr) const;

 private:
  mutable std::mutex mutex_;  // the engine asks on its worker, the platform on any thread
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
};

}  // namespace kestrin_run
