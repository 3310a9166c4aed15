// Where the result tables break their pages, on the recording canvas: between rows, so that a
// heading stays with its first item and an item's lines stay on one page; only a row taller
// than a page is split.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AppSettings.h"
#include "ReportTestSupport.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

namespace {

using kengine::NodeTree;
using kengine::Project;
using kengine::ResultItem;

using kgui::RecordingCanvas;
using kgui::testing::MakeItem;
using kgui::testing::MakeNode;
using kgui::testing::RecordedReport;

// Where a text landed: its page and its line on that page below the table's header.
struct Place {
  int page = 0;
  int row = -1;
  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << "page " << place.page << " row " << place.row;
}

// The first text equal to text at x, on any page; b is the table's first-row position.
Place PlaceOf(const RecordingCanvas& dc, const std::string& text, int x, int b) {
  for (const auto& call : dc.Calls())
    if (call.op == RecordingCanvas::Op::Text && call.x0 == x && call.text == text)
      return {call.page, (call.y0 - b) / kgui::testing::kLineHeight};
  return {};
}

// A protocol item of three count lines whose counts name it: "В:n", "О:n", "З:n".
ResultItem CountedItem(int n) {
  ResultItem item = MakeItem("Сообщение " + std::to_string(n), 0);
  item.messageText = "1-R-1-1";
  item.total = n;
  item.errors = n;
  item.busy = n;
  return item;
}

NodeTree ProtocolTest(const std::string& name, int firstItem, int items) {
  NodeTree test = MakeNode(name, NodeTree::kProtocol, NodeTree::kUndertest, true, 1, 1);
  for (int n = firstItem; n < firstItem + items; ++n) {
    test.result.itemsA.push_back(CountedItem(n));
    test.result.itemsB.push_back(CountedItem(n));
  }
  return test;
}

class ReportPageBreaksTest : public testing::Test {
 protected:
  void SetUp() override {
    theSettings = AppSettings{};
    project_.name = "Проект";
    project_.tree = MakeNode("Корень", 0, NodeTree::kHierarchy);
  }
  void TearDown() override { theSettings = AppSettings{}; }

  platform::ScriptedPresenter boxes_;
  Project project_;
};

// The protocol table starts at 670 on page 8 and holds 72 lines a page; its name column is 38
// characters wide. The group takes lines 0 to 3 and a first test of m items lines 4 to 3m + 8,
// its item n at line 3n + 5. Then comes, directly or under a subgroup of four lines, the test
// whose page break is looked at: two empty lines, a heading of two lines, an empty line and
// three items.
TEST_F(ReportPageBreaksTest, AProtocolPageBreaksBetweenRows) {
  const std::string heading = "5.2.1.3.1 Ошибки в командном слове при приёме";
  const std::string headingFirst = "5.2.1.3.1 Ошибки в командном слове ";
  const std::string headingSecond = "при приёме";
  constexpr int kB = 670, kDescr = 312, kCounts = 312 + 2156;
  const struct {
    const char* what;
    int fillerItems;
    bool underSubgroup;
    Place subgroup;  // where the subgroup's heading lands; none without one
    Place heading;   // where the test's heading begins
    Place items[3];  // where the test's items begin
  } cases[] = {
      {"the heading's two lines fall across the break",
       20,
       false,
       {},
       {9, 0},
       {{9, 3}, {9, 6}, {9, 9}}},
      {"the heading fits, its first item does not",
       19,
       false,
       {},
       {9, 0},
       {{9, 3}, {9, 6}, {9, 9}}},
      {"the second item's counts fall across the break",
       18,
       false,
       {},
       {8, 65},
       {{8, 68}, {9, 0}, {9, 3}}},
      {"the third item's counts fall across the break",
       17,
       false,
       {},
       {8, 62},
       {{8, 65}, {8, 68}, {9, 0}}},
      {"the break falls on empty lines: nothing moves",
       21,
       false,
       {},
       {9, 2},
       {{9, 5}, {9, 8}, {9, 11}}},
      {"a subgroup's heading on the last line goes with its test",
       20,
       true,
       {9, 0},
       {9, 4},
       {{9, 7}, {9, 10}, {9, 13}}},
      {"a subgroup's heading fits, its test's heading does not",
       18,
       true,
       {9, 0},
       {9, 4},
       {{9, 7}, {9, 10}, {9, 13}}},
      {"a subgroup and its test's first item fit",
       16,
       true,
       {8, 59},
       {8, 63},
       {{8, 66}, {8, 69}, {9, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodeTree group =
        MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
    group.children.push_back(ProtocolTest("Заполнение", 1, c.fillerItems));
    NodeTree test = ProtocolTest(heading, 1001, 3);
    if (c.underSubgroup) {
      NodeTree subgroup =
          MakeNode("Подгруппа", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
      subgroup.children.push_back(std::move(test));
      group.children.push_back(std::move(subgroup));
    } else {
      group.children.push_back(std::move(test));
    }
    project_.tree.children = {group};
    RecordedReport job(&project_);
    ASSERT_TRUE(job.Print());
    const RecordingCanvas& dc = *job.canvas;
    EXPECT_EQ(dc.PageCount(), 10);

    EXPECT_EQ(PlaceOf(dc, "Подгруппа", kDescr, kB), c.subgroup);
    EXPECT_EQ(PlaceOf(dc, headingFirst, kDescr, kB), c.heading);
    EXPECT_EQ(PlaceOf(dc, headingSecond, kDescr, kB), (Place{c.heading.page, c.heading.row + 1}));
    // The rows before the break stay where they were; every item's lines share a page.
    for (int n = 1; n <= c.fillerItems; ++n) {
      EXPECT_EQ(PlaceOf(dc, "В:" + std::to_string(n), kCounts, kB), (Place{8, 3 * n + 5})) << n;
    }
    for (int i = 0; i < 3; ++i) {
      const std::string n = std::to_string(1001 + i);
      SCOPED_TRACE(n);
      EXPECT_EQ(PlaceOf(dc, "Сообщение " + n, kDescr, kB), c.items[i]);
      EXPECT_EQ(PlaceOf(dc, "В:" + n, kCounts, kB), c.items[i]);
      EXPECT_EQ(PlaceOf(dc, "З:" + n, kCounts, kB), (Place{c.items[i].page, c.items[i].row + 2}));
    }
  }
}

// An item of 80 lines cannot share a page with anything: it begins where it is, right after
// its heading, and goes on on the next page, where the rows after it go on as before.
TEST_F(ReportPageBreaksTest, ARowTallerThanAPageIsTheOnlyOneSplit) {
  constexpr int kB = 670, kDescr = 312, kCounts = 312 + 2156;
  // 80 lines of the name column, 38 characters each, each numbered.
  std::string tall;
  for (int i = 1; i <= 80; ++i) tall += platform::Format("%02d", i) + std::string(35, '.') + " ";
  NodeTree group = MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
  NodeTree test = ProtocolTest("Длинный", 1, 2);
  test.result.itemsA[0].messageName = tall;
  group.children.push_back(std::move(test));
  project_.tree.children = {group};
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  const auto line = [](int i) { return platform::Format("%02d", i) + std::string(35, '.') + " "; };
  EXPECT_EQ(PlaceOf(dc, "Длинный", kDescr, kB), (Place{8, 2 + 4}));
  EXPECT_EQ(PlaceOf(dc, line(1), kDescr, kB), (Place{8, 8}));
  EXPECT_EQ(PlaceOf(dc, "З:1", kCounts, kB), (Place{8, 10}));
  EXPECT_EQ(PlaceOf(dc, line(64), kDescr, kB), (Place{8, 71}));
  EXPECT_EQ(PlaceOf(dc, line(65), kDescr, kB), (Place{9, 0}));
  EXPECT_EQ(PlaceOf(dc, line(80), kDescr, kB), (Place{9, 15}));
  EXPECT_EQ(PlaceOf(dc, "В:2", kCounts, kB), (Place{9, 16}));
  EXPECT_EQ(dc.PageCount(), 10);
}

// The electrical table starts at 570 on page 7 and holds 73 lines a page: its group takes lines
// 0 to 2, a first test of m measurements lines 3 to 2m + 6, then the test looked at has its
// heading, two empty lines, a measurement, an empty line and the last measurement with its
// closing text after an empty line. The noise table starts at 470 on page 9 and holds 75 lines:
// its group takes line 0, each test of k one-line tests three lines, then a test whose channel
// line opens its first item, two lines further down.
TEST_F(ReportPageBreaksTest, ElectricalAndNoiseRowsKeepTheirLinesTogether) {
  constexpr int kElectrical = 570, kNoise = 470, kDescr = 312;
  const auto measurement = [](const std::string& name) {
    ResultItem item = MakeItem(name, 0);
    item.electrical = true;
    item.value = "5,0";
    return item;
  };
  const struct {
    const char* what;
    int fillers;
    Place heading, first, last, closing;
  } electrical[] = {
      {"the heading on the foot of the page, its measurement on the next",
       32,
       {8, 0},
       {8, 3},
       {8, 5},
       {8, 7}},
      {"the last measurement fits, its closing text does not",
       30,
       {7, 67},
       {7, 70},
       {8, 0},
       {8, 2}},
      {"the break falls on an empty line: nothing moves", 31, {7, 69}, {7, 72}, {8, 1}, {8, 3}},
  };
  for (const auto& c : electrical) {
    SCOPED_TRACE(c.what);
    NodeTree group =
        MakeNode("Электрические", NodeTree::kElectric, NodeTree::kHierarchy, true, 1, 1);
    NodeTree filler = MakeNode("Заполнение", NodeTree::kElectric, NodeTree::kUndertest);
    for (int n = 1; n <= c.fillers; ++n)
      filler.result.itemsA.push_back(measurement("Замер " + std::to_string(n)));
    NodeTree test = MakeNode("Напряжение", NodeTree::kElectric, NodeTree::kUndertest);
    test.result.itemsA = {measurement("Первый"), measurement("Последний")};
    test.result.itemsA.back().suffix = "Конец замеров";
    group.children = {filler, test};
    project_.tree.children = {group};
    RecordedReport job(&project_);
    ASSERT_TRUE(job.Print());
    const RecordingCanvas& dc = *job.canvas;
    EXPECT_EQ(PlaceOf(dc, "Замер " + std::to_string(c.fillers), kDescr, kElectrical),
              (Place{7, 2 * c.fillers + 4}));
    EXPECT_EQ(PlaceOf(dc, "Напряжение", kDescr, kElectrical), c.heading);
    EXPECT_EQ(PlaceOf(dc, "Первый", kDescr, kElectrical), c.first);
    EXPECT_EQ(PlaceOf(dc, "Последний", kDescr, kElectrical), c.last);
    EXPECT_EQ(PlaceOf(dc, "Конец замеров", kDescr, kElectrical), c.closing);
  }

  const struct {
    const char* what;
    int fillers;
    Place channel, item;
  } noise[] = {
      {"the channel's line on the last line", 24, {10, 0}, {10, 2}},
      {"the channel's line and its item fit", 23, {9, 71}, {9, 73}},
  };
  for (const auto& c : noise) {
    SCOPED_TRACE(c.what);
    NodeTree group = MakeNode("Помехи", NodeTree::kNoise, NodeTree::kHierarchy, true, 1, 1);
    for (int n = 1; n <= c.fillers; ++n) {
      NodeTree filler = MakeNode("Тест", NodeTree::kNoise, NodeTree::kUndertest);
      filler.result.itemsA = {MakeItem("Проверка " + std::to_string(n), 0)};
      group.children.push_back(std::move(filler));
    }
    NodeTree test = MakeNode("Каналы", NodeTree::kNoise, NodeTree::kUndertest);
    ResultItem start = MakeItem("Начало", 2);
    start.information = true;
    test.result.itemsA = {start, MakeItem("Слова", 0)};
    group.children.push_back(std::move(test));
    project_.tree.children = {group};
    RecordedReport job(&project_);
    ASSERT_TRUE(job.Print());
    const RecordingCanvas& dc = *job.canvas;
    EXPECT_EQ(PlaceOf(dc, "Проверка " + std::to_string(c.fillers), kDescr, kNoise),
              (Place{9, 3 * c.fillers - 1}));
    EXPECT_EQ(PlaceOf(dc, "  Канал А : ", kDescr, kNoise), c.channel);
    EXPECT_EQ(PlaceOf(dc, "Начало", kDescr, kNoise), c.item);
  }
}

}  // namespace
