// What the report's sections print, on the recording canvas: the title page, the appendix
// with the terminal's configuration, and the three result tables with their page breaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppSettings.h"
#include "ReportTestSupport.h"
#include "kplatform/MessageBox.h"

namespace {

using kengine::Configuration;
using kengine::NodeTree;
using kengine::Project;
using kengine::ResultItem;

using kgui::RecordingCanvas;
using kgui::testing::MakeItem;
using kgui::testing::MakeNode;
using kgui::testing::RecordedReport;

// Texts of a page drawn at x from y on (below the table's header), in drawing order.
std::vector<std::string> ColumnTexts(const RecordingCanvas& dc, int page, int x, int y) {
  std::vector<std::string> texts;
  for (const auto* call : dc.TextCalls(page))
    if (call->x0 == x && call->y0 >= y) texts.push_back(call->text);
  return texts;
}

// The first text of the page at x.
const RecordingCanvas::Call* TextAt(const RecordingCanvas& dc, int page, const std::string& text,
                                    int x) {
  for (const auto* call : dc.TextCalls(page))
    if (call->x0 == x && call->text == text) return call;
  return nullptr;
}

class ReportSectionsTest : public testing::Test {
 protected:
  void SetUp() override {
    theSettings = AppSettings{};
    project_.name = "Проверка ОУ";
    project_.date = "10.11.2026";
    project_.filePath = "C:\\Проекты\\оу.xprj";
    project_.deviceName = "Блок";
    project_.deviceMaker = "Завод";
    project_.chip = "1895ВА1Т";
    project_.trd = "5559ИН13";
    project_.tree = MakeNode("Корень", 0, NodeTree::kHierarchy);
  }
  void TearDown() override { theSettings = AppSettings{}; }

  platform::ScriptedPresenter boxes_;
  Project project_;
};

// Title rows sit at y = 870 + 100 k; columns at 10 % (747), 60 % (2993) and 80 % (3891).
TEST_F(ReportSectionsTest, TitlePageNamesTheUnitTheProjectTheVerdictsAndFivePeople) {
  project_.persons = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов", "Шестой"};
  std::string description;
  for (int i = 0; i < 40; ++i) description += "слово" + std::to_string(i) + " ";
  theSettings.ProjectDescription = description;
  NodeTree electrical =
      MakeNode("Электрические", NodeTree::kElectric, NodeTree::kHierarchy, true, 1, 2);
  // A group with a child, so that the search goes on to the next group.
  electrical.children.push_back(
      MakeNode("Изоляция", NodeTree::kElectric, NodeTree::kUndertest, true, 1, 2));
  NodeTree protocol = MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy);
  protocol.children.push_back(MakeNode("Обязательные", 0, NodeTree::kHierarchy, true, 4, 3));
  project_.tree.children = {electrical, protocol};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  const auto at = [&](const std::string& text, int x, int row) {
    SCOPED_TRACE(text);
    const auto* call = dc.FindText(1, text);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->x0, x);
    EXPECT_EQ(call->y0, 870 + 100 * row);
  };
  at("ПРОТОКОЛ ИСПЫТАНИЙ", 2094, 0);
  at("ОКОНЕЧНОГО УСТРОЙСТВА ПО МЕТОДАМ ГОСТ Р 51765-2001", 298 + 1123, 2);
  at("\"___\"___________ 20__ г.", 2993, 8);
  at("Место проведения испытаний: " + std::string(43, '_'), 747, 10);
  at("Наименование прибора : Блок", 747, 11);
  at("Изготовитель прибора : Завод", 747, 12);
  at("Контроллер (микросхема) : 1895ВА1Т", 747, 13);
  at("Приемо-передающее устройство : 5559ИН13", 747, 14);
  at("Наименование проекта : Проверка ОУ ", 747, 17);
  at("Файл проекта : \\оу.xprj", 747, 18);
  at("Дата создания проекта: 10.11.2026", 747, 19);
  at("Описание проекта: ", 747, 20);
  // Three lines of the description, no wider than 3745 units (93 characters), then no more.
  std::vector<std::string> described;
  for (const auto* call : dc.TextCalls(1))
    if (call->x0 == 747 && call->y0 >= 870 + 2100 && call->y0 <= 870 + 2500)
      described.push_back(call->text);
  ASSERT_EQ(described.size(), 3u);
  EXPECT_EQ(description.rfind(described[0] + described[1] + described[2], 0), 0u);
  for (const auto& line : described) EXPECT_LE(line.size() * 40, 3745u) << line;
  at("Общие результаты тестирования", 298 + 1347, 26);
  at("магистраль А", 2993, 27);
  at("магистраль Б", 3891, 27);

  // Verdicts: the electrical group; the protocol group's only child in row 29, "-" in row 30;
  // no noise group.
  const auto verdicts = [&](int row) {
    std::vector<std::string> texts;
    for (const auto* call : dc.TextCalls(1))
      if (call->y0 == 870 + 100 * row && call->x0 != 747) texts.push_back(call->text);
    return texts;
  };
  EXPECT_EQ(verdicts(28), (std::vector<std::string>{"НОРМА", "СБОЙ"}));
  EXPECT_EQ(verdicts(29), (std::vector<std::string>{"ЧАСТ.", "ИСКЛ."}));
  EXPECT_EQ(verdicts(30), (std::vector<std::string>{"-", "-"}));
  EXPECT_EQ(verdicts(31), (std::vector<std::string>{"-", "-"}));
  // Without further protocol groups the summary is these rows and no more: 32 and 33 stay free.
  std::vector<int> summaryRows;
  for (const auto* call : dc.TextCalls(1)) {
    const int row = (call->y0 - 870) / 100;
    if (row >= 26 && row <= 34 && (call->y0 - 870) % 100 == 0 &&
        (summaryRows.empty() || summaryRows.back() != row))
      summaryRows.push_back(row);
  }
  EXPECT_EQ(summaryRows, (std::vector<int>{26, 27, 28, 29, 30, 31, 34}));

  at("Испытания проводили :", 747, 34);
  at("Подписи :", 298 + 3144, 34);
  const char* const people[] = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов"};
  for (int i = 0; i < 5; ++i) at(std::string("   ") + people[i] + "    ", 747, 36 + 2 * i);
  EXPECT_EQ(dc.FindText(1, "   Шестой    "), nullptr);
  for (const auto* call : dc.TextCalls(1))
    EXPECT_EQ(call->text.find("Шестой"), std::string::npos) << call->text;
}

// The summary rows say what the tests under each group say on each channel, whatever the
// groups have stored: here every group still says "passed" on both channels from before.
TEST_F(ReportSectionsTest, TitleVerdictsComeFromTheTestsUnderEachGroup) {
  const auto group = [](const char* name, int kind, const std::vector<std::pair<int, int>>& tests) {
    NodeTree node = MakeNode(name, kind, NodeTree::kHierarchy, true, 1, 1);
    for (const auto& [a, b] : tests)
      node.children.push_back(MakeNode("Тест", kind, NodeTree::kUndertest, true, a, b));
    return node;
  };
  NodeTree protocol =
      MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
  protocol.children = {group("Обязательные", NodeTree::kProtocol, {{1, 1}, {1, 2}}),
                       group("Дополнительные", NodeTree::kProtocol, {{2, 1}, {0, 0}}),
                       group("Третья", NodeTree::kProtocol, {{2, 2}})};
  project_.tree.children = {group("Электрические", NodeTree::kElectric, {{0, 1}, {2, 1}}), protocol,
                            group("Шумовые", NodeTree::kNoise, {{5, 1}, {1, 1}})};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const auto verdicts = [&](int row) {
    std::vector<std::string> texts;
    for (const auto* call : job.canvas->TextCalls(1))
      if (call->y0 == 870 + 100 * row && call->x0 != 747) texts.push_back(call->text);
    return texts;
  };
  EXPECT_EQ(verdicts(28), (std::vector<std::string>{"СБОЙ", "НОРМА"}));
  EXPECT_EQ(verdicts(29), (std::vector<std::string>{"НОРМА", "СБОЙ"}));
  EXPECT_EQ(verdicts(30), (std::vector<std::string>{"СБОЙ", "НОРМА"}));
  EXPECT_EQ(verdicts(31), (std::vector<std::string>{"PR_ERR", "НОРМА"}));
  // The third protocol group, of the tests under it too.
  EXPECT_EQ(verdicts(32), (std::vector<std::string>{"СБОЙ", "СБОЙ"}));
  // The protocol table's group rows say the same.
  EXPECT_EQ(
      ColumnTexts(*job.canvas, 8, 312 + 3009, 670),
      (std::vector<std::string>{"", "", "СБОЙ",  "", "", "", "НОРМА", "", "", "", "Норма", "",
                                "", "", "Норма", "", "", "", "СБОЙ",  "", "", "", "Сбой",  "",
                                "", "", " - ",   "", "", "", "СБОЙ",  "", "", "", "Сбой",  ""}));
}

// The protocol group's children after the second (an engineer's group of own tests, say) are
// summed up in row 32, by the rule a group sums up its children; the rows above stay as they
// are, and a protocol group of two children has no such row.
TEST_F(ReportSectionsTest, TheProtocolGroupsFurtherChildrenAreSummedUpInARowOfTheirOwn) {
  using States = std::vector<std::pair<int, int>>;
  const struct Case {
    const char* what;
    std::vector<States> further;   // the further children: groups of tests
    std::vector<std::string> row;  // row 32, label and verdicts; empty: no row
  } cases[] = {
      {"none", {}, {}},
      {"a failing group", {{{1, 1}, {2, 1}}}, {"Тесты протокольные (прочие):", "СБОЙ", "НОРМА"}},
      {"a failure before a passed group",
       {{{2, 2}}, {{1, 1}}},
       {"Тесты протокольные (прочие):", "СБОЙ", "СБОЙ"}},
      {"passed, then excluded",
       {{{1, 3}}, {{3, 1}}},
       {"Тесты протокольные (прочие):", "ЧАСТ.", "ЧАСТ."}},
      {"not run", {{{0, 0}}}, {"Тесты протокольные (прочие):", " - ", " - "}},
  };
  const auto group = [](const char* name, const States& tests) {
    NodeTree node = MakeNode(name, NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
    for (const auto& [a, b] : tests)
      node.children.push_back(
          MakeNode("Тест", NodeTree::kProtocol, NodeTree::kUndertest, true, a, b));
    return node;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NodeTree protocol =
        MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
    protocol.children = {group("Обязательные", {{1, 1}}), group("Дополнительные", {{1, 2}})};
    for (const States& tests : c.further) protocol.children.push_back(group("Свои", tests));
    project_.tree.children = {protocol};
    RecordedReport job(&project_);
    ASSERT_TRUE(job.Print());
    const auto rowTexts = [&](int row) {
      std::vector<std::string> texts;
      for (const auto* call : job.canvas->TextCalls(1))
        if (call->y0 == 870 + 100 * row) texts.push_back(call->text);
      return texts;
    };
    EXPECT_EQ(rowTexts(29), (std::vector<std::string>{
                                "Тесты протокольные (обязательные функции):", "НОРМА", "НОРМА"}));
    EXPECT_EQ(rowTexts(30), (std::vector<std::string>{
                                "Тесты протокольные (дополнительные функции):", "НОРМА", "СБОЙ"}));
    EXPECT_EQ(rowTexts(31), (std::vector<std::string>{"Тесты на помехоустойчивость :", "-", "-"}));
    EXPECT_EQ(rowTexts(32), c.row);
    EXPECT_TRUE(rowTexts(33).empty());
    EXPECT_EQ(rowTexts(34), (std::vector<std::string>{"Испытания проводили :", "Подписи :"}));
  }
}

TEST_F(ReportSectionsTest, TheProjectFileIsNamedFromTheLastSeparatorOn) {
  const struct {
    const char* path;
    const char* printed;
  } cases[] = {{"C:\\a\\b\\demo.xprj", "Файл проекта : \\demo.xprj"},
               {"/home/bench/demo.xprj", "Файл проекта : /demo.xprj"},
               {"demo.xprj", "Файл проекта : demo.xprj"},
               {"", "Файл проекта : "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    project_.filePath = c.path;
    RecordedReport job(&project_);
    ASSERT_TRUE(job.Print());
    EXPECT_NE(job.canvas->FindText(1, c.printed), nullptr);
  }
}

// With a tall font the title's rows do not fit one page: they go on on the next one, and no
// row is drawn below the text area.
TEST_F(ReportSectionsTest, ATitleThatDoesNotFitGoesOnOnTheNextPage) {
  project_.persons = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов"};
  RecordedReport job(&project_, 150);  // R 170, Y0 370, Y1 6560
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  ASSERT_EQ(dc.PageCount(), 10);
  std::vector<const RecordingCanvas::Call*> rows;
  for (int page = 1; page <= 2; ++page)
    for (const auto* call : dc.TextCalls(page))
      if (call->x0 == 747) rows.push_back(call);
  EXPECT_EQ(rows.size(), 20u);  // every row at 10 %, over both pages
  for (const auto* row : rows) EXPECT_LE(row->y0 + 150, 6560) << row->page << ": " << row->text;
  EXPECT_NE(dc.FindText(1, "ПРОТОКОЛ ИСПЫТАНИЙ"), nullptr);
  EXPECT_NE(dc.FindText(2, "   Смирнов    "), nullptr);
  EXPECT_NE(dc.FindText(2, " Страница № 2"), nullptr);
  EXPECT_NE(dc.FindText(3, "ПАРАМЕТРЫ И УСТАНОВКИ"), nullptr);
}

// Rows that go on on the next page keep their spacing there: the first at the top of the text
// area, each further one its rows' distance below (the people are two rows apart).
TEST_F(ReportSectionsTest, TitleRowsKeepTheirSpacingOnTheNextPage) {
  project_.persons = {"Иванов", "Петров", "Сидоров", "Кузнецов", "Смирнов"};
  RecordedReport job(&project_, 150);  // R 170, Y0 370, t 20
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  std::vector<std::string> texts;
  std::vector<int> ys;
  for (const auto* call : dc.TextCalls(2))
    if (call->x0 == 747) {
      texts.push_back(call->text);
      ys.push_back(call->y0);
    }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Испытания проводили :", "   Иванов    ", "   Петров    ",
                                      "   Сидоров    ", "   Кузнецов    ", "   Смирнов    "}));
  // Rows 34, 36, ..., 44 from Y0 + t on.
  EXPECT_EQ(ys, (std::vector<int>{390, 390 + 2 * 170, 390 + 4 * 170, 390 + 6 * 170, 390 + 8 * 170,
                                  390 + 10 * 170}));
}

// Description lines reach the printer without control characters: a line break, a carriage
// return and a tab each become a blank.
TEST_F(ReportSectionsTest, TheDescriptionIsPrintedWithoutControlCharacters) {
  theSettings.ProjectDescription = "первая\tстрока\r\nвторая";
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  EXPECT_NE(job.canvas->FindText(1, "первая строка  вторая"), nullptr);
  for (const auto* call : job.canvas->TextCalls(1))
    EXPECT_EQ(call->text.find_first_of("\t\r\n"), std::string::npos) << call->text;
}

TEST_F(ReportSectionsTest, FindNodeOfKindLooksAtTheChildrenAndTheirFirstChildren) {
  const auto tree = [](std::vector<NodeTree> children) {
    NodeTree root = MakeNode("root", 0, NodeTree::kHierarchy);
    root.children = std::move(children);
    return root;
  };
  const auto with = [](NodeTree node, std::vector<NodeTree> children) {
    node.children = std::move(children);
    return node;
  };
  const NodeTree e = MakeNode("e", NodeTree::kElectric, NodeTree::kHierarchy);
  const NodeTree p = MakeNode("p", NodeTree::kProtocol, NodeTree::kHierarchy);
  const NodeTree n = MakeNode("n", NodeTree::kNoise, NodeTree::kHierarchy);
  const NodeTree total = MakeNode("total", NodeTree::kTotal, NodeTree::kHierarchy);
  const struct {
    const char* what;
    NodeTree root;
    int kind;
    const char* found;  // name, or null for none
  } cases[] = {
      {"no children", tree({}), NodeTree::kElectric, nullptr},
      {"a child of the kind", tree({p, e}), NodeTree::kProtocol, "p"},
      {"a childless child of another kind ends the search", tree({total, e}), NodeTree::kElectric,
       nullptr},
      {"a first grandchild", tree({with(total, {p, e})}), NodeTree::kProtocol, "p"},
      {"only first grandchildren count", tree({with(total, {p, e})}), NodeTree::kElectric, nullptr},
      {"on to the next child", tree({with(total, {p}), n}), NodeTree::kNoise, "n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PrintReport report(nullptr);
    ASSERT_TRUE(report.SetRoot(&c.root));
    const NodeTree* found = report.FindNodeOfKind(c.kind);
    EXPECT_EQ(found ? found->name : "(none)", c.found ? c.found : "(none)");
  }
}

// line(n) = 550 + 100 n; the mode codes' lines start at line(26) for code 0.
TEST_F(ReportSectionsTest, TheAppendixShowsTheTerminalsConfiguration) {
  Configuration& c = project_.configuration;
  c.address = 5;
  c.coupling = true;
  c.illegalCommandDetection = true;
  c.broadcastReception = false;
  c.wrapAround = true;
  c.wrapReceiveSubaddress = 3;
  c.wrapTransmitSubaddress = 4;
  c.statusME = true;
  c.selfTest = true;
  ASSERT_TRUE(c.SetModeCode(1, true, true, true));    // broadcast, subaddress 00000
  ASSERT_TRUE(c.SetModeCode(1, true, false, false));  // broadcast, subaddress 11111
  ASSERT_TRUE(c.SetModeCode(1, false, false, true));
  ASSERT_TRUE(c.SetModeCode(1, false, true, false));
  c.SetWordCount(false, false, 2, 32, 1);
  c.SetWordCount(false, false, 2, 5, 7);
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;

  const struct {
    const char* text;
    int x, n;
  } lines[] = {
      {"Адрес ОУ : 5", 747, 3},
      {"Тип подключения : трансформаторное", 747, 4},
      {"Проверка допустимости команд : да", 747, 5},
      {"Поддержка групповых команд : нет", 747, 6},
      {"Циклический возврат данных : да", 747, 7},
      {"подадрес на приём : 3", 298 + 1347, 8},
      {"подадрес на передачу : 4", 298 + 1347, 9},
      {"- ошибка в сообщении : да", 298 + 1347, 11},
      {"- запрос на обслуживание : нет", 298 + 1347, 12},
      {"- неисправность абонента : да", 298 + 1347, 15},
      {"- неисправность ОУ : да", 298 + 1347, 17},
      {"Допустимость команд управления : ", 747, 20},
      {"Код КУ", 747, 22},
      {"Групповая", 298 + 2695 + 224, 22},
      {"00000", 298 + 2919, 24},
      {"11111", 298 + 3234, 24},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text);
    const auto* call = dc.FindText(2, line.text);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->x0, line.x);
    EXPECT_EQ(call->y0, 550 + 100 * line.n);
  }
  // The mode codes: number, then the broadcast and non-broadcast permissions per subaddress form.
  const auto row = [&](const char* number) {
    std::vector<std::string> texts;
    const auto* first = dc.FindText(2, number);
    if (!first) return texts;
    for (const auto* call : dc.TextCalls(2))
      if (call->y0 == first->y0 && call->x0 != 298 + 898) texts.push_back(call->text);
    return texts;
  };
  EXPECT_EQ(row("00"), (std::vector<std::string>{"00", "-", "-", " да", " да"}));
  EXPECT_EQ(row("01"), (std::vector<std::string>{"01", " да", "нет", "нет", " да"}));
  EXPECT_EQ(row("16"), (std::vector<std::string>{"16", "-", "-", " да", " да"}));
  ASSERT_NE(dc.FindText(2, "00"), nullptr);
  EXPECT_EQ(dc.FindText(2, "00")->y0, 550 + 2600);
  // Code 7's name takes two lines; codes 9 to 15 are not printed.
  EXPECT_EQ(dc.FindText(2, "08")->y0, dc.FindText(2, "07")->y0 + 200);
  for (const char* reserved : {"09", "12", "15", "22"})
    EXPECT_EQ(dc.FindText(2, reserved), nullptr);
  EXPECT_EQ(dc.FindText(2, "21")->y0, 550 + 100 * 41);

  // Receive grid (page 3): P 120, d 960, GX 522, CW 122. Word count 32 is column 00.
  const auto mark = [&](int page, int subaddress, int column) -> std::string {
    for (const auto* call : dc.TextCalls(page))
      if (call->x0 == 522 + (column + 1) * 122 + 56 &&
          call->y0 == 960 + (subaddress + 1) * 120 + 20)
        return call->text;
    return "?";
  };
  EXPECT_EQ(mark(3, 2, 0), "Д");
  EXPECT_EQ(mark(3, 2, 5), "Д");
  EXPECT_EQ(mark(3, 2, 6), "-");
  EXPECT_EQ(mark(3, 3, 0), "-");
  EXPECT_EQ(mark(4, 2, 0), "-");  // the transmit grid
  EXPECT_EQ(mark(5, 2, 0), "-");  // the broadcast grid
  const auto* sa30 = TextAt(dc, 3, "30", 522 + 14);
  ASSERT_NE(sa30, nullptr);
  EXPECT_EQ(sa30->y0, 960 + 31 * 120 + 20);
  // 32 rows' lines and the top of the word-count band; 34 columns' lines, 1 and 33 from the top.
  const auto grid = dc.Lines(3);
  int horizontal = 0, fromTop = 0, vertical = 0;
  for (const auto* l : grid) {
    if (l->y0 == l->y1 && l->y0 >= 960 && l->y0 <= 960 + 32 * 120) ++horizontal;
    if (l->x0 == l->x1 && l->y1 == 960 + 32 * 120) {
      ++vertical;
      if (l->y0 == 960) ++fromTop;
    }
  }
  EXPECT_EQ(horizontal, 33);
  EXPECT_EQ(vertical, 34);
  EXPECT_EQ(fromTop, 2);
}

// Electrical rows start at 570 (b), one line height apart; description at 312, result A at
// 3456, result B at 4354, value A at 3007, value B at 3905.
TEST_F(ReportSectionsTest, ElectricalTableListsNodesAndTheirMeasurements) {
  NodeTree group = MakeNode("Электрические", NodeTree::kElectric, NodeTree::kHierarchy, true, 1, 2);
  NodeTree test =
      MakeNode("Напряжение питания", NodeTree::kElectric, NodeTree::kUndertest, true, 1, 2);
  ResultItem a = MakeItem("Напряжение", 0);
  a.electrical = true;
  a.range = "4,5-5,5";
  a.unit = "В";
  a.value = "5,0";
  ResultItem b = a;
  b.value = "6,1";
  b.result = 1;
  ResultItem last = MakeItem("Ток", 0);
  last.suffix = "Конец измерений";
  test.result.itemsA = {a};
  test.result.itemsB = {b, last};
  NodeTree excluded =
      MakeNode("Исключённый", NodeTree::kElectric, NodeTree::kUndertest, false, 3, 3);
  excluded.result.itemsA = {MakeItem("не печатается", 0)};
  // Channel A's information line hides channel B's item of the same index.
  NodeTree notes = MakeNode("Примечания", NodeTree::kElectric, NodeTree::kUndertest, true, 1, 1);
  ResultItem note = MakeItem("Примечание", 2);
  note.information = true;
  notes.result.itemsA = {note};
  notes.result.itemsB = {MakeItem("Скрытый", 0)};
  // A node without a name prints nothing itself, but its children.
  NodeTree unnamed = MakeNode("", NodeTree::kElectric, NodeTree::kHierarchy);
  unnamed.children = {MakeNode("Вложенный", NodeTree::kElectric, NodeTree::kUndertest, false)};
  group.children = {test, excluded, notes, unnamed};
  project_.tree.children = {group};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  EXPECT_EQ(ColumnTexts(dc, 7, 312, 570), (std::vector<std::string>{"Электрические",
                                                                    "",
                                                                    "",
                                                                    "Напряжение питания",
                                                                    "",
                                                                    "",
                                                                    "Напряжение",
                                                                    "",
                                                                    "Ток",
                                                                    "",
                                                                    "Конец измерений",
                                                                    "Исключённый",
                                                                    "",
                                                                    "Примечания",
                                                                    "",
                                                                    "",
                                                                    "Примечание",
                                                                    "",
                                                                    "Вложенный",
                                                                    ""}));
  // The group's verdict comes from its tests: on A the nested test without a result ends it
  // as "not run".
  EXPECT_EQ(
      ColumnTexts(dc, 7, 3456, 570),
      (std::vector<std::string>{" - ", "",      "", "Норма", "", "", "Норма", "", " ",   "",
                                " ",   "Искл.", "", "Норма", "", "", " ",     "", " - ", ""}));
  EXPECT_EQ(
      ColumnTexts(dc, 7, 4354, 570),
      (std::vector<std::string>{"СБОЙ", "",      "", "Сбой",  "", "", "Сбой", "", "Норма", "",
                                " ",    "Искл.", "", "Норма", "", "", " ",    "", " - ",   ""}));
  EXPECT_EQ(dc.FindText(7, "Скрытый"), nullptr);
  // Channel B's second item alone: no value and no mark for A on its line.
  const auto* tok = dc.FindText(7, "Ток");
  ASSERT_NE(tok, nullptr);
  EXPECT_EQ(tok->y0, 570 + 8 * 80);
  const auto* valueA = dc.FindText(7, "5,0");
  ASSERT_NE(valueA, nullptr);
  EXPECT_EQ(valueA->x0, 3007);
  EXPECT_EQ(valueA->y0, 570 + 6 * 80);
  ASSERT_NE(dc.FindText(7, "6,1"), nullptr);
  EXPECT_EQ(dc.FindText(7, "6,1")->x0, 312 + 3593);
  ASSERT_NE(dc.FindText(7, "4,5-5,5"), nullptr);
  EXPECT_EQ(dc.FindText(7, "4,5-5,5")->x0, 312 + 1347 + 224);
  EXPECT_EQ(dc.FindText(7, "не печатается"), nullptr);
}

// Protocol rows start at 670: two empty lines, the name, then the items with their counts.
TEST_F(ReportSectionsTest, ProtocolTableShowsCountsAndSkipsSteps) {
  NodeTree group = MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 2, 1);
  NodeTree test = MakeNode("Формат слов", NodeTree::kProtocol, NodeTree::kUndertest, true, 2, 1);
  ResultItem info = MakeItem("Начало проверки", 2);
  info.information = true;
  info.extraText = "ответ";
  ResultItem message = MakeItem("Сообщение КШ-ОУ", 1);
  message.messageText = "0821";
  message.total = 10;
  message.errors = 1;
  message.busy = 2;
  message.extraText = "ОС";
  test.result.itemsA = {info, message};
  ResultItem messageB = message;
  messageB.errors = 0;
  messageB.result = 0;
  test.result.itemsB = {info, messageB};
  test.children = {MakeNode("Шаг", NodeTree::kProtocol, NodeTree::kStep, true, 1, 1)};
  group.children = {test};
  project_.tree.children = {group};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  EXPECT_EQ(ColumnTexts(dc, 8, 312, 670),
            (std::vector<std::string>{"", "", "Протокольные", "", "", "", "Формат слов", "",
                                      "Начало проверки", "", "Сообщение КШ-ОУ", " ", " ", ""}));
  const auto* name = dc.FindText(8, "Формат слов");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->y0, 670 + 6 * 80);
  const auto* counts = dc.FindText(8, "В:10");
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->x0, 312 + 2156);
  EXPECT_EQ(counts->y0, 670 + 10 * 80);
  ASSERT_NE(dc.FindText(8, "О:1"), nullptr);
  EXPECT_EQ(dc.FindText(8, "О:1")->y0, counts->y0 + 80);
  ASSERT_NE(dc.FindText(8, "З:2"), nullptr);
  EXPECT_EQ(dc.FindText(8, "З:2")->y0, counts->y0 + 160);
  ASSERT_NE(dc.FindText(8, "О:0"), nullptr);
  EXPECT_EQ(dc.FindText(8, "О:0")->x0, 312 + 3324);
  ASSERT_NE(dc.FindText(8, "0821"), nullptr);
  EXPECT_EQ(dc.FindText(8, "0821")->x0, 312 + 1572);
  EXPECT_EQ(ColumnTexts(dc, 8, 312 + 3009, 670),  // A's mark
            (std::vector<std::string>{"", "", "СБОЙ", "", "", "", "Сбой", "", " - ", "", "Сбой",
                                      " ", " ", " "}));
  EXPECT_EQ(dc.FindText(8, "Шаг"), nullptr);
}

// An index is an information line when channel A's item is one, or when only channel B has an
// item there and it is one; B's information item beside A's message makes a message line.
TEST_F(ReportSectionsTest, ProtocolInformationLinesFollowChannelAFirst) {
  ResultItem message = MakeItem("Сообщение А", 0);
  message.messageText = "0822";
  message.total = 4;
  message.extraText = "ответ А";
  ResultItem note = MakeItem("Заметка Б", 1);
  note.information = true;
  note.total = 7;
  note.extraText = "ответ Б";
  NodeTree group = MakeNode("Протокольные", NodeTree::kProtocol, NodeTree::kHierarchy, true, 1, 1);
  NodeTree mixed =
      MakeNode("Сообщение и заметка", NodeTree::kProtocol, NodeTree::kUndertest, true, 1, 1);
  mixed.result.itemsA = {message};
  mixed.result.itemsB = {note};
  NodeTree swapped =
      MakeNode("Заметка и сообщение", NodeTree::kProtocol, NodeTree::kUndertest, true, 1, 1);
  ResultItem noteA = note;
  noteA.messageName = "Заметка А";
  swapped.result.itemsA = {noteA};
  swapped.result.itemsB = {message};
  NodeTree onlyB = MakeNode("Только Б", NodeTree::kProtocol, NodeTree::kUndertest, true, 1, 1);
  onlyB.result.itemsB = {note};
  group.children = {mixed, swapped, onlyB};
  project_.tree.children = {group};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  EXPECT_EQ(ColumnTexts(dc, 8, 312, 670), (std::vector<std::string>{"",
                                                                    "",
                                                                    "Протокольные",
                                                                    "",
                                                                    "",
                                                                    "",
                                                                    "Сообщение и заметка",
                                                                    "",
                                                                    "Сообщение А",
                                                                    " ",
                                                                    " ",
                                                                    "",
                                                                    "",
                                                                    "",
                                                                    "Заметка и сообщение",
                                                                    "",
                                                                    "Заметка А",
                                                                    "",
                                                                    "",
                                                                    "",
                                                                    "Только Б",
                                                                    "",
                                                                    "Заметка Б",
                                                                    ""}));
  // The message line of the first node counts on both channels, B's information item too;
  // the information lines count nothing.
  auto counts = [&dc](int x) {
    std::vector<std::string> texts;
    for (const std::string& text : ColumnTexts(dc, 8, x, 670))
      if (text.find_first_not_of(' ') != std::string::npos) texts.push_back(text);
    return texts;
  };
  EXPECT_EQ(counts(312 + 2156), (std::vector<std::string>{"В:4", "О:0", "З:0"}));
  EXPECT_EQ(counts(312 + 3324), (std::vector<std::string>{"В:7", "О:0", "З:0"}));
  ASSERT_NE(dc.FindText(8, "0822"), nullptr) << "the message's command";
  EXPECT_EQ(dc.FindText(8, "0822")->y0, TextAt(dc, 8, "Сообщение А", 312)->y0);
  // Each line carries the responses of both channels' items.
  const struct {
    const char* text;
    int lines;
  } responses[] = {{"ответ А", 2}, {"ответ Б", 3}};
  for (const auto& r : responses) {
    int lines = 0;
    for (const auto* call : dc.TextCalls(8)) lines += call->text == r.text;
    EXPECT_EQ(lines, r.lines) << r.text;
  }
}

// Noise rows start at 470; each channel's information item opens with the channel's line.
TEST_F(ReportSectionsTest, NoiseTableListsChannelsAndBreaksPagesWithItsHeader) {
  NodeTree group =
      MakeNode("Помехоустойчивость", NodeTree::kNoise, NodeTree::kHierarchy, true, 1, 1);
  NodeTree first = MakeNode("Помехи", NodeTree::kNoise, NodeTree::kUndertest, true, 2, 1);
  ResultItem start = MakeItem("Начало", 2);
  start.information = true;
  ResultItem words = MakeItem("Слова", 1);
  words.total = 1000;
  words.errors = 2;
  first.result.itemsA = {start, words};
  ResultItem wordsB = MakeItem("Слова Б", 0);
  wordsB.total = 500;
  first.result.itemsB = {wordsB};
  group.children = {first};
  for (int i = 1; i <= 60; ++i) {
    NodeTree test = MakeNode("Тест " + std::to_string(i), NodeTree::kNoise, NodeTree::kUndertest);
    test.result.itemsA = {MakeItem("Проверка " + std::to_string(i), 0)};
    group.children.push_back(test);
  }
  project_.tree.children = {group};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const RecordingCanvas& dc = *job.canvas;
  ASSERT_EQ(dc.PageCount(), 11);  // the noise table takes pages 9 to 11
  const std::vector<std::string> expected = {"",        "", "  Канал А : ", "", "Начало", "",
                                             "Слова Б", "", "Слова",        ""};
  std::vector<std::string> head = ColumnTexts(dc, 9, 312, 470);
  head.resize(expected.size());
  EXPECT_EQ(head, expected);
  ASSERT_NE(dc.FindText(9, "1000"), nullptr);
  EXPECT_EQ(dc.FindText(9, "1000")->x0, 312 + 1841);
  EXPECT_EQ(dc.FindText(9, "1000")->y0, 470 + 8 * 80);
  // The group's line, the first test's 9 lines, then 3 lines per test: "Проверка n" is line
  // 3n + 8 of the table; a page holds 75 lines (470 + 80 c < 6400).
  for (int n : {1, 22, 23, 48, 60}) {
    SCOPED_TRACE(n);
    const int line = 3 * n + 8;
    const int page = 9 + line / 75;
    const auto* call = dc.FindText(page, "Проверка " + std::to_string(n));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->y0, 470 + 80 * (line % 75));
  }
  for (int page = 10; page <= 11; ++page) {
    EXPECT_NE(dc.FindText(page, " Тест на помехоустойчивость (п.7.1)"), nullptr);
    EXPECT_NE(dc.FindText(page, " Страница № " + std::to_string(page)), nullptr);
  }
  for (const auto* call : dc.TextCalls(10)) EXPECT_LT(call->y0, 6800) << call->text;
}

// Every column a text reaches starts where its section's table places it and wraps at the
// table's width: on this page 1 % of the text width is 44.92 units, a character 40.
TEST_F(ReportSectionsTest, EachColumnStartsAtItsPlaceAndWrapsAtItsWidth) {
  const auto text = [](char letter) { return std::string(100, letter); };
  NodeTree electrical = MakeNode("Э", NodeTree::kElectric, NodeTree::kHierarchy);
  NodeTree measured = MakeNode(text('d'), NodeTree::kElectric, NodeTree::kUndertest);
  ResultItem a = MakeItem("Измерение", 0);
  a.electrical = true;
  a.range = text('r');
  a.unit = text('u');
  a.value = text('a');
  ResultItem b = a;
  b.value = text('b');
  measured.result.itemsA = {a};
  measured.result.itemsB = {b};
  electrical.children = {measured};

  NodeTree protocol = MakeNode("П", NodeTree::kProtocol, NodeTree::kHierarchy);
  NodeTree checked = MakeNode(text('n'), NodeTree::kProtocol, NodeTree::kUndertest);
  ResultItem message = MakeItem("Сообщение", 0);
  message.messageText = text('c');
  message.extraText = text('p');
  ResultItem messageB = message;
  messageB.extraText = text('q');
  checked.result.itemsA = {message};
  checked.result.itemsB = {messageB};
  protocol.children = {checked};

  NodeTree noise = MakeNode("Ш", NodeTree::kNoise, NodeTree::kHierarchy);
  NodeTree disturbed = MakeNode("Помехи", NodeTree::kNoise, NodeTree::kUndertest);
  disturbed.result.itemsA = {MakeItem(text('m'), 0)};
  noise.children = {disturbed};
  project_.tree.children = {electrical, protocol, noise};

  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const struct {
    const char* column;
    int page;
    char letter;
    int x;
    std::size_t chars;
  } cases[] = {
      {"electrical description", 7, 'd', 312, 38},              // 34 %
      {"electrical range", 7, 'r', 298 + 1347 + 224 + 14, 16},  // at 30 % + 5 %, 15 %
      {"electrical unit", 7, 'u', 298 + 2246 + 42, 11},         // at 50 % and three insets, 10 %
      {"electrical value A", 7, 'a', 298 + 2695 + 14, 11},
      {"electrical value B", 7, 'b', 298 + 3593 + 14, 11},
      {"protocol description", 8, 'n', 312, 38},
      {"protocol command", 8, 'c', 298 + 1572 + 14, 11},     // 11 characters on every page
      {"protocol response A", 8, 'p', 298 + 2695 + 14, 13},  // 12 %
      {"protocol response B", 8, 'q', 298 + 3863 + 14, 13},
      {"noise description", 9, 'm', 312, 44},  // 40 %
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    const RecordingCanvas::Call* first = nullptr;
    for (const auto* call : job.canvas->TextCalls(c.page))
      if (!call->text.empty() && call->text.find_first_not_of(c.letter) == std::string::npos) {
        first = call;
        break;
      }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x0, c.x);
    EXPECT_EQ(first->text.size(), c.chars);
  }
}

// The report walks the tree by index: a caller's own child cursor is where it left it.
TEST_F(ReportSectionsTest, PrintingLeavesTheTreesCursorsAlone) {
  project_.tree.children = {MakeNode("a", NodeTree::kElectric, NodeTree::kHierarchy),
                            MakeNode("b", NodeTree::kProtocol, NodeTree::kHierarchy),
                            MakeNode("c", NodeTree::kNoise, NodeTree::kHierarchy)};
  ASSERT_NE(project_.tree.FirstChild(), nullptr);
  RecordedReport job(&project_);
  ASSERT_TRUE(job.Print());
  const NodeTree* next = project_.tree.NextChild();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->name, "b");
}

}  // namespace
