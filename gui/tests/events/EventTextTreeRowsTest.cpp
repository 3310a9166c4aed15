/*
 * Checks how event text is cut into rows and how a collapsible tree maps its rows to the items on
 * show. The wrapping tests compare whole row lists, then strip the added blanks to prove that no
 * text is lost. The tree tests use a fixture that is itself the listener: it replays each
 * notification into a list of its own, which is compared with the tree's answers whenever the
 * shown rows are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventText.h"
#include "TreeRows.h"

namespace {

using kgui::TreeRows;
using kgui::WrapEventText;
using Rows = std::vector<std::string>;

std::string Words(int count, const std::string& word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " " : "") + word;
  return text;
}

TEST(EventText, SplitsAtLineFeedsAndWrapsBelowSixtyTwo) {
  const std::string long100(100, 'x');
  struct Case {
    const char* what;
    std::string text;
    Rows rows;
  };
  const std::string sixtyOne = std::string(30, 'a') + " " + std::string(30, 'b');
  const std::string sixtyTwo = std::string(30, 'a') + " " + std::string(31, 'b');
  // The blank at a break stays at the end of its row and the next row gains one of its own, so 30
  // + 1 + 31 characters become rows of 31 and 32. In the last case 62 of the 100 x's come before
  // the bullet and 38 move on.
  const Case cases[] = {
      {"short", "Проект загружен", {"Проект загружен"}},
      {"61 characters stay one row", sixtyOne, {sixtyOne}},
      {"62 characters wrap", sixtyTwo, {std::string(30, 'a') + " ", " " + std::string(31, 'b')}},
      {"no blank: one row however long", long100, {long100}},
      {"line feed part unchanged", long100 + "\nend", {long100, "end"}},
      {"empty text", "", {""}},
      {"trailing line feed", "line\n", {"line", ""}},
      {"long word is cut with a bullet",
       long100 + " tail",
       {std::string(62, 'x') + "•", " " + std::string(38, 'x') + " tail"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WrapEventText(c.text), c.rows);
  }
}

TEST(EventText, WrappedRowsAreWholeWordsAndContinuationsStartWithABlank) {
  const std::string text = Words(30, "слово");  // 30 * 5 + 29 = 179 characters
  const Rows rows = WrapEventText("заголовок\n" + text);
  // The heading plus at least three rows: two rows below 64 hold at most 126 of the 179
  // characters.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0], "заголовок");
  EXPECT_NE(rows[1].front(), ' ');  // the first wrapped row has no leading blank
  std::string joined;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LT(rows[i].size(), 64u) << rows[i];
    if (i > 1) {
      EXPECT_EQ(rows[i].front(), ' ');
      // Only the added blank is dropped; the original one still ends the row before.
      joined += rows[i].substr(1);
    } else {
      joined += rows[i];
    }
  }
  EXPECT_EQ(joined, text);
}

// A tree: root(0) { g1(1) { t1(2), t2(2) }, g2(1) { t3(2) } }.
class TreeRowsTest : public testing::Test, public kgui::TreeRowListener {
 protected:
  void SetUp() override {
    // The listener is set before the first node, or the mirror would miss the root's insertion.
    rows_.SetListener(this);
    for (int depth : {0, 1, 2, 2, 1, 2}) rows_.AddNode(depth, depth, nullptr);
  }
  // Items are positions among the shown rows, so an insertion or removal shifts those after it.
  void RowInserted(int item, int row) override { shown_.insert(shown_.begin() + item, row); }
  void RowRemoved(int item) override { shown_.erase(shown_.begin() + item); }
  void AllRemoved() override { shown_.clear(); }

  std::vector<int> Shown() const {
    std::vector<int> rows;
    for (int i = 0; i < rows_.ItemCount(); ++i) rows.push_back(rows_.RowOfItem(i));
    EXPECT_EQ(rows, shown_) << "the widget's mirror went out of step";
    return rows;
  }

  TreeRows rows_;
  // Indexed by item, holds row numbers: with g1 collapsed it is 0, 1, 4, 5.
  std::vector<int> shown_;
};

TEST_F(TreeRowsTest, OnlyTheRootShowsAfterFillingAndExpandingShowsTheWholeSubtree) {
  EXPECT_EQ(Shown(), (std::vector<int>{0}));
  EXPECT_TRUE(rows_.Row(0).collapsed);
  rows_.Toggle(0);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  for (int row = 0; row < rows_.RowCount(); ++row) EXPECT_FALSE(rows_.Row(row).collapsed);
}

TEST_F(TreeRowsTest, CollapseHidesDeeperItemsAndReExpandShowsEverythingAgain) {
  rows_.Expand(0);
  rows_.Toggle(1);  // collapse g1
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 4, 5}));
  EXPECT_TRUE(rows_.Row(1).collapsed);
  rows_.Collapse(0);
  EXPECT_EQ(Shown(), (std::vector<int>{0}));
  EXPECT_TRUE(rows_.Row(1).collapsed);  // descendants keep their flags
  rows_.Expand(0);
  EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_FALSE(rows_.Row(1).collapsed);
}

TEST_F(TreeRowsTest, ParentsAndDeeperItemsAndMissingItems) {
  rows_.Expand(0);
  EXPECT_EQ(rows_.ParentItem(3), 1);
  EXPECT_EQ(rows_.ParentItem(5), 4);
  EXPECT_EQ(rows_.ParentItem(1), 0);
  EXPECT_EQ(rows_.ParentItem(0), -1);
  // Stops at item 4, which is no deeper than item 1.
  EXPECT_EQ(rows_.DeeperItemsAfter(1), (std::vector<int>{2, 3}));
  EXPECT_EQ(rows_.DeeperItemsAfter(2), (std::vector<int>{}));
  EXPECT_EQ(rows_.RowOfItem(6), -1);
  EXPECT_EQ(rows_.RowOfItem(-1), -1);
  rows_.Toggle(17);  // no such item: nothing happens
  rows_.Collapse(1);
  // Row 2 is hidden under g1, so row 4 moves up to item 2.
  EXPECT_EQ(rows_.ItemOfRow(2), -1);
  EXPECT_EQ(rows_.ItemOfRow(4), 2);
  rows_.DeleteAllRows();
  EXPECT_EQ(rows_.RowCount(), 0);
  EXPECT_EQ(Shown(), (std::vector<int>{}));
}

}  // namespace
