// The report as a print job on the recording canvas: its pages, frames and footers, the
// operator's cancel, and what the printer's failures show.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "AppSettings.h"
#include "ReportTestSupport.h"
#include "kplatform/MessageBox.h"

namespace {

using kengine::Configuration;
using kengine::NodeTree;
using kengine::Project;
using kengine::ResultItem;

using kgui::RecordingCanvas;
using kgui::testing::RecordedReport;
using Op = RecordingCanvas::Op;

class ReportPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    theSettings = AppSettings{};
    theSettings.Caption = "Стенд проверки";
    project_.name = "Проект";
    project_.tree = kgui::testing::MakeNode("Корень", 0, NodeTree::kHierarchy);
  }
  void TearDown() override { theSettings = AppSettings{}; }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes_.Shown()) texts.push_back(box.text);
    return texts;
  }

  platform::ScriptedPresenter boxes_;
  Project project_;
};

TEST_F(ReportPrintTest, WithoutARootNothingIsAskedAndTheAnswerIsFalse) {
  int asked = 0;
  PrintReport report([&] {
    ++asked;
    return std::unique_ptr<kgui::ReportCanvas>();
  });
  EXPECT_FALSE(report.SetRoot(nullptr));
  EXPECT_FALSE(report.Print());
  EXPECT_EQ(asked, 0);
  // A cancelled dialog prints nothing and still answers true.
  EXPECT_TRUE(report.SetRoot(&project_.tree));
  EXPECT_TRUE(report.Print());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(report.Canvas(), nullptr);
  EXPECT_EQ(report.PageNumber(), 0);
  EXPECT_TRUE(Boxes().empty());
}

// A tree without test groups: the title page, five pages of the appendix and one page per
// result table with its header and no rows; every page framed and numbered.
TEST_F(ReportPrintTest, AProjectWithoutGroupsPrintsNinePages) {
  project_.stopTime = "12:34:56";
  project_.stopDate = "01-02-2026";
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  ASSERT_EQ(dc.PageCount(), 9);
  EXPECT_EQ(dc.CountOf(Op::EndPage), 9);
  ASSERT_EQ(dc.Calls().front().op, Op::StartDoc);
  EXPECT_EQ(dc.Calls().front().text, PrintReport::kDocumentName);
  EXPECT_EQ(dc.Calls().back().op, Op::EndDoc);
  EXPECT_TRUE(Boxes().empty());

  for (int page = 1; page <= 9; ++page) {
    SCOPED_TRACE(page);
    // Footer: page number in the right cell, the end of the last run in the middle one.
    const auto* number = dc.FindText(page, " Страница № " + std::to_string(page));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->x0, 4790 - 960 + 28);
    EXPECT_EQ(number->y0, 6780 - 120);
    const auto* time = dc.FindText(page, "12:34:56");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->x0, 4790 - 1920 + 28);
    EXPECT_EQ(time->y0, 6790 - 160 - 10);
    ASSERT_NE(dc.FindText(page, "01-02-2026"), nullptr);
    EXPECT_EQ(dc.FindText(page, "01-02-2026")->y0, 6790 - 80 - 10);
    // Header: caption, owner, logo.
    const auto* caption = dc.FindText(page, "Стенд проверки");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->x0, 288 + 10 + 440 + 240 + 56);
    EXPECT_EQ(caption->y0, 30);
    const auto* owner = dc.FindText(page, " Владелец ПАК : ");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->y0, 160);
    // The border, the header's bottom (the top of the text area) and the binding strip.
    const auto lines = dc.Lines(page);
    const auto has = [&](int x0, int y0, int x1, int y1) {
      for (const auto* l : lines)
        if (l->x0 == x0 && l->y0 == y0 && l->x1 == x1 && l->y1 == y1) return true;
      return false;
    };
    EXPECT_TRUE(has(10, 10, 4790, 10));
    EXPECT_TRUE(has(10, 6790, 4790, 6790));
    EXPECT_TRUE(has(298, 230, 4790, 230));
    EXPECT_TRUE(has(298, 10, 298, 6790));
    EXPECT_TRUE(has(298, 6790 - 160 - 20, 4790, 6790 - 160 - 20));  // the footer's top
  }
  // Lines are 5 units wide from the first frame on.
  const auto firstLine = std::find_if(dc.Calls().begin(), dc.Calls().end(),
                                      [](const auto& call) { return call.op == Op::Line; });
  const auto pen = std::find_if(dc.Calls().begin(), firstLine,
                                [](const auto& call) { return call.op == Op::Pen; });
  ASSERT_NE(pen, firstLine);
  EXPECT_EQ(pen->x0, 5);
  int logos = 0;
  for (const auto& call : dc.Calls())
    if (call.op == Op::Logo) {
      ++logos;
      EXPECT_EQ(call.x0, 312);
      EXPECT_EQ(call.y0, 30);
      EXPECT_EQ(call.x1, 420);
      EXPECT_EQ(call.y1, 180);
    }
  EXPECT_EQ(logos, 9);

  // Pages 2 to 6: parameters, the three grids, the abbreviations.
  const auto* heading = dc.FindText(2, "ПАРАМЕТРЫ И УСТАНОВКИ");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->x0, 2094);
  EXPECT_EQ(heading->y0, 422);
  ASSERT_NE(dc.FindText(2, "Адрес ОУ : 1"), nullptr);
  EXPECT_EQ(dc.FindText(2, "Адрес ОУ : 1")->y0, 550 + 300);
  EXPECT_NE(dc.FindText(3, "Достоверные допустимые негрупповые КС на приём"), nullptr);
  EXPECT_NE(dc.FindText(4, "Достоверные допустимые негрупповые КС на передачу"), nullptr);
  EXPECT_NE(dc.FindText(5, "Достоверные допустимые групповые КС на приём"), nullptr);
  for (int page = 3; page <= 5; ++page)
    EXPECT_NE(dc.FindText(page, "ПАРАМЕТРЫ И УСТАНОВКИ"), nullptr);
  EXPECT_NE(dc.FindText(6, "ОСНОВНЫЕ СОКРАЩЕНИЯ :"), nullptr);
  const auto* first = dc.FindText(6, "АЗ");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->y0, 550 + 2 * 100);  // after the table's opening empty line
  const auto* last = dc.FindText(6, "- частично пройденная группа тестов");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->y0, 550 + 27 * 100);
  EXPECT_EQ(last->x0, 298 + 1123);

  // Pages 7 to 9: a table header each, and no row: only the frame's six texts and the labels.
  const struct {
    int page;
    const char* label;
    std::size_t labels;
  } tables[] = {{7, "  Пункт ГОСТ Р 51765-2001", 13},
                {8, "Пункт ГОСТ Р 51765-2001", 15},
                {9, " Тест на помехоустойчивость (п.7.1)", 5}};
  for (const auto& table : tables) {
    SCOPED_TRACE(table.page);
    EXPECT_NE(dc.FindText(table.page, table.label), nullptr);
    EXPECT_EQ(dc.Texts(table.page).size(), 6 + table.labels);
  }
}

TEST_F(ReportPrintTest, PrinterFailuresAreReportedAndTheJobRunsToItsEnd) {
  const struct {
    const char* what;
    bool startDoc, endDoc;
    std::set<int> endPage;
    std::vector<std::string> boxes;
  } cases[] = {
      // The result tables do not check their pages.
      {"pages and the end",
       false,
       true,
       {1, 3, 8},
       {"Error EndPage", "Error EndPage", "Error EndDoc"}},
      // A document that never started is said once, whatever fails after it.
      {"the start", true, true, {1, 2, 3}, {"Error StartDoc"}},
  };
  RecordedReport clean(&project_);
  ASSERT_TRUE(clean.Print());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.Clear();
    RecordedReport job(&project_);
    job.prepare = [&c](RecordingCanvas& dc) {
      dc.failStartDoc = c.startDoc;
      dc.failEndDoc = c.endDoc;
      dc.failEndPage = c.endPage;
    };
    ASSERT_TRUE(job.Print());
    EXPECT_EQ(job.canvas->PageCount(), 9);
    EXPECT_EQ(job.canvas->CountOf(Op::Text), clean.canvas->CountOf(Op::Text))
        << "every section still drew";
    EXPECT_EQ(job.canvas->Calls().back().op, Op::EndDoc);
    EXPECT_EQ(Boxes(), c.boxes);
    for (const auto& box : boxes_.Shown()) EXPECT_EQ(box.type, platform::MB_OK);
  }
}

TEST_F(ReportPrintTest, EveryJobNumbersItsPagesFromOne) {
  for (int job = 0; job < 2; ++job) {
    RecordedReport report(&project_);
    ASSERT_TRUE(report.Print());
    EXPECT_NE(report.canvas->FindText(1, " Страница № 1"), nullptr);
    EXPECT_NE(report.canvas->FindText(9, " Страница № 9"), nullptr);
    EXPECT_EQ(report.report.PageNumber(), 9);
  }
}

// Without a run since the load the middle footer cell stays empty, and without a project the
// report still prints its pages.
TEST_F(ReportPrintTest, WithoutARunOrAProjectTheFooterCellIsEmpty) {
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  std::vector<std::string> cell;
  for (const auto* call : job.canvas->TextCalls(1))
    if (call->x0 == 4790 - 1920 + 28) cell.push_back(call->text);
  EXPECT_EQ(cell, (std::vector<std::string>{"", ""}));

  PrintReport bare([] { return std::make_unique<RecordingCanvas>(4800, 6800, 40, 80); });
  ASSERT_TRUE(bare.SetRoot(&project_.tree));
  ASSERT_TRUE(bare.Print());
  EXPECT_EQ(bare.PageNumber(), 9);
}

}  // namespace
