// The main window on a scripted run controller: start-up from a settings file, the tree, loads
// and drops, the clock, the properties box and the start-up's journal lines.
#include "MainWindowFixture.h"

namespace {

using kgui::testing::Find;
using mainwindow_test::MainWindowTest;
namespace names = kgui::names;
namespace fs = std::filesystem;
using kgui::ToQt;

TEST_F(MainWindowTest, StartUpLoadsTheProjectIntoTheWindowAndTheTree) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.windowTitle(), ToQt("Kestrin - проверка ОУ"));
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  CTreeListCtrl* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);  // only the root, collapsed
  EXPECT_EQ(tree->topLevelItem(0)->text(0), ToQt("Испытания ОУ"));
  tree->ClickAt(0, tree->GlyphCentre(0) + 40);  // on the name: selects only
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  tree->ClickAt(0, tree->GlyphCentre(0));
  EXPECT_EQ(tree->topLevelItemCount(), 9);
  EXPECT_EQ(tree->topLevelItem(3)->text(0), ToQt("Протокольные испытания"));
  EXPECT_EQ(tree->topLevelItem(4)->text(1), ToQt("Сбой"));
  EXPECT_TRUE(Find<QWidget>(dlg, names::main_window::kProject)
                  ->property("plainText")
                  .toString()
                  .startsWith(ToQt("Имя проекта : Проверка ОУ")));
  const QStringList rows = Events(dlg);
  EXPECT_TRUE(Has(rows, " - Проект \"Проверка ОУ изделия «Волна»\" загружен"));
  EXPECT_TRUE(Has(rows, std::string(94, '-').c_str()));
  namespace mw = names::main_window;
  for (int id :
       {mw::kStart,        mw::kPause,         mw::kStop,          mw::kExit,    mw::kLoad,
        mw::kSave,         mw::kProjectFile,   mw::kDut,           mw::kDevices, mw::kPrint,
        mw::kProject,      mw::kChannelACheck, mw::kChannelBCheck, mw::kModeAll, mw::kModeAfter,
        mw::kModeSelected, mw::kEvents,        mw::kStateIcon,     mw::kDate,    mw::kClock,
        mw::kElapsed,      mw::kProgress,      mw::kTree,          mw::kHelp,    mw::kPreview})
    EXPECT_NE(dlg.findChild<QWidget*>(kgui::ControlName(id)), nullptr) << id;
  EXPECT_TRUE(Find<QPushButton>(dlg, names::main_window::kStart)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(dlg, names::main_window::kStop)->isEnabled());
}

// A widget looked up and missing fails the test with the name looked for, and the test goes on
// with a stand-in instead of the binary dying on a null; a present one is the one found.
TEST(WidgetLookup, AMissingWidgetFailsWithItsNameAndThePresentOneIsFound) {
  EXPECT_NONFATAL_FAILURE(
      {
        QWidget window;
        window.setObjectName(QStringLiteral("window"));
        kgui::testing::Find<QPushButton>(window, 4242)->click();
      },
      "no widget named id4242 in window");
  QWidget window;
  auto* ok = new QPushButton(&window);
  ok->setObjectName(kgui::ControlName(names::kOk));
  EXPECT_EQ(Find<QPushButton>(window, names::kOk), ok);
}

TEST_F(MainWindowTest, WrongSettingsVersionShowsTheBoxAndLeavesTheTreeEmpty) {
  WriteSettings("3", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(boxes_.size(), 1);
  // Which file, and which version it holds.
  EXPECT_EQ(boxes_[0], ToQt("Ошибка | Ошибка при загрузке установочного файла\n\nФайл ") +
                           QString::fromStdString(platform::JoinBackslash(
                               {platform::CurrentFolder(), "vodarozuvu.ini"})) +
                           ToQt(" : версия \"3\", программа читает версию 4."));
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Kestrin"));
  EXPECT_EQ(theContext.runControl->GetProject(), nullptr);
}

TEST_F(MainWindowTest, FailedStartUpOffersTheDemoAndADroppedFileLoads) {
  WriteSettings("4", "absent.xprj");
  failureChoice_ = FailureProject::kDemo;
  {
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(theSettings.Default, "absent.xprj");  // the demo does not replace Default
  }
  failureChoice_ = FailureProject::kCancel;
  theContext.runControl->CloseProject();
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 0);
  const std::string dropped = (folder_ / "demo.xprj").string();
  dlg.OnDropFiles({dropped, "second-is-ignored.xprj"});
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(theSettings.Default, dropped);
  boxes_.clear();
  // A file that is no project leaves the loaded one and its tree as they were.
  const kengine::Project* loaded = theContext.runControl->GetProject();
  dlg.OnDropFiles({"absent.xprj"});
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(theContext.runControl->GetProject(), loaded);
  EXPECT_EQ(theSettings.Default, dropped);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("Ошибка | Файл отсутствует")));
}

// After a run the project has unsaved verdicts: loading another one asks first, with the
// three answers of exit, and does only what the answer says.
TEST_F(MainWindowTest, LoadingOverUnsavedVerdictsAsksAndDoesWhatTheAnswerSays) {
  fs::copy_file(folder_ / "demo.xprj", folder_ / "other.xprj");
  struct Case {
    QMessageBox::StandardButton answer;
    bool loads;
    bool saves;
  };
  const Case cases[] = {
      {QMessageBox::Cancel, false, false},
      {QMessageBox::No, true, false},
      {QMessageBox::Yes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    WriteSettings("4", "demo.xprj");
    theContext.runControl->CloseProject();
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    QStringList asked;
    const fs::path saved = folder_ / "saved.xprj";
    fs::remove(saved);
    // The save question gets this case's answer, the run's questions Yes.
    kgui::SetModalHook([&](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        const bool save = box->text().startsWith(ToQt("Были сделаны"));
        if (save) asked << box->windowTitle() + QStringLiteral(" | ") + box->text();
        const QMessageBox::StandardButton answer = save ? c.answer : QMessageBox::Yes;
        return box->button(answer) ? box->button(answer)->click() : box->reject();
      }
      if (auto* params = qobject_cast<PrjParam*>(dialog))
        return Find<QPushButton>(*params, names::kOk)->click();
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        files->selectFile(QString::fromStdString(saved.string()));
        return static_cast<QDialog*>(files)->accept();
      }
      dialog->reject();
    });
    Select(dlg, "P-5.3");
    dlg.OnOK();
    PumpUntil([&] { return !dlg.RunActive(); });
    ASSERT_TRUE(dlg.Modified());
    const kengine::Project* before = theContext.runControl->GetProject();
    EXPECT_EQ(dlg.LoadProject((folder_ / "other.xprj").string()), c.loads);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], ToQt("Внимание | Были сделаны изменения в конфигурации. Сохранить?   "));
    EXPECT_EQ(fs::exists(saved), c.saves);
    EXPECT_EQ(dlg.Modified(), !c.loads);
    if (c.loads) {
      EXPECT_EQ(theSettings.Default, (folder_ / "other.xprj").string());
    } else {
      EXPECT_EQ(theContext.runControl->GetProject(), before);
      EXPECT_EQ(theContext.runControl->GetProject()->tree.FindById("P-5.3")->result.Text(true),
                "Норма");
    }
    if (c.saves) {
      kengine::Project reread;
      ASSERT_TRUE(reread.Load(saved.string()));
      EXPECT_EQ(reread.tree.FindById("P-5.3")->result.Text(true), "Норма");
    }
  }
}

// A test's steps are no rows of the tree, nor is anything below a step.
TEST_F(MainWindowTest, StepsAndWhatIsBelowThemAreNoRowsOfTheTree) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  kengine::NodeTree* test = theContext.runControl->GetProject()->tree.FindById("P-5.3");
  ASSERT_NE(test, nullptr);
  kengine::NodeTree below;
  below.level = kengine::NodeTree::kUndertest;
  below.name = "Под шагом";
  kengine::NodeTree step;
  step.level = kengine::NodeTree::kStep;
  step.name = "Шаг";
  step.children = {below};
  test->children = {step, step};
  dlg.FillTree();
  CTreeListCtrl* tree = dlg.Tree();
  tree->OnExpandAll(0);
  EXPECT_EQ(tree->topLevelItemCount(), 9);
  int shown = 0;
  for (int item = 0; item < tree->topLevelItemCount(); ++item) {
    const int row = tree->Rows().RowOfItem(item);
    EXPECT_NE(tree->Rows().Row(row).node->level, kengine::NodeTree::kStep) << item;
    EXPECT_NE(tree->topLevelItem(item)->text(0), ToQt("Под шагом")) << item;
    if (tree->Rows().Row(row).node != test) continue;
    ++shown;
    EXPECT_FALSE(tree->Rows().HasChildren(row));  // no glyph to open the test
  }
  EXPECT_EQ(shown, 1);
}

// A file that does not read as a project leaves the loaded project, its verdicts and its
// tree as they were; the reason is in the journal.
TEST_F(MainWindowTest, AFailedLoadKeepsTheCurrentProjectAndItsTree) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  kengine::Project* before = theContext.runControl->GetProject();
  ASSERT_NE(before, nullptr);
  before->tree.FindById("P-5.3")->result.Text(true) = "Норма";  // a verdict of this session
  dlg.Tree()->OnExpandAll(0);
  const int items = dlg.Tree()->topLevelItemCount();
  std::ofstream(folder_ / "broken.xprj", std::ios::binary)
      << "<?xml version=\"1.0\"?><Project><Node";
  boxes_.clear();
  const int rowsBefore = static_cast<int>(Events(dlg).size());
  EXPECT_FALSE(dlg.LoadProject((folder_ / "broken.xprj").string()));
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].startsWith(ToQt("Ошибка | Файл отсутствует")));
  EXPECT_EQ(theContext.runControl->GetProject(), before);
  EXPECT_EQ(dlg.Tree()->topLevelItemCount(), items);
  EXPECT_EQ(before->tree.FindById("P-5.3")->result.Text(true), "Норма");
  EXPECT_NE(theSettings.Default, (folder_ / "broken.xprj").string());
  // Why, in the event window through the journal.
  EXPECT_TRUE(Has(Events(dlg).mid(rowsBefore), "Ошибка в модуле"));
}

// A board with a driver of its own has no simulated bench: once the tester is open the
// start-up says that a board's driver serves it, and while nothing is open it names no bench.
TEST_F(MainWindowTest, WithoutASimulatedBenchTheStartUpSaysABoardsDriverServesTheTester) {
  if (!platform::BenchDescription().empty())
    GTEST_SKIP() << "a simulated bench was attached earlier in this process";
  WriteSettings("4", "demo.xprj");
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "tester open" : "nothing open");
    run_->testerOpened = opened;
    const std::size_t before = kengine::Register::Instance().journal.Size();
    {
      CKestrinDlg dlg;
      dlg.OnInitDialog();
      ASSERT_NE(theContext.runControl->GetProject(), nullptr);
    }
    std::vector<std::string> named;
    const std::vector<kengine::LogEntry> entries = kengine::Register::Instance().journal.Entries();
    for (std::size_t i = before; i < entries.size(); ++i)
      if (entries[i].text.rfind("Стенд", 0) == 0) named.push_back(entries[i].text);
    EXPECT_EQ(named, opened ? std::vector<std::string>{"Стенд: модель стенда не загружена, тестер "
                                                       "открыт через драйвер платы"}
                            : std::vector<std::string>{});
    theContext.runControl->CloseProject();
  }
}

// Logger.txt in a folder that is gone: the operator reads where and why once, not after
// every run.
TEST_F(MainWindowTest, AJournalThatCannotBeWrittenSaysSoOnceWithThePathAndTheReason) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  const fs::path gone = folder_ / "gone";
  theContext.runControl->SetWorkFolder(gone.string());
  for (int run = 0; run < 2; ++run) {
    Select(dlg, "P-5.3");
    dlg.OnOK();
    PumpUntil([&] { return !dlg.RunActive(); });
  }
  const QStringList rows = Events(dlg);
  const QString warning = ToQt("(!) Журнал не записан в файл ");
  ASSERT_EQ(rows.filter(warning).size(), 1) << rows.join(QStringLiteral("\n")).toStdString();
  // The line as written, before the event window wrapped it into rows.
  const int first = static_cast<int>(rows.indexOf(rows.filter(warning).front()));
  QString line = rows[first];
  for (int row = first + 1; row < rows.size() && rows[row].startsWith(QLatin1Char(' ')); ++row)
    line += rows[row].mid(1);
  line.remove(QChar(0x2022));  // where a word too long for a row was cut
  EXPECT_TRUE(line.contains(QString::fromStdString((gone / "Logger.txt").string())))
      << line.toStdString();
  EXPECT_TRUE(line.endsWith(ToQt("папка не найдена"))) << line.toStdString();
  EXPECT_FALSE(fs::exists(gone));
  theContext.runControl->SetWorkFolder(folder_.string());
}

// The date, the wall clock and the time since Start as the window writes them: " 19 декабря
// 2026 г.", "14:05:09", the elapsed time in the same two-digit fields while a run goes on,
// "PAUSE" while it is paused and dashes while nothing runs.
TEST_F(MainWindowTest, TheDateTheClockAndTheElapsedTimeKeepTheirFormats) {
  static const char* const kMonths[] = {"января",   "февраля", "марта",  "апреля",
                                        "мая",      "июня",    "июля",   "августа",
                                        "сентября", "октября", "ноября", "декабря"};
  const auto local = [](std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  };
  const auto twoDigits = [](int h, int m, int s) {
    return QString::asprintf("%02d:%02d:%02d", h, m, s);
  };
  // The texts the window may show for a moment between two readings of the clock.
  const auto dates = [&](std::time_t from, std::time_t to) {
    QStringList texts;
    for (std::time_t t = from; t <= to; ++t) {
      const std::tm tm = local(t);
      texts << QStringLiteral(" %1 ").arg(tm.tm_mday) + ToQt(kMonths[tm.tm_mon]) +
                   QStringLiteral(" %1 ").arg(tm.tm_year + 1900) + ToQt("г.");
    }
    return texts;
  };
  const auto clocks = [&](std::time_t from, std::time_t to) {
    QStringList texts;
    for (std::time_t t = from; t <= to; ++t) {
      const std::tm tm = local(t);
      texts << twoDigits(tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return texts;
  };
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  const auto text = [&](int id) { return Find<QLabel>(dlg, id)->text(); };
  std::time_t before = std::time(nullptr);
  dlg.OnInitDialog();
  EXPECT_TRUE(dates(before, std::time(nullptr)).contains(text(names::main_window::kDate)))
      << text(names::main_window::kDate).toStdString();
  before = std::time(nullptr);
  dlg.OnTimer();
  EXPECT_TRUE(clocks(before, std::time(nullptr)).contains(text(names::main_window::kClock)))
      << text(names::main_window::kClock).toStdString();
  EXPECT_EQ(text(names::main_window::kElapsed), ToQt("  -     -     - "));

  Select(dlg, "P-5.3");
  run_->holdInA_ = true;
  const std::time_t started = std::time(nullptr);
  dlg.OnOK();
  PumpUntil([&] { return run_->ticksHeld > 0; });
  dlg.OnTimer();
  QStringList elapsed;
  for (std::time_t t = 0; t <= std::time(nullptr) - started; ++t)
    elapsed << twoDigits(static_cast<int>(t / 3600 % 24), static_cast<int>(t / 60 % 60),
                         static_cast<int>(t % 60));
  EXPECT_TRUE(elapsed.contains(text(names::main_window::kElapsed)))
      << text(names::main_window::kElapsed).toStdString();
  dlg.OnPause();
  dlg.OnTimer();
  EXPECT_EQ(text(names::main_window::kElapsed), QStringLiteral("PAUSE"));
  dlg.OnPause();
  run_->holdInA_ = false;
  PumpUntil([&] { return !dlg.RunActive(); });
  dlg.OnTimer();
  EXPECT_EQ(text(names::main_window::kElapsed), ToQt("  -     -     - "));
}

// The properties box of a group and of a test: the node's name in the caption; its kind, file
// and the long verdicts of both channels; for a test also its trace and error files.
TEST_F(MainWindowTest, ThePropertiesBoxDescribesTheNode) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  kengine::NodeTree* test = theContext.runControl->GetProject()->tree.FindById("P-5.3");
  ASSERT_NE(test, nullptr);
  test->result.stateA = kengine::ResultState::Passed;
  test->result.stateB = kengine::ResultState::Failed;
  test->traceFileA = "trace-a.txt";
  test->traceFileB = "trace-b.txt";
  test->errorFileA = "err-a.txt";
  test->errorFileB = "err-b.txt";
  kengine::NodeTree* group = theContext.runControl->GetProject()->tree.FindById("G-PROTOCOL");
  ASSERT_NE(group, nullptr);
  group->result.stateA = kengine::ResultState::Excluded;
  group->result.stateB = kengine::ResultState::NotRun;
  const struct {
    const char* guid;
    const char* box;
  } cases[] = {
      {"G-PROTOCOL",
       "Наименование пункта : Протокольные испытания  | - Тип пункта : неисполняемый \n- Тип "
       "теста: ПРОТОКОЛЬНЫЙ \n- Файл: \n- Результат:\n \tканал А: тест исключён из тестирования "
       "(EXCLUDE)\n\tканал Б: тест не выполнен (?)\n"},
      {"P-5.3",
       "Наименование пункта : Недопустимые команды  | - Тип пункта : исполняемый \n- Тип теста: "
       "ПРОТОКОЛЬНЫЙ \n- Файл: protocol//illegal.diz\n- Результат:\n \tканал А: тест пройден "
       "(OK)\n\tканал Б: тест не пройден (ERROR)\n- Файл трассы канала А: trace-a.txt\n- Файл "
       "трассы канала Б: trace-b.txt \t\n- Файл фиксации ошибок канала А: err-a.txt\n- Файл "
       "фиксации ошибок канала Б: err-b.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.guid);
    Select(dlg, c.guid);
    boxes_.clear();
    dlg.Tree()->OnProperties(dlg.Tree()->indexOfTopLevelItem(dlg.Tree()->currentItem()));
    EXPECT_EQ(boxes_, QStringList{ToQt(c.box)});
  }
}

// "*" on a selected collapsed row shows its whole subtree with the minus glyph, as a click on
// its glyph does; on an expanded row, and any other character, it changes nothing.
TEST_F(MainWindowTest, TheStarKeyExpandsACollapsedRowWhole) {
  WriteSettings("4", "demo.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  CTreeListCtrl* tree = dlg.Tree();
  const auto press = [&](const QString& character) {
    QKeyEvent key(QEvent::KeyPress, character == QStringLiteral("*") ? Qt::Key_Asterisk : Qt::Key_X,
                  Qt::NoModifier, character);
    QApplication::sendEvent(tree, &key);
  };
  const auto glyph = [&](int item) {
    return tree->topLevelItem(item)->data(0, Qt::DecorationRole).value<QPixmap>().toImage();
  };
  // The root's pictures with the plus and with the minus glyph, by the mouse.
  const QImage plus = glyph(0);
  tree->ClickAt(0, tree->GlyphCentre(0));
  const QImage minus = glyph(0);
  ASSERT_NE(plus, minus);
  ASSERT_EQ(tree->topLevelItemCount(), 9);
  tree->ClickAt(0, tree->GlyphCentre(0));
  ASSERT_EQ(tree->topLevelItemCount(), 1);

  const struct {
    const char* character;
    bool expandFirst;  // the row is expanded by the mouse beforehand
    int items;         // rows shown afterwards
  } cases[] = {{"x", false, 1}, {"*", false, 9}, {"*", true, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.character) + (c.expandFirst ? " expanded" : " collapsed"));
    if (tree->topLevelItemCount() > 1) tree->ClickAt(0, tree->GlyphCentre(0));  // collapse
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    if (c.expandFirst) tree->ClickAt(0, tree->GlyphCentre(0));
    tree->setCurrentItem(tree->topLevelItem(0));
    press(QString::fromLatin1(c.character));
    EXPECT_EQ(tree->topLevelItemCount(), c.items);
    EXPECT_EQ(glyph(0), c.items > 1 ? minus : plus);
  }
  // A collapsed group inside: its whole subtree again, a test with subtests included.
  ASSERT_TRUE(kgui::testing::SelectRowOf(dlg, "G-PROTOCOL"));
  const int item = tree->indexOfTopLevelItem(tree->currentItem());
  tree->ClickAt(item, tree->GlyphCentre(item));
  ASSERT_EQ(tree->topLevelItemCount(), 5);
  tree->setCurrentItem(tree->topLevelItem(item));
  press(QStringLiteral("*"));
  EXPECT_EQ(tree->topLevelItemCount(), 9);
  EXPECT_EQ(tree->topLevelItem(item + 2)->text(0), ToQt("Подтест: широковещательный приём"));
}

// The new project's devices are missing: the current project has been closed by then, and
// starts again from its file, tree and all.
TEST_F(MainWindowTest, AProjectWhoseDevicesFailBringsTheCurrentOneBack) {
  WriteSettings("4", "demo.xprj");
  fs::copy_file(folder_ / "demo.xprj", folder_ / "nodevices.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  const QString rootName = dlg.Tree()->topLevelItem(0)->text(0);
  boxes_.clear();
  EXPECT_FALSE(dlg.LoadProject((folder_ / "nodevices.xprj").string()));
  ASSERT_EQ(boxes_.size(), 1);
  // The code's text, then the file that was being loaded; the file itself reads, so no cause.
  EXPECT_EQ(boxes_[0],
            ToQt("Ошибка | Обязательные устройства не найдены или заняты (одно или несколько).\n\n"
                 "Файл проекта: " +
                 (folder_ / "nodevices.xprj").string()));
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  EXPECT_EQ(theContext.runControl->GetProject()->filePath, "demo.xprj");
  ASSERT_EQ(dlg.Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(dlg.Tree()->topLevelItem(0)->text(0), rootName);
  EXPECT_EQ(theSettings.Default, "demo.xprj");
  EXPECT_TRUE(Has(Events(dlg), " - Прежний проект загружен снова из файла demo.xprj"));
}

}  // namespace
