#include "ReportLayout.h"

#include <cmath>
#include <limits>

namespace kgui {

int Trunc(double value) {
  if (!(value == value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(std::trunc(value));
}

int PageLayout::MarginOf(int pageWidth) { return Trunc(0.06 * pageWidth); }

PageLayout PageLayout::Make(int pageWidth, int pageHeight, int lineHeight, int leftMargin) {
  PageLayout p;
  p.W = pageWidth;
  p.H = pageHeight;
  p.L = lineHeight;
  p.M = leftMargin;
  p.t = Trunc(0.003 * p.H);
  p.u = Trunc(0.003 * p.W);
  p.R = p.L + p.t;
  p.a5 = Trunc(0.05 * p.W);
  p.a20 = Trunc(0.2 * p.W);
  p.a65 = Trunc(0.65 * p.W);
  p.X0 = p.M + 10;
  p.Y0 = 2 * p.R + p.t + 10;
  p.X1 = p.W - 10;
  p.Y1 = p.H - 10 - p.R - 3 * p.t;
  p.TW = p.X1 - p.X0;
  p.TH = p.Y1 - p.Y0;
  return p;
}

int WrapToWidth(std::array<std::string, kWrapLines>& lines, std::string_view text, int width,
                const MeasureWidth& measure) {
  std::string_view rest = text;
  std::string current;
  int index = 0;
  bool open = false;  // line `index` holds text of its own
  do {
    const std::string previous = current;
    const std::size_t stop = rest.find_first_of(" -");
    const std::string_view token = stop == std::string_view::npos ? rest : rest.substr(0, stop + 1);
    current += token;
    if (token.empty() || measure(current) <= width) {
      lines[index] = current;
      open = true;
      rest.remove_prefix(token.size());
    } else if (!previous.empty()) {
      lines[index++] = previous;
      current.clear();
      open = false;
    } else {
      // A word wider than the line: as much of it as fits with the hyphen, and at least one
      // character, so that every pass takes something and the loop ends at any width.
      std::size_t keep = token.size() - 1;
      while (keep > 0 && measure(std::string(token.substr(0, keep)) + "-") > width) --keep;
      if (keep > 0) {
        lines[index++] = std::string(token.substr(0, keep)) + "-";
      } else {
        keep = 1;
        lines[index++] = std::string(token.substr(0, 1));
      }
      rest.remove_prefix(keep);
      current.clear();
      open = false;
    }
  } while (!rest.empty() && index < kWrapLines);
  return index + (open && index < kWrapLines ? 1 : 0);
}

}  // namespace kgui
