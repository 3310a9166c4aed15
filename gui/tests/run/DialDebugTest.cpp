// The step debugger's dialog on the demo plan and the simulated bench, driven by its controls.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHeaderView>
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
#include "DialDebug.h"
#include "DialResults.h"
#include "DialogsTestSupport.h"
#include "EngineRunControl.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "kengine/Project.h"
#include "kengine/RunFolderLock.h"
#include "kengine/StepDebugger.h"
#include "kplatform/Text.h"

namespace {

namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;
using kgui::testing::Control;
using kgui::testing::DialogsTest;
using kgui::testing::ReadBytes;

// ---------------------------------------------------------------------------------------------
// Step debugger

TEST_F(DialogsTest, DebuggerStepsThroughTheFirstDemoTestWithItsOwnCallback) {
  StartWindow();
  const int eventsBefore = window_->Events()->Count();  // the journal's lines go on there
  DialDebug dlg(*theContext.runControl);
  dlg.node = Node("DEMO-1");
  ASSERT_NE(dlg.node, nullptr);
  dlg.OnInitDialog();
  ASSERT_NE(dlg.Debugger(), nullptr);
  ASSERT_TRUE(dlg.Debugger()->IsLoaded()) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(dlg.windowTitle(), ToQt("Отладка теста: Готовность стенда"));
  // The node debugged and its channel, not the last run's.
  EXPECT_EQ(Control<QLabel>(dlg, names::debug::kTestName)->text(), ToQt("Готовность стенда"));
  EXPECT_TRUE(Control<QRadioButton>(dlg, names::debug::kChannelARadio)->isChecked());

  auto* commands = Control<QTreeWidget>(dlg, names::debug::kCommands);
  const int count = static_cast<int>(dlg.Debugger()->Count());
  ASSERT_EQ(commands->topLevelItemCount(), count);
  ASSERT_GT(count, 3);
  EXPECT_EQ(commands->topLevelItem(1)->text(1), QStringLiteral("0001"));
  EXPECT_EQ(commands->topLevelItem(count - 1)->text(1),
            QStringLiteral("%1").arg(count - 1, 4, 10, QLatin1Char('0')));
  EXPECT_EQ(Control<QTreeWidget>(dlg, names::debug::kVariables)->topLevelItemCount(),
            0);  // until the first step

  auto* step = Control<QPushButton>(dlg, names::debug::kStep);
  std::vector<int> rows;
  while (dlg.Debugger()->IsRunning() && rows.size() < 50) {
    step->click();
    rows.push_back(dlg.CurrentRow());
    if (dlg.Debugger()->IsRunning()) {
      EXPECT_TRUE(dlg.IsCurrentRow(dlg.CurrentRow())) << dlg.CurrentRow();
      EXPECT_EQ(
          Control<QListWidget>(dlg, names::debug::kDetails)->item(0)->text(),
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
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("канал А | Готовность стенда\n\nСтенд готов.")))
      << boxes_[0].toStdString();
  for (int i = eventsBefore; i < window_->Events()->Count(); ++i)
    EXPECT_FALSE(window_->Events()->Row(i).contains(ToQt("Стенд готов")));
}

TEST_F(DialogsTest, DebuggerBreakpointsMarkRowsAndARunStopsOnThem) {
  StartWindow();
  DialDebug dlg(*theContext.runControl);
  dlg.node = Node("DEMO-3");
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.Debugger() && dlg.Debugger()->IsLoaded());
  auto* commands = Control<QTreeWidget>(dlg, names::debug::kCommands);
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
  // The button does what F9 does, on the selected row.
  auto* breakpoint = Control<QPushButton>(dlg, names::debug::kBreakpoint);
  commands->setCurrentItem(commands->topLevelItem(4));
  breakpoint->click();
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kCurrent);
  breakpoint->click();
  EXPECT_EQ(dlg.RowImage(4), DialDebug::kBreakpointCurrent);

  // The loop variable as the interpreter holds it, decimal and then hexadecimal.
  auto* variables = Control<QTreeWidget>(dlg, names::debug::kVariables);
  auto stepNo = [&] {
    const auto found = variables->findItems(QStringLiteral("STEP_NO"), Qt::MatchExactly, 2);
    return found.size() == 1 ? found[0] : nullptr;
  };
  for (int i = 0; i < count && !stepNo(); ++i)
    Control<QPushButton>(dlg, names::debug::kStep)->click();
  ASSERT_NE(stepNo(), nullptr);
  EXPECT_EQ(stepNo()->text(1), QStringLiteral("INT"));
  const QString decimal = stepNo()->text(3);
  bool number = false;
  decimal.toInt(&number);
  EXPECT_TRUE(number) << decimal.toStdString();
  Control<QCheckBox>(dlg, names::debug::kHex)->click();
  EXPECT_TRUE(dlg.Hexadecimal());
  ASSERT_NE(stepNo(), nullptr);
  EXPECT_EQ(stepNo()->text(3), QStringLiteral("0x") + QString::number(decimal.toInt(), 16));
  dlg.resize(1100, 640);
  kgui::testing::ExpectReadableShot(dlg, "StepDebuggerDlg.png", 1000, 600);

  // No breakpoint further on: the run goes to the stop record without executing it.
  Control<QPushButton>(dlg, names::debug::kRun)->click();
  EXPECT_EQ(dlg.CurrentRow(), count - 1);
  EXPECT_TRUE(dlg.Debugger()->IsRunning());
  EXPECT_EQ(dlg.RowImage(count - 1), DialDebug::kCurrent);

  // "Результаты" shows the debugged node's results.
  kengine::NodeTree* shownNode = nullptr;
  onDialog_ = [&](QDialog* d) {
    if (auto* results = qobject_cast<DialResults*>(d)) shownNode = results->node;
    d->reject();
  };
  Control<QPushButton>(dlg, names::debug::kResults)->click();
  EXPECT_EQ(shownNode, dlg.node);

  Control<QPushButton>(dlg, names::debug::kStop)->click();  // "Останов"
  EXPECT_FALSE(dlg.Debugger()->IsRunning());
  EXPECT_EQ(dlg.RowImage(count - 1), DialDebug::kNoMark);
}

TEST_F(DialogsTest, DebuggerAnswersTheTestsRequestsThroughItsOwnCallback) {
  StartWindow();
  DialDebug dlg(*theContext.runControl);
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
      excludeEnabled = Control<QPushButton>(*d, names::input::kExclude)->isEnabled();
      if (!e.cancel) return kgui::testing::ConfirmEntry(*d, QString::fromLatin1(e.typed));
      Control<QLineEdit>(*d, names::input::kValue)->setText(QString::fromLatin1(e.typed));
      Control<QPushButton>(*d, names::input::kCancelTest)->click();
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
    EXPECT_EQ(theContext.runControl->RunNode(node), kgui::RunAnswer::kBusy);
    // A second debugger cannot claim the devices either.
    DialDebug second(*theContext.runControl);
    second.node = node;
    second.OnInitDialog();
    EXPECT_EQ(second.Debugger(), nullptr);
    EXPECT_FALSE(Control<QPushButton>(second, names::debug::kStep)->isEnabled());
    d->accept();
  };
  window_->OnDebug(node);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(boxes_.contains(
      ToQt("Внимание! | Выполняется операция тестирования!\nОтладка возможна после её окончания.")))
      << boxes_.join(QStringLiteral("\n")).toStdString();
  // Let go with the dialog: start is enabled and a run goes again.
  EXPECT_FALSE(theContext.runControl->IsDebugging());
  EXPECT_TRUE(StartButton()->isEnabled());
}

// The debugger writes the same test logs as a run, so it holds the working folder as a run
// does: while it is open no other run (kestrin-run, another window) may start there, and while
// another run holds the folder it does not open.
TEST_F(DialogsTest, TheDebuggerHoldsTheWorkingFolderAsARunDoes) {
  StartWindow();
  window_->Tree()->OnExpandAll(0);
  kengine::NodeTree* node = Node("DEMO-1");
  const std::string folder = theContext.runControl->GetWorkFolder();
  int opened = 0;
  onDialog_ = [&](QDialog* d) {
    ++opened;
    EXPECT_EQ(kengine::RunFolderLock(folder).Taken(), kengine::RunFolderLock::State::kBusy);
    d->accept();
  };
  {
    const kengine::RunFolderLock other(folder);
    ASSERT_TRUE(other.Held()) << other.Problem();
    window_->OnDebug(node);
    EXPECT_EQ(opened, 0);
    const std::string refusal = kengine::RunFolderLock(folder).Problem();
    EXPECT_EQ(refusal.rfind("В папке " + folder + " уже идёт прогон тестов", 0), 0u) << refusal;
    EXPECT_TRUE(boxes_.contains(ToQt("Предупреждение | " + refusal)))
        << boxes_.join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(theContext.runControl->IsDebugging());
  }
  window_->OnDebug(node);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(kengine::RunFolderLock(folder).Held())
      << "the closed debugger still holds the folder";
}

TEST_F(DialogsTest, ANodeThatCannotBuildIsReportedAndLeavesAnEmptyDebugger) {
  StartWindow();
  kengine::NodeTree ghost = *Node("DEMO-1");
  ghost.guid = "GHOST";
  DialDebug dlg(*theContext.runControl);
  dlg.node = &ghost;
  dlg.OnInitDialog();
  EXPECT_TRUE(boxes_.contains(ToQt("Kestrin | Узел не может загрузиться! ")))
      << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(Control<QTreeWidget>(dlg, names::debug::kCommands)->topLevelItemCount(), 0);
  Control<QPushButton>(dlg, names::debug::kStep)->click();
  Control<QPushButton>(dlg, names::debug::kRun)->click();
  EXPECT_EQ(dlg.CurrentRow(), 0);
  EXPECT_EQ(Control<QListWidget>(dlg, names::debug::kDetails)->count(), 0);
  EXPECT_EQ(Control<QTreeWidget>(dlg, names::debug::kVariables)->topLevelItemCount(), 0);
}

}  // namespace
namespace {

// After a device command has run, its row's details are the record as the interpreter left it:
// the words the device returned are there, which the copy taken at build time lacks. Once the
// program is freed at the test's end the details come from that copy.
TEST_F(DialogsTest, DebuggerDetailsShowTheWordsACommandReturned) {
  StartWindow();
  DialDebug dlg(*theContext.runControl);
  dlg.node = Node("5.2.2.5");
  ASSERT_NE(dlg.node, nullptr);
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.Debugger() && dlg.Debugger()->IsLoaded());
  // The channel it runs on, in words beside the greyed buttons.
  bool channelSaid = false;
  for (QLabel* label : dlg.findChildren<QLabel*>())
    channelSaid |= label->text() == ToQt("(выполняется на канале А)");
  EXPECT_TRUE(channelSaid);
  auto* commands = Control<QTreeWidget>(dlg, names::debug::kCommands);
  for (int column = 1; column < commands->columnCount(); ++column)
    EXPECT_LE(
        commands->header()->fontMetrics().horizontalAdvance(commands->headerItem()->text(column)),
        commands->columnWidth(column))
        << commands->headerItem()->text(column).toStdString();

  auto* step = Control<QPushButton>(dlg, names::debug::kStep);
  auto* details = Control<QListWidget>(dlg, names::debug::kDetails);
  int returned = -1;  // the first row whose command gave back more words than it was built with
  for (int n = 0; n < 100 && returned < 0 && dlg.Debugger()->IsRunning(); ++n) {
    const int row = dlg.CurrentRow();
    step->click();
    const kshared::CommandRecord* live = dlg.RecordAt(row);
    ASSERT_NE(live, nullptr);
    if (live->buff.Count() > dlg.Debugger()->Listing()[static_cast<std::size_t>(row)].buff.Count())
      returned = row;
  }
  ASSERT_GE(returned, 0) << "no command of the test returned a word";
  commands->setCurrentItem(commands->topLevelItem(returned));
  dlg.ShowCommand(returned);
  const kshared::CommandRecord& live = *dlg.RecordAt(returned);
  QStringList words;
  for (int j = 0; j < live.buff.Count(); ++j)
    words << ToQt(platform::Format(" [%d] = 0x%4.4X", j, live.buff.Peek(j)));
  QStringList shown;
  for (int i = 0; i < details->count(); ++i) shown << details->item(i)->text();
  ASSERT_GE(shown.size(), words.size());
  EXPECT_EQ(shown.mid(shown.size() - words.size()), words);
  EXPECT_TRUE(shown.contains(ToQt(platform::Format("     int:   %d", live.VALUE.Int))));

  Control<QPushButton>(dlg, names::debug::kStop)->click();  // the end: the program goes
  dlg.ShowCommand(returned);
  ASSERT_GT(details->count(), 0);
  EXPECT_EQ(details->item(0)->text(), ToQt(platform::Format("СТРОКА # %4.4d", returned)));
}

// Each type shows its name and its first element as that type is read: the integers, LONG
// among them, in decimal or (HEX) hexadecimal, a real with six decimals, a text as it is.
TEST_F(DialogsTest, DebuggerShowsEachVariableAsItsType) {
  StartWindow();
  DialDebug dlg(*theContext.runControl);
  dlg.node = Node("5.2.1.1.1");
  ASSERT_NE(dlg.node, nullptr);
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.Debugger() && dlg.Debugger()->IsLoaded());
  kengine::VariableStore& store = dlg.Debugger()->Variables();
  const int integer = -7, wide = 70000;
  const float real = 2.5f;
  const std::string text = "текст";
  ASSERT_TRUE(store.Create("i", kengine::VariableType::Int, &integer, 1));
  ASSERT_TRUE(store.Create("l", kengine::VariableType::Long, &wide, 2));
  ASSERT_TRUE(store.Create("f", kengine::VariableType::Float, &real, 1));
  ASSERT_TRUE(store.Create("s", kengine::VariableType::String, &text, 1));
  const struct {
    const char* name;
    const char* type;
    const char* value;
    const char* hex;
  } rows[] = {{"i", "INT", "-7", "0xfffffff9"},
              {"l", "LONG", "70000", "0x11170"},
              {"f", "FLOAT", "2.500000", "2.500000"},
              {"s", "STRING", "текст", "текст"}};
  auto* variables = Control<QTreeWidget>(dlg, names::debug::kVariables);
  auto* hex = Control<QCheckBox>(dlg, names::debug::kHex);
  for (const bool hexadecimal : {true, false}) {
    hex->click();  // the list is filled again on each change
    ASSERT_EQ(dlg.Hexadecimal(), hexadecimal);
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (hexadecimal ? " hex" : ""));
      QTreeWidgetItem* item = nullptr;
      for (int i = 0; i < variables->topLevelItemCount() && !item; ++i)
        if (variables->topLevelItem(i)->text(2) == ToQt(row.name))
          item = variables->topLevelItem(i);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(kgui::FromQt(item->text(1)), row.type);
      EXPECT_EQ(kgui::FromQt(item->text(3)), hexadecimal ? row.hex : row.value);
    }
  }
}

// A declared variable is in the list once the declaration has been stepped past.
TEST_F(DialogsTest, DebuggerListsAVariableOnceItsDeclarationHasRun) {
  StartWindow();
  DialDebug dlg(*theContext.runControl);
  dlg.node = Node("5.2.1.1.1");
  ASSERT_NE(dlg.node, nullptr);
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.Debugger() && dlg.Debugger()->IsLoaded());
  auto* commands = Control<QTreeWidget>(dlg, names::debug::kCommands);
  int declaration = -1;
  for (int i = 0; i < commands->topLevelItemCount() && declaration < 0; ++i)
    if (commands->topLevelItem(i)->text(2) == QStringLiteral("VARIABLE_DECL") &&
        commands->topLevelItem(i)->text(3) == QStringLiteral("SA"))
      declaration = i;
  ASSERT_GE(declaration, 0);
  auto* variables = Control<QTreeWidget>(dlg, names::debug::kVariables);
  auto* step = Control<QPushButton>(dlg, names::debug::kStep);
  auto findSa = [&]() -> QTreeWidgetItem* {
    for (int i = 0; i < variables->topLevelItemCount(); ++i)
      if (variables->topLevelItem(i)->text(2) == QStringLiteral("SA"))
        return variables->topLevelItem(i);
    return nullptr;
  };
  // Each step moves on by one command at least: a step that stays put fails here by name.
  for (int steps = 0; dlg.CurrentRow() < declaration; ++steps) {
    ASSERT_LE(steps, declaration) << "the steps do not reach the declaration";
    step->click();
    ASSERT_TRUE(dlg.Debugger()->IsRunning());
  }
  EXPECT_EQ(findSa(), nullptr) << "not before the declaration has run";
  step->click();
  QTreeWidgetItem* sa = findSa();
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->text(1), QStringLiteral("INT"));
  EXPECT_EQ(sa->text(3), QStringLiteral("1"));
}

}  // namespace
