#include "ktools/ToolText.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"

namespace ktools {

namespace {

// The character set the locale names (LC_ALL, LC_CTYPE, LANG: the first one set, as the C
// library takes them); "" when it names none ("C", "POSIX").
std::string LocaleCharset() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string_view locale = value;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return {};
    locale = locale.substr(dot + 1);
    return std::string(locale.substr(0, locale.find('@')));
  }
  return {};
}

// A character set's name in lower case without "-" and "_": "UTF-8" and "utf8" are one.
std::string Folded(const std::string& charset) {
  std::string folded;
  for (const char c : charset) {
    if (c == '-' || c == '_') continue;
    folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return folded;
}

// UTF-8 text in another character set, through the C library's converter; what that set lacks
// becomes "?" (or a spelling near it, where the C library knows one). The UTF-8 text itself
// when the set is unknown.
std::string Converted(const std::string& utf8, const std::string& charset) {
  const iconv_t converter = ::iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  std::string input = utf8;
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[256];
  while (inLeft > 0) {
    char* at = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t done = ::iconv(converter, &in, &inLeft, &at, &room);
    out.append(buffer, static_cast<std::size_t>(at - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // A byte that is no UTF-8 (a name the system gave as such): one "?" for it.
    out += '?';
    ++in;
    --inLeft;
  }
  // A set that shifts states ends in its initial one.
  char* at = buffer;
  std::size_t room = sizeof buffer;
  ::iconv(converter, nullptr, nullptr, &at, &room);
  out.append(buffer, static_cast<std::size_t>(at - buffer));
  ::iconv_close(converter);
  return out;
}

}  // namespace

std::string ForTerminal(const std::string& cp1251) {
  std::string utf8 = platform::Cp1251ToSystem(cp1251);
  const std::string charset = LocaleCharset();
  const std::string folded = Folded(charset);
  if (folded.empty() || folded == "utf8") return utf8;
  if (folded == "cp1251" || folded == "windows1251") return platform::Utf8ToCp1251(utf8);
  return Converted(utf8, charset);
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void Tell(std::string_view tool, const std::string& cp1251) {
  std::fputs((std::string(tool) + ": " + ForTerminal(cp1251) + "\n").c_str(), stderr);
}

void TellLines(std::string_view tool, const std::string& cp1251) {
  std::size_t start = 0;
  while (start <= cp1251.size()) {
    const std::size_t end = cp1251.find('\n', start);
    const std::string line = cp1251.substr(start, end - start);
    if (!line.empty()) Tell(tool, line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int Usage(std::string_view tool, const std::string& problem, const char* usage) {
  std::fputs((std::string(tool) + ": " + ForTerminal(problem) + "\n" + usage).c_str(), stderr);
  return 2;
}

void PrintHelp(const char* usage, const char* helpCp1251) {
  std::fputs(usage, stdout);
  std::fputs(("\n" + ForTerminal(helpCp1251)).c_str(), stdout);
}

bool EnterFolder(const std::string& folder, std::string* why) {
  if (::chdir(folder.c_str()) == 0) return true;
  const int error = errno;
  *why = platform::ProgramPath(folder) + ": " + platform::SystemErrorText(error);
  return false;
}

}  // namespace ktools
