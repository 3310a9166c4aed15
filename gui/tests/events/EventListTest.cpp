// The event window's list: rows in order, scroll ranges that reach the last and the widest
// row, and painting of the rows in sight.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QScrollBar>

#include "EventList.h"

namespace {

using kgui::EventList;

// Dark pixels in a band of the image's rows [top, bottom).
int DarkPixels(const QImage& image, int top, int bottom) {
  int dark = 0;
  for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 110) ++dark;
  return dark;
}

TEST(EventListTest, KeepsRowsInOrderAndAnswersEmptyOutsideThem) {
  EventList list;
  for (int i = 0; i < 5; ++i) list.AddRow(QStringLiteral("row %1").arg(i));
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Row(0), QStringLiteral("row 0"));
  EXPECT_EQ(list.Row(4), QStringLiteral("row 4"));
  EXPECT_EQ(list.Row(-1), QString());
  EXPECT_EQ(list.Row(5), QString());
}

TEST(EventListTest, ScrollRangesReachTheLastAndTheWidestRow) {
  EventList list;
  list.resize(400, 200);
  list.show();
  QCoreApplication::processEvents();
  const int viewportHeight = list.viewport()->height();
  for (int i = 0; i < 3000; ++i) list.AddRow(QStringLiteral("step %1").arg(i));
  const QString wide(300, QLatin1Char('W'));
  list.AddRow(wide);
  list.ScrollToBottom();
  EXPECT_EQ(list.verticalScrollBar()->maximum(), 3001 * list.RowHeight() - viewportHeight);
  EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
  const int wideWidth = list.fontMetrics().horizontalAdvance(wide);
  EXPECT_GE(list.horizontalScrollBar()->maximum(), wideWidth - list.viewport()->width());
  EXPECT_LE(list.horizontalScrollBar()->maximum(), wideWidth - list.viewport()->width() + 10);

  // At the bottom the last row is painted in the lowest band, the rows above it too.
  const QImage shot = list.viewport()->grab().toImage();
  EXPECT_GT(DarkPixels(shot, viewportHeight - list.RowHeight(), viewportHeight), 100);
  EXPECT_GT(DarkPixels(shot, 0, list.RowHeight()), 10);
  // Scrolled to the top, the first row shows where the last was not.
  list.verticalScrollBar()->setValue(0);
  QCoreApplication::processEvents();
  const QImage top = list.viewport()->grab().toImage();
  EXPECT_GT(DarkPixels(top, 0, list.RowHeight()), 10);
  EXPECT_NE(top, shot);
}

TEST(EventListTest, AnotherFontMeasuresTheRowsAgain) {
  EventList list;
  list.resize(300, 100);
  list.AddRow(QString(80, QLatin1Char('m')));
  const int before = list.horizontalScrollBar()->maximum();
  const int heightBefore = list.RowHeight();
  QFont larger = list.font();
  larger.setPixelSize(40);
  list.setFont(larger);
  EXPECT_GT(list.RowHeight(), heightBefore);
  EXPECT_GT(list.horizontalScrollBar()->maximum(), before);
}

}  // namespace
