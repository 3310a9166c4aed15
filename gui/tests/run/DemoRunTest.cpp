// The main window on the real engine, in a fresh copy of the demo working folder: start-up
// with the demo settings, runs of the demo plan on the simulated bench on channels A and B
// with the operator's questions answered by a script, pause and stop during channel A.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTranslator>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "DialResults.h"
#include "EngineRunControl.h"
#include "FailureProject.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "Icons.h"
#include "ModalHook.h"
#include "PrjParam.h"
#include "QtMessagePresenter.h"
#include "QtTranslation.h"
#include "kengine/Project.h"
#include "kengine/Register.h"

namespace {

namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;

class DemoRunTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::EnterDemoCopy("kgui-demo");
    kgui::testing::StartProgramState(
        std::make_unique<kgui::EngineRunControl>(), [this](QDialog* dialog) {
          if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
            if (onBox_) onBox_(boxes_.back());
            if (onBoxShown_) onBoxShown_(*box);
            return kgui::testing::AnswerBox(
                *box, no_.contains(box->text()) ? QMessageBox::NoRole : QMessageBox::YesRole);
          }
          if (auto* failure = qobject_cast<FailureProject*>(dialog)) {
            failures_.push_back(ToQt(failure->reason));
            return failure->done(failureChoice_);
          }
          if (auto* params = qobject_cast<PrjParam*>(dialog))
            return kgui::testing::Find<QPushButton>(*params, names::kOk)->click();
          if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !savePaths_.isEmpty()) {
            files->selectFile(savePaths_.takeFirst());
            return static_cast<QDialog*>(files)->accept();  // the file dialog's own checks run
          }
          dialog->reject();
        });
  }

  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::EngineRunControl>());
    kgui::testing::LeaveDemoCopy(previous_, folder_);
  }

  static void PumpUntil(const std::function<bool()>& done) {
    kgui::testing::PumpUntil(done, std::chrono::seconds(30));
  }
  static QStringList Events(const CKestrinDlg& dlg) { return kgui::testing::EventRows(dlg); }
  static int Find(const QStringList& rows, const char* cp1251Start) {
    return kgui::testing::FindRow(rows, cp1251Start);
  }

  // Expands the tree fully and selects the row of the node with this GUID.
  static void Select(CKestrinDlg& dlg, const std::string& guid) {
    dlg.Tree()->OnExpandAll(0);
    if (!kgui::testing::SelectRowOf(dlg, guid)) FAIL() << "no row for " << guid;
  }

  static int ItemOf(CKestrinDlg& dlg, const std::string& guid) {
    CTreeListCtrl* tree = dlg.Tree();
    for (int item = 0; item < tree->Rows().ItemCount(); ++item)
      if (tree->Rows().Row(tree->Rows().RowOfItem(item)).node->guid == guid) return item;
    return -1;
  }

  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The results dialog's lines for the node on one channel, as the operator opens it.
  static std::vector<std::string> ResultLines(const std::string& guid, bool channelA) {
    DialResults results(*theContext.runControl);
    results.node = theContext.runControl->GetProject()->tree.FindById(guid);
    if (!channelA)
      kgui::testing::Find<QRadioButton>(results, names::results::kChannelBRadio)->setChecked(true);
    results.OnBnClickedChannel();
    return results.Lines();
  }

  std::string Dump(const QStringList& rows) const {
    return (rows + boxes_).join(QStringLiteral("\n")).toStdString();
  }

  fs::path previous_;
  fs::path folder_;
  QStringList boxes_;
  QStringList failures_;
  std::function<void(const QString&)> onBox_;
  std::function<void(QMessageBox&)> onBoxShown_;  // the box itself, before it is answered
  int failureChoice_ = FailureProject::kCancel;
  QStringList no_;         // texts of boxes answered No
  QStringList savePaths_;  // what the save dialogs choose, in turn
};

TEST_F(DemoRunTest, StartUpInTheDemoFolderLoadsTheProjectWithItsDevices) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  const QStringList rows = Events(dlg);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(QStringLiteral("\n")).toStdString() << "\n"
                                   << Dump(rows);
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  EXPECT_EQ(dlg.windowTitle(), ToQt("Kestrin - демонстрационный стенд"));
  EXPECT_EQ(theContext.runControl->GetWorkFolder(), fs::current_path().string());
  CTreeListCtrl* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), ToQt("Демонстрация"));
  tree->OnExpandAll(0);
  // The root, the protocol group with its two groups of 7 and 16 tests, the operator group
  // with its three.
  EXPECT_EQ(tree->topLevelItemCount(), 31);
  EXPECT_EQ(tree->topLevelItem(ItemOf(dlg, "DEMO-2"))->text(0), ToQt("Подача питания"));
  EXPECT_NE(Find(rows, " - Проект \"Демонстрационный проект\" загружен"), -1) << Dump(rows);
  const int device = Find(rows, "- Тестер ");
  ASSERT_NE(device, -1) << Dump(rows);
  EXPECT_TRUE(rows[device].contains(ToQt("(сигнатура: 0х00140101) - найдено!"))) << Dump(rows);
  EXPECT_TRUE(rows[device + 1].startsWith(ToQt("    - библиотека: "))) << Dump(rows);
  EXPECT_TRUE(boxes_.isEmpty()) << Dump(rows);
  EXPECT_EQ(Find(rows, "(!) Ошибки в файле стенда"), -1)
      << Dump(rows);  // the demo's bench file is sound
}

// A bench file with mistakes: the operator reads each, with the file and its line, in the
// event window once the bench is in use; a good start-up stays a good start-up.
TEST_F(DemoRunTest, BenchFileProblemsReachTheEventWindow) {
  const std::string bench = (folder_ / "bench.ini").string();
  std::ofstream(bench, std::ios::binary | std::ios::app) << "colour = red\nno equals sign here\n";
  ASSERT_GE(platform::ReloadBench(bench), 1);
  int badLine = 0;  // the line without "="
  {
    std::ifstream in(bench);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
      if (line == "no equals sign here") badLine = number;
  }
  QStringList rows;
  {
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    rows = Events(dlg);
    ASSERT_NE(theContext.runControl->GetProject(), nullptr) << Dump(rows);
    const int head = Find(rows, "(!) Ошибки в файле стенда");
    ASSERT_NE(head, -1) << Dump(rows);
    EXPECT_EQ(rows.filter(ToQt("(!) Ошибки в файле стенда")).size(), 1);
    // The rows as written, before long words were cut into rows ("•" and a blank).
    QString shown = rows.mid(head + 1).join(QStringLiteral("\n"));
    shown.remove(QString(QChar(0x2022)) + QStringLiteral("\n "));
    EXPECT_TRUE(shown.contains(QString::fromStdString(bench))) << Dump(rows);
    EXPECT_TRUE(shown.contains(QStringLiteral("colour"))) << Dump(rows);
    EXPECT_TRUE(shown.contains(ToQt("строка %1: нет знака \"=\"").arg(badLine))) << Dump(rows);
    theContext.runControl->CloseDevices();
  }
  // The rest of the tests run on the demo's own bench.
  EXPECT_GE(platform::ReloadBench(KGUI_DEMO_DIR "/bench.ini"), 1);
}

// A bench file that is missing or has a mistake stops the operator at start-up, in one box
// before any box about the devices, naming the file, the line and the key; no test runs on it
// (the project still loads and shows).
TEST_F(DemoRunTest, BenchFileProblemsComeInOneBoxFirstAndNoTestRuns) {
  const std::string good = ReadFile(folder_ / "bench.ini");
  struct Case {
    const char* label;
    const char* from;  // the bench file's text replaced ("" none: the file is missing)
    const char* to;
    const char* key;  // the key the box names ("" none)
    bool namesLine;   // the box names the line of the key or of its section
  } const cases[] = {
      {"missing file", "", "", "", false},
      {"bad value", "kind = 3\n", "kind = 3x\n", "kind", true},
      {"unknown key", "response_us = 8\n", "respnse_us = 8\n", "respnse_us", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path bench = folder_ / (std::string(c.key[0] ? c.key : "absent") + ".ini");
    int line = 0, sectionLine = 0;
    if (c.from[0]) {
      std::string text = good;
      const std::size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string(c.from).size(), c.to);
      line =
          static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')) +
          1;
      const std::size_t section = text.rfind("\n[", at);
      sectionLine = static_cast<int>(
                        std::count(text.begin(), text.begin() + static_cast<long>(section), '\n')) +
                    2;
      std::ofstream(bench, std::ios::binary) << text;
      ASSERT_GE(platform::ReloadBench(bench.string()), 0);
    } else {
      ::setenv("KESTRIN_BENCH", bench.c_str(), 1);
      EXPECT_EQ(platform::ReloadBench(""), 0);  // no boards: nothing was described
      ::unsetenv("KESTRIN_BENCH");
    }
    boxes_.clear();
    failures_.clear();
    // How many failure dialogs had come when the bench's box came, and how many boxes.
    long long failuresBefore = -1, boxesBefore = -1;
    onBox_ = [&](const QString& text) {
      if (failuresBefore < 0 && text.contains(ToQt("Ошибки в файле стенда"))) {
        failuresBefore = failures_.size();
        boxesBefore = boxes_.size() - 1;
      }
    };
    {
      CKestrinDlg dlg;
      dlg.OnInitDialog();
      const QStringList benchBoxes = boxes_.filter(ToQt("Ошибки в файле стенда"));
      ASSERT_EQ(benchBoxes.size(), 1) << Dump(Events(dlg));
      EXPECT_EQ(failuresBefore, 0) << "the bench's box comes before the devices' dialog";
      EXPECT_EQ(boxesBefore, 0) << "the bench's box is the first";
      EXPECT_TRUE(benchBoxes[0].contains(QString::fromStdString(bench.string())))
          << benchBoxes[0].toStdString();
      if (c.key[0]) {
        // A bench that is there but wrong: the project loads, the box names the line and key.
        EXPECT_TRUE(failures_.isEmpty()) << failures_.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(benchBoxes[0].contains(QString::fromLatin1(c.key)))
            << benchBoxes[0].toStdString();
        // A line number stands alone (the folder's name holds digits too).
        const QRegularExpression lineNumber(
            QStringLiteral("(?<![0-9-])(%1|%2)(?![0-9-])").arg(line).arg(sectionLine));
        EXPECT_TRUE(!c.namesLine || benchBoxes[0].contains(lineNumber))
            << line << " " << sectionLine << " " << benchBoxes[0].toStdString();
        ASSERT_NE(theContext.runControl->GetProject(), nullptr);
        Select(dlg, "DEMO-3");
        boxes_.clear();
        dlg.OnOK();
        EXPECT_FALSE(dlg.RunActive());
        dlg.OnStop();  // a run that did start ends here, so the case fails instead of hanging
        PumpUntil([&] { return !dlg.RunActive(); });
        ASSERT_EQ(boxes_.size(), 1);
        EXPECT_TRUE(boxes_[0].startsWith(
            ToQt("Предупреждение | Тесты не запускаются: в файле стенда есть ошибки.")))
            << boxes_[0].toStdString();
        EXPECT_EQ(Find(Events(dlg), "(*) ЗАПУСК тестирования"), -1);
      } else {
        // Without the bench the devices are missing too: that dialog comes after the bench's box.
        ASSERT_EQ(failures_.size(), 1);
        EXPECT_TRUE(failures_[0].startsWith(ToQt("Обязательные устройства не найдены или заняты")));
      }
      theContext.runControl->CloseDevices();
    }
    onBox_ = nullptr;
    theContext.runControl->CloseProject();
  }
  EXPECT_GE(platform::ReloadBench(KGUI_DEMO_DIR "/bench.ini"), 1);
}

// Which bench the tests run on, once at start-up, in the journal and so in the event window:
// the bench file loaded, faulty or not, or the built-in bench when there is none, with the
// addresses of its terminals.
TEST_F(DemoRunTest, StartUpNamesTheBenchAndTheAddressesOfItsTerminals) {
  struct Case {
    const char* label;
    const char* named;  // KESTRIN_BENCH; "" the folder's bench.ini; null none at all
    std::string line;
  } const cases[] = {
      {"a faulty bench", "benches/no-bcr.ini",
       "Стенд: файл стенда benches/no-bcr.ini; оконечные устройства по адресам 1, 2"},
      {"the folder's bench", "",
       "Стенд: файл стенда bench.ini; оконечные устройства по адресам 1, 2"},
      {"no bench file", nullptr, "Стенд: стенд по умолчанию; оконечное устройство по адресу 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.named && *c.named) ::setenv("KESTRIN_BENCH", c.named, 1);
    if (!c.named) fs::remove(folder_ / "bench.ini");
    ASSERT_GE(platform::ReloadBench(""), 1);
    ::unsetenv("KESTRIN_BENCH");
    const std::size_t journalBefore = kengine::Register::Instance().journal.Size();
    {
      CKestrinDlg dlg;
      dlg.OnInitDialog();
      ASSERT_NE(theContext.runControl->GetProject(), nullptr);
      std::vector<std::string> named;
      const std::vector<kengine::LogEntry> entries =
          kengine::Register::Instance().journal.Entries();
      for (std::size_t i = journalBefore; i < entries.size(); ++i)
        if (entries[i].text.rfind("Стенд", 0) == 0) named.push_back(entries[i].text);
      EXPECT_EQ(named, std::vector<std::string>{c.line});
      // In the event window: the row that begins it and those that carry it on (each after a
      // blank).
      const QStringList rows = Events(dlg);
      const int first = Find(rows, "Стенд: ");
      ASSERT_NE(first, -1) << Dump(rows);
      QString shown = rows[first];
      for (int row = first + 1; row < rows.size() && rows[row].startsWith(QLatin1Char(' ')); ++row)
        shown += rows[row].mid(1);
      EXPECT_TRUE(shown.startsWith(ToQt(c.line))) << Dump(rows);
      theContext.runControl->CloseDevices();
    }
    theContext.runControl->CloseProject();
  }
  EXPECT_GE(platform::ReloadBench(KGUI_DEMO_DIR "/bench.ini"), 1);
}

// Each failed step of the project's start-up has its code's text in the failure dialog; the
// print choice then loads the document alone, and the tree stays empty either way.
TEST_F(DemoRunTest, FailedStartUpShowsTheLoadCodeAndPrintLoadsTheDocumentAlone) {
  struct Case {
    const char* remove;  // a file of the demo folder taken away
    const char* text;    // the start of the failure dialog's text
  } const cases[] = {
      {"demo.xprj", "Файл отсутствует, поврежден"},
      {"TOTAL/LOADER/Quillor.so", "Ошибка инициализации модуля загрузки тестов!"},
      {"TOTAL/DEVLIB/veskdevices.so", "Обязательные устройства не найдены или заняты"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    const fs::path removed = folder_ / c.remove;
    const fs::path kept = folder_ / "kept.tmp";
    fs::rename(removed, kept);
    failures_.clear();
    boxes_.clear();
    failureChoice_ = FailureProject::kPrint;
    theContext.runControl->CloseProject();
    {
      CKestrinDlg dlg;
      dlg.OnInitDialog();
      ASSERT_EQ(failures_.size(), 1);
      EXPECT_TRUE(failures_[0].startsWith(ToQt(c.text))) << failures_[0].toStdString();
      EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
      const bool documentReadable = fs::exists(folder_ / "demo.xprj");
      EXPECT_EQ(theContext.runControl->GetProject() != nullptr, documentReadable);
      // The print choice's box names the file and the cause; so does the failure dialog.
      const QString unreadable = ToQt(
          "Ошибка загрузки проекта  | Файл проекта отсутствует или поврежден! \n\n"
          "Файл проекта: demo.xprj\nПричина: нет такого файла или папки");
      EXPECT_EQ(boxes_.contains(unreadable), !documentReadable)
          << boxes_.join(QStringLiteral("\n")).toStdString();
      EXPECT_EQ(failures_[0].contains(ToQt("\n\nФайл проекта: demo.xprj")), true)
          << failures_[0].toStdString();
    }
    fs::rename(kept, removed);
  }
}

TEST_F(DemoRunTest, RunOnBothChannelsOnTheSimulatedBench) {
  std::ofstream(folder_ / "Logger.txt", std::ios::binary) << "earlier journal\n";
  // As the program starts: Qt's own texts in Russian. The operator's question is pictured.
  std::string translationError;
  QTranslator* translator = kgui::InstallRussianTranslation(*qApp, &translationError);
  ASSERT_NE(translator, nullptr) << translationError;
  QStringList questionButtons;
  onBoxShown_ = [&](QMessageBox& box) {
    if (!box.text().contains(ToQt("Питание оконечного устройства подано?")) ||
        !questionButtons.isEmpty())
      return;
    for (QAbstractButton* button : box.buttons()) questionButtons << button->text();
    box.show();
    QCoreApplication::processEvents();
    kgui::testing::ExpectReadableShot(box, "kestrin-demo-question.png", 150, 80, 400);
  };
  CKestrinDlg dlg;
  dlg.resize(1000, 720);
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  dlg.show();
  Select(dlg, "DEMO-OPERATOR");
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  const QStringList rows = Events(dlg);

  // The plan's messages and question, each headed by the test's name, on A and then on B.
  const QStringList expected = {
      ToQt("канал А | Готовность стенда\n\nСтенд готов. Оконечное устройство подключено к шлейфам "
           "А и Б.     "),
      ToQt("канал А | Подача питания\n\nПитание оконечного устройства подано?     "),
      ToQt("канал А | Ход выполнения\n\nВсе шаги выполнены.     "),
      ToQt("Канал Б | Готовность стенда\n\nСтенд готов. Оконечное устройство подключено к шлейфам "
           "А и Б.     "),
      ToQt("Канал Б | Подача питания\n\nПитание оконечного устройства подано?     "),
      ToQt("Канал Б | Ход выполнения\n\nВсе шаги выполнены.     "),
  };
  EXPECT_EQ(boxes_, expected) << Dump(rows);

  const int start = Find(rows, "(*) ЗАПУСК тестирования в ");
  const int channelA = Find(rows, "Канал А : Ход выполнения");
  const int channelB = Find(rows, "Канал Б : Ход выполнения");
  const int stop = Find(rows, "(*) ОСТАНОВ тестирования в ");
  const int total = Find(rows, "(*) Общее время тестирования : 00:00:");
  EXPECT_NE(start, -1) << Dump(rows);
  EXPECT_LT(start, channelA) << Dump(rows);
  EXPECT_LT(channelA, channelB) << Dump(rows);
  EXPECT_LT(channelB, stop) << Dump(rows);
  EXPECT_EQ(total, stop + 1) << Dump(rows);
  EXPECT_NE(Find(rows, "Описание: Три шага; ход выполнения отображается на индикаторе"), -1);
  EXPECT_NE(Find(rows, "Работа с оператором"), -1);  // the group's heading
  EXPECT_EQ(kgui::testing::Find<QProgressBar>(dlg, names::main_window::kProgress)->maximum(), 3);

  // The measured count of steps is within its limits on both channels.
  CTreeListCtrl* tree = dlg.Tree();
  const int item = ItemOf(dlg, "DEMO-3");
  ASSERT_NE(item, -1);
  QTreeWidgetItem* row = tree->topLevelItem(item);
  const QImage passed = kgui::SmallImage(13).toImage().convertToFormat(QImage::Format_ARGB32);
  for (int column : {1, 2}) {
    SCOPED_TRACE(column);
    EXPECT_EQ(row->text(column), ToQt("Норма"));
    EXPECT_EQ(
        row->icon(column).pixmap(passed.size()).toImage().convertToFormat(QImage::Format_ARGB32),
        passed);
  }
  const kengine::NodeTree* node = theContext.runControl->GetProject()->tree.FindById("DEMO-3");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->result.CombinedState(), 1);
  // The end of the run is kept in the project for the report.
  const kengine::Project* project = theContext.runControl->GetProject();
  // '9' stands for any digit.
  const auto shaped = [](const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool digit = text[i] >= '0' && text[i] <= '9';
      if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
  };
  EXPECT_TRUE(shaped(project->stopTime, "99:99:99")) << project->stopTime;
  EXPECT_TRUE(shaped(project->stopDate, "99-99-9999")) << project->stopDate;

  // The journal was appended to what was there.
  const std::string journal = ReadFile(folder_ / "Logger.txt");
  EXPECT_EQ(journal.rfind("earlier journal\n", 0), 0u);
  EXPECT_NE(journal.find("Конец ведения журнала"), std::string::npos);
  EXPECT_NE(journal.find("Канал Б : Ход выполнения"), std::string::npos);

  // Each test's protocol and error logs, in the working folder below its channel's folders,
  // headed by the test's name; no command of the run is left unimplemented.
  for (const char* channel : {"A", "B"}) {
    SCOPED_TRACE(channel);
    const std::string header = "------------------\nГотовность стенда\n------------------\n";
    EXPECT_NE(ReadFile(folder_ / "TOTAL" / "WORK" / channel / "demo-1.txt").find(header),
              std::string::npos);
    EXPECT_NE(ReadFile(folder_ / "TOTAL" / "REPORTS" / channel / "demo-1-err.txt").find(header),
              std::string::npos);
  }
  for (const QString& event : rows)
    EXPECT_FALSE(event.contains(ToQt("не реализована"))) << Dump(rows);

  dlg.OnTimer();
  EXPECT_TRUE(kgui::testing::Find<QPushButton>(dlg, names::main_window::kLoad)->isEnabled());
  // Nothing failed, so nothing was journaled as an error (groups have no test to build).
  EXPECT_EQ(Find(rows, "Ошибка в модуле"), -1) << Dump(rows);
  questionButtons.sort();
  EXPECT_EQ(questionButtons, QStringList({QStringLiteral(u"&Да"), QStringLiteral(u"&Нет")}));
  for (int column = 1; column < 4; ++column)
    EXPECT_GE(tree->columnWidth(column), tree->MinimumColumnWidth(column));
  // The window after the run, as the operator sees it: its full size, with text on it.
  kgui::testing::ExpectReadableShot(dlg, "kestrin-demo-run.png", 1000, 720);
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// Pause twice and Stop while channel A's first test waits for the operator: the test ends,
// the operator is told, and neither the rest of channel A nor channel B runs.
TEST_F(DemoRunTest, PauseTwiceAndStopDuringChannelA) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  Select(dlg, "DEMO-OPERATOR");
  onBox_ = [&](const QString& box) {
    if (!box.startsWith(ToQt("канал А | Готовность стенда"))) return;
    EXPECT_EQ(theContext.runControl->GetStatus(), kgui::RunState::kRunning);
    dlg.OnPause();
    EXPECT_EQ(theContext.runControl->GetStatus(), kgui::RunState::kPaused);
    dlg.OnPause();
    dlg.OnStop();
  };
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  const QStringList rows = Events(dlg);
  const int pause = Find(rows, " - Пауза тестирования в   ");
  const int resume = Find(rows, " - Возобновление работы в   ");
  EXPECT_NE(pause, -1) << Dump(rows);
  EXPECT_GT(resume, pause) << Dump(rows);
  ASSERT_EQ(boxes_.size(), 2) << Dump(rows);
  EXPECT_EQ(boxes_[1], ToQt("Внимание! | Остановлено пользователем! "));
  EXPECT_EQ(Find(rows, "Канал А : Подача питания"), -1) << Dump(rows);
  EXPECT_EQ(Find(rows, "Канал Б : "), -1) << Dump(rows);
  EXPECT_GT(Find(rows, "(*) ОСТАНОВ тестирования в "), resume);
  EXPECT_EQ(theContext.runControl->GetStatus(),
            kgui::RunState::kIdle);  // the next Start runs normally
}

// The stop comes on the worker just as the test's verdict is journaled: past the test's end
// record, before its program's stop record. The test keeps that verdict in the tree, the results
// dialog and Logger.txt alike; only the walk ends (channel B never runs), and the journal says
// the stop came between tests.
TEST_F(DemoRunTest, AStopJustAfterATestEndedKeepsTheVerdictTheJournalGave) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  Select(dlg, "DEMO-3");
  std::atomic<bool> stopped{false};
  theContext.runControl->SetJournalListener([&stopped](const std::string& line) {
    CKestrinDlg::LogCallback(line);
    if (line.rfind("Результат : ", 0) == 0 && !stopped.exchange(true))
      theContext.runControl->Stop();
  });
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  // The window's own listener again: `stopped` ends before the window does.
  theContext.runControl->SetJournalListener(&CKestrinDlg::LogCallback);
  ASSERT_FALSE(dlg.RunActive());
  const QStringList rows = Events(dlg);
  EXPECT_TRUE(boxes_.contains(ToQt("Внимание! | Остановлено пользователем! "))) << Dump(rows);
  EXPECT_EQ(Find(rows, "Канал Б : "), -1) << Dump(rows);
  const int verdict = Find(rows, "Результат : тест пройден (OK)");
  const int stop = Find(rows, "(*) ОСТАНОВ тестирования в ");
  EXPECT_NE(verdict, -1) << Dump(rows);
  EXPECT_LT(verdict, stop) << Dump(rows);
  EXPECT_EQ(Find(rows, "(*) Тестирование остановлено оператором между тестами"), stop + 1)
      << Dump(rows);
  EXPECT_EQ(Find(rows, "(*) Тест прерван"), -1) << Dump(rows);

  EXPECT_EQ(dlg.Tree()->topLevelItem(ItemOf(dlg, "DEMO-3"))->text(1), ToQt("Норма"));
  const std::vector<std::string> lines = ResultLines("DEMO-3", true);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "Результат - канал А :      = НОРМА =");
  // Its item, a measurement, is kept too.
  EXPECT_EQ(lines[3].rfind("     диапазон: (", 0), 0u) << lines[3];

  const std::string journal = ReadFile(folder_ / "Logger.txt");
  const std::size_t inJournal = journal.find("Результат : тест пройден (OK)");
  ASSERT_NE(inJournal, std::string::npos);
  EXPECT_NE(journal.find("(*) Тестирование остановлено оператором между тестами", inJournal),
            std::string::npos);
}

// A stop inside a test on channel B: that test loses what this run judged on B (its verdict and
// its measurement), keeps the verdict channel A gave it, and the journal names it.
TEST_F(DemoRunTest, AStopInsideATestClearsThatTestOnItsChannelOnly) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  Select(dlg, "DEMO-3");
  onBox_ = [&](const QString& box) {
    if (box.startsWith(ToQt("Канал Б | Ход выполнения"))) dlg.OnStop();
  };
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  const QStringList rows = Events(dlg);
  const int onB = Find(rows, "Канал Б : Ход выполнения");
  const int stop = Find(rows, "(*) ОСТАНОВ тестирования в ");
  ASSERT_NE(onB, -1) << Dump(rows);
  EXPECT_EQ(Find(rows.mid(onB), "Результат : "), -1) << Dump(rows);
  EXPECT_EQ(Find(rows, "(*) Тест прерван оператором : Ход выполнения (канал Б)"), stop + 1)
      << Dump(rows);

  QTreeWidgetItem* row = dlg.Tree()->topLevelItem(ItemOf(dlg, "DEMO-3"));
  EXPECT_EQ(row->text(1), ToQt("Норма"));
  EXPECT_EQ(row->text(2), ToQt(" - "));
  EXPECT_EQ(ResultLines("DEMO-3", true)[1], "Результат - канал А :      = НОРМА =");
  EXPECT_EQ(ResultLines("DEMO-3", false),
            (std::vector<std::string>{" ТЕСТ:  Ход выполнения", "Результат - канал Б :      = - =",
                                      "************** канал Б *******************"}));
  EXPECT_NE(ReadFile(folder_ / "Logger.txt")
                .find("(*) Тест прерван оператором : Ход выполнения (канал Б)"),
            std::string::npos);
}

// Exit after a run asks to save; a save that fails says so and lets the operator stay, so the
// results are not lost; the next save keeps them in the project file and the window closes.
TEST_F(DemoRunTest, ExitAfterARunSavesTheResultsOrStays) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  Select(dlg, "DEMO-3");
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  dlg.show();

  // The file and the system's cause, not a guess.
  const QString failed =
      ToQt("Ошибка при сохранении файла проекта.\n\nФайл: " +
           (folder_ / "no-such-folder" / "saved.xprj").string() + "\nПричина: папка " +
           (folder_ / "no-such-folder").string() + " не существует\n\nВыйти без сохранения?");
  no_ << failed;
  const fs::path saved = folder_ / "saved.xprj";
  savePaths_ << QString::fromStdString((folder_ / "no-such-folder" / "saved.xprj").string())
             << QString::fromStdString(saved.string());
  boxes_.clear();
  dlg.OnCancel();
  ASSERT_EQ(boxes_.size(), 2) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("Внимание | Были сделаны изменения в конфигурации.")));
  EXPECT_EQ(boxes_[1], ToQt("Ошибка | ") + failed);
  EXPECT_TRUE(dlg.isVisible());

  dlg.OnCancel();
  EXPECT_FALSE(dlg.isVisible());
  const std::string file = ReadFile(saved);
  const std::size_t node = file.find("GUID=\"DEMO-3\"");
  ASSERT_NE(node, std::string::npos);
  EXPECT_NE(file.find("<RESULT chA=\"OK\" chB=\"OK\"", node), std::string::npos)
      << file.substr(node, 400);
  // The project keeps the day it was created; the modification is today's.
  const std::string today =
      QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toStdString();
  EXPECT_NE(file.find(" date=\"01.03.2025\" date_modification=\"" + today + "\""),
            std::string::npos)
      << file.substr(0, 300);
  EXPECT_NE(ReadFile(folder_ / "Logger.txt").find("Конец ведения журнала"), std::string::npos);
}

// Where the logs cannot go (a plain file stands for TOTAL/WORK) and the journal neither (a
// folder stands for Logger.txt): each Start shows one box, naming the run's first lost log and
// the cause; the journal lists every lost file once a run (the journal itself at each run's
// end) and the event window shows it; exit tells of the journal in a box of its own.
TEST_F(DemoRunTest, FilesARunCannotWriteAreShownOnceAStartAndTheJournalAgainAtExit) {
  fs::remove_all(folder_ / "TOTAL" / "WORK");
  std::ofstream(folder_ / "TOTAL" / "WORK") << "not a folder";
  fs::create_directory(folder_ / "Logger.txt");
  const std::size_t journalBefore = kengine::Register::Instance().journal.Size();
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  const std::string work = (folder_ / "TOTAL" / "WORK").string();
  const std::string cause = " не записан: путь " + work + " не является папкой";
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    Select(dlg, "5.2");
    boxes_.clear();
    dlg.OnOK();
    PumpUntil([&] { return !dlg.RunActive(); });
    ASSERT_FALSE(dlg.RunActive());
    ASSERT_EQ(boxes_.size(), 1) << Dump(Events(dlg));
    EXPECT_TRUE(boxes_[0].startsWith(ToQt("Внимание! | Файл " + work + "/A/")))
        << boxes_[0].toStdString();
    EXPECT_TRUE(boxes_[0].contains(ToQt(cause + "\n"))) << boxes_[0].toStdString();
  }
  const std::string journalLine = "(!) Журнал не записан в файл " +
                                  (folder_ / "Logger.txt").string() + " : это папка, а не файл";
  std::vector<std::string> lost;
  int journalTold = 0;
  const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
  for (std::size_t i = journalBefore; i < entries.size(); ++i) {
    if (entries[i].text.rfind("(!) Файл " + work + "/", 0) == 0) lost.push_back(entries[i].text);
    journalTold += entries[i].text == journalLine;
  }
  EXPECT_EQ(journalTold, 2);
  const auto onChannel = [&](const char* channel) {
    return std::count_if(lost.begin(), lost.end(), [&](const std::string& line) {
      return line.rfind("(!) Файл " + work + "/" + channel + "/", 0) == 0 &&
             line.size() > cause.size() &&
             line.compare(line.size() - cause.size(), cause.size(), cause) == 0;
    });
  };
  EXPECT_GT(onChannel("A"), 1);
  EXPECT_EQ(onChannel("A"), onChannel("B"));
  EXPECT_EQ(onChannel("A") % 2, 0) << "each run lists the same files";
  EXPECT_EQ(onChannel("A") + onChannel("B"), static_cast<long>(lost.size()));
  const QStringList rows = Events(dlg);
  EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^") + ToQt("\\(!\\) Файл "))).size(),
            static_cast<long long>(lost.size()))
      << Dump(rows);
  EXPECT_EQ(rows.filter(ToQt("(!) Журнал не записан в файл ")).size(), 2) << Dump(rows);

  no_ << ToQt("Были сделаны изменения в конфигурации. Сохранить?   ");
  boxes_.clear();
  dlg.OnCancel();
  ASSERT_EQ(boxes_.size(), 2) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(boxes_[1], ToQt("Внимание | " + journalLine.substr(4)));
  EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
