// The report canvas on Qt's printing: a QPainter on a printer or PDF writer, in the device's
// own units, with the report's one fixed font.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <memory>

#include "ReportCanvas.h"
#include "ReportFont.h"

class QPagedPaintDevice;

namespace kgui {

class QtReportCanvas : public ReportCanvas {
 public:
  explicit QtReportCanvas(std::unique_ptr<QPagedPaintDevice> device);
  ~QtReportCanvas() override;

  int PageWidth() const override;
  int PageHeight() const override;
  TextExtent MeasureText(std::string_view text) override;
  bool StartDoc(const std::string& documentName) override;
  bool EndDoc() override;
  bool StartPage() override;
  bool EndPage() override;
  void SelectPen(int width) override;
  void DrawLine(int x0, int y0, int x1, int y1) override;
  void DrawText(int x, int y, std::string_view text) override;
  void DrawLogo(int x, int y, int width, int height) override;

  QPagedPaintDevice* Device() const { return device_.get(); }

 private:
  std::unique_ptr<QPagedPaintDevice> device_;
  QFont font_;
  QFontMetrics metrics_;
  QPainter painter_;
  bool pageUsed_ = false;    // the painter's current page has been ended
  bool pageFailed_ = false;  // the last new page was refused
};

}  // namespace kgui
