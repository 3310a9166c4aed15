// What a tool under test printed, read line by line; the tools print UTF-8, while a test's plain
// literals are Windows-1251, as the project and test files are.
#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tools_testing {

// A UTF-8 literal (u8"...") as the bytes a tool prints.
inline std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The text's lines, without their line breaks.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the text that start with prefix.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  for (std::string& line : Lines(text))
    if (line.rfind(prefix, 0) == 0) lines.push_back(std::move(line));
  return lines;
}

}  // namespace tools_testing
