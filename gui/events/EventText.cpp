/*
 * Turns a text into rows by eating it from the front, first up to each line feed, then word by
 * word. The result has at least one row: an empty text gives one empty row.
 */
#include "EventText.h"

namespace kgui {

std::vector<std::string> WrapEventText(std::string text) {
  std::vector<std::string> rows;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n')) {
    rows.push_back(text.substr(0, lf));
    text.erase(0, lf + 1);
  }
  if (text.find(' ') == std::string::npos) {
    rows.push_back(text);
    return rows;
  }
  bool first = true;
  for (;;) {
    if (text.size() < kEventRowWidth) {
      rows.push_back(first ? text : " " + text);
      return rows;
    }
    std::string line;
    // A word is taken while the row with its blank stays within 62 characters: 55 taken and a
    // blank at 6 passes (61), at 7 does not.
    for (std::size_t blank = text.find(' ');
         blank != std::string::npos && line.size() + blank < kEventRowWidth;
         blank = text.find(' ')) {
      line.append(text, 0, blank + 1);
      text.erase(0, blank + 1);
    }
    if (line.empty()) {
      // The first word alone is too long for a row.
      line = text.substr(0, kEventRowWidth) + "•";
      text.erase(0, kEventRowWidth);
    }
    rows.push_back(first ? line : " " + line);
    first = false;
    if (text.find(' ') == std::string::npos) {
      rows.push_back(" " + text);
      return rows;
    }
  }
}

}  // namespace kgui
