// The printed report of the demo project after a run on the simulated bench, as a real PDF
// through the main window's print button and Qt's print dialog: its pages and texts as
// poppler reads them back, and PNG renderings of the first pages next to the test's output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidgetItem>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "DialParamRT.h"
#include "EngineRunControl.h"
#include "FailureProject.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "PrintReport.h"
#include "QtMessagePresenter.h"
#include "QtReportCanvas.h"
#include "kengine/Project.h"

namespace {

using kgui::testing::Find;
namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;

// A poppler tool's standard output (UTF-8); empty when it cannot run.
QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

class ReportPdfTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::EnterDemoCopy("kgui-report");
    kgui::testing::StartProgramState(
        std::make_unique<kgui::EngineRunControl>(), [this](QDialog* dialog) {
          if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            boxes_ << box->text();
            if (onBox_) onBox_(*box);
            return kgui::testing::AnswerBox(*box);
          }
          if (auto* params = qobject_cast<DialParamRT*>(dialog)) {
            Find<QLineEdit>(*params, names::dut_params::kPerson)->setText(ToQt("Новиков И.И."));
            Find<QPushButton>(*params, names::dut_params::kAddPerson)->click();
            return Find<QPushButton>(*params, names::kOk)->click();
          }
          if (auto* failure = qobject_cast<FailureProject*>(dialog))
            return failure->done(FailureProject::kPrint);
          if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
            ++printDialogs_;
            if (pdf_.isEmpty()) return print->reject();
            // No printer here: Qt's own choice of a PDF file, named in the dialog's file field.
            auto* file = print->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (!file) return print->reject();
            file->setText(pdf_);
            return print->accept();
          }
          dialog->reject();
        });
  }

  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::EngineRunControl>());
    kgui::testing::LeaveDemoCopy(previous_, folder_);
  }

  static void Select(CKestrinDlg& dlg, const std::string& guid) {
    dlg.Tree()->OnExpandAll(0);
    if (!kgui::testing::SelectRowOf(dlg, guid)) FAIL() << "no row for " << guid;
  }

  // Prints the loaded project's report to the PDF file NAME in the folder, as the window's
  // Print button does, and gives its text as pdftotext lays it out (empty when none was made).
  QString PrintedText(CKestrinDlg& dlg, const std::string& name) {
    pdf_ = QString::fromStdString((folder_ / name).string());
    QFile::remove(pdf_);
    Find<QPushButton>(dlg, names::main_window::kPrint)->click();
    if (!QFile::exists(pdf_)) {
      ADD_FAILURE() << "no " << name << " printed";
      return {};
    }
    return RunTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
  }

  fs::path previous_;
  fs::path folder_;
  QStringList boxes_;
  std::function<void(QMessageBox&)> onBox_;  // sees each box before it is answered
  QString pdf_;
  int printDialogs_ = 0;
};

// The report's protocol section prints the first group of the project's tree: this test
// prints the operator group's verdicts and measurement, so it puts that group first in its
// copy of the demo project.
void PutOperatorGroupFirst(const fs::path& project) {
  std::ostringstream read;
  read << std::ifstream(project, std::ios::binary).rdbuf();
  std::string text = read.str();
  const std::string open = "            <NODE type=\"hierarchy\" GUID=\"";
  const std::size_t protocol = text.find(open + "5.2\"");
  const std::size_t operators = text.find(open + "DEMO-OPERATOR\"");
  const std::size_t end = text.find("        </NODE>\n    </TREE_TESTS>");
  ASSERT_NE(protocol, std::string::npos);
  ASSERT_LT(protocol, operators);
  ASSERT_LT(operators, end);
  const std::string moved = text.substr(operators, end - operators);
  text.erase(operators, end - operators);
  text.insert(protocol, moved);
  std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(ReportPdfTest, TheDemoProjectsReportAfterARun) {
  PutOperatorGroupFirst(folder_ / "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  const kengine::Project* project = theContext.runControl->GetProject();
  ASSERT_NE(project, nullptr);
  Select(dlg, "DEMO-OPERATOR");
  dlg.OnOK();
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(30));
  ASSERT_FALSE(dlg.RunActive());
  dlg.OnTimer();
  boxes_.clear();

  // With the unit's data incomplete the operator is asked first and completes it in the
  // project (a person added here); the print dialog comes either way, and cancelling it
  // prints nothing.
  auto* print = Find<QPushButton>(dlg, names::main_window::kPrint);
  ASSERT_NE(print, nullptr);
  ASSERT_TRUE(print->isEnabled());
  const DutParams complete = theContext.dut;
  theContext.dut.personnel.clear();
  print->click();
  EXPECT_EQ(printDialogs_, 1);
  EXPECT_EQ(boxes_,
            QStringList{ToQt(
                "Не все поля параметров тестируемого модуля заполнены.\n\nХотите заполнить?")});
  theContext.dut = complete;
  boxes_.clear();
  // The list in the dialog started empty, as the window's copy was: now it holds the one added.
  EXPECT_EQ(project->persons, std::vector<std::string>{"Новиков И.И."});

  const QString output = QStringLiteral(KGUI_TEST_OUTPUT_DIR "/kestrin-report");
  pdf_ = output + QStringLiteral(".pdf");
  QFile::remove(pdf_);
  print->click();
  ASSERT_EQ(printDialogs_, 2);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  ASSERT_TRUE(QFile::exists(pdf_));

  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf_});
  ASSERT_FALSE(info.isEmpty()) << "pdfinfo could not read " << pdf_.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n"))))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Printing of Testplans"))) << info.toStdString();

  const QString stopTime = ToQt(project->stopTime);
  ASSERT_FALSE(stopTime.isEmpty());
  // What each page must say, as poppler reads it back.
  const struct {
    int page;
    std::vector<const char*> texts;
  } pages[] = {
      {1,
       {"ПРОТОКОЛ ИСПЫТАНИЙ", "ОКОНЕЧНОГО УСТРОЙСТВА ПО МЕТОДАМ ГОСТ Р 51765-2001",
        "Наименование прибора : Оконечное устройство (имитатор)",
        "Наименование проекта : Демонстрационный проект", "Файл проекта : demo.xprj",
        "Дата создания проекта: 01.03.2025", "Проверка оконечного устройства с адресом 1",
        "Тесты протокольные (обязательные функции):", "Новиков И.И.",
        "Kestrin - демонстрационный стенд", "Владелец ПАК :"}},
      {2,
       {"ПАРАМЕТРЫ И УСТАНОВКИ", "Адрес ОУ : 1", "Тип подключения : трансформаторное",
        "Поддержка групповых команд : да", "- ошибка в сообщении : да", "Негрупповая",
        "Разблокировать i-й передатчик"}},
      {3,
       {"Достоверные допустимые негрупповые КС на приём", "Количество слов данных (0 = 32 СД)",
        "Описание : 'Д' - допустимая команда, '-' - недопустимая команда"}},
      {4, {"Достоверные допустимые негрупповые КС на передачу"}},
      {5, {"Достоверные допустимые групповые КС на приём"}},
      {6,
       {"ОСНОВНЫЕ СОКРАЩЕНИЯ :", "- слово встроенного самоконтроля оконечного устройства",
        "- частично пройденная группа тестов"}},
      {7, {"Пункт ГОСТ Р 51765-2001", "магистраль А", "Результ."}},
      {8, {"(В)всего", "Отклик", "Работа с оператором", "Готовность стенда", "Ход выполнения"}},
      {9, {"Тест на помехоустойчивость (п.7.1)", "передано слов", "результат"}},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.page);
    const QString number = QString::number(page.page);
    const QString text = RunTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                  QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty());
    for (const char* expected : page.texts)
      EXPECT_TRUE(text.contains(ToQt(expected))) << expected << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(ToQt("Страница № ") + number)) << text.toStdString();
    EXPECT_TRUE(text.contains(stopTime)) << text.toStdString();
  }
  // The run's verdicts: the protocol group and its last test passed on both channels; the
  // title's summary shows the group's first test, which records no result of its own.
  const auto page = [&](const char* number) {
    return RunTool(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-f"), QString::fromLatin1(number), QStringLiteral("-l"),
         QString::fromLatin1(number), QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
  };
  const QString title = page("1");
  EXPECT_TRUE(title.contains(QRegularExpression(ToQt("\\(обязательные функции\\):\\s+-\\s+-\\n"))))
      << title.toStdString();
  const QString protocol = page("8");
  EXPECT_TRUE(
      protocol.contains(QRegularExpression(ToQt("Работа с оператором\\s+НОРМА\\s+НОРМА\\n"))))
      << protocol.toStdString();
  EXPECT_TRUE(protocol.contains(QRegularExpression(ToQt("Ход выполнения\\s+Норма\\s+Норма\\n"))))
      << protocol.toStdString();
  EXPECT_TRUE(protocol.contains(
      QRegularExpression(ToQt("Выполнено шагов\\s+3 - 4\\s+3 шт\\s+Норма\\s+3 шт\\s+Норма\\n"))))
      << protocol.toStdString();

  // For a person to look at: the title page, the parameters and the first grid.
  for (const char* png : {"-1.png", "-2.png", "-3.png"})
    QFile::remove(output + QString::fromLatin1(png));
  RunTool(QStringLiteral("pdftoppm"),
          {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("1"),
           QStringLiteral("-l"), QStringLiteral("3"), QStringLiteral("-png"), pdf_, output});
  for (const char* png : {"-1.png", "-2.png", "-3.png"})
    EXPECT_TRUE(QFile::exists(output + QString::fromLatin1(png))) << png;
}

// A stop while a test waits for the operator, after it has judged its measurement a norm: the
// test keeps no verdict from that run on channel A, in the tree and in the report, while
// channel B, which the run never reached, keeps the earlier one. The total time counts the run,
// not the time the stop's box waited.
TEST_F(ReportPdfTest, AStoppedTestShowsNoVerdictFromTheStoppedRun) {
  PutOperatorGroupFirst(folder_ / "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "DEMO-OPERATOR");
  dlg.OnOK();  // a whole run first: every verdict earned on both channels
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(30));
  ASSERT_FALSE(dlg.RunActive());
  ASSERT_TRUE(kgui::testing::SelectRowOf(dlg, "DEMO-3"));
  ASSERT_EQ(dlg.Tree()->currentItem()->text(1), ToQt("Норма"));
  ASSERT_EQ(dlg.Tree()->currentItem()->text(2), ToQt("Норма"));

  std::time_t stopBoxAt = 0;
  onBox_ = [&](QMessageBox& box) {
    if (box.windowTitle() == ToQt("канал А") && box.text().contains(ToQt("Все шаги выполнены.")))
      dlg.OnStop();
    if (box.text() == ToQt("Остановлено пользователем! ")) {
      // The operator reads the box for a while: at least two seconds on the clock.
      stopBoxAt = std::time(nullptr);
      while (std::time(nullptr) < stopBoxAt + 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  Select(dlg, "DEMO-OPERATOR");
  const std::time_t startedBy = std::time(nullptr);
  dlg.OnOK();
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(30));
  ASSERT_FALSE(dlg.RunActive());
  onBox_ = nullptr;
  ASSERT_NE(stopBoxAt, 0) << boxes_.join(QStringLiteral("\n")).toStdString();

  // The stopped run's own line: the last of its kind.
  const QStringList rows = kgui::testing::EventRows(dlg);
  qsizetype totalRow = rows.size() - 1;
  while (totalRow >= 0 && !rows[totalRow].startsWith(ToQt("(*) Общее время тестирования : ")))
    --totalRow;
  ASSERT_GT(totalRow, kgui::testing::FindRow(rows, "(*) Общее время тестирования : "));
  const QRegularExpressionMatch total =
      QRegularExpression(QStringLiteral(": (\\d\\d):(\\d\\d):(\\d\\d) $")).match(rows[totalRow]);
  ASSERT_TRUE(total.hasMatch()) << rows[totalRow].toStdString();
  const long seconds = total.captured(1).toLong() * 3600 + total.captured(2).toLong() * 60 +
                       total.captured(3).toLong();
  EXPECT_LE(seconds, stopBoxAt - startedBy) << rows[totalRow].toStdString();

  const kengine::NodeTree* test = theContext.runControl->GetProject()->tree.FindById("DEMO-3");
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(test->result.itemsA.empty());
  ASSERT_TRUE(kgui::testing::SelectRowOf(dlg, "DEMO-3"));
  EXPECT_EQ(dlg.Tree()->currentItem()->text(1), ToQt(" - "));
  EXPECT_EQ(dlg.Tree()->currentItem()->text(2), ToQt("Норма"));

  boxes_.clear();
  const QString text = PrintedText(dlg, "stopped.pdf");
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QRegularExpression(ToQt("\\nХод выполнения\\s+-\\s+Норма\\n"))))
      << text.toStdString();
  // Only channel B's measurement is printed: none from the stopped run on A.
  EXPECT_TRUE(
      text.contains(QRegularExpression(ToQt("\\nВыполнено шагов\\s+3 - 4\\s+3 шт\\s+Норма\\n"))))
      << text.toStdString();
}

// Adds a protocol test after DEMO-3 in the operator group of the copy's project: a frame with
// one message, the tester's report of it, then a measurement.
void AddReportAndMeasurementTest(const fs::path& folder) {
  std::ofstream(folder / "TOTAL/TESTPLANS/lines.diz", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
         "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>\n"
         "<UNDERTEST name=\"Отчёт и измерение\" GUID=\"DEMO-LINES\" fileout=\"lines.txt\" "
         "errors=\"lines-err.txt\">\n"
         "  <CONFIG type=\"Tester\" command=\"RESET_FRAME\" param_config=\"GSW\"/>\n"
         "  <CRIT type=\"Tester\"><CONFIG_CRIT command=\"ALL\">\n"
         "    <AUTHO name_mess=\"status\" type_param=\"STAT1\" value=\"CS\" "
         "equivalent=\"Передать ОС\"/>\n"
         "  </CONFIG_CRIT></CRIT>\n"
         "  <MESSAGE name_mess=\"status\" type_mess=\"MODECODE\" adress1=\"TM\" "
         "code=\"TRANSMIT_STATUS\" role=\"BC\" config=\"ALL\"/>\n"
         "  <START type=\"Tester\"/>\n"
         "  <WAIT type=\"Tester\" param_wait=\"EOW\"/>\n"
         "  <ADD_REPORT type=\"Tester\"/>\n"
         "  <FINAL_REPORT type=\"Tester\" hollow_description=\"Нет результатов\"/>\n"
         "  <VARIABLE_DECL type=\"INT\" var=\"U\" value=\"27\"/>\n"
         "  <HANDLE result=\"U\" unit=\"В\" min=\"26\" max=\"28\" type_var=\"INT\" "
         "description=\"Напряжение питания\"/>\n"
         "</UNDERTEST>\n"
         "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n";
  const fs::path project = folder / "demo.xprj";
  std::ostringstream read;
  read << std::ifstream(project, std::ios::binary).rdbuf();
  std::string text = read.str();
  const std::size_t demo3 = text.find("GUID=\"DEMO-3\"");
  ASSERT_NE(demo3, std::string::npos);
  const std::size_t end = text.find("</NODE>\n", demo3);
  ASSERT_NE(end, std::string::npos);
  text.insert(end + 8,
              "                <NODE type=\"undertest\" GUID=\"DEMO-LINES\" name=\"Отчёт и "
              "измерение\" filename=\"lines.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" "
              "execution=\"yes\">\n"
              "                    <RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" "
              "begin_chA=\"?\" begin_chB=\"?\" begin_str_A=\"\" begin_str_B=\"\" />\n"
              "                </NODE>\n");
  std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
}

// A measurement after the tester's report in one protocol test is printed with its own value
// and range only: none of the message's counts or command word reach its line.
TEST_F(ReportPdfTest, AMeasurementAfterATestersReportPrintsOnlyItsOwnValues) {
  PutOperatorGroupFirst(folder_ / "demo.xprj");
  AddReportAndMeasurementTest(folder_);
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "DEMO-LINES");
  dlg.OnOK();
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(30));
  ASSERT_FALSE(dlg.RunActive());
  const kengine::NodeTree* test = theContext.runControl->GetProject()->tree.FindById("DEMO-LINES");
  ASSERT_NE(test, nullptr);
  ASSERT_EQ(test->result.itemsA.size(), 2u);
  ASSERT_GT(test->result.itemsA[0].total, 0) << "the report's line has counts to leave behind";

  const QString text = PrintedText(dlg, "lines.pdf");
  ASSERT_FALSE(text.isEmpty());
  // The message's line: its command word and counts on both channels.
  const QString message = ToQt(test->result.itemsA[0].messageName);
  const QString command = ToQt(test->result.itemsA[0].messageText);
  ASSERT_FALSE(command.isEmpty());
  EXPECT_TRUE(text.contains(QRegularExpression(
      QStringLiteral("\\n") + QRegularExpression::escape(message) + QStringLiteral("\\s+") +
      QRegularExpression::escape(command) + ToQt("\\s+В:\\d+\\s+.*В:\\d+"))))
      << text.toStdString();
  // The measurement's line: its range, and per channel its value and mark, nothing more.
  EXPECT_TRUE(text.contains(QRegularExpression(
      ToQt("\\nНапряжение питания\\s+26 - 28\\s+27 В\\s+Норма\\s+27 В\\s+Норма\\n"))))
      << text.toStdString();
  // Nor under it: the counts' second and third lines of a message.
  const qsizetype at = text.indexOf(ToQt("Напряжение питания"));
  ASSERT_GE(at, 0);
  const QStringList after = text.mid(at).split(QLatin1Char('\n'));
  ASSERT_GE(after.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(after[i].contains(QRegularExpression(ToQt("[ВОЗ]:\\d"))))
        << after[i].toStdString();
    EXPECT_FALSE(after[i].contains(command)) << after[i].toStdString();
  }
}

// Adds the group "5.2.3 Мои тесты" as the protocol group's last child in the copy's project,
// with one test that fails on every channel.
void AddOwnFailingProtocolGroup(const fs::path& folder) {
  std::ofstream(folder / "TOTAL/TESTPLANS/my-tests.diz", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
         "<DIZ><TESTGROUP><TESTPARAGRAPH><TESTSUBGROUP><TEST><SUBTEST>\n"
         "<UNDERTEST name=\"Свой тест\" GUID=\"MY-1\" fileout=\"my-1.txt\" "
         "errors=\"my-1-err.txt\">\n"
         "  <WRITE_RESULT ok=\"FALSE\" description=\"свой сбой\"/>\n"
         "</UNDERTEST>\n"
         "</SUBTEST></TEST></TESTSUBGROUP></TESTPARAGRAPH></TESTGROUP></DIZ>\n";
  const fs::path project = folder / "demo.xprj";
  std::ostringstream read;
  read << std::ifstream(project, std::ios::binary).rdbuf();
  std::string text = read.str();
  const std::string end =
      "            </NODE>\n            <NODE type=\"hierarchy\" GUID=\"DEMO-OPERATOR\"";
  const std::size_t at = text.find(end);
  ASSERT_NE(at, std::string::npos);
  const std::string result =
      "<RESULT chA=\"?\" chB=\"?\" str_A=\"\" str_B=\"\" begin_chA=\"?\" begin_chB=\"?\" "
      "begin_str_A=\"\" begin_str_B=\"\" />\n";
  text.insert(at,
              "                <NODE type=\"hierarchy\" GUID=\"MY\" name=\"5.2.3 Мои тесты\" "
              "filename=\"\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" execution=\"yes\">\n"
              "                    " +
                  result +
                  "                    <NODE type=\"undertest\" GUID=\"MY-1\" name=\"Свой тест\" "
                  "filename=\"my-tests.diz\" type_of_test=\"PROTOCOL\" type_of_tm=\"RT\" "
                  "execution=\"yes\">\n"
                  "                        " +
                  result +
                  "                    </NODE>\n"
                  "                </NODE>\n");
  std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
}

// A group of one's own under the protocol group that fails is no "НОРМА" on the title page:
// its own row says "СБОЙ" there, as its row in the protocol pages does, while the mandatory and
// additional rows, not run, keep theirs.
TEST_F(ReportPdfTest, AFailingOwnProtocolGroupIsSummedUpOnTheTitlePage) {
  AddOwnFailingProtocolGroup(folder_);
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "MY");
  dlg.OnOK();
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(30));
  ASSERT_FALSE(dlg.RunActive());
  dlg.OnTimer();
  boxes_.clear();
  const QString text = PrintedText(dlg, "own-group.pdf");
  ASSERT_FALSE(text.isEmpty());
  const QString title =
      RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-l"), QStringLiteral("1"),
                                            QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
  ASSERT_FALSE(title.isEmpty());
  const auto row = [](const char* head, const char* a, const char* b) {
    return QRegularExpression(ToQt(head) + QStringLiteral("\\s+") + ToQt(a) +
                              QStringLiteral("\\s+") + ToQt(b) + QStringLiteral("\\n"));
  };
  EXPECT_TRUE(title.contains(row("Тесты протокольные \\(прочие\\):", "СБОЙ", "СБОЙ")))
      << title.toStdString();
  EXPECT_TRUE(title.contains(row("\\(обязательные функции\\):", "-", "-"))) << title.toStdString();
  EXPECT_TRUE(title.contains(row("\\(дополнительные функции\\):", "-", "-")))
      << title.toStdString();
  EXPECT_TRUE(text.contains(row("5.2.3 Мои тесты", "СБОЙ", "СБОЙ"))) << text.toStdString();
}

// Rebuilds the simulated bench from a bench file; false when the bench library cannot.
bool ReloadBench(const std::string& file) { return platform::ReloadBench(file) >= 1; }

// The protocol group run on both channels on the compliant bench and on faulty benches whose
// failing tests lie in the mandatory group, in the additional group, in both, and on channel B
// alone, then printed: the title's summary rows for the two groups, the groups' rows in the
// protocol pages and in the tree, and each paragraph's test row give the run's verdicts.
TEST_F(ReportPdfTest, TheProtocolPlansVerdictsReachTheTitleTheGroupsAndTheTests) {
  struct Case {
    const char* bench;
    std::set<std::string> failingA;  // the tests the bench fails on each channel
    std::set<std::string> failingB;
  } const cases[] = {
      {"compliant.ini", {}, {}},
      {"answer-invalid-command.ini", {"5.2.1.3.1"}, {"5.2.1.3.1"}},
      {"wrong-vector.ini", {"5.2.2.2.9"}, {"5.2.2.2.9"}},
      {"no-bcr.ini",
       {"5.2.1.2", "5.2.2.4.1.1", "5.2.2.4.2"},
       {"5.2.1.2", "5.2.2.4.1.1", "5.2.2.4.2"}},
      {"illegal-no-me-on-b.ini", {}, {"5.2.2.5", "5.2.2.2.1"}},
  };
  // A group's verdict on a channel, from the paragraph numbers of the tests that fail on it.
  const auto groupMark = [](const std::set<std::string>& failing, const std::string& paragraph) {
    for (const std::string& id : failing)
      if (id.rfind(paragraph + ".", 0) == 0) return ToQt("СБОЙ");
    return ToQt("НОРМА");
  };
  const auto row = [](const QString& head, const QString& a, const QString& b) {
    return QRegularExpression(head + QStringLiteral("\\s+") + a + QStringLiteral("\\s+") + b +
                              QStringLiteral("\\n"));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bench);
    // The bench is rebuilt with nothing open on it.
    theContext.runControl->CloseDevices();
    theContext.runControl->CloseProject();
    ASSERT_TRUE(ReloadBench((folder_ / "benches" / c.bench).string()));
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    kengine::Project* project = theContext.runControl->GetProject();
    ASSERT_NE(project, nullptr);
    Select(dlg, "5.2");
    dlg.OnOK();
    kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(60));
    ASSERT_FALSE(dlg.RunActive());
    dlg.OnTimer();
    boxes_.clear();
    const QString text = PrintedText(dlg, "protocol.pdf");
    const QString title = RunTool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-l"), QStringLiteral("1"),
                                   QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
    ASSERT_FALSE(text.isEmpty());
    ASSERT_FALSE(title.isEmpty());

    const QString mandatoryA = groupMark(c.failingA, "5.2.1"),
                  mandatoryB = groupMark(c.failingB, "5.2.1");
    const QString additionalA = groupMark(c.failingA, "5.2.2"),
                  additionalB = groupMark(c.failingB, "5.2.2");
    EXPECT_TRUE(title.contains(row(ToQt("\\(обязательные функции\\):"), mandatoryA, mandatoryB)))
        << title.toStdString();
    EXPECT_TRUE(
        title.contains(row(ToQt("\\(дополнительные функции\\):"), additionalA, additionalB)))
        << title.toStdString();
    // The plan's protocol group holds the two groups alone: no row for further ones.
    EXPECT_FALSE(title.contains(ToQt("(прочие)"))) << title.toStdString();
    const struct {
      const char* guid;
      const char* name;
      QString a, b;
    } groups[] = {
        {"5.2", "5.2 Протокольные испытания", groupMark(c.failingA, "5.2"),
         groupMark(c.failingB, "5.2")},
        {"5.2.1", "5.2.1 Обязательные функции", mandatoryA, mandatoryB},
        {"5.2.2", "5.2.2 Дополнительные функции", additionalA, additionalB},
    };
    for (const auto& group : groups) {
      SCOPED_TRACE(group.guid);
      EXPECT_TRUE(text.contains(row(ToQt(group.name), group.a, group.b))) << text.toStdString();
      ASSERT_TRUE(kgui::testing::SelectRowOf(dlg, group.guid));
      const QTreeWidgetItem* item = dlg.Tree()->currentItem();
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->text(1), group.a);
      EXPECT_EQ(item->text(2), group.b);
    }
    // Every test of the plan, under its group, with the verdicts of both channels.
    int tests = 0;
    for (const char* paragraph : {"5.2.1", "5.2.2"}) {
      const kengine::NodeTree* group = project->tree.FindById(paragraph);
      ASSERT_NE(group, nullptr);
      for (const kengine::NodeTree& test : group->children) {
        ++tests;
        EXPECT_EQ(test.guid.rfind(std::string(paragraph) + ".", 0), 0u) << test.guid;
        const QString a = ToQt(c.failingA.count(test.guid) ? "Сбой" : "Норма");
        const QString b = ToQt(c.failingB.count(test.guid) ? "Сбой" : "Норма");
        // A long name wraps in its column; the row's first line starts with the paragraph
        // number and ends with the verdicts of both channels.
        EXPECT_TRUE(
            text.contains(row(QStringLiteral("\\n") + QRegularExpression::escape(ToQt(test.guid)) +
                                  QStringLiteral(" [^\\n]*"),
                              a, b)))
            << test.name << "\n"
            << text.toStdString();
      }
    }
    EXPECT_EQ(tests, 23);
  }
  theContext.runControl->CloseDevices();
  theContext.runControl->CloseProject();
  EXPECT_TRUE(ReloadBench((folder_ / "benches" / "compliant.ini").string()));
}

// The protocol group run on the compliant bench fills several protocol pages: each breaks
// between rows, so a page begins with a heading or with an item's first line, every item's
// three count lines share a page, and the last heading of a page has an item below it there.
TEST_F(ReportPdfTest, TheProtocolPagesBreakBetweenRows) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "5.2");
  dlg.OnOK();
  kgui::testing::PumpUntil([&] { return !dlg.RunActive(); }, std::chrono::seconds(60));
  ASSERT_FALSE(dlg.RunActive());
  dlg.OnTimer();
  pdf_ = QString::fromStdString((folder_ / "rows.pdf").string());
  QFile::remove(pdf_);
  Find<QPushButton>(dlg, names::main_window::kPrint)->click();
  ASSERT_TRUE(QFile::exists(pdf_));

  const QRegularExpression heading(QStringLiteral("^5\\.2[.0-9]* "));
  const QRegularExpression footer(
      QStringLiteral("^\\s*(\\d\\d:\\d\\d:\\d\\d|\\d\\d-\\d\\d-\\d{4})\\s*$"));
  int protocolPages = 0;
  for (int number = 8;; ++number) {
    const QString text =
        RunTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(number), QStringLiteral("-l"),
                 QString::number(number), QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
    if (!text.contains(ToQt("(В)всего"))) break;
    SCOPED_TRACE(number);
    ++protocolPages;
    // The table's lines: below the header's last line, above the footer.
    QStringList body;
    bool inTable = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      if (footer.match(line).hasMatch()) break;
      if (inTable && !line.trimmed().isEmpty()) body << line;
      if (line.contains(ToQt("(З)АЗ"))) inTable = true;
    }
    ASSERT_FALSE(body.isEmpty()) << text.toStdString();
    const auto has = [](const QString& line, const char* count) {
      return line.contains(ToQt(count));
    };
    EXPECT_TRUE(heading.match(body.front()).hasMatch() || has(body.front(), "В:"))
        << text.toStdString();
    qsizetype totals = 0, busy = 0, lastHeading = -1, lastItem = -1;
    for (qsizetype i = 0; i < body.size(); ++i) {
      totals += has(body[i], "В:");
      busy += has(body[i], "З:");
      if (heading.match(body[i]).hasMatch()) lastHeading = i;
      if (has(body[i], "В:")) lastItem = i;
    }
    EXPECT_EQ(totals, busy) << text.toStdString();
    EXPECT_GT(lastItem, lastHeading) << text.toStdString();
  }
  EXPECT_GE(protocolPages, 5);
}

// A start-up whose project cannot be loaded with its devices offers to print it: the report of
// the project document alone, before any run.
TEST_F(ReportPdfTest, TheStartUpPrintChoicePrintsTheDocumentsReport) {
  fs::remove(folder_ / "TOTAL/LOADER/Quillor.so");
  pdf_ = QString::fromStdString((folder_ / "start-up.pdf").string());
  {
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(printDialogs_, 1);
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
  }
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf_});
  // The protocol section holds the plan's two groups and 23 tests on three pages.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+11\\n"))))
      << info.toStdString();
  const QString title =
      RunTool(QStringLiteral("pdftotext"),
              {QStringLiteral("-l"), QStringLiteral("1"), pdf_, QStringLiteral("-")});
  EXPECT_TRUE(title.contains(ToQt("Наименование проекта : Демонстрационный проект")))
      << title.toStdString();
  EXPECT_TRUE(
      title.contains(ToQt("Проверка оконечного устройства с адресом 1 на имитаторе стенда")))
      << title.toStdString();
  EXPECT_TRUE(title.contains(ToQt("Страница № 1"))) << title.toStdString();
}

// A PDF that cannot be written is said in a box, once, and the job still ends.
TEST_F(ReportPdfTest, APdfThatCannotBeWrittenIsReported) {
  kengine::Project project;
  project.name = "Проект";
  PrintReport report([this] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(
        QString::fromStdString((folder_ / "no-such-folder" / "r.pdf").string()));
    return std::make_unique<kgui::QtReportCanvas>(std::move(printer));
  });
  report.SetProject(&project);
  ASSERT_TRUE(report.SetRoot(&project.tree));
  EXPECT_TRUE(report.Print());
  EXPECT_EQ(boxes_, QStringList{QStringLiteral("Error StartDoc")});
  EXPECT_EQ(report.PageNumber(), 9);
  EXPECT_FALSE(fs::exists(folder_ / "no-such-folder"));
}

}  // namespace
