// The results viewer: the lines of a node's results per channel, their wrapping and their file.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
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
#include "DialDebug.h"
#include "DialResults.h"
#include "DialogsTestSupport.h"
#include "EngineRunControl.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "kengine/Project.h"
#include "kengine/StepDebugger.h"

namespace {

namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;
using kgui::testing::Control;
using kgui::testing::DialogsTest;
using kgui::testing::ReadBytes;

// ---------------------------------------------------------------------------------------------
// Results viewer

kengine::NodeTree ResultsNode() {
  // The two channels get different contents, so a viewer that read one channel's items for the
  // other would be caught: the root has three items on A and one on B, the child one on A and two
  // on B.
  kengine::NodeTree root;
  root.name = "Проверка протокола";
  root.kind = 3;
  // By the texts ResultStateText gives further down, 2 on channel A is "СБОЙ" and 1 on channel B
  // is "НОРМА", which is the verdict the channel B heading is checked for.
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
  // A copy keeps the criteria, counts and texts of the second message and changes just the name,
  // so the name alone tells B's line from A's.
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

// The save dialog opens in the working folder (not the current one) and gives a name typed
// without the extension ".txt".
TEST_F(DialogsTest, ResultsViewerSavesTheChannelsLinesAsTheExpectedFile) {
  // The work folder lies beside the place the file is saved to, so the start folder and the saved
  // file are checked independently. It must exist before the comparison below, as fs::canonical
  // throws for a missing path.
  fs::create_directory(folder_ / "work");
  theContext.runControl->SetWorkFolder((folder_ / "work").string());
  kengine::NodeTree node = ResultsNode();
  DialResults dlg(*theContext.runControl);
  // The dialog gets a plain pointer to a local. The node is declared first and so destroyed last,
  // which keeps the pointer valid for the dialog's whole life.
  dlg.node = &node;
  dlg.OnBnClickedChannel();  // as at initialisation: channel A
  auto* list = Control<QListWidget>(dlg, names::results::kList);
  EXPECT_EQ(list->count(), static_cast<int>(dlg.Lines().size()));

  QString startFolder;
  const fs::path saved = folder_ / "results.txt";
  // Set before the click, because the file dialog is answered while click() is still running. A
  // failed ASSERT in the lambda leaves only the lambda, not the test.
  onDialog_ = [&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    startFolder = files->directory().absolutePath();
    files->selectFile(QString::fromStdString((folder_ / "results").string()));
    // QFileDialog declares accept() protected, while QDialog has it public; the call through the
    // base pointer still reaches the file dialog's override, the one that checks the chosen name.
    static_cast<QDialog*>(files)->accept();
  };
  Control<QPushButton>(dlg, names::results::kSave)->click();
  EXPECT_EQ(startFolder.toStdString(), fs::canonical(folder_ / "work").string());
  const std::string expected = ReadBytes(fs::path(KGUI_TEST_DATA_DIR) / "results-channel-a.txt");
  // Without this stop an empty expected text would compare equal to an empty result.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(ReadBytes(saved), expected);
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder_))
    files += entry.path().extension() != ".txt" ? 0 : 1;
  EXPECT_EQ(files, 1);

  // Channel B: its own items only, numbering from 1 in every node.
  Control<QRadioButton>(dlg, names::results::kChannelBRadio)->click();
  const std::vector<std::string>& b = dlg.Lines();
  // A fatal check, since b[1] and b[3] below are read without a bounds check.
  ASSERT_GE(b.size(), 10u);
  EXPECT_EQ(b[1], "Результат - канал Б :      = НОРМА =");
  EXPECT_EQ(b[3], "(1):  Сообщение Б");
  // The root and the child each have a heading for the channel, hence two.
  EXPECT_EQ(
      std::count(b.begin(), b.end(), std::string("************** канал Б *******************")), 2);
  EXPECT_EQ(std::count_if(
                b.begin(), b.end(),
                [](const std::string& l) { return l.find("Сообщение 1") != std::string::npos; }),
            0);
  // Both of the child's items on B, measured ones.
  EXPECT_EQ(std::count_if(b.begin(), b.end(),
                          [](const std::string& l) { return l.rfind("     диапазон:", 0) == 0; }),
            2);
  dlg.resize(700, 420);
  Control<QRadioButton>(dlg, names::results::kChannelARadio)->click();
  kgui::testing::ExpectReadableShot(dlg, "DialResults.png", 600, 350);
}

// A refused save must do two things at once: tell the operator in a single box and leave the old
// contents of the file as they were.
TEST_F(DialogsTest, ResultsViewerSaysWhenTheFileCannotBeWritten) {
  kengine::NodeTree node = ResultsNode();
  DialResults dlg(*theContext.runControl);
  dlg.node = &node;
  dlg.OnBnClickedChannel();
  fs::create_directory(folder_ / "kept");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // permissions are taken away.
  std::ofstream(folder_ / "kept" / "old.txt", std::ios::binary) << "old results\n";
  // Only the file loses its write permission; its folder stays writable. On POSIX systems a rename
  // onto the file needs just the folder's permission, so a save that swaps in a new file would be
  // caught here as well.
  fs::permissions(folder_ / "kept" / "old.txt", fs::perms::owner_read | fs::perms::group_read);
  onDialog_ = [&](QDialog* d) {
    auto* files = qobject_cast<QFileDialog*>(d);
    ASSERT_NE(files, nullptr);
    // The file exists, so the file dialog would ask about overwriting it; with the question off,
    // the one box counted below is the viewer's own.
    files->setOption(QFileDialog::DontConfirmOverwrite);
    files->selectFile(QString::fromStdString((folder_ / "kept" / "old.txt").string()));
    static_cast<QDialog*>(files)->accept();
  };
  Control<QPushButton>(dlg, names::results::kSave)->click();
  // Fatal, as the next check reads boxes_[0]. That check compares only the start of the text and
  // leaves open what follows it.
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("Ошибка | Нельзя сохранить файл!")))
      << boxes_[0].toStdString();
  EXPECT_EQ(ReadBytes(folder_ / "kept" / "old.txt"), "old results\n");  // a read-only file is kept
}

// A measurement in a protocol test (a tester's report, then a HANDLE) shows its own range and
// value; the message form would show a command, criteria and counts the line never had.
TEST_F(DialogsTest, ResultsViewerShowsAMeasurementOfAProtocolTestAsAMeasurement) {
  kengine::NodeTree node;
  node.name = "Протокол";
  node.kind = 3;
  node.result.stateA = 1;
  kengine::ResultItem message;
  message.messageName = "Сообщение 1";
  message.messageText = "1-000";
  message.total = 5;
  message.result = 0;
  kengine::ResultItem measured;
  measured.electrical = true;
  measured.range = "26 - 28";
  measured.value = "27";
  measured.unit = "В";
  measured.result = 0;
  node.result.itemsA = {message, measured};
  DialResults dlg(*theContext.runControl);
  dlg.node = &node;
  dlg.OnBnClickedChannel();
  const std::vector<std::string>& lines = dlg.Lines();
  // rfind with position 0 can match only at the very start, so this counts lines by their prefix.
  const auto starting = [&](const std::string& start) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  // The range "26 - 28" comes out in brackets, the value with its unit. The prefix stops before
  // the verdict, which is not checked here.
  EXPECT_EQ(starting("     диапазон: (26 - 28),  замер: 27 В,  РЕЗУЛЬТАТ: "), 1);
  EXPECT_EQ(starting("     Сообщений:"), 1);  // the message's own, none for the measurement
  EXPECT_EQ(starting("(1):  Сообщение 1"), 1);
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
    // Expected lines in order. With 100 x before the first blank the word is cut at 85 and marked
    // with byte 0x95, and the other 15 go on after a blank; 300 characters without a single blank
    // stay whole. A line feed starts a line without the leading blank, and an empty text still
    // gives one line.
    std::vector<std::string> lines;
  } const cases[] = {
      {words, {shortWords17, " " + shortWords17, " " + shortWords6}},
      {std::string(100, 'x') + " short",
       {std::string(85, 'x') + "\x95", " " + std::string(15, 'x') + " short"}},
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

// Names follow one blank and are parted by commas. Bits can hide one another: 0x4 alone is "НС",
// but 0x6 gives only "АЗ". In 0x401 the bit 0x400 has no name and shows as "-", while 0x10000 in
// 0x10001 adds nothing.
TEST(ResultsViewerText, CriterionFlagsAndStates) {
  struct Case {
    std::uint32_t flags;
    const char* text;
  } const cases[] = {
      {0x0, ""},           {0x3, " ПГК, АЗ"},
      {0x4, " НС"},        {0x6, " АЗ"},
      {0x28, " ПУИ, ОшС"}, {0x10001, " ПГК"},
      {0x401, " ПГК, -"},  {0x1000, " ОС без битов состояния"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialResults::MessageFlagsText(c.flags), c.text) << c.flags;
  const char* const states[] = {
      "-", "НОРМА", "СБОЙ", "ИСКЛ.", "ЧАСТИЧНО ИСКЛЮЧЕН", "ПРОГРАММНАЯ ОШИБКА !!!"};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(DialResults::ResultStateText(s), states[s]);
  // A state outside the table takes the last text, the program error, rather than an index out of
  // range.
  EXPECT_EQ(DialResults::ResultStateText(-1), states[5]);
}

}  // namespace
