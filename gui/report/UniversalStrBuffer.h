// A table of text columns, each sized in characters, into which the report's sections put the
// lines of one test node before drawing them line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UniversalStrBuffer {
 public:
  struct Column {
    std::string name;
    int width = 1;  // characters, never 0
    std::vector<std::string> lines;
  };

  // Lines a page break must not split: a heading, or an item with all its lines.
  struct Block {
    std::uint32_t first = 0;  // its first line
    std::uint32_t end = 0;    // one past its last line
    bool withNext = false;    // kept on the page of what follows it (a heading)
  };

  // A text that would need more lines than this is refused.
  static constexpr std::size_t kMaxLines = 200;

  UniversalStrBuffer() = default;
  virtual ~UniversalStrBuffer() = default;

  // False for a name already used and for a width that is not positive.
  bool AddColumn(const std::string& name, int width);
  void Clear();
  const Column* FindColumn(const std::string& name) const;
  // Appends the text to the column, wrapped to its width; false for an unknown column or a
  // text of more than kMaxLines lines (nothing is appended then).
  bool PutText(const std::string& name, const std::string& text);
  // The text broken into lines of at most width characters, at blanks where it can be.
  static std::vector<std::string> WrapText(const std::string& text, int width);
  // Fills every column up to the longest with " " lines.
  void PadColumns();
  // Pads, then opens an empty separating line in every column; answers the padded count.
  std::uint32_t NewRow();
  std::uint32_t GetRowCount() const { return rowCount_; }
  bool SetRow(std::uint32_t index);
  std::uint32_t NextRow();
  // The column's text on the current line; "" when there is none.
  std::string GetCell(const std::string& name) const;
  const std::vector<Column>& Columns() const { return columns_; }

  // Lines of the longest column, padded or not.
  std::uint32_t LineCount() const;
  // The lines from first up to LineCount() become one block; nothing when there are none.
  void KeepTogether(std::uint32_t first, bool withNext = false);
  // The blocks in the order of their lines; Clear() removes them.
  const std::vector<Block>& Blocks() const { return blocks_; }

 private:
  Column* Find(const std::string& name);

  std::uint32_t rowCount_ = 0;
  std::uint32_t currentLine_ = 0;
  std::vector<Column> columns_;
  std::vector<Block> blocks_;
};
