// The test-plan appendix: how the terminal under test is configured in the project (its
// parameters, status bits and mode codes, the three grids of permitted command words) and the
// abbreviations the report uses. Always five pages.
#include <span>

#include "PrintReport.h"
#include "ReportColumns.h"
#include "kengine/Configuration.h"
#include "kengine/Project.h"
#include "kplatform/Text.h"
#include "kshared/ModeCodes.h"

using kengine::Configuration;

using kgui::PageLayout;

namespace {

namespace mode = kshared::mode_code;

const char* const kHeading = "ПАРАМЕТРЫ И УСТАНОВКИ";

struct ModeCodeName {
  int code;
  const char* name;
  bool broadcastForm;
};

const ModeCodeName kModeCodes[] = {
    {mode::kDynamicBusControl, "Принять управление интерфейсом", false},
    {mode::kSynchronize, "Синхронизация ", true},
    {mode::kTransmitStatus, "Передать ОС ", false},
    {mode::kInitiateSelfTest, "Начать самоконтроль ОУ ", true},
    {mode::kTransmitterShutdown, "Блокировать передатчик ", true},
    {mode::kOverrideShutdown, "Разблокировать передатчик ", true},
    {mode::kInhibitTerminalFlag, "Блокировать признак неисправности ОУ ", true},
    {mode::kOverrideInhibit, "Разблокировать признак неисправности ОУ ", true},
    {mode::kReset, "Установить ОУ в исходное состояние", true},
    {mode::kTransmitVector, "Передать векторное слово", false},
    {mode::kSynchronizeWithData, "Синхронизация (с СД) ", true},
    {mode::kTransmitLastCommand, "Передать последнюю команду ", false},
    {mode::kTransmitBitWord, "Передать слово ВСК ОУ ", false},
    {mode::kSelectedShutdown, "Блокировать i-й передатчик ", true},
    {mode::kSelectedOverride, "Разблокировать i-й передатчик", true},
};

const char* const kAbbreviations[][2] = {
    {"АЗ", "- абонент занят"},
    {"ВСК", "- встроенная система контроля"},
    {"ВСК ОУ", "- слово встроенного самоконтроля оконечного устройства"},
    {"ЗО", "- запрос на обслуживание"},
    {"ИСКЛ.", "- исключен(ы) тест или группа тестов"},
    {"КС", "- командное слово"},
    {"КСГ", "- командное слово групповое"},
    {"КУ", "- команда управления"},
    {"КУГ", "- команда управления групповая"},
    {"КШ", "- контроллер шины"},
    {"НА", "- неисправность абонента"},
    {"НС", "- нормальное состояние"},
    {"НОУ", "- неисправность ОУ"},
    {"ОО", "- отсутствие ответа"},
    {"ОС", "- ответное слово"},
    {"ОшС", "- ошибка в сообщении"},
    {"ОУ", "- оконечное устройство"},
    {"ОФПП", "- ошибка формата протокола передачи"},
    {"ПА", "- подадрес"},
    {"ПА/РУ", "- поле КС \"подадрес/режим управления\""},
    {"ПГК", "- принята групповая команда"},
    {"ПУИ", "- принято управление каналом (интерфейсом)"},
    {"СД", "- слово(а) данных"},
    {"ТКП ТМ", "- текущий контроль параметров тестируемого модуля"},
    {"TM", "- тестируемый модуль"},
    {"ЧАСТ.", "- частично пройденная группа тестов"},
};

const char* YesNo(bool flag) { return flag ? "да" : "нет"; }

// A column of the appendix's tables: its key, its width in characters and where it prints.
struct PlanColumn {
  const char* key;
  int chars;
  kgui::Across x;
};

// The head of the mode-code table over the permissions of the two forms ...
constexpr PlanColumn kModeCodeHead[] = {
    {"code", 8, {10}}, {"name", 38, {20}}, {"broadcast", 15, {60, 5}}, {"addressed", 15, {80}}};
// ... and its lines: each form's permission to subaddress 0 and to subaddress 31.
constexpr PlanColumn kModeCodeForms[] = {{"code", 8, {10}},        {"name", 38, {20}},
                                         {"broadcast_0", 7, {65}}, {"broadcast_31", 7, {72}},
                                         {"addressed_0", 7, {80}}, {"addressed_31", 7, {87}}};
constexpr PlanColumn kAbbreviationColumns[] = {{"abbreviation", 10, {10}}, {"meaning", 60, {25}}};

// The parameters take the lines up to 20; the mode-code table follows them.
constexpr int kModeCodeLine = 21;

// y of the appendix page's line n.
int PlanLine(const PageLayout& p, int n) { return p.Y0 + p.TH * 5 / 100 + n * p.R; }

void DrawPlanHeading(kgui::ReportCanvas& dc, const PageLayout& p, const char* text) {
  dc.DrawText(p.Col(40), p.Y0 + p.TH * 3 / 100, text);
}

void AddPlanColumns(UniversalStrBuffer& table, std::span<const PlanColumn> columns) {
  table.Clear();
  for (const PlanColumn& column : columns) table.AddColumn(column.key, column.chars);
}

// Draws the table's lines from the page's line n on; answers the line after them.
int DrawPlanTable(kgui::ReportCanvas& dc, const PageLayout& p, UniversalStrBuffer& table,
                  std::span<const PlanColumn> columns, int n) {
  for (std::uint32_t i = 0; i < table.GetRowCount(); ++i, ++n) {
    table.SetRow(i);
    for (const PlanColumn& column : columns)
      dc.DrawText(column.x.At(p), PlanLine(p, n), table.GetCell(column.key));
  }
  return n;
}

}  // namespace

void PrintReport::PrintTestPlanSection() {
  canvas_->StartPage();
  pageWidth_ = canvas_->PageWidth();
  pageHeight_ = canvas_->PageHeight();
  leftMargin_ = PageLayout::MarginOf(pageWidth_);
  DrawPageFrame();
  DrawPlanHeading(*canvas_, Layout(), kHeading);
  PrintPlanParameters();
  PrintModeCodes();
  EndCheckedPage();

  for (int grid = 0; grid < 3; ++grid) {
    canvas_->StartPage();
    DrawPageFrame();
    DrawPlanHeading(*canvas_, Layout(), kHeading);
    PrintValidCommandTables(grid);
    rowCounter_ = 0;
    EndCheckedPage();
  }
  PrintAbbreviations();
}

void PrintReport::PrintPlanParameters() {
  const Configuration& c = ProjectConfiguration();
  const PageLayout p = Layout();
  using platform::Format;
  const struct {
    int n, percent;
    std::string text;
  } parameters[] = {
      {3, 10, Format("Адрес ОУ : %d", c.address)},
      {4, 10,
       std::string("Тип подключения : ") +
           (c.coupling ? "трансформаторное" : "безтрансформаторное")},
      {5, 10, std::string("Проверка допустимости команд : ") + YesNo(c.illegalCommandDetection)},
      {6, 10, std::string("Поддержка групповых команд : ") + YesNo(c.broadcastReception)},
      {7, 10, std::string("Циклический возврат данных : ") + YesNo(c.wrapAround)},
      {8, 30, Format("подадрес на приём : %d", c.wrapReceiveSubaddress)},
      {9, 30, Format("подадрес на передачу : %d", c.wrapTransmitSubaddress)},
      {10, 10, "Примененые биты ответного слова : "},
      {11, 30, std::string("- ошибка в сообщении : ") + YesNo(c.statusME)},
      {12, 30, std::string("- запрос на обслуживание : ") + YesNo(c.statusSRB)},
      {13, 30, std::string("- принята групповая команда : ") + YesNo(c.statusBCR)},
      {14, 30, std::string("- абонент занят : ") + YesNo(c.statusBUSY)},
      {15, 30, std::string("- неисправность абонента : ") + YesNo(c.selfTest)},
      {16, 30, std::string("- принято управление интерфейсом : ") + YesNo(c.statusDBA)},
      {17, 30, std::string("- неисправность ОУ : ") + YesNo(c.selfTest)},
      {18, 30, ""},
      {19, 30, ""},
      {20, 10, "Допустимость команд управления : "},
  };
  for (const auto& parameter : parameters)
    canvas_->DrawText(p.Col(parameter.percent), PlanLine(p, parameter.n), parameter.text);
}

void PrintReport::PrintModeCodes() {
  const Configuration& c = ProjectConfiguration();
  const PageLayout p = Layout();
  // Its head, then one line per code with the permission of each form.
  UniversalStrBuffer table;
  AddPlanColumns(table, kModeCodeHead);
  table.NewRow();
  table.PutText("code", "Код КУ");
  table.PutText("name", "Команда");
  table.PutText("broadcast", "Групповая");
  table.PutText("addressed", "Негрупповая");
  table.PadColumns();
  const int n = DrawPlanTable(*canvas_, p, table, kModeCodeHead, kModeCodeLine);

  AddPlanColumns(table, kModeCodeForms);
  table.NewRow();
  table.PutText("broadcast_0", "00000");
  table.PutText("addressed_0", "00000");
  table.PutText("broadcast_31", "11111");
  table.PutText("addressed_31", "11111");
  table.PadColumns();
  table.NewRow();
  const auto allowed = [&c](int code, bool broadcast, bool subaddressZero) {
    return c.IsModeCodeAllowed(code, broadcast, subaddressZero) == 0 ? " да" : "нет";
  };
  for (const ModeCodeName& mode : kModeCodes) {
    table.PutText("code", platform::Format("%2.2d", mode.code));
    table.PutText("name", mode.name);
    table.PutText("broadcast_0", mode.broadcastForm ? allowed(mode.code, true, true) : "-");
    table.PutText("broadcast_31", mode.broadcastForm ? allowed(mode.code, true, false) : "-");
    table.PutText("addressed_0", allowed(mode.code, false, true));
    table.PutText("addressed_31", allowed(mode.code, false, false));
    table.PadColumns();
  }
  DrawPlanTable(*canvas_, p, table, kModeCodeForms, n);
}

void PrintReport::PrintAbbreviations() {
  UniversalStrBuffer table;
  AddPlanColumns(table, kAbbreviationColumns);
  table.NewRow();
  for (const auto& abbreviation : kAbbreviations) {
    table.PutText("abbreviation", abbreviation[0]);
    table.PutText("meaning", abbreviation[1]);
    table.PadColumns();
  }
  canvas_->StartPage();
  DrawPageFrame();
  const PageLayout p = Layout();
  DrawPlanHeading(*canvas_, p, "ОСНОВНЫЕ СОКРАЩЕНИЯ :");
  DrawPlanTable(*canvas_, p, table, kAbbreviationColumns, 1);
  rowCounter_ = 0;
  EndCheckedPage();
}

void PrintReport::PrintValidCommandTables(int table) {
  static const char* const kTitles[] = {"Достоверные допустимые негрупповые КС на приём",
                                        "Достоверные допустимые негрупповые КС на передачу",
                                        "Достоверные допустимые групповые КС на приём"};
  if (table < 0 || table > 2) return;
  const PageLayout p = Layout();
  const int t = p.t, u = p.u;
  const int P = p.L + 2 * t;
  const int CW = (p.TW - p.TW * 10 / 100) / 33;
  const int GX = p.Col(5);
  kgui::ReportCanvas& dc = *canvas_;
  dc.DrawText(p.Col(15), p.TH * 10 / 100, kTitles[table]);

  const Configuration& c = ProjectConfiguration();
  const bool transmit = table == 1;
  const bool broadcast = table == 2;
  const int d = p.TH * 10 / 100 + p.TH * 5 / 100;
  dc.DrawText(p.Col(30), d + t, "Количество слов данных (0 = 32 СД)");
  const auto D = [&](int r) { return d + (r + 1) * P; };
  const int right = p.X1 - p.TW * 5 / 100 + u;
  for (int r = 0; r < 32; ++r) {
    dc.DrawLine(GX, D(r), right, D(r));
    if (r == 0) {
      dc.DrawLine(GX + CW + 2 * u, d, right, d);
      dc.DrawText(GX + u, D(0) + t, "ПА");
      for (int j = 0; j < 32; ++j)
        dc.DrawText(GX + (j + 1) * CW + 3 * u, D(0) + t, platform::Format("%2.2d", j));
    } else if (r <= 30) {
      dc.DrawText(GX + u, D(r) + t, platform::Format("%d", r));
      for (int j = 0; j < 32; ++j) {
        // Column 0 stands for 32 data words.
        const bool permitted = c.GetWordCount(transmit, broadcast, r, j == 0 ? 32 : j) != 0;
        dc.DrawText(GX + (j + 1) * CW + 4 * u, D(r) + t, permitted ? "Д" : "-");
      }
    }
  }
  for (int i = 0; i <= 33; ++i) {
    const int x = i == 0 ? GX : GX + 2 * u + i * CW;
    dc.DrawLine(x, i == 1 || i == 33 ? d : D(0), x, D(31));
  }
  dc.DrawText(GX + 3 * u, D(31) + p.TH * 5 / 100,
              "Описание : 'Д' - допустимая команда, '-' - недопустимая команда");
}
