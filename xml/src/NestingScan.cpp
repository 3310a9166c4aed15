#include "NestingScan.h"

#include <cstring>

namespace kxml {

namespace {

// The text as TinyXML reads it: up to the first NUL, byte by byte (legacy encoding).
class Scan {
 public:
  Scan(std::string_view text, int limit) : text_(text.substr(0, text.find('\0'))), limit_(limit) {}

  int Depth() {
    SkipSpace();
    // The document: a sequence of markup; text outside the root ends TinyXML's reading.
    while (More() && Peek() == '<') {
      if (!Markup()) break;
      SkipSpace();
    }
    return deepest_;
  }

 private:
  bool More() const { return at_ < text_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  // Bytes from 127 up count as letters, as TinyXML takes them in legacy encoding.
  static bool IsLetter(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 127 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
  }
  static bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
  static bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  }
  bool StartsWith(const char* prefix, bool ignoreCase = false) const {
    const std::size_t n = std::strlen(prefix);
    if (text_.size() - at_ < n) return false;
    for (std::size_t k = 0; k < n; ++k) {
      char c = text_[at_ + k];
      if (ignoreCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[k]) return false;
    }
    return true;
  }
  void SkipSpace() {
    while (More() && IsSpace(Peek())) ++at_;
  }
  // Moves past the next occurrence of end; false when there is none.
  bool SkipPast(std::string_view end) {
    const std::size_t found = text_.find(end, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }
  bool SkipName() {
    if (!IsNameStart(Peek())) return false;
    while (More() && IsNameChar(Peek())) ++at_;
    return true;
  }

  // name = 'value', name = "value", or name = value without quotes (no quote inside).
  bool Attribute() {
    if (!SkipName()) return false;
    SkipSpace();
    if (Peek() != '=') return false;
    ++at_;
    SkipSpace();
    const char quote = Peek();
    if (quote == '\'' || quote == '"') {
      ++at_;
      return SkipPast(std::string_view(&quote, 1)) && More();
    }
    while (More() && !IsSpace(Peek()) && Peek() != '/' && Peek() != '>') {
      if (Peek() == '\'' || Peek() == '"') return false;
      ++at_;
    }
    return More();
  }

  // "<?xml": only its version, encoding and standalone values are read as quoted; any other
  // word is passed over up to white space or ">".
  bool Declaration() {
    at_ += 5;
    while (More()) {
      if (Peek() == '>') {
        ++at_;
        return true;
      }
      SkipSpace();
      if (StartsWith("version", true) || StartsWith("encoding", true) ||
          StartsWith("standalone", true)) {
        if (!Attribute()) return false;
      } else {
        while (More() && Peek() != '>' && !IsSpace(Peek())) ++at_;
      }
    }
    return false;
  }

  // One node that starts at "<"; false where TinyXML would stop with an error.
  bool Markup() {
    if (StartsWith("<?xml", true)) return Declaration();
    if (StartsWith("<!--")) {
      at_ += 4;
      return SkipPast("-->");
    }
    if (StartsWith("<![CDATA[")) {
      at_ += 9;
      return SkipPast("]]>");
    }
    if (!IsNameStart(Peek(1))) return SkipPast(">");  // doctype, instruction, anything else
    return Element();
  }

  // An element: its start tag, then (unless empty) its content and its end tag. The content
  // loop keeps its own count of open elements, so nesting costs no recursion here.
  bool Element() {
    int open = 0;
    for (;;) {
      // At "<name": the start tag.
      ++at_;
      SkipName();
      bool empty = false;
      for (;;) {
        SkipSpace();
        if (!More()) return false;
        if (Peek() == '/') {
          if (Peek(1) != '>') return false;
          at_ += 2;
          empty = true;
          break;
        }
        if (Peek() == '>') {
          ++at_;
          break;
        }
        if (!Attribute()) return false;
      }
      if (open + 1 > deepest_) deepest_ = open + 1;
      if (deepest_ > limit_) return false;
      if (!empty) ++open;
      if (open == 0) return true;
      // Content up to the next child element or end tag.
      for (;;) {
        while (More() && Peek() != '<') ++at_;
        if (!More()) return false;
        if (StartsWith("</")) {
          // An end tag: "</name" and ">", white space allowed before the ">".
          at_ += 2;
          SkipName();
          SkipSpace();
          if (Peek() != '>') return false;
          ++at_;
          if (--open == 0) return true;
          continue;
        }
        if (IsNameStart(Peek(1))) break;  // a child element
        if (!Markup()) return false;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int limit_;
  int deepest_ = 0;
};

}  // namespace

int NestingDepth(std::string_view text, int limit) { return Scan(text, limit).Depth(); }

}  // namespace kxml
