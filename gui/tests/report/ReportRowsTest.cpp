// What the rows of the three result tables take from the items of the two channels: which
// item gives a line its texts, which channel's item gives which cell, and what a channel
// without an item at an index leaves out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppSettings.h"
#include "ReportTestSupport.h"
#include "kplatform/MessageBox.h"

namespace {

using kengine::NodeTree;
using kengine::Project;
using kengine::ResultItem;

using kgui::RecordingCanvas;
using kgui::testing::MakeItem;
using kgui::testing::MakeNode;
using kgui::testing::RecordedReport;

// The pages of the three tables in a report of a project without groups of its own.
constexpr int kElectricalPage = 7;
constexpr int kProtocolPage = 8;
constexpr int kNoisePage = 9;

// Texts of a page drawn at x from y on, in drawing order.
std::vector<std::string> ColumnTexts(const RecordingCanvas& dc, int page, int x, int y) {
  std::vector<std::string> texts;
  for (const auto* call : dc.TextCalls(page))
    if (call->x0 == x && call->y0 >= y) texts.push_back(call->text);
  return texts;
}

class ReportRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    theSettings = AppSettings{};
    project_.name = "Проверка ОУ";
    project_.tree = MakeNode("Корень", 0, NodeTree::kHierarchy);
  }
  void TearDown() override { theSettings = AppSettings{}; }

  // The report of one group of that kind holding the node.
  void Print(int kind, const NodeTree& node) {
    NodeTree group = MakeNode("Группа", kind, NodeTree::kHierarchy, true, 1, 1);
    group.children = {node};
    project_.tree.children = {group};
    job_ = std::make_unique<RecordedReport>(&project_);
    ASSERT_TRUE(job_->Print());
  }
  const RecordingCanvas& Canvas() const { return *job_->canvas; }

  platform::ScriptedPresenter boxes_;
  Project project_;
  std::unique_ptr<RecordedReport> job_;
};

ResultItem Measured(const std::string& name, const std::string& range, const std::string& unit,
                    const std::string& value) {
  ResultItem item = MakeItem(name, 0);
  item.electrical = true;
  item.range = range;
  item.unit = unit;
  item.value = value;
  return item;
}

// The line's texts and its range and unit come from A's item where A has one, else from B's;
// a value only from an electrical item of its own channel; an information item without a text
// makes no line, and hides B's item of its index.
TEST_F(ReportRowsTest, ElectricalLinesTakeEachCellFromItsChannel) {
  NodeTree test = MakeNode("Измерения", NodeTree::kElectric, NodeTree::kUndertest, true, 1, 1);
  ResultItem counted = MakeItem("Счёт", 0);
  counted.value = "99";  // no measurement: its value is not shown
  ResultItem silent = MakeItem("", 2);
  silent.information = true;
  test.result.itemsA = {counted, silent};
  ResultItem onlyB = Measured("Ток Б", "0-1", "А", "0,5");
  onlyB.suffix = "Конец Б";
  test.result.itemsB = {Measured("Напряжение Б", "1-2", "В", "1,5"), MakeItem("Скрытый", 0), onlyB};
  Print(NodeTree::kElectric, test);
  const RecordingCanvas& dc = Canvas();
  EXPECT_EQ(ColumnTexts(dc, kElectricalPage, 312, 570),
            (std::vector<std::string>{"Группа", "", "", "Измерения", "", "", "Счёт", "", "Ток Б",
                                      "", "Конец Б"}));
  EXPECT_EQ(dc.FindText(kElectricalPage, "99"), nullptr);
  ASSERT_NE(dc.FindText(kElectricalPage, "1,5"), nullptr) << "B's own measured value";
  EXPECT_EQ(dc.FindText(kElectricalPage, "1,5")->x0, 312 + 3593);
  EXPECT_EQ(dc.FindText(kElectricalPage, "1-2"), nullptr) << "A's item gives the range";
  EXPECT_EQ(dc.FindText(kElectricalPage, "Скрытый"), nullptr);
  const auto* onlyBLine = dc.FindText(kElectricalPage, "Ток Б");
  ASSERT_NE(onlyBLine, nullptr);
  for (const char* text : {"0-1", "А", "0,5"}) {
    const auto* call = dc.FindText(kElectricalPage, text);
    ASSERT_NE(call, nullptr) << text;
    EXPECT_EQ(call->y0, onlyBLine->y0) << text;
  }
}

// Where only B has the last item, its closing text ends the node.
TEST_F(ReportRowsTest, ProtocolClosingTextComesFromBWhereAHasNoLastItem) {
  NodeTree test = MakeNode("Обмен", NodeTree::kProtocol, NodeTree::kUndertest, true, 1, 1);
  ResultItem first = MakeItem("Первое", 0);
  first.suffix = "Не последнее";
  ResultItem last = MakeItem("Последнее", 0);
  last.suffix = "Итог Б";
  test.result.itemsA = {first};
  test.result.itemsB = {first, last};
  Print(NodeTree::kProtocol, test);
  const RecordingCanvas& dc = Canvas();
  const auto* closing = dc.FindText(kProtocolPage, "Итог Б");
  const auto* lastLine = dc.FindText(kProtocolPage, "Последнее");
  ASSERT_NE(closing, nullptr);
  ASSERT_NE(lastLine, nullptr);
  EXPECT_GT(closing->y0, lastLine->y0);
  EXPECT_EQ(dc.FindText(kProtocolPage, "Не последнее"), nullptr);
}

// Each channel's information item opens with its own channel's line; the counts are the
// messages and the errors, never the busy replies.
TEST_F(ReportRowsTest, NoiseLinesNameTheirChannelAndCountMessagesAndErrors) {
  NodeTree test = MakeNode("Помехи", NodeTree::kNoise, NodeTree::kUndertest, true, 1, 1);
  ResultItem a = MakeItem("Слова А", 0);
  a.information = true;
  a.total = 1000;
  a.errors = 4;
  a.busy = 9;
  ResultItem b = a;
  b.messageName = "Слова Б";
  b.total = 2000;
  b.errors = 5;
  b.busy = 8;
  test.result.itemsA = {a};
  test.result.itemsB = {b};
  Print(NodeTree::kNoise, test);
  const RecordingCanvas& dc = Canvas();
  EXPECT_EQ(ColumnTexts(dc, kNoisePage, 312, 470),
            (std::vector<std::string>{"", "", "  Канал А : ", "", "Слова А", "", "  Канал Б : ", "",
                                      "Слова Б", ""}));
  for (const char* busy : {"9", "8"}) EXPECT_EQ(dc.FindText(kNoisePage, busy), nullptr) << busy;
  // Each line's errors stand right of its messages.
  for (const auto& [messages, errors] : {std::pair{"1000", "4"}, std::pair{"2000", "5"}}) {
    const auto* total = dc.FindText(kNoisePage, messages);
    const auto* failed = dc.FindText(kNoisePage, errors);
    ASSERT_NE(total, nullptr) << messages;
    ASSERT_NE(failed, nullptr) << errors;
    EXPECT_EQ(failed->y0, total->y0);
    EXPECT_GT(failed->x0, total->x0);
  }
}

}  // namespace
