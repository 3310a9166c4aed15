#include "ktools/ToolText.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kplatform/Text.h"

namespace ktools {

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void Tell(std::string_view tool, const std::string& cp1251) {
  std::fputs((std::string(tool) + ": " + platform::Cp1251ToUtf8(cp1251) + "\n").c_str(), stderr);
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
  std::fputs((std::string(tool) + ": " + problem.c_str() + "\n" + usage).c_str(), stderr);
  return 2;
}

void PrintHelp(const char* usage, const char* helpCp1251) {
  std::fputs(usage, stdout);
  std::fputs(("\n" + platform::Cp1251ToUtf8(helpCp1251)).c_str(), stdout);
}

bool EnterFolder(const std::string& folder, std::string* why) {
  if (::chdir(folder.c_str()) == 0) return true;
  const int error = errno;
  *why = platform::Utf8ToCp1251(folder) + ": " + std::strerror(error);
  return false;
}

}  // namespace ktools
