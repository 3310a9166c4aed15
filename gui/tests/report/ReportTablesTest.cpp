// The report's column table, its character wrapping, the measured wrapping of free text and
// the page geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportLayout.h"
#include "UniversalStrBuffer.h"

namespace {

using Lines = std::vector<std::string>;

// Runs small examples through the report's column table, its two ways of wrapping text and its
// page arithmetic, and compares exact lines and numbers. The table wraps by character count and
// collects lines per column, while the free-text wrapper asks a width function passed in by the
// caller. Within a test the steps build on each other, because lines, padding and the row cursor
// stay in the table between calls. No state passes from one test to the next.
TEST(UniversalStrBufferTest, ColumnsRefuseDuplicateNamesAndEmptyWidths) {
  UniversalStrBuffer table;
  EXPECT_TRUE(table.AddColumn("a", 5));
  EXPECT_FALSE(table.AddColumn("a", 7));
  EXPECT_FALSE(table.AddColumn("b", 0));
  EXPECT_FALSE(table.AddColumn("c", -3));
  EXPECT_TRUE(table.AddColumn("A", 2));  // names compare with case
  ASSERT_EQ(table.Columns().size(), 2u);
  EXPECT_EQ(table.FindColumn("a")->width, 5);
  EXPECT_EQ(table.FindColumn("b"), nullptr);
  EXPECT_FALSE(table.PutText("b", "x"));
  table.Clear();
  EXPECT_TRUE(table.Columns().empty());
  EXPECT_EQ(table.GetRowCount(), 0u);
}

// For a positive width the expected lines, joined together, give the text back: no blank is
// dropped and no hyphen added. A line ends after the last blank inside the width, or at the width
// if there is none. With "abcdefgh ij" and 5, "abcde" is cut, then the window "fgh i" breaks after
// its blank into "fgh " and "ij". The Cyrillic row needs widths counted in characters, since
// "Длинный " is 8 characters but more bytes in UTF-8.
TEST(UniversalStrBufferTest, WrapTextBreaksAtBlanksAndCutsLongWords) {
  const struct {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"abc def", 0, {}},
      {"abc def", -1, {}},
      {"", 5, {}},
      {"abcde", 5, {"abcde"}},
      {"abcdef", 5, {"abcde", "f"}},
      {"ab cd ef", 5, {"ab ", "cd ef"}},  // the blank stays at the end of the line
      {"abcd efgh", 5, {"abcd ", "efgh"}},
      {"abcdefgh ij", 5, {"abcde", "fgh ", "ij"}},  // the first word is longer than the column
      {"abcde fg", 5, {"abcde", " fg"}},            // the first blank lies at the width
      {"a b c d e f", 4, {"a b ", "c d ", "e f"}},
      {"abcdefghijkl", 4, {"abcd", "efgh", "ijkl"}},
      {"Длинный текст", 8, {"Длинный ", "текст"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    EXPECT_EQ(UniversalStrBuffer::WrapText(c.text, c.width), c.lines);
  }
}

TEST(UniversalStrBufferTest, PutTextTakesTheColumnWidthAsOneLineAndWrapsOneMore) {
  UniversalStrBuffer table;
  table.AddColumn("c", 4);
  EXPECT_TRUE(table.PutText("c", "abcd"));
  // An empty text still takes one line here, although WrapText returns no lines for it.
  EXPECT_TRUE(table.PutText("c", ""));
  EXPECT_TRUE(table.PutText("c", "abcde"));
  EXPECT_EQ(table.FindColumn("c")->lines, (Lines{"abcd", "", "abcd", "e"}));
  // More than 200 lines is refused whole.
  EXPECT_TRUE(table.PutText("c", std::string(800, 'x')));
  // The 4 lines from before plus 800 / 4 = 200 new ones. One more character would need 201 lines,
  // and then nothing at all is appended.
  EXPECT_EQ(table.FindColumn("c")->lines.size(), 204u);
  EXPECT_FALSE(table.PutText("c", std::string(801, 'x')));
  EXPECT_EQ(table.FindColumn("c")->lines.size(), 204u);
}

TEST(UniversalStrBufferTest, RowsPadShortColumnsAndSeparateWithEmptyLines) {
  UniversalStrBuffer table;
  table.AddColumn("a", 10);
  table.AddColumn("b", 10);
  // The result is the index of the separator line, which equals the padded line count before the
  // call: 0 for an empty table, 1 once "one" is in.
  EXPECT_EQ(table.NewRow(), 0u);
  EXPECT_EQ(table.FindColumn("a")->lines, (Lines{""}));
  EXPECT_EQ(table.FindColumn("b")->lines, (Lines{""}));

  UniversalStrBuffer other;
  other.AddColumn("a", 10);
  other.AddColumn("b", 10);
  other.PutText("a", "one");
  EXPECT_EQ(other.NewRow(), 1u);
  EXPECT_EQ(other.FindColumn("a")->lines, (Lines{"one", ""}));
  // Padding is a single blank and a separator is an empty string, so the two remain
  // distinguishable in the lines.
  EXPECT_EQ(other.FindColumn("b")->lines, (Lines{" ", ""}));
  other.PutText("b", "two lines of it");
  other.PadColumns();
  EXPECT_EQ(other.GetRowCount(), 4u);
  EXPECT_EQ(other.FindColumn("a")->lines, (Lines{"one", "", " ", " "}));
  EXPECT_EQ(other.FindColumn("b")->lines, (Lines{" ", "", "two lines ", "of it"}));

  // The cursor: SetRow within the padded count, NextRow stops on the last line.
  EXPECT_FALSE(other.SetRow(4));
  EXPECT_TRUE(other.SetRow(3));
  EXPECT_EQ(other.GetCell("b"), "of it");
  // Row 3 is the last of 4, so the cursor stays there and the same index comes back.
  EXPECT_EQ(other.NextRow(), 3u);
  EXPECT_TRUE(other.SetRow(1));
  EXPECT_EQ(other.GetCell("a"), "");
  EXPECT_EQ(other.GetCell("missing"), "");
  EXPECT_EQ(other.NextRow(), 2u);
  EXPECT_EQ(other.GetCell("b"), "two lines ");
}

// Every character 10 units wide.
int Width(std::string_view text) { return static_cast<int>(text.size()) * 10; }

// At 10 units a character, width 50 holds five characters, so a long word gives four letters and
// an added hyphen per line, and its last piece gets none. A hyphen already in the text is a break
// point and is not doubled. Unlike WrapText, an empty text yields one empty line.
TEST(WrapToWidthTest, BreaksAtBlanksAndHyphensAndAlwaysEnds) {
  const struct {
    const char* text;
    int width;
    Lines lines;
  } cases[] = {
      {"", 100, {""}},
      {"short", 100, {"short"}},
      {"one two three", 80, {"one two ", "three"}},
      {"well-known fact", 60, {"well-", "known ", "fact"}},
      {"abcdefghijkl", 50, {"abcd-", "efgh-", "ijkl"}},  // a word wider than the line
      {"ab abcdefghij", 50, {"ab ", "abcd-", "efgh-", "ij"}},
      {"abc", 0, {"a", "b", "c"}},  // no width: one character a line
      {"abc", -5, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.width));
    std::array<std::string, kgui::kWrapLines> lines;
    const int count = kgui::WrapToWidth(lines, c.text, c.width, Width);
    // Must be fatal: count bounds the iterator range built on the next line.
    ASSERT_EQ(count, static_cast<int>(c.lines.size()));
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + count), c.lines);
  }
}

TEST(WrapToWidthTest, StopsAfterTwentyLinesWithTheTextInOrder) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i % 10) + " ";
  std::array<std::string, kgui::kWrapLines> lines;
  EXPECT_EQ(kgui::WrapToWidth(lines, text, 60, Width), 20);
  EXPECT_EQ(lines[0], "word0 ");
  EXPECT_EQ(lines[19], "word9 ");
  // A long word's pieces keep every character in order, each piece no wider than the line.
  const std::string word(95, 'x');
  const int count = kgui::WrapToWidth(lines, word, 100, Width);
  std::string joined;
  for (int i = 0; i < count; ++i) {
    EXPECT_LE(Width(lines[i]), 100) << lines[i];
    // Every piece but the last ends in an added hyphen, which is removed before joining.
    joined += i + 1 < count ? lines[i].substr(0, lines[i].size() - 1) : lines[i];
  }
  EXPECT_EQ(joined, word);
}

TEST(PageLayoutTest, QuantitiesOfAPage) {
  const kgui::PageLayout p =
      kgui::PageLayout::Make(4800, 6800, 80, kgui::PageLayout::MarginOf(4800));
  EXPECT_EQ(p.M, 288);
  EXPECT_EQ(p.t, 20);
  EXPECT_EQ(p.u, 14);
  EXPECT_EQ(p.R, 100);
  EXPECT_EQ(p.a5, 240);
  EXPECT_EQ(p.a20, 960);
  EXPECT_EQ(p.a65, 3120);
  EXPECT_EQ(p.X0, 298);
  EXPECT_EQ(p.Y0, 230);
  EXPECT_EQ(p.X1, 4790);
  EXPECT_EQ(p.Y1, 6630);
  EXPECT_EQ(p.TW, 4492);
  EXPECT_EQ(p.TH, 6400);
  // 4492 * 40 / 100 is 1796.8, cut to 1796. Dividing first would give 44 * 40 = 1760.
  EXPECT_EQ(p.Col(40), 298 + 1796);  // multiplied first, then divided
  // Cuts towards zero, where rounding down would give -3.
  EXPECT_EQ(kgui::Trunc(-2.7), -2);
}

}  // namespace
