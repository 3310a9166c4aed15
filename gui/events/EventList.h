// The event window's list: display-only rows of text, one size each, both scroll bars.
// Appending costs the same whatever the list already holds (a long run adds tens of thousands
// of rows): a row is stored and, only if it is the widest so far, measured against the others'
// width; painting draws the rows in sight and nothing else.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <vector>

namespace kgui {

class EventList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit EventList(QWidget* parent = nullptr);

  void AddRow(const QString& row);
  // The rows in order, measured and placed together: one range update and one repaint.
  void AddRows(const std::vector<QString>& rows);
  int Count() const { return static_cast<int>(rows_.size()); }
  // The row's text; an empty text for an index outside the list.
  QString Row(int index) const;
  void ScrollToBottom();
  int RowHeight() const { return rowHeight_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void MeasureAll();
  void UpdateScrollBars();
  // The row's width in pixels: from a table of character advances for the Latin and Cyrillic
  // rows a run writes (shaping each of thousands of rows is the list's largest cost), through
  // the font for any other text.
  int WidthOf(const QString& row);

  std::vector<QString> rows_;
  std::vector<qreal> advances_;  // by character code below kTableChars; < 0 not yet measured
  int widest_ = 0;               // pixels, the widest row so far
  int rowHeight_ = 0;            // pixels, every row
};

}  // namespace kgui
