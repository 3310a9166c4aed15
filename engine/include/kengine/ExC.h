// The engine's exception value: where it came from, a message made of a prefix set in advance
// and the detail added at the throw, and the code the journal records it with
// (kengine/JournalCodes.h). Thrown and caught by value.
#pragma once

#include <exception>
#include <string>

namespace kengine {

class ExC : public std::exception {
 public:
  explicit ExC(std::string origin = {}) : origin_(std::move(origin)) {}

  void SetMessage(const std::string& prefix) { message_ = prefix; }

  // Appends the detail to the message, sets the code and throws a copy. The member keeps the
  // appended detail: a second throw without a new SetMessage appends again.
  [[noreturn]] void Throw(const std::string& detail, int code) {
    message_ += detail;
    code_ = code;
    throw ExC(*this);
  }

  const std::string& Origin() const { return origin_; }
  const std::string& Message() const { return message_; }
  int Code() const { return code_; }

  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string origin_;
  std::string message_;
  int code_ = 0;
};

}  // namespace kengine
