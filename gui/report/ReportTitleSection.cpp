// The title page: the protocol's heading, the unit under test, the project, the verdicts of the
// test groups per channel and the places for the testers. It also measures the page on which
// the whole job is laid out.
#include <cstddef>
#include <string>
#include <vector>

#include "AppSettings.h"
#include "PrintReport.h"
#include "kengine/NodeTree.h"
#include "kengine/Project.h"

using kengine::NodeTree;
using kengine::Project;

using kgui::PageLayout;

namespace {

struct TitleRow {
  int row;
  int percent;
  std::string text;
};

// From the last path separator on, the separator included; the whole path when it has none.
std::string FileNameOf(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator);
}

// Line breaks and tabs of a description would reach the printer as control characters.
std::string OnOneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text;
}

// The protocol's heading, the unit under test and the project, down to the description's
// label.
std::vector<TitleRow> HeadRows(const Project* project, const std::string& nameLine,
                               const std::string& dateLine) {
  static const std::string kEmpty;
  return {
      {0, 40, "ПРОТОКОЛ ИСПЫТАНИЙ"},
      {2, 25, "ОКОНЕЧНОГО УСТРОЙСТВА ПО МЕТОДАМ ГОСТ Р 51765-2001"},
      {8, 60, "\"___\"___________ 20__ г."},
      {10, 10, "Место проведения испытаний: " + std::string(43, '_')},
      {11, 10, "Наименование прибора : " + (project ? project->deviceName : kEmpty)},
      {12, 10, "Изготовитель прибора : " + (project ? project->deviceMaker : kEmpty)},
      {13, 10, "Контроллер (микросхема) : " + (project ? project->chip : kEmpty)},
      {14, 10, "Приемо-передающее устройство : " + (project ? project->trd : kEmpty)},
      {17, 10, nameLine},
      {18, 10, "Файл проекта : " + (project ? FileNameOf(project->filePath) : kEmpty)},
      {19, 10, dateLine},
      {20, 10, "Описание проекта: "},
  };
}

// The verdicts of the four test groups per channel, under their heading, and of the protocol
// group's further children where it has any.
void AddVerdictRows(std::vector<TitleRow>& rows, const PrintReport& report) {
  rows.push_back({26, 30, "Общие результаты тестирования"});
  rows.push_back({27, 60, "магистраль А"});
  rows.push_back({27, 80, "магистраль Б"});
  const NodeTree* protocol = report.FindNodeOfKind(NodeTree::kProtocol);
  const NodeTree* groups[] = {
      report.FindNodeOfKind(NodeTree::kElectric),
      protocol && !protocol->children.empty() ? &protocol->children[0] : nullptr,
      protocol && protocol->children.size() > 1 ? &protocol->children[1] : nullptr,
      report.FindNodeOfKind(NodeTree::kNoise),
  };
  const char* const labels[] = {
      "Тесты электрические :", "Тесты протокольные (обязательные функции):",
      "Тесты протокольные (дополнительные функции):", "Тесты на помехоустойчивость :"};
  for (int i = 0; i < 4; ++i) {
    rows.push_back({28 + i, 10, labels[i]});
    rows.push_back({28 + i, 60, groups[i] ? groups[i]->VerdictText(true) : "-"});
    rows.push_back({28 + i, 80, groups[i] ? groups[i]->VerdictText(false) : "-"});
  }
  // A protocol group of the engineer's own after the two would otherwise pass unseen here,
  // its failures too: the children after the second are summed up in a free row of their own.
  constexpr std::size_t kSummed = 2;
  if (protocol && protocol->children.size() > kSummed) {
    rows.push_back({32, 10, "Тесты протокольные (прочие):"});
    rows.push_back({32, 60, protocol->ChildrenVerdictText(true, kSummed)});
    rows.push_back({32, 80, protocol->ChildrenVerdictText(false, kSummed)});
  }
}

// The places for the testers: up to five of the project's people.
void AddTesterRows(std::vector<TitleRow>& rows, const Project* project) {
  rows.push_back({34, 10, "Испытания проводили :"});
  rows.push_back({34, 70, "Подписи :"});
  if (project)
    for (std::size_t i = 0; i < project->persons.size() && i < 5; ++i)
      rows.push_back({36 + 2 * static_cast<int>(i), 10, "   " + project->persons[i] + "    "});
}

}  // namespace

void PrintReport::PrintTitleSection() {
  static const std::string kEmpty;
  const Project* project = project_;
  const std::string& name = project ? project->name : kEmpty;
  const std::string& date = project ? project->date : kEmpty;

  canvas_->StartPage();
  const std::string nameLine = "Наименование проекта : " + name + " ";
  const std::string dateLine = "Дата создания проекта: " + date;
  pageWidth_ = canvas_->PageWidth();
  pageHeight_ = canvas_->PageHeight();
  // Every row of the job is spaced by this line's height.
  lineHeight_ = canvas_->MeasureText(nameLine).height;
  leftMargin_ = PageLayout::MarginOf(pageWidth_);
  DrawPageFrame();
  PageLayout p = Layout();

  std::vector<TitleRow> rows = HeadRows(project, nameLine, dateLine);
  std::array<std::string, kgui::kWrapLines> description;
  const int described = WrapToWidth(description, OnOneLine(theSettings.ProjectDescription),
                                    p.X1 - 2 * p.X0 - p.TW * 10 / 100);
  for (int i = 0; i < 3 && i < described; ++i) rows.push_back({21 + i, 10, description[i]});

  AddVerdictRows(rows, *this);
  AddTesterRows(rows, project);

  // Rows that would run past the text area go on at the top of the next page.
  int yb = p.Y0 + p.TH * 10 / 100;
  int first = 0;
  for (const TitleRow& row : rows) {
    int y = yb + (row.row - first) * p.R;
    if (y + p.L > p.Y1 && row.row > first) {
      EndCheckedPage();
      canvas_->StartPage();
      DrawPageFrame();
      p = Layout();
      yb = p.Y0 + p.t;
      first = row.row;
      y = yb;
    }
    canvas_->DrawText(p.Col(row.percent), y, row.text);
  }
  EndCheckedPage();
}
