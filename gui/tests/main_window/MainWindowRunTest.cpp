// The main window during a run on a scripted run controller: both channels with operator
// questions, the lines of a printing test, pause, stop, exit and drops while it runs.
#include "MainWindowFixture.h"
#include "kengine/RunFolderLock.h"

namespace {

using kgui::testing::Find;
using mainwindow_test::MainWindowTest;
using mainwindow_test::ScriptedRun;
namespace names = kgui::names;
namespace fs = std::filesystem;
using kgui::ToQt;

TEST_F(MainWindowTest, RunOnBothChannelsAnswersQuestionsAndWritesTheVerdicts) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.resize(1000, 720);
  dlg.OnInitDialog();
  dlg.show();
  Select(dlg, "G-PROTOCOL");
  dlg.OnOK();
  // The project's buttons go off with Start, not a tick later.
  EXPECT_FALSE(Find<QPushButton>(dlg, names::main_window::kLoad)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(dlg, names::main_window::kStart)->isEnabled());
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  // P-5.2 and P-5.2.1 and P-5.3 on A and B; P-5.2.2 is disabled.
  EXPECT_EQ(run_->runs, 6);
  EXPECT_EQ(run_->answers, std::vector<int>(6, 6));  // IDYES came back through request 16
  const QStringList rows = Events(dlg);
  EXPECT_TRUE(Has(rows, "(*) ЗАПУСК тестирования в "));
  EXPECT_TRUE(Has(rows, "(*) ОСТАНОВ тестирования в "));
  EXPECT_TRUE(Has(rows, "(*) Общее время тестирования : 00:00:0"));
  EXPECT_TRUE(Has(rows, "Описание: Недопустимые команды"))
      << rows.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(Has(rows, "Протокольные испытания"));  // the group's heading
  EXPECT_TRUE(fs::exists(folder_ / "Logger.txt"));
  ASSERT_GE(boxes_.size(), 6);
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("канал А | Приём и передача данных\n\nПодать питание?")));
  EXPECT_TRUE(boxes_.back().startsWith(ToQt("Канал Б | ")));
  CTreeListCtrl* tree = dlg.Tree();
  EXPECT_EQ(tree->topLevelItem(7)->text(0), ToQt("Недопустимые команды"));
  EXPECT_EQ(tree->topLevelItem(7)->text(1), ToQt("Норма"));
  EXPECT_EQ(tree->topLevelItem(7)->text(2), ToQt("Норма"));
  EXPECT_TRUE(Find<QPushButton>(dlg, names::main_window::kStart)->isEnabled());
  EXPECT_TRUE(dlg.Modified());
  dlg.OnTimer();
  EXPECT_TRUE(Find<QPushButton>(dlg, names::main_window::kLoad)->isEnabled());
  // The window after the run, as the operator sees it: its full size, with text on it.
  kgui::testing::ExpectWholeTexts(*tree);
  kgui::testing::ExpectReadableShot(dlg, "kestrin-main-window.png", 1000, 720);
}

// The printed lines of the run, in the order the rows show them: from the first printed row
// on, every row up to the first that is no printed line.
static std::vector<std::string> PrintedRows(const QStringList& rows) {
  std::vector<std::string> printed;
  const int first = kgui::testing::FindRow(rows, "Строка вывода теста ");
  for (int i = first; i >= 0 && i < rows.size(); ++i) {
    const std::string row = kgui::FromQt(rows[i]);
    if (row.rfind("Строка вывода теста ", 0) != 0) break;
    printed.push_back(row);
  }
  return printed;
}

// A test printing 5,000 lines with the window showing: its worker never waits for the window
// (here the GUI thread does not even run its events until the printing is done), and every
// line, through the journal or the operator output, arrives in order.
TEST_F(MainWindowTest, AllLinesOfAPrintingTestArriveInOrderWhileTheWorkerNeverWaits) {
  constexpr int kLines = 5000;
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.resize(1000, 720);
  dlg.OnInitDialog();
  dlg.show();
  Select(dlg, "P-5.3");
  run_->linesToPrint = kLines;
  dlg.OnOK();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (run_->printed < kLines && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(run_->printed, kLines) << "the worker waited for the GUI thread";
  if (run_->printed < kLines) kgui::GuiBridge::SetClosing(true);  // release it, to end the test
  PumpUntil([&] { return !dlg.RunActive(); });
  ASSERT_FALSE(dlg.RunActive());
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) expected.push_back(ScriptedRun::PrintedLine(i));
  EXPECT_EQ(PrintedRows(Events(dlg)), expected);
}

// The window goes (the program closes) in the middle of the printing: the worker goes on to
// its end without hanging, the journal keeps every line in order, and the window has shown
// every line that came before it went, in order.
TEST_F(MainWindowTest, ClosingTheWindowMidRunLosesNoLineAndHangsNoWorker) {
  constexpr int kLines = 5000, kBeforeClosing = 2000;
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  dlg.show();
  Select(dlg, "P-5.3");
  run_->linesToPrint = kLines;
  run_->alsoConsole = false;
  run_->holdAt = kBeforeClosing;
  const std::size_t journalBefore = kengine::Register::Instance().journal.Size();
  dlg.OnOK();
  PumpUntil([&] { return run_->printed == kBeforeClosing; });
  ASSERT_EQ(run_->printed, kBeforeClosing);
  // What the window's exit does.
  kgui::GuiBridge::SetClosing(true);
  theContext.mainWindow = nullptr;
  run_->release = true;
  // Channel B may run after it (without printing): the first run's end is what counts.
  PumpUntil([&] { return run_->runs >= 1; });
  EXPECT_GE(run_->runs, 1) << "the worker hung";
  EXPECT_EQ(run_->printed, kLines);
  std::vector<std::string> journal;
  const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
  for (std::size_t i = journalBefore; i < entries.size(); ++i)
    if (entries[i].text.rfind("Строка вывода теста ", 0) == 0) journal.push_back(entries[i].text);
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) expected.push_back(ScriptedRun::PrintedLine(i));
  EXPECT_EQ(journal, expected);
  const std::vector<std::string> shown = PrintedRows(Events(dlg));
  ASSERT_GE(shown.size(), static_cast<std::size_t>(kBeforeClosing));
  ASSERT_LE(shown.size(), expected.size());
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.begin()));
}

TEST_F(MainWindowTest, PauseTwiceAndStopDuringChannelA) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "P-5.3");
  run_->holdInA_ = true;
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  dlg.OnPause();
  dlg.OnPause();
  dlg.OnStop();
  PumpUntil([&] { return !dlg.RunActive(); });
  const QStringList rows = Events(dlg);
  EXPECT_TRUE(Has(rows, " - Пауза тестирования в   "));
  EXPECT_TRUE(Has(rows, " - Возобновление работы в   "));
  EXPECT_TRUE(boxes_.contains(ToQt("Внимание! | Остановлено пользователем! ")));
  EXPECT_EQ(run_->runs, 1);  // channel B never ran
  EXPECT_TRUE(Has(rows, "(*) ОСТАНОВ тестирования в "));
}

TEST_F(MainWindowTest, ExitDuringARunIsRefusedAndAfterItAsksToSave) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "P-5.3");
  run_->holdInA_ = true;
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  dlg.OnCancel();
  EXPECT_TRUE(boxes_.back().startsWith(ToQt("Внимание! | Выполняется операция тестирования!")));
  EXPECT_TRUE(dlg.RunActive());
  run_->holdInA_ = false;
  PumpUntil([&] { return !dlg.RunActive(); });
  // Yes to saving; the project dialog is cancelled by the hook, so the window stays.
  dlg.show();
  dlg.OnCancel();
  EXPECT_TRUE(boxes_.back().startsWith(ToQt("Внимание | Были сделаны изменения")));
  EXPECT_TRUE(dlg.isVisible());
}

// A project file dropped while a run goes on (the load buttons are off) is refused without a
// question: the project stays, and the run ends as it would.
TEST_F(MainWindowTest, AProjectDroppedDuringARunIsRefused) {
  fs::copy_file(folder_ / "demo.xprj", folder_ / "other.xprj");
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "P-5.3");
  run_->holdInA_ = true;
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  ASSERT_TRUE(dlg.RunActive());
  const kengine::Project* before = theContext.runControl->GetProject();
  const QStringList boxesBefore = boxes_;
  dlg.OnDropFiles({(folder_ / "other.xprj").string()});
  EXPECT_EQ(boxes_, boxesBefore);
  EXPECT_EQ(theContext.runControl->GetProject(), before);
  EXPECT_EQ(theSettings.Default, "demo.xprj");
  run_->holdInA_ = false;
  PumpUntil([&] { return !dlg.RunActive(); });
  EXPECT_EQ(run_->runs, 2);
}

// Start with no test selected says so and runs nothing; while the step debugger holds the
// devices, Start does nothing at all.
TEST_F(MainWindowTest, StartWithoutASelectedTestOrDuringDebuggingRunsNothing) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  boxes_.clear();
  dlg.OnOK();
  EXPECT_EQ(boxes_, QStringList{ToQt("Предупреждение | Тест не выбран!  ")});
  Select(dlg, "P-5.3");
  ASSERT_TRUE(theContext.runControl->BeginDebugging());
  boxes_.clear();
  dlg.OnOK();
  EXPECT_FALSE(dlg.RunActive());
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  theContext.runControl->EndDebugging();
  PumpUntil([&] { return !dlg.RunActive(); });
  EXPECT_EQ(run_->runs, 0);
  EXPECT_FALSE(dlg.Modified());
}

// While a run goes on, and while the engine still reports one, the six buttons of the project
// and the devices are off, and the setup dialogs behind two of them do not open.
TEST_F(MainWindowTest, DuringARunTheProjectButtonsAreOffAndTheSetupDialogsStayClosed) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  namespace mw = names::main_window;
  const auto off = [&] {
    int count = 0;
    for (int id : {mw::kDut, mw::kProjectFile, mw::kDevices, mw::kPrint, mw::kLoad, mw::kSave})
      count += Find<QPushButton>(dlg, id)->isEnabled() ? 0 : 1;
    return count;
  };
  int dialogs = 0;  // other than message boxes
  kgui::SetModalHook([&](QDialog* dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) return kgui::testing::AnswerBox(*box);
    ++dialogs;
    dialog->reject();
  });
  dlg.OnTimer();
  EXPECT_EQ(off(), 0);
  Select(dlg, "P-5.3");
  run_->holdInA_ = true;
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  dlg.OnTimer();
  EXPECT_EQ(off(), 6);
  dlg.OnProjectFile();
  dlg.OnDutSetup();
  EXPECT_EQ(dialogs, 0);
  run_->holdInA_ = false;
  PumpUntil([&] { return !dlg.RunActive(); });
  dlg.OnTimer();
  EXPECT_EQ(off(), 0);
  run_->reportRunning = true;
  dlg.OnTimer();
  EXPECT_EQ(off(), 6);
  run_->reportRunning = false;
}

// One run per working folder: while another run holds the folder (another window, kestrin-run),
// Start says so in a box and runs nothing. The window's own run holds the folder until its
// journal is written and lets it go at its end.
TEST_F(MainWindowTest, StartIsRefusedWhileAnotherRunHoldsTheWorkingFolder) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "P-5.3");
  const std::string folder = folder_.string();
  {
    const kengine::RunFolderLock other(folder);
    ASSERT_TRUE(other.Held()) << other.Problem();
    boxes_.clear();
    dlg.OnOK();
    EXPECT_FALSE(dlg.RunActive());
    EXPECT_EQ(boxes_, QStringList{ToQt("Предупреждение | В папке " + folder +
                                       " уже идёт прогон тестов (в другом окне программы или в "
                                       "kestrin-run).\nНовый прогон не начат: дождитесь "
                                       "окончания идущего прогона.")});
    EXPECT_FALSE(Has(Events(dlg), "(*) ЗАПУСК тестирования в "));
    EXPECT_TRUE(Find<QPushButton>(dlg, names::main_window::kStart)->isEnabled());
  }
  run_->holdInA_ = true;
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  EXPECT_EQ(kengine::RunFolderLock(folder).Taken(), kengine::RunFolderLock::State::kBusy);
  run_->holdInA_ = false;
  PumpUntil([&] { return !dlg.RunActive(); });
  EXPECT_EQ(run_->runs, 2);
  EXPECT_TRUE(kengine::RunFolderLock(folder).Held()) << "the ended run still holds the folder";
}

// A lock file that cannot be made keeps no run from the folder: the run goes on, and the
// journal (and so the event window) says why it runs unlocked.
TEST_F(MainWindowTest, ARunWithoutTheFoldersLockGoesOnAndSaysWhy) {
  fs::create_directory(folder_ / kengine::RunFolderLock::kFileName);
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  Select(dlg, "P-5.3");
  dlg.OnOK();
  PumpUntil([&] { return !dlg.RunActive(); });
  EXPECT_EQ(run_->runs, 2);
  const std::string why = "(!) Прогон идёт без блокировки папки: файл блокировки прогона " +
                          (folder_ / kengine::RunFolderLock::kFileName).string() +
                          " не создан: это папка, а не файл";
  const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [&](const kengine::LogEntry& e) { return e.text == why; }),
            1);
}

}  // namespace
