// The step debugger's dialog on the demo plan and the simulated bench, the results viewer and
// its file, the device list, the programme setup and the about box, each driven through its
// controls by name; the main window's buttons open them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppContext.h"
#include "AppSettings.h"
#include "CAboutDlg.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "DProgrammSetup.h"
#include "DevicesControl.h"
#include "EngineRunControl.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "ResultsViewer.h"
#include "StepDebuggerDlg.h"
#include "kengine/Project.h"
#include "kengine/StepDebugger.h"

namespace {

namespace fs = std::filesystem;
using kgui::FromQt;
using kgui::ToQt;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename W>
W* Control(QWidget& dialog, int id) {
  W* widget = dialog.findChild<W*>(QStringLiteral("id%1").arg(id));
  EXPECT_NE(widget, nullptr) << "no control " << id;
  return widget;
}

// The demo working folder copied afresh, the engine behind the window, the demo project loaded
// by a main window's start-up; every modal dialog goes to onDialog (message boxes are recorded
// and answered Yes/OK first).
class DialogsTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-dialogs");
    fs::copy(KGUI_DEMO_DIR, folder_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::current_path(folder_);
    theContext.manager->CloseProject();
    theContext.manager = std::make_unique<kgui::EngineRunControl>();
    theSettings = AppSettings{};
    kgui::GuiBridge::SetClosing(false);
    kgui::InstallQtMessagePresenter();
    kgui::SetModalHook([this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QMessageBox::YesRole) return b->click();
        if (box->defaultButton()) return box->defaultButton()->click();
        return box->buttons().front()->click();
      }
      if (onDialog_) return onDialog_(dialog);
      dialog->reject();
    });
  }

  void TearDown() override {
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
    theContext.manager->CloseDevices();
    theContext.manager->CloseProject();
    theContext.manager->SetJournalListener(nullptr);
    theContext.manager = std::make_unique<kgui::EngineRunControl>();
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // The main window started in the demo folder, with the demo project and its devices.
  void StartWindow() {
    window_ = std::make_unique<CKestrinDlg>();
    window_->OnInitDialog();
    ASSERT_NE(theContext.manager->GetProject(), nullptr) << boxes_.join(QStringLiteral("\n")).toStdString();
  }

  // The window's own start button (its dialogs have buttons of id 1 too).
  QPushButton* StartButton() const {
    for (QPushButton* b : window_->findChildren<QPushButton*>(QStringLiteral("id1")))
      if (b->window() == window_.get()) return b;
    ADD_FAILURE() << "no start button";
    return nullptr;
  }

  kengine::NodeTree* Node(const char* guid) {
    kengine::Project* project = theContext.manager->GetProject();
    return project ? project->tree.FindById(guid) : nullptr;
  }

  fs::path previous_;
  fs::path folder_;
  QStringList boxes_;
  std::function<void(QDialog*)> onDialog_;
  std::unique_ptr<CKestrinDlg> window_;
};

// ---------------------------------------------------------------------------------------------
// Step debugger

TEST_F(DialogsTest, DebuggerStepsThroughTheFirstDemoTestWithItsOwnCallback) {
  StartWindow();
  const int eventsBefore = window_->Events()->Count();  // the journal's lines go on there
  DialDebug dlg;
  dlg.node = Node("DEMO-1");
  ASSERT_NE(dlg.node, nullptr);
  dlg.OnInitDialog();
  ASSERT_NE(dlg.Debugger(), nullptr);
  ASSERT_TRUE(dlg.Debugger()->IsLoaded()) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(dlg.windowTitle(), ToQt("Отладка теста: Готовность стенда"));
  // The node debugged and its channel, not the last run's.
  EXPECT_EQ(Control<QLabel>(dlg, 1174)->text(), ToQt("Готовность стенда"));
  EXPECT_TRUE(Control<QRadioButton>(dlg, 1177)->isChecked());

  auto* commands = Control<QTreeWidget>(dlg, 1012);
  const int count = static_cast<int>(dlg.Debugger()->Count());
  ASSERT_EQ(commands->topLevelItemCount(), count);
  ASSERT_GT(count, 3);
  EXPECT_EQ(commands->topLevelItem(1)->text(1), QStringLiteral("0001"));
  EXPECT_EQ(commands->topLevelItem(count - 1)->text(1),
            QStringLiteral("%1").arg(count - 1, 4, 10, QLatin1Char('0')));
  EXPECT_EQ(Control<QTreeWidget>(dlg, 1164)->topLevelItemCount(), 0);  // until the first step

  auto* step = Control<QPushButton>(dlg, 1113);
  std::vector<int> rows;
  while (dlg.Debugger()->IsRunning() && rows.size() < 50) {
    step->click();
    rows.push_back(dlg.CurrentRow());
    if (dlg.Debugger()->IsRunning()) {
      EXPECT_TRUE(dlg.IsCurrentRow(dlg.CurrentRow())) << dlg.CurrentRow();
      EXPECT_EQ(Control<QListWidget>(dlg, 1170)->item(0)->text(),
                ToQt("СТРОКА # ") + QStringLiteral("%1").arg(dlg.CurrentRow(), 4, 10, QLatin1Char('0')));
    }
  }
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], static_cast<int>(i) + 1);
  EXPECT_EQ(rows.back(), count - 1);
  EXPECT_FALSE(dlg.IsCurrentRow(dlg.CurrentRow()));  // stopped: no current mark

  // The test's message came through the debugger's callback: the debugged node's name first,
  // the channel as caption; the main window's event list got nothing of it.
  ASSERT_EQ(boxes_.size(), 1) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("канал А | Готовность стенда\n\nСтенд готов."))) << boxes_[0].toStdString();
  for (int i = eventsBefore; i < window_->Events()->Count(); ++i)
    EXPECT_FALSE(window_->Events()->Row(i).contains(ToQt("Стенд готов")));
}

TEST_F(DialogsTest, DebuggerBreakpointsMarkRowsAndARunStopsOnThem) {
  StartWindow();
  DialDebug dlg;
  dlg.node = Node("DEMO-3");
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.Debugger() && dlg.Debugger()->IsLoaded());
  auto* commands = Control<QTreeWidget>(dlg, 1012);
  const int count = commands->topLevelItemCount();
  ASSERT_GT(count, 6);

  // F9 with no row selected does nothing.
  commands->clearSelection();
  QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
  QApplication::sendEvent(commands, &f9);
  EXPECT_TRUE(dlg.Debugger()->Breakpoints().empty());

  commands->setCurrentItem(commands->topLevelItem(4));
  QApplication::sendEvent(commands, &f9);
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kBreakpoint);
  EXPECT_EQ(dlg.Debugger()->Breakpoints().count(4), 1u);

  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QApplication::sendEvent(commands, &f5);
  EXPECT_EQ(dlg.CurrentRow(), 4);
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kBreakpointCurrent);
  // Toggled on the current row: the current mark stays.
  dlg.ToggleBreakpoint(4);
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kCurrent);
  EXPECT_TRUE(dlg.Debugger()->Breakpoints().empty());
  dlg.ToggleBreakpoint(4);
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kBreakpointCurrent);

  // The loop variable as the interpreter holds it, decimal and then hexadecimal.
  auto* variables = Control<QTreeWidget>(dlg, 1164);
  auto stepNo = [&] {
    const auto found = variables->findItems(QStringLiteral("STEP_NO"), Qt::MatchExactly, 2);
    return found.size() == 1 ? found[0] : nullptr;
  };
  for (int i = 0; i < count && !stepNo(); ++i) Control<QPushButton>(dlg, 1113)->click();
  ASSERT_NE(stepNo(), nullptr);
  EXPECT_EQ(stepNo()->text(1), QStringLiteral("INT"));
  const QString decimal = stepNo()->text(3);
  bool number = false;
  decimal.toInt(&number);
  EXPECT_TRUE(number) << decimal.toStdString();
  Control<QCheckBox>(dlg, 1076)->click();
  EXPECT_TRUE(dlg.Hexadecimal());
  ASSERT_NE(stepNo(), nullptr);
  EXPECT_EQ(stepNo()->text(3), QStringLiteral("0x") + QString::number(decimal.toInt(), 16));
  dlg.resize(1100, 640);
  kgui::testing::ExpectReadableShot(dlg, "StepDebuggerDlg.png", 1000, 600);

  // No breakpoint further on: the run goes to the stop record without executing it.
  Control<QPushButton>(dlg, 1112)->click();
  EXPECT_EQ(dlg.CurrentRow(), count - 1);
  EXPECT_TRUE(dlg.Debugger()->IsRunning());
  EXPECT_EQ(dlg.RowImage(count - 1), DialDebug::kCurrent);

  Control<QPushButton>(dlg, 1057)->click();  // "Останов"
  EXPECT_FALSE(dlg.Debugger()->IsRunning());
  EXPECT_EQ(dlg.RowImage(count - 1), DialDebug::kNoMark);
}

TEST_F(DialogsTest, DebuggerAnswersTheTestsRequestsThroughItsOwnCallback) {
  StartWindow();
  DialDebug dlg;
  dlg.node = Node("DEMO-2");
  dlg.OnInitDialog();
  struct Case {
    const char* what;
    kshared::CommandRecord record;
    int answer;
    QString box;  // what the box showed, "" for none
  };
  kshared::CommandRecord message;
  message.command = 1u << 24;
  message.name = "Питание подано?";
  message.buff.At(0) = 4;  // yes / no
  kshared::CommandRecord last;
  last.command = 16u << 24;
  kshared::CommandRecord debugFloat;
  debugFloat.command = 15u << 24;
  debugFloat.name = "U";
  debugFloat.dop_name = "напряжение";
  debugFloat.buff.At(1) = 2;
  debugFloat.VALUE.Float = 2.5f;
  kshared::CommandRecord debugInt = debugFloat;
  debugInt.buff.At(1) = 4;
  debugInt.VALUE.Int = -7;
  kshared::CommandRecord event;
  event.command = 20u << 24;
  event.name = "событие";

  EXPECT_EQ(dlg.OperatorCallback(&message), 1);
  EXPECT_EQ(dlg.OperatorCallback(&last), 1);
  EXPECT_EQ(last.VALUE.Int, 6);  // the Yes of the box before
  EXPECT_EQ(dlg.OperatorCallback(&debugFloat), 1);
  EXPECT_EQ(dlg.OperatorCallback(&debugInt), 1);
  EXPECT_EQ(dlg.OperatorCallback(&event), 1);
  ASSERT_EQ(boxes_.size(), 3);
  EXPECT_EQ(boxes_[0], ToQt("канал А | Подача питания\n\nПитание подано?     "));
  EXPECT_EQ(boxes_[1], ToQt("DEBUG :  канал А | Подача питания\n\nнапряжение\nU = 2.500000"));
  EXPECT_EQ(boxes_[2], ToQt("DEBUG :  канал А | Подача питания\n\nнапряжение\nU = -7"));

  // Value entry: a cancel answers 0 and still stores the (untouched) value; the exclude button
  // stays disabled.
  struct Entry {
    const char* typed;
    bool cancel;
    int answer;
    float value;
    int intValue;
  } const entries[] = {{"3,75", false, 1, 3.75f, 3}, {"9", true, 0, 0.0f, 0}};
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.typed);
    bool excludeEnabled = true;
    onDialog_ = [&](QDialog* d) {
      excludeEnabled = Control<QPushButton>(*d, 1203)->isEnabled();
      Control<QLineEdit>(*d, 1070)->setText(QString::fromLatin1(e.typed));
      Control<QPushButton>(*d, e.cancel ? 2 : 1)->click();
    };
    kshared::CommandRecord entry;
    entry.command = 7u << 24;
    entry.name = "Введите ток";
    entry.VALUE.Float = 99.0f;
    entry.VALUE.Int = 99;
    EXPECT_EQ(dlg.OperatorCallback(&entry), e.answer);
    EXPECT_FLOAT_EQ(entry.VALUE.Float, e.value);
    EXPECT_EQ(entry.VALUE.Int, e.intValue);
    EXPECT_FALSE(excludeEnabled);
  }
}

TEST_F(DialogsTest, DebuggerAndRunsExcludeEachOtherAndTheButtonsSaySo) {
  StartWindow();
  window_->Tree()->OnExpandAll(0);
  kengine::NodeTree* node = Node("DEMO-1");
  bool opened = false;
  onDialog_ = [&](QDialog* d) {
    auto* debug = qobject_cast<DialDebug*>(d);
    ASSERT_NE(debug, nullptr);
    opened = true;
    EXPECT_TRUE(debug->Debugger() && debug->Debugger()->IsLoaded());
    EXPECT_FALSE(StartButton()->isEnabled());
    EXPECT_EQ(theContext.manager->RunNode(node), kgui::RunAnswer::kBusy);
    // A second debugger cannot claim the devices either.
    DialDebug second;
    second.node = node;
    second.OnInitDialog();
    EXPECT_EQ(second.Debugger(), nullptr);
    EXPECT_FALSE(Control<QPushButton>(second, 1113)->isEnabled());
    d->accept();
  };
  window_->OnDebug(node);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(boxes_.contains(ToQt("Внимание! | Выполняется операция тестирования!\nОтладка возможна после её окончания.")))
      << boxes_.join(QStringLiteral("\n")).toStdString();
  // Let go with the dialog: start is enabled and a run goes again.
  EXPECT_FALSE(theContext.manager->IsDebugging());
  EXPECT_TRUE(StartButton()->isEnabled());
}

TEST_F(DialogsTest, ANodeThatCannotBuildIsReportedAndLeavesAnEmptyDebugger) {
  StartWindow();
  kengine::NodeTree ghost = *Node("DEMO-1");
  ghost.guid = "GHOST";
  DialDebug dlg;
  dlg.node = &ghost;
  dlg.OnInitDialog();
  EXPECT_TRUE(boxes_.contains(ToQt("Kestrin | Узел не может загрузиться! ")))
      << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(Control<QTreeWidget>(dlg, 1012)->topLevelItemCount(), 0);
  Control<QPushButton>(dlg, 1113)->click();
  Control<QPushButton>(dlg, 1112)->click();
  EXPECT_EQ(dlg.CurrentRow(), 0);
  EXPECT_EQ(Control<QListWidget>(dlg, 1170)->count(), 0);
  EXPECT_EQ(Control<QTreeWidget>(dlg, 1164)->topLevelItemCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Results viewer

kengine::NodeTree ResultsNode() {
  kengine::NodeTree root;
  root.name = "Проверка протокола";
  root.kind = 3;
  root.result.stateA = 2;
  root.result.stateB = 1;
  kengine::ResultItem info;
  info.information = true;
  info.messageName = "Подготовка";
  info.extraText = "выполнена";
  info.result = 0;
  kengine::ResultItem first;
  first.prefix = "--- начало ---";
  first.suffix = "--- конец ---";
  first.messageName = "Сообщение 1";
  first.messageText = "КС 0x0821";
  first.extraText = "ОС 0x0800";
  first.crit = 0x3;
  first.result = 0;
  first.total = 10;
  kengine::ResultItem second;
  second.messageName = "Сообщение 2";
  second.messageText = "КС 0x0C22";
  second.extraText = "нет ответа";
  second.crit = 0x6;
  second.result = 1;
  second.total = 10;
  second.busy = 1;
  second.errors = 3;
  root.result.itemsA = {info, first, second};
  kengine::ResultItem onB = second;
  onB.messageName = "Сообщение Б";
  root.result.itemsB = {onB};

  kengine::NodeTree child;
  child.name = "Напряжение";
  child.kind = 1;
  child.result.stateA = 1;
  kengine::ResultItem measured;
  measured.electrical = true;
  measured.range = "4.5-5.5";
  measured.value = "5.02";
  measured.unit = "В";
  measured.result = 0;
  child.result.itemsA = {measured};
  kengine::ResultItem onlyB = measured;
  child.result.itemsB = {onlyB, onlyB};  // index 1 exists on B only
  root.children.push_back(child);
  return root;
}

TEST_F(DialogsTest, ResultsViewerSavesTheChannelsLinesAsTheExpectedFile) {
  theContext.manager->SetWorkFolder(folder_.string());
  kengine::NodeTree node = ResultsNode();
  DialResults dlg;
  dlg.node = &node;
  dlg.OnBnClickedChannel();  // as at initialisation: channel A
  auto* list = Control<QListWidget>(dlg, 1012);
  EXPECT_EQ(list->count(), static_cast<int>(dlg.Lines().size()));

  QString startFolder;
  const fs::path saved = folder_ / "results.txt";
  onDialog_ = [&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    startFolder = files->directory().absolutePath();
    files->selectFile(QString::fromStdString(saved.string()));
    static_cast<QDialog*>(files)->accept();
  };
  Control<QPushButton>(dlg, 1112)->click();
  EXPECT_EQ(startFolder.toStdString(), fs::canonical(folder_).string());
  const std::string expected = ReadBytes(fs::path(KGUI_TEST_DATA_DIR) / "results-channel-a.txt");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadBytes(saved), expected);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_)) files += entry.path().extension() != ".txt" ? 0 : 1;
  EXPECT_EQ(files, 1);

  // Channel B: its own items only, numbering from 1 in every node.
  Control<QRadioButton>(dlg, 1197)->click();
  const std::vector<std::string>& b = dlg.Lines();
  ASSERT_GE(b.size(), 10u);
  EXPECT_EQ(b[1], "Результат - канал Б :      = НОРМА =");
  EXPECT_EQ(b[3], "(1):  Сообщение Б");
  EXPECT_EQ(std::count(b.begin(), b.end(), std::string("************** канал Б *******************")), 2);
  EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& l) { return l.find("Сообщение 1") != std::string::npos; }), 0);
  // Both of the child's items on B, measured ones.
  EXPECT_EQ(std::count_if(b.begin(), b.end(), [](const std::string& l) { return l.rfind("     диапазон:", 0) == 0; }), 2);
  dlg.resize(700, 420);
  Control<QRadioButton>(dlg, 1198)->click();
  kgui::testing::ExpectReadableShot(dlg, "DialResults.png", 600, 350);
}

TEST(ResultsViewerText, LongTextsWrapByWordsBelowEightyFiveCharacters) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "abcd ";
  std::string shortWords17;
  for (int i = 0; i < 17; ++i) shortWords17 += "abcd ";
  std::string shortWords6;
  for (int i = 0; i < 6; ++i) shortWords6 += "abcd ";
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } const cases[] = {
      {words, {shortWords17, " " + shortWords17, " " + shortWords6}},
      {std::string(100, 'x') + " short", {std::string(85, 'x') + "\x95", " " + std::string(15, 'x') + " short"}},
      {std::string(300, 'y'), {std::string(300, 'y')}},
      {"first\nsecond line", {"first", "second line"}},
      {"a b", {"a b"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DialResults::WrapText(c.text), c.lines);
  }
}

TEST(ResultsViewerText, CriterionFlagsAndStates) {
  struct Case {
    std::uint32_t flags;
    const char* text;
  } const cases[] = {
      {0x0, ""},          {0x3, " ПГК, АЗ"}, {0x4, " НС"},        {0x6, " АЗ"},
      {0x28, " ПУИ, ОшС"}, {0x10001, " ПГК"}, {0x401, " ПГК, -"}, {0x1000, " ОС без битов состояния"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialResults::MessageFlagsText(c.flags), c.text) << c.flags;
  const char* const states[] = {"-", "НОРМА", "СБОЙ", "ИСКЛ.", "ЧАСТИЧНО ИСКЛЮЧЕН",
                                "ПРОГРАММНАЯ ОШИБКА !!!"};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(DialResults::ResultStateText(s), states[s]);
  EXPECT_EQ(DialResults::ResultStateText(-1), states[5]);
}

// ---------------------------------------------------------------------------------------------
// Devices

TEST_F(DialogsTest, DeviceListShowsTheSimulatedBoardWithItsState) {
  {
    // Without a project: an empty list, and refreshing changes nothing.
    DevicesControl none;
    none.FillList();
    Control<QPushButton>(none, 1037)->click();
    EXPECT_TRUE(none.Entries().empty());
    EXPECT_EQ(Control<QTreeWidget>(none, 1046)->topLevelItemCount(), 0);
  }
  StartWindow();
  DevicesControl dlg;
  const std::size_t journal = static_cast<std::size_t>(window_->Events()->Count());
  dlg.FillList();
  EXPECT_EQ(static_cast<std::size_t>(window_->Events()->Count()), journal);  // held off
  ASSERT_FALSE(dlg.Entries().empty());
  const DeviceListEntry& board = dlg.Entries()[0];
  EXPECT_EQ(board.code, 0x00140101u);
  EXPECT_EQ(board.instance, 0);
  EXPECT_TRUE(board.active);  // the program holds it open
  EXPECT_EQ(board.description.rfind(DeviceTypeText(0x00140101u) + " (", 0), 0u) << board.description;
  EXPECT_FALSE(board.library.empty());
  auto* list = Control<QTreeWidget>(dlg, 1046);
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(dlg.Entries().size()));
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("0x00140101"));
  EXPECT_TRUE(list->topLevelItem(0)->text(2).startsWith(QStringLiteral("#0 "))) << list->topLevelItem(0)->text(2).toStdString();
  EXPECT_EQ(list->topLevelItem(0)->text(3), ToQt(board.library));
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);

  // "Свойства" without a selection does nothing; with one it shows the entry and its libraries.
  int shown = 0;
  QString text, library;
  bool comboEnabled = true;
  onDialog_ = [&](QDialog* d) {
    ++shown;
    text = Control<QLabel>(*d, 1163)->text();
    auto* combo = Control<QComboBox>(*d, 1065);
    library = combo->currentText();
    comboEnabled = combo->isEnabled();
    kgui::testing::ExpectReadableShot(*d, "DevicesControlProperties.png", 200, 80, 600);
    d->reject();
  };
  list->clearSelection();
  Control<QPushButton>(dlg, 1004)->click();
  EXPECT_EQ(shown, 0);
  list->setCurrentItem(list->topLevelItem(0));
  Control<QPushButton>(dlg, 1004)->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(text, ToQt("#0 " + DeviceTypeText(0x00140101u) + " \n - Активно "));
  EXPECT_EQ(library, ToQt(board.library));
  EXPECT_FALSE(comboEnabled);
  dlg.resize(760, 300);
  kgui::testing::ExpectReadableShot(dlg, "DevicesControl.png", 600, 250, 1200);
}

// ---------------------------------------------------------------------------------------------
// Programme setup

TEST_F(DialogsTest, ProgrammeSetupWritesTheSettingsAndTheNextStartUpLoadsTheChosenProject) {
  StartWindow();
  fs::create_directory(folder_ / "other");
  fs::copy_file(folder_ / "demo.xprj", folder_ / "chosen.xprj");
  const std::string chosen = (folder_ / "chosen.xprj").string();

  // Through the main window's button: the dialog shows the working folder.
  QString shownFolder;
  onDialog_ = [&](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      files->selectFile(QString::fromStdString(chosen));
      return static_cast<QDialog*>(files)->accept();
    }
    auto* setup = qobject_cast<DProgrammSetup*>(d);
    ASSERT_NE(setup, nullptr);
    shownFolder = Control<QLineEdit>(*d, 1070)->text();
    EXPECT_FALSE(Control<QLineEdit>(*d, 1045)->isEnabled());  // the demo loads its default
    EXPECT_EQ(Control<QLineEdit>(*d, 1143)->text(), QStringLiteral("demo.xprj"));
    // Choosing the selected project enables its field; the browser picks the file.
    Control<QRadioButton>(*d, 1142)->click();
    EXPECT_TRUE(Control<QLineEdit>(*d, 1045)->isEnabled());
    Control<QPushButton>(*d, 1112)->click();
    EXPECT_EQ(Control<QLineEdit>(*d, 1045)->text(), QString::fromStdString(chosen));
    kgui::testing::ExpectReadableShot(*d, "DProgrammSetup.png", 400, 150);
    Control<QPushButton>(*d, 1)->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
  };
  window_->findChild<QPushButton*>(QStringLiteral("id1028"))->click();
  EXPECT_EQ(shownFolder.toStdString(), fs::current_path().string());
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  const std::string written = ReadBytes(folder_ / kSettingsFileName);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Current"), chosen);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "LoadCurrent"), "on");
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Default"), "demo.xprj");

  // The next start-up loads the chosen project.
  window_.reset();
  theContext.manager->CloseDevices();
  theContext.manager->CloseProject();
  theSettings = AppSettings{};
  StartWindow();
  EXPECT_TRUE(theSettings.LoadCurrent);
  EXPECT_TRUE(window_->findChild<QTextEdit*>(QStringLiteral("id1003"))->toPlainText().contains(QStringLiteral("chosen.xprj")))
      << window_->findChild<QTextEdit*>(QStringLiteral("id1003"))->toPlainText().toStdString();
}

TEST_F(DialogsTest, ProgrammeSetupRefusesAMissingProjectAndKeepsTheFile) {
  theSettings.Default = "demo.xprj";
  theSettings.Current = "demo.xprj";
  theSettings.LoadCurrent = true;
  const std::string before = ReadBytes(folder_ / kSettingsFileName);
  DProgrammSetup dlg;
  dlg.currentFolder = folder_.string();
  onDialog_ = [&](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) return files->reject();
    if (d == &dlg) {
      // Cancelling the browser empties the path; applying then is refused.
      Control<QPushButton>(*d, 1112)->click();
      EXPECT_TRUE(Control<QLineEdit>(*d, 1045)->text().isEmpty());
      Control<QPushButton>(*d, 1)->click();
      EXPECT_TRUE(d->isVisible());  // still open
      d->reject();
    }
  };
  kgui::ExecModal(dlg);
  EXPECT_EQ(boxes_, QStringList{ToQt("Ошибка | Указанного файла не существует!")});
  EXPECT_EQ(ReadBytes(folder_ / kSettingsFileName), before);
  EXPECT_EQ(theSettings.Current, "demo.xprj");  // nothing stored

  // Choosing the default project keeps the field's text, still stored as the selected one.
  boxes_.clear();
  onDialog_ = [&](QDialog* d) {
    Control<QLineEdit>(*d, 1045)->setText(QStringLiteral("nowhere.xprj"));
    Control<QRadioButton>(*d, 1009)->click();
    EXPECT_FALSE(Control<QLineEdit>(*d, 1045)->isEnabled());
    Control<QPushButton>(*d, 1)->click();
  };
  EXPECT_EQ(kgui::ExecModal(dlg), QDialog::Accepted);
  EXPECT_TRUE(boxes_.isEmpty());
  const std::string written = ReadBytes(folder_ / kSettingsFileName);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Current"), "nowhere.xprj");
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "LoadCurrent"), "off");
}

// ---------------------------------------------------------------------------------------------
// About box and the main window's buttons

TEST_F(DialogsTest, AboutBoxShowsTheBuildAndOpensTheSiteThroughTheDesktop) {
  std::vector<QUrl> opened;
  CAboutDlg::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  CAboutDlg dlg;
  const QString build = Control<QLabel>(dlg, 1066)->text();
#ifdef NDEBUG
  EXPECT_TRUE(build.startsWith(ToQt("Сборка : Release | Дата : "))) << build.toStdString();
#else
  EXPECT_TRUE(build.startsWith(ToQt("Сборка : Debug | Дата : "))) << build.toStdString();
#endif
  EXPECT_TRUE(build.contains(QString::fromLatin1(__DATE__)));
  Control<QPushButton>(dlg, 1162)->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), CAboutDlg::kDefaultWebAddress);
  // An address the desktop cannot open is said so.
  CAboutDlg::SetUrlOpener([](const QUrl&) { return false; });
  Control<QPushButton>(dlg, 1162)->click();
  EXPECT_EQ(boxes_.size(), 1);
  CAboutDlg::SetUrlOpener(nullptr);
  kgui::testing::ExpectReadableShot(dlg, "CAboutDlg.png", 400, 150);
}

TEST_F(DialogsTest, MainWindowButtonsOpenTheirDialogs) {
  StartWindow();
  QStringList opened;
  onDialog_ = [&](QDialog* d) {
    opened << d->objectName();
    d->reject();
  };
  window_->findChild<QPushButton*>(QStringLiteral("id1006"))->click();
  for (QAction* action : window_->actions())
    if (action->objectName() == QStringLiteral("id16")) action->trigger();
  window_->Tree()->OnExpandAll(0);
  for (int item = 0; item < window_->Tree()->topLevelItemCount(); ++item) {
    const auto& row = window_->Tree()->Rows().Row(window_->Tree()->Rows().RowOfItem(item));
    if (row.node->guid == "DEMO-1") window_->Tree()->setCurrentItem(window_->Tree()->topLevelItem(item));
  }
  window_->Tree()->OnResults();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("DevicesControl"), QStringLiteral("CAboutDlg"),
                                 QStringLiteral("DialResults")}));
}

}  // namespace
