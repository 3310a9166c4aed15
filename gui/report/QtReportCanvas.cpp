#include "QtReportCanvas.h"

#include <QPagedPaintDevice>
#include <QPrinter>

#include "Cp1251.h"
#include "ReportOwner.h"

namespace kgui {

QtReportCanvas::QtReportCanvas(std::unique_ptr<QPagedPaintDevice> device)
    : device_(std::move(device)),
      font_(ReportFont(device_.get())),
      metrics_(font_, device_.get()) {}

QtReportCanvas::~QtReportCanvas() {
  if (painter_.isActive()) painter_.end();
}

int QtReportCanvas::PageWidth() const { return device_->width(); }
int QtReportCanvas::PageHeight() const { return device_->height(); }

TextExtent QtReportCanvas::MeasureText(std::string_view text) {
  return {metrics_.horizontalAdvance(ToQt(text)), metrics_.height()};
}

bool QtReportCanvas::StartDoc(const std::string& documentName) {
  if (auto* printer = dynamic_cast<QPrinter*>(device_.get()))
    printer->setDocName(ToQt(documentName));
  if (!painter_.begin(device_.get())) return false;
  painter_.setFont(font_);
  painter_.setPen(QPen(Qt::black, 1));
  pageUsed_ = false;
  return true;
}

bool QtReportCanvas::EndDoc() {
  if (!painter_.isActive()) return false;
  const bool ended = painter_.end();
  if (auto* printer = dynamic_cast<QPrinter*>(device_.get()))
    return ended && printer->printerState() != QPrinter::Error;
  return ended;
}

bool QtReportCanvas::StartPage() {
  // The painter opens the first page itself; every later page follows an ended one.
  if (painter_.isActive() && pageUsed_) pageFailed_ = !device_->newPage();
  pageUsed_ = false;
  return painter_.isActive() && !pageFailed_;
}

bool QtReportCanvas::EndPage() {
  pageUsed_ = true;
  if (!painter_.isActive() || pageFailed_) return false;
  if (auto* printer = dynamic_cast<QPrinter*>(device_.get()))
    return printer->printerState() != QPrinter::Error;
  return true;
}

void QtReportCanvas::SelectPen(int width) {
  if (painter_.isActive()) painter_.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap));
}

void QtReportCanvas::DrawLine(int x0, int y0, int x1, int y1) {
  if (painter_.isActive()) painter_.drawLine(x0, y0, x1, y1);
}

void QtReportCanvas::DrawText(int x, int y, std::string_view text) {
  if (!painter_.isActive() || text.empty()) return;
  painter_.drawText(QPoint(x, y + metrics_.ascent()), ToQt(text));
}

void QtReportCanvas::DrawLogo(int x, int y, int width, int height) {
  if (!painter_.isActive()) return;
  // Black dots over what is there, as a monochrome merge does.
  static const QImage logo = [] {
    QImage image = ReportLogo().convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < image.height(); ++row) {
      auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int column = 0; column < image.width(); ++column)
        if (qGray(pixels[column]) > 127) pixels[column] = qRgba(0, 0, 0, 0);
    }
    return image;
  }();
  painter_.drawImage(QRect(x, y, width, height), logo);
}

}  // namespace kgui
