// The page geometry every report page shares, derived from the page size and the height of one
// text line, and the breaking of free text into lines of a measured width.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kgui {

// All in device units; products with fractions are taken in double and truncated once.
struct PageLayout {
  int W = 0, H = 0;  // page width and height
  int L = 0;         // line height
  int M = 0;         // left margin, the binding strip
  int t = 0, u = 0;  // vertical and horizontal inset
  int R = 0;         // row pitch of the frame and of the title page
  int a5 = 0, a20 = 0, a65 = 0;
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // the text area
  int TW = 0, TH = 0;

  static PageLayout Make(int pageWidth, int pageHeight, int lineHeight, int leftMargin);
  // The left margin of a page of this width.
  static int MarginOf(int pageWidth);
  // x of a column line at p per cent of the text width (integer arithmetic).
  int Col(int percent) const { return X0 + TW * percent / 100; }
};

// A double truncated toward zero, saturated to int.
int Trunc(double value);

inline constexpr int kWrapLines = 20;
using MeasureWidth = std::function<int(std::string_view)>;

// Breaks text into at most kWrapLines lines no wider than width where the words allow, at
// blanks and after hyphens; a word wider than the line is broken with a "-" and goes on in the
// next line. Answers the number of lines written (an empty text gives one empty line).
int WrapToWidth(std::array<std::string, kWrapLines>& lines, std::string_view text, int width,
                const MeasureWidth& measure);

}  // namespace kgui
