// The operator callback's requests, the value entry and the tree's commands during a run.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

#include "AppContext.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "GuiTestSupport.h"
#include "Input.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "kengine/NodeTree.h"
#include "kengine/OperatorRequests.h"

namespace {

using kgui::testing::Find;
namespace names = kgui::names;

using kgui::ToQt;

// A comma and a point both serve as the decimal mark, and a second point ends the number: "1.2.3"
// gives 1.2. A lone "." counts as 0, while a sign, an exponent or a leading blank makes the whole
// text invalid.
TEST(InputValue, ReadsDigitsAndPointsOnly) {
  struct Case {
    const char* text;
    bool valid;
    float value;
  };
  const Case cases[] = {
      {"2,5", true, 2.5f}, {"17", true, 17.0f}, {"1.2.3", true, 1.2f},
      {".5", true, 0.5f},  {".", true, 0.0f},   {"-1", false, 0},
      {"1e3", false, 0},   {" 1", false, 0},    {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -7, so a parse that reports success without writing the value fails the
    // comparison below.
    float value = -7.0f;
    bool empty = false;
    EXPECT_EQ(kengine::ParseEnteredValue(c.text, &value, &empty), c.valid);
    if (c.valid) {
      EXPECT_FLOAT_EQ(value, c.value);
    }
    // Empty text is refused like a bad one but flagged apart. The entry makes the same
    // distinction: nothing typed brings no box, "1e3" brings one.
    EXPECT_EQ(empty, *c.text == '\0');
  }
}

// OperatorCallback is static and receives nothing but the record, so the fixture publishes its
// window and progress bar through theContext before each test.
class CallbackTest : public testing::Test {
 protected:
  void SetUp() override {
    kgui::InstallQtMessagePresenter();
    theContext.mainWindow = &window_;
    theContext.progress = Find<QProgressBar>(window_, names::main_window::kProgress);
  }
  // The hooks capture locals of the test body by reference, and those are gone by now, so the hook
  // is dropped first. The context pointers are cleared while window_ still exists, since members
  // are destroyed only after TearDown.
  void TearDown() override {
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
    theContext.mainWindow = nullptr;
    theContext.progress = nullptr;
  }
  static kshared::CommandRecord Request(unsigned request) {
    kshared::CommandRecord record;
    // The request number fills the top byte and the low 24 bits stay the same for every request:
    // Request(7) gives 0x0714030A. The unsigned type keeps the shift well defined for numbers
    // above 127, such as 252.
    record.SetCommand((request << 24) | 0x0014030Au);
    return record;
  }

  CKestrinDlg window_;
  // Filled by the modal hook while a dialog is open and read once the callback has returned.
  QString shown_;
};

TEST_F(CallbackTest, ValueEntryWritesValueIntAndTheExcludeWord) {
  struct Case {
    const char* typed;  // nullptr: press "Исключить измерение"; "": press "Отмена теста"
    int answer;
    float value;
    int exclude;
    int asInt;
  };
  // VALUE.Float and VALUE.Int are separate results of one entry: "2,5" leaves 2.5 in the first and
  // the truncated 2 in the second. Excluding still answers 1, with zero values and the exclude
  // word set; only cancelling answers 0.
  const Case cases[] = {{"2,5", 1, 2.5f, 0, 2},
                        {nullptr, 1, 0.0f, 1, 0},
                        {"", 0, 0.0f, 0, 0},
                        // Beyond int: the integer saturates instead of an undefined cast.
                        {"99999999999", 1, 99999999999.0f, 0, 2147483647}};
  for (const Case& c : cases) {
    kgui::SetModalHook([&](QDialog* dialog) {
      auto* input = qobject_cast<Input*>(dialog);
      if (!input) {
        // Nothing else may open; closed, so that the entry's call can come back.
        ADD_FAILURE() << "a dialog besides the entry: " << dialog->windowTitle().toStdString();
        return dialog->reject();
      }
      shown_ = input->windowTitle();
      // The null case has to be told apart first, because the next line dereferences typed.
      if (!c.typed) return Find<QPushButton>(*input, names::input::kExclude)->click();
      if (!*c.typed) return Find<QPushButton>(*input, names::input::kCancelTest)->click();
      kgui::testing::ConfirmEntry(*input, ToQt(c.typed));
    });
    kshared::CommandRecord record = Request(7);
    record.name = "Напряжение, В";
    // This text is what enables the exclude button; the next test leaves it out and finds the
    // button disabled. click() does nothing on a disabled button, so the nullptr case depends on
    // it.
    record.text3 = "можно исключить";
    EXPECT_EQ(CKestrinDlg::OperatorCallback(&record), c.answer);
    EXPECT_FLOAT_EQ(record.VALUE.Float, c.value);
    EXPECT_EQ(record.VALUE.Int, c.asInt);
    // The callback itself has to extend the buffer to word 1, even when nothing is excluded, so
    // that the word can be read after each outcome.
    EXPECT_GE(record.buff.Count(), 2);
    EXPECT_EQ(record.buff.Peek(1), c.exclude);
    EXPECT_EQ(shown_, ToQt("канал А: введите данные"));
  }
}

TEST_F(CallbackTest, InvalidValueKeepsTheEntryOpenWithItsBox) {
  int boxes = 0;
  // The hook is entered again from within itself: confirming "1e3" opens the message box while the
  // entry is still being handled. click() runs its slots synchronously, so the box has been
  // counted and answered before the click returns.
  kgui::SetModalHook([&](QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
      ++boxes;
      EXPECT_EQ(box->text(), ToQt("Значение '1e3' недействительно! "));
      return box->accept();
    }
    auto* input = qobject_cast<Input*>(dialog);
    EXPECT_FALSE(Find<QPushButton>(*input, names::input::kExclude)->isEnabled());
    // Nothing typed: the entry stays open, without a box.
    Find<QLineEdit>(*input, names::input::kValue)->clear();
    Find<QPushButton>(*input, names::input::kConfirm)->click();
    EXPECT_TRUE(input->isVisible());
    Find<QLineEdit>(*input, names::input::kValue)->setText(QStringLiteral("1e3"));
    Find<QPushButton>(*input, names::input::kConfirm)->click();
    EXPECT_TRUE(input->isVisible());
    kgui::testing::ConfirmEntry(*input, QStringLiteral("3"));
  });
  kshared::CommandRecord record = Request(7);
  EXPECT_EQ(CKestrinDlg::OperatorCallback(&record), 1);
  // Three confirmations, one box: the empty field and the final "3" bring none.
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(record.VALUE.Int, 3);
}

TEST_F(CallbackTest, MessageAnswerDebugLineAndProgress) {
  kgui::SetModalHook([&](QDialog* dialog) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    shown_ = box->windowTitle() + QStringLiteral("|") + box->text();
    // The No button is found by its role, so its caption does not matter. Boxes without one, such
    // as the debug boxes below, fall through to accept().
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QMessageBox::NoRole) return b->click();
    box->accept();
  });
  kshared::CommandRecord question = Request(1);
  question.name = "Вопрос";
  question.buff.At(0) = 0x4;  // Yes/No
  // The 1 says only that the request was carried out, not which button was pressed. The answer
  // itself is fetched by a separate request, 16, which returns it in VALUE.Int.
  EXPECT_EQ(CKestrinDlg::OperatorCallback(&question), 1);
  kshared::CommandRecord last = Request(16);
  CKestrinDlg::OperatorCallback(&last);
  EXPECT_EQ(last.VALUE.Int, 7);  // IDNO

  struct Case {
    int type;
    int word0;
    const char* line;
  };
  // Word 1 chooses the field shown: 1 the integer, 2 the float with six decimals, 4 text3, and 3
  // leaves the line empty, without even the name. A nonzero word 0 turns the integer to
  // hexadecimal, 255 to 0xff. Each record carries all the fields, so a wrong choice shows up in
  // the text.
  const Case cases[] = {{1, 1, "x = 0xff"},
                        {1, 0, "x = 255"},
                        {2, 0, "x = 1.500000"},
                        {4, 0, "x = текст"},
                        {3, 0, ""}};
  for (const Case& c : cases) {
    kshared::CommandRecord debug = Request(15);
    debug.name = "x";
    debug.dop_name = "пояснение";
    debug.text3 = "текст";
    debug.VALUE.Int = 255;
    debug.VALUE.Float = 1.5f;
    debug.buff.At(0) = static_cast<std::uint16_t>(c.word0);
    debug.buff.At(1) = static_cast<std::uint16_t>(c.type);
    EXPECT_EQ(CKestrinDlg::OperatorCallback(&debug), 1);
    // The "|" comes from the hook, which joins title and text; the rest is the box's own wording.
    EXPECT_EQ(shown_, ToQt(std::string("DEBUG :  канал А|\n\nпояснение\n") + c.line));
  }

  auto* bar = Find<QProgressBar>(window_, names::main_window::kProgress);
  kshared::CommandRecord range = Request(21);
  // 0x10064 is 65536 + 100, so dropping the high half leaves a maximum of 100.
  range.VALUE.Int = 0x10064;  // only the low 16 bits count
  CKestrinDlg::OperatorCallback(&range);
  EXPECT_EQ(bar->maximum(), 100);
  // The range is sent before the position because QProgressBar ignores a value outside its current
  // range.
  kshared::CommandRecord position = Request(22);
  position.VALUE.Int = 40;
  CKestrinDlg::OperatorCallback(&position);
  EXPECT_EQ(bar->value(), 40);
  kshared::CommandRecord other = Request(252);
  EXPECT_EQ(CKestrinDlg::OperatorCallback(&other), 1);
}

TEST(TreeCommands, ExcludeMarksTheSubtreeAndIsRefusedDuringARun) {
  kengine::NodeTree root;
  root.level = kengine::NodeTree::kHierarchy;
  root.name = "Группа";
  kengine::NodeTree child;
  child.level = kengine::NodeTree::kUndertest;
  child.name = "Тест";
  // The vector is filled before any row is added: rows keep pointers to its elements, and a later
  // reallocation would leave them dangling.
  root.children = {child, child};
  CTreeListCtrl tree;
  bool running = true;
  // Captured by reference, so changing the flag below changes the tree's next answer without
  // installing the function again.
  tree.SetRunActive([&] { return running; });
  tree.AddNode(root.name, 0, &root);
  for (kengine::NodeTree& c : root.children) tree.AddNode(c.name, 1, &c);
  // The click on the root's glyph unfolds it. The count is then asserted because topLevelItem()
  // returns null for a row that is not there.
  tree.ClickAt(0, tree.GlyphCentre(0));
  ASSERT_EQ(tree.topLevelItemCount(), 3);
  tree.ExcludeFromTest(0, true, false);
  EXPECT_EQ(root.children[1].result.State(true), 0);  // refused while running
  running = false;
  tree.ExcludeFromTest(0, true, false);
  // The command was given on the group's row, yet its second child is marked: state 3 on the one
  // channel, while the other stays 0.
  EXPECT_EQ(root.children[1].result.State(true), 3);
  EXPECT_EQ(root.children[1].result.State(false), 0);
  EXPECT_EQ(tree.topLevelItem(2)->text(1), ToQt("Откл."));
  tree.IncludeInTest(0, true, true);
  EXPECT_EQ(tree.topLevelItem(2)->text(1), ToQt("Вкл."));
  root.children[0].result.State(true) = 2;
  tree.RefreshNode(&root.children[0]);
  EXPECT_EQ(root.result.State(true), 2);  // the visible parent was recomputed
  // The parent's row still reads as included although the state behind it is now 2, so state and
  // text are checked separately.
  EXPECT_EQ(tree.topLevelItem(0)->text(1), ToQt("Вкл."));
  tree.ClearResults(0, true);
  tree.ExcludeFromTest(7, true, true);  // no such item: nothing happens
}

// Clearing a failed test's results on a channel leaves no failure in the groups above it, in
// their states and in their rows; the other channel keeps its failure.
TEST(TreeCommands, ClearingResultsRecomputesTheGroupsAbove) {
  const auto node = [](const char* name, int level, int a, int b) {
    kengine::NodeTree n;
    n.name = name;
    n.level = level;
    n.result.stateA = a;
    n.result.stateB = b;
    return n;
  };
  kengine::NodeTree root = node("Все", kengine::NodeTree::kHierarchy, 0, 0);
  kengine::NodeTree group = node("Группа", kengine::NodeTree::kHierarchy, 0, 0);
  group.children = {node("Первый", kengine::NodeTree::kUndertest, 1, 1),
                    node("Второй", kengine::NodeTree::kUndertest, 2, 2)};
  // The assignment copies group, so the rows below must point into root.children and not at the
  // local variable.
  root.children = {group};
  CTreeListCtrl tree;
  tree.SetRunActive([] { return false; });
  tree.AddNode(root.name, 0, &root);
  tree.AddNode(root.children[0].name, 1, &root.children[0]);
  for (kengine::NodeTree& c : root.children[0].children) tree.AddNode(c.name, 2, &c);
  tree.ClickAt(0, tree.GlyphCentre(0));
  ASSERT_EQ(tree.topLevelItemCount(), 4);
  // Both groups start at state 0, so their failure on channel A can only come from the child's 2
  // being carried upwards. Asserting it first proves there is something for ClearResults to undo.
  tree.RefreshNode(&root.children[0].children[1]);
  ASSERT_EQ(tree.topLevelItem(0)->text(1), ToQt("СБОЙ"));
  ASSERT_EQ(tree.topLevelItem(1)->text(1), ToQt("СБОЙ"));

  // Item 3 is the second test. With its 2 gone from channel A, the first test's 1 decides and both
  // groups read as passed in column 1; column 2, channel B, still has the untouched 2.
  tree.ClearResults(3, true);
  for (int item : {0, 1}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(tree.topLevelItem(item)->text(1), ToQt("НОРМА"));
    EXPECT_EQ(tree.topLevelItem(item)->text(2), ToQt("СБОЙ"));
  }
  EXPECT_EQ(root.result.stateA, kengine::ResultState::Passed);
  EXPECT_EQ(tree.topLevelItem(3)->text(1), ToQt(" - "));
}

// The menu's "Результаты теста" and "Отладка теста (Debug)" are there for a test of its own,
// never for a group; the debugger, besides, never while a run holds the devices.
TEST(TreeCommands, TheMenuOffersResultsAndDebugForATestAndNoDebugDuringARun) {
  kengine::NodeTree root;
  root.level = kengine::NodeTree::kHierarchy;
  root.name = "Группа";
  kengine::NodeTree child;
  child.level = kengine::NodeTree::kUndertest;
  child.name = "Тест";
  root.children = {child};
  CTreeListCtrl tree;
  bool running = false;
  tree.SetRunActive([&] { return running; });
  tree.AddNode(root.name, 0, &root);
  tree.AddNode(root.children[0].name, 1, &root.children[0]);
  tree.ClickAt(0, tree.GlyphCentre(0));
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  // Makes the row current and emits aboutToShow by hand, so the menu updates its actions without
  // being opened. A missing action fails the check and counts as not offered, instead of being
  // dereferenced.
  const auto offered = [&](int item, int id) {
    tree.setCurrentItem(tree.topLevelItem(item));
    emit tree.ContextMenu()->aboutToShow();
    const auto* action = tree.ContextMenu()->findChild<QAction*>(QStringLiteral("id%1").arg(id));
    EXPECT_NE(action, nullptr) << id;
    return action && action->isEnabled();
  };
  constexpr int kResults = 32803, kDebug = 32801;
  const struct {
    const char* what;
    int item;
    bool running, results, debug;
  } cases[] = {
      {"a group", 0, false, false, false},
      {"a test", 1, false, true, true},
      {"a test during a run", 1, true, true, false},
  };
  int results = 0, debugs = 0;
  // The tree only announces the commands through signals, so counting emissions shows whether one
  // went through.
  QObject::connect(&tree, &CTreeListCtrl::resultsRequested, [&] { ++results; });
  QObject::connect(&tree, &CTreeListCtrl::debugRequested, [&] { ++debugs; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    running = c.running;
    EXPECT_EQ(offered(c.item, kResults), c.results);
    EXPECT_EQ(offered(c.item, kDebug), c.debug);
    // The commands themselves, reached otherwise than through the menu, refuse the same.
    results = debugs = 0;
    // The commands take no argument and work on the row that offered() last made current. For the
    // test during a run this gives one results signal and no debug signal.
    tree.OnResults();
    tree.OnDebug();
    EXPECT_EQ(results, c.results ? 1 : 0);
    EXPECT_EQ(debugs, c.debug ? 1 : 0);
  }
}
}  // namespace
