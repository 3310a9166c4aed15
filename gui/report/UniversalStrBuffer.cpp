/*
 * Collects text per column, wraps it to the column's width and lets a reader walk the result line
 * by line. Columns grow independently while text is put in; padding then brings them to one length
 * and sets the row count by which the cursor moves. So the order is columns, texts, PadColumns or
 * NewRow, then SetRow, NextRow and GetCell. Blocks record line ranges that page breaks should
 * leave whole.
 */
#include "UniversalStrBuffer.h"

#include <algorithm>

bool UniversalStrBuffer::AddColumn(const std::string& name, int width) {
  if (width <= 0 || FindColumn(name)) return false;
  columns_.push_back(Column{name, width, {}});
  return true;
}

void UniversalStrBuffer::Clear() {
  columns_.clear();
  blocks_.clear();
  rowCount_ = 0;
  currentLine_ = 0;
}

const UniversalStrBuffer::Column* UniversalStrBuffer::FindColumn(const std::string& name) const {
  for (const Column& column : columns_)
    if (column.name == name) return &column;
  return nullptr;
}

UniversalStrBuffer::Column* UniversalStrBuffer::Find(const std::string& name) {
  for (Column& column : columns_)
    if (column.name == name) return &column;
  return nullptr;
}

bool UniversalStrBuffer::PutText(const std::string& name, const std::string& text) {
  Column* column = Find(name);
  if (!column) return false;
  // An empty text is stored here as one empty line; WrapText would give no line for it.
  if (text.size() <= static_cast<std::size_t>(column->width)) {
    column->lines.push_back(text);
    return true;
  }
  std::vector<std::string> lines = WrapText(text, column->width);
  if (lines.size() > kMaxLines) return false;
  for (std::string& line : lines) column->lines.push_back(std::move(line));
  return true;
}

// "ab cde fgh" at width 6 gives "ab ", "cde " and "fgh"; no character is dropped, so the lines
// joined give the text again.
std::vector<std::string> UniversalStrBuffer::WrapText(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0 || text.empty()) return lines;
  const std::size_t w = static_cast<std::size_t>(width);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t left = text.size() - start;
    std::size_t length = w;
    if (left <= w) {
      length = left;
    } else {
      // The last blank that still ends within the width closes the line and stays on it;
      // without one, the line is cut after w characters.
      const std::size_t blank = text.rfind(' ', start + w - 1);
      if (blank != std::string::npos && blank >= start) length = blank - start + 1;
    }
    lines.push_back(text.substr(start, length));
    start += length;
  }
  return lines;
}

void UniversalStrBuffer::PadColumns() {
  rowCount_ = LineCount();
  for (Column& column : columns_)
    if (column.lines.size() < rowCount_) column.lines.resize(rowCount_, " ");
}

std::uint32_t UniversalStrBuffer::NewRow() {
  PadColumns();
  // Opened after the padding, so the returned count is this line's index, but rowCount_ does not
  // include it until the next PadColumns.
  for (Column& column : columns_) column.lines.emplace_back();
  return rowCount_;
}

bool UniversalStrBuffer::SetRow(std::uint32_t index) {
  if (index >= rowCount_) return false;
  currentLine_ = index;
  return true;
}

std::uint32_t UniversalStrBuffer::NextRow() {
  // Stays on the last row, so a loop must find its end from GetRowCount() and not from the answer.
  if (currentLine_ + 1 < rowCount_) ++currentLine_;
  return currentLine_;
}

std::string UniversalStrBuffer::GetCell(const std::string& name) const {
  const Column* column = FindColumn(name);
  if (!column || currentLine_ >= column->lines.size()) return "";
  return column->lines[currentLine_];
}

std::uint32_t UniversalStrBuffer::LineCount() const {
  std::size_t lines = 0;
  for (const Column& column : columns_) lines = std::max(lines, column.lines.size());
  return static_cast<std::uint32_t>(lines);
}

void UniversalStrBuffer::KeepTogether(std::uint32_t first, bool withNext) {
  const std::uint32_t end = LineCount();
  if (first < end) blocks_.push_back(Block{first, end, withNext});
}
