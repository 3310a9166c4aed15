/*
 * Keeps every row of text and a running maximum of their widths, and draws only the rows that the
 * area to be painted touches. Rows are added at the end; each is measured on arrival for the
 * horizontal scroll range, while the vertical range is the row count times one shared row height.
 * A change of the rows, the viewport size or the font must end in UpdateScrollBars, since painting
 * takes its offsets from the bars. A font change throws away all measurements and takes them
 * again.
 */
#include "EventList.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace kgui {

namespace {
constexpr int kMargin = 3;  // pixels left of every row
// Characters up to the end of the Cyrillic block have a table entry.
constexpr char16_t kTableChars = 0x0500;
}  // namespace

EventList::EventList(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::NoFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  rowHeight_ = fontMetrics().height() + 1;
}

int EventList::WidthOf(const QString& row) {
  // An entry of -1 means not measured yet, so only characters that really occur cost a font query.
  // Emptying the table is enough to forget an old font.
  if (advances_.empty()) advances_.assign(kTableChars, -1.0);
  const QFontMetricsF metrics(font());
  qreal width = 0.0;
  for (const QChar c : row) {
    const char16_t code = c.unicode();
    // Text beyond the table may join or combine: the font shapes it as a whole.
    if (code >= kTableChars || c.category() == QChar::Mark_NonSpacing) {
      return fontMetrics().horizontalAdvance(row);
    }
    qreal& advance = advances_[code];
    if (advance < 0.0) advance = metrics.horizontalAdvance(c);
    width += advance;
  }
  // Rounded up so that a fraction of a pixel is not lost from the scroll range: 100.2 counts as
  // 101.
  return static_cast<int>(std::ceil(width));
}

void EventList::AddRow(const QString& row) { AddRows({row}); }

void EventList::AddRows(const std::vector<QString>& rows) {
  if (rows.empty()) return;
  const int first = Count();
  for (const QString& row : rows) {
    rows_.push_back(row);
    widest_ = std::max(widest_, WidthOf(row));
  }
  UpdateScrollBars();
  // Only the place of the new rows needs painting; a scroll repaints what it moves anyway.
  const int top = first * rowHeight_ - verticalScrollBar()->value();
  // With 10 rows of 16 pixels, no scrolling and a viewport 200 high, five new rows span 160 to
  // 240, and only 160 to 200 is repainted.
  if (top < viewport()->height()) {
    const long long end = top + static_cast<long long>(rows.size()) * rowHeight_;
    const int bottom = static_cast<int>(std::min<long long>(end, viewport()->height()));
    viewport()->update(0, top, viewport()->width(), bottom - top);
  }
}

QString EventList::Row(int index) const {
  return index >= 0 && index < Count() ? rows_[static_cast<std::size_t>(index)] : QString();
}

void EventList::ScrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

void EventList::MeasureAll() {
  rowHeight_ = fontMetrics().height() + 1;
  widest_ = 0;
  advances_.clear();
  for (const QString& row : rows_) widest_ = std::max(widest_, WidthOf(row));
  UpdateScrollBars();
  viewport()->update();
}

void EventList::UpdateScrollBars() {
  const int height = viewport()->height();
  const int width = viewport()->width();
  // 64-bit first: the pixel height of a very long list passes int's range.
  const long long total = static_cast<long long>(Count()) * rowHeight_;
  const long long overflow = std::max<long long>(0, total - height);
  verticalScrollBar()->setRange(0, static_cast<int>(std::min<long long>(overflow, 0x7FFFFFFF)));
  verticalScrollBar()->setSingleStep(rowHeight_);
  verticalScrollBar()->setPageStep(std::max(rowHeight_, height - rowHeight_));
  horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * kMargin - width));
  horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth());
  horizontalScrollBar()->setPageStep(std::max(1, width));
}

void EventList::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font());
  const int offset = verticalScrollBar()->value();
  const QRect area = event->rect();
  // With 16-pixel rows, an offset of 40 and an area from 0 to 99, rows 2 (40 / 16) to 8 (139 / 16)
  // are drawn, those cut at either edge included.
  const int first = std::max(0, (offset + area.top()) / rowHeight_);
  const int last = std::min(Count() - 1, (offset + area.bottom()) / rowHeight_);
  const int ascent = fontMetrics().ascent();
  const int left = kMargin - horizontalScrollBar()->value();
  for (int i = first; i <= last; ++i)
    painter.drawText(left, i * rowHeight_ - offset + ascent, rows_[static_cast<std::size_t>(i)]);
}

void EventList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void EventList::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) MeasureAll();
}

}  // namespace kgui
