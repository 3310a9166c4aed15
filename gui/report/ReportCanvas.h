// The drawing seam of the printed report: the few page and drawing calls the report makes, in
// the printer's device units (one unit per printer dot, y downwards). One implementation draws
// on Qt's printing, another records every call for tests.
#pragma once

#include <string>
#include <string_view>

namespace kgui {

struct TextExtent {
  int width = 0;
  int height = 0;
};

class ReportCanvas {
 public:
  virtual ~ReportCanvas() = default;

  // The printable page in device units.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  // The extent of a (Windows-1251) text in the report's font.
  virtual TextExtent MeasureText(std::string_view text) = 0;

  // Document and page brackets; false when the printer refused.
  virtual bool StartDoc(const std::string& documentName) = 0;
  virtual bool EndDoc() = 0;
  virtual bool StartPage() = 0;
  virtual bool EndPage() = 0;

  // Lines are black, of this width, until the next call.
  virtual void SelectPen(int width) = 0;
  virtual void DrawLine(int x0, int y0, int x1, int y1) = 0;
  // The top left corner of the text is at (x, y).
  virtual void DrawText(int x, int y, std::string_view text) = 0;
  // The owner's logo stretched into the rectangle.
  virtual void DrawLogo(int x, int y, int width, int height) = 0;
};

}  // namespace kgui
