// The device list, the programme setup, the start-up failure, the project data and the about box;
// the main window's buttons open them.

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
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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
#include "FailureProject.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "PrjParam.h"
#include "QtMessagePresenter.h"
#include "kengine/Project.h"
#include "kengine/StepDebugger.h"

namespace {

namespace fs = std::filesystem;
using kgui::ToQt;
using kgui::testing::Control;
using kgui::testing::Find;
namespace names = kgui::names;
using kgui::testing::DialogsTest;
using kgui::testing::ReadBytes;

// ---------------------------------------------------------------------------------------------
// Devices

TEST_F(DialogsTest, DeviceListShowsTheSimulatedBoardWithItsState) {
  {
    // Without a project: an empty list, and refreshing changes nothing.
    DevicesControl none(*theContext.runControl);
    none.FillList();
    Control<QPushButton>(none, names::devices::kRefresh)->click();
    EXPECT_TRUE(none.Entries().empty());
    EXPECT_EQ(Control<QTreeWidget>(none, names::devices::kList)->topLevelItemCount(), 0);
  }
  StartWindow();
  DevicesControl dlg(*theContext.runControl);
  // Counted after start-up, so just what FillList adds would make the two counts differ.
  const std::size_t journal = static_cast<std::size_t>(window_->Events()->Count());
  dlg.FillList();
  EXPECT_EQ(static_cast<std::size_t>(window_->Events()->Count()), journal);  // held off
  // Entry 0 is read next, so an empty list has to end the test here.
  ASSERT_FALSE(dlg.Entries().empty());
  const DeviceListEntry& board = dlg.Entries()[0];
  EXPECT_EQ(board.code, 0x00140101u);
  EXPECT_EQ(board.instance, 0);
  EXPECT_TRUE(board.active);  // the program holds it open
  // rfind with position 0 tries the start of the string alone, which makes this a test for a
  // prefix.
  EXPECT_EQ(board.description.rfind(DeviceTypeText(0x00140101u) + " (", 0), 0u)
      << board.description;
  EXPECT_FALSE(board.library.empty());
  auto* list = Control<QTreeWidget>(dlg, names::devices::kList);
  // One row per entry in the same order, so row 0 below is compared with entry 0.
  ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(dlg.Entries().size()));
  EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("0x00140101"));
  EXPECT_TRUE(list->topLevelItem(0)->text(2).startsWith(QStringLiteral("#0 ")))
      << list->topLevelItem(0)->text(2).toStdString();
  EXPECT_EQ(list->topLevelItem(0)->text(3), ToQt(board.library));
  EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);

  // "Свойства" without a selection does nothing; with one it shows the entry and its libraries.
  int shown = 0;
  QString text, library;
  bool comboEnabled = true;
  // Counts the dialogs, so that none can be asserted as well as one, and copies the texts out
  // before reject closes the dialog.
  onDialog_ = [&](QDialog* d) {
    ++shown;
    text = Control<QLabel>(*d, names::device_properties::kText)->text();
    auto* combo = Control<QComboBox>(*d, names::device_properties::kLibraries);
    library = combo->currentText();
    comboEnabled = combo->isEnabled();
    kgui::testing::ExpectReadableShot(*d, "DevicesControlProperties.png", 200, 80, 600);
    d->reject();
  };
  list->clearSelection();
  Control<QPushButton>(dlg, names::devices::kProperties)->click();
  EXPECT_EQ(shown, 0);
  list->setCurrentItem(list->topLevelItem(0));
  Control<QPushButton>(dlg, names::devices::kProperties)->click();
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
  // The chosen project lives in a folder of its own; the settings stay in the working folder.
  fs::create_directory(folder_ / "other");
  // The copy has the same contents, so its file name is what tells later which project was loaded.
  fs::copy_file(folder_ / "demo.xprj", folder_ / "other" / "chosen.xprj");
  const std::string chosen = (folder_ / "other" / "chosen.xprj").string();

  // Through the main window's button: the dialog shows the working folder.
  QString shownFolder;
  // Serves two dialogs, one inside the other: the browse click below opens the file dialog and
  // comes back here for it while the setup branch is still waiting in that click. Hence the file
  // dialog is looked for first.
  onDialog_ = [&](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) {
      files->selectFile(QString::fromStdString(chosen));
      // QFileDialog declares accept() protected; through the QDialog base it is public and still
      // calls the override.
      return static_cast<QDialog*>(files)->accept();
    }
    auto* setup = qobject_cast<DProgrammSetup*>(d);
    ASSERT_NE(setup, nullptr);
    shownFolder = Control<QLineEdit>(*d, names::program_setup::kFolder)->text();
    EXPECT_FALSE(Control<QLineEdit>(*d, names::program_setup::kSelected)
                     ->isEnabled());  // the demo loads its default
    EXPECT_EQ(Control<QLineEdit>(*d, names::program_setup::kDefault)->text(),
              QStringLiteral("demo.xprj"));
    // Choosing the selected project enables its field; the browser picks the file.
    Control<QRadioButton>(*d, names::program_setup::kChosen)->click();
    EXPECT_TRUE(Control<QLineEdit>(*d, names::program_setup::kSelected)->isEnabled());
    // Returns after the file dialog has closed, so the chosen path can be read at once.
    Control<QPushButton>(*d, names::program_setup::kBrowse)->click();
    EXPECT_EQ(Control<QLineEdit>(*d, names::program_setup::kSelected)->text(),
              QString::fromStdString(chosen));
    kgui::testing::ExpectReadableShot(*d, "DProgrammSetup.png", 400, 150);
    Control<QPushButton>(*d, names::kOk)->click();
    // Pressing OK may be refused with the dialog left open, so the result is checked as well.
    EXPECT_EQ(d->result(), QDialog::Accepted);
  };
  Find<QPushButton>(*window_, names::main_window::kProjectFile)->click();
  EXPECT_EQ(shownFolder.toStdString(), fs::current_path().string());
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  // Read from the file itself and not from theSettings, as the file is what the next start-up
  // sees.
  const std::string written = ReadBytes(folder_ / kSettingsFileName);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Current"), chosen);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "LoadCurrent"), "on");
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Default"), "demo.xprj");
  // Picking a project in another folder must not leave a second settings file beside it.
  EXPECT_FALSE(fs::exists(folder_ / "other" / kSettingsFileName));

  // The next start-up loads the chosen project.
  window_.reset();
  theContext.runControl->CloseDevices();
  theContext.runControl->CloseProject();
  // Without this the old values would still be in memory, and the checks below could pass even if
  // the start-up read nothing from the settings file.
  theSettings = AppSettings{};
  StartWindow();
  EXPECT_TRUE(theSettings.LoadCurrent);
  EXPECT_TRUE(Find<QTextEdit>(*window_, names::main_window::kProject)
                  ->toPlainText()
                  .contains(QStringLiteral("chosen.xprj")))
      << Find<QTextEdit>(*window_, names::main_window::kProject)->toPlainText().toStdString();
}

// Runs the setup dialog twice without the main window: refused with an empty selected path, then
// accepted with a path that does not exist, because the default project is the one to load. The
// selected file has to exist when it is the one to be loaded.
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
      Control<QPushButton>(*d, names::program_setup::kBrowse)->click();
      EXPECT_TRUE(Control<QLineEdit>(*d, names::program_setup::kSelected)->text().isEmpty());
      Control<QPushButton>(*d, names::kOk)->click();
      EXPECT_TRUE(d->isVisible());  // still open
      // The refused OK has left the dialog open, so it is rejected by hand; otherwise ExecModal
      // would not return.
      d->reject();
    }
  };
  kgui::ExecModal(dlg);
  // The missing file first, then that the settings were not saved.
  EXPECT_EQ(boxes_, (QStringList{ToQt("Ошибка | Указанного файла не существует!"),
                                 ToQt("Ошибка | Нельзя сохранить файл!\nВозможно выбранный файл с "
                                      "атрибутом \"только для чтение\".")}));
  EXPECT_EQ(ReadBytes(folder_ / kSettingsFileName), before);
  EXPECT_EQ(theSettings.Current, "demo.xprj");  // nothing stored

  // Choosing the default project keeps the field's text, still stored as the selected one.
  boxes_.clear();
  // The text goes in first, as the default choice disables the field.
  onDialog_ = [&](QDialog* d) {
    Control<QLineEdit>(*d, names::program_setup::kSelected)
        ->setText(QStringLiteral("nowhere.xprj"));
    Control<QRadioButton>(*d, names::program_setup::kByDefault)->click();
    EXPECT_FALSE(Control<QLineEdit>(*d, names::program_setup::kSelected)->isEnabled());
    Control<QPushButton>(*d, names::kOk)->click();
  };
  EXPECT_EQ(kgui::ExecModal(dlg), QDialog::Accepted);
  EXPECT_TRUE(boxes_.isEmpty());
  const std::string written = ReadBytes(folder_ / kSettingsFileName);
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "Current"), "nowhere.xprj");
  EXPECT_EQ(SettingsService::ReadSettingsValue(written, "PROJECT", "LoadCurrent"), "off");
}

// Gives the save dialog both answers in turn; in either case the read-only file keeps its bytes.
TEST_F(DialogsTest, ProgrammeSetupOffersAnotherFileWhenTheSettingsCannotBeWritten) {
  // A read-only settings file is not replaced: the operator is asked where to save instead.
  const fs::path settings = folder_ / kSettingsFileName;
  // The call replaces the whole permission set, so owner and group may still read and nobody has
  // write permission.
  fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read);
  const std::string before = ReadBytes(settings);
  struct Case {
    bool chooseFile;  // the save dialog picks a file, or is cancelled
    int result;
    int boxes;  // "cannot save" boxes shown
  } const cases[] = {{true, QDialog::Accepted, 0}, {false, QDialog::Rejected, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chooseFile);
    boxes_.clear();
    // Set anew for each case, as the one before may have changed theSettings. With LoadCurrent off
    // a missing selected project is no reason to refuse, so a refusal here comes from the write.
    theSettings.Default = "demo.xprj";
    theSettings.LoadCurrent = false;
    DProgrammSetup dlg;
    dlg.currentFolder = folder_.string();
    const fs::path elsewhere = folder_ / "elsewhere.ini";
    // The first case creates this file; left in place it would make the second case's check fail.
    // Removing a missing file is no error.
    fs::remove(elsewhere);
    int saveDialogs = 0;
    onDialog_ = [&](QDialog* d) {
      if (auto* files = qobject_cast<QFileDialog*>(d)) {
        ++saveDialogs;
        EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
        if (!c.chooseFile) return static_cast<QDialog*>(files)->reject();
        // Typed without the extension: the dialog gives it.
        files->selectFile(QString::fromStdString((folder_ / "elsewhere").string()));
        return static_cast<QDialog*>(files)->accept();
      }
      Control<QPushButton>(*d, names::kOk)->click();
      // After a cancelled save the setup dialog stays open and has to be closed for ExecModal to
      // return Rejected; after a successful one it has closed itself.
      if (d->isVisible()) d->reject();
    };
    EXPECT_EQ(kgui::ExecModal(dlg), c.result);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(boxes_.size(), c.boxes) << boxes_.join(QStringLiteral("\n")).toStdString();
    if (c.boxes) {
      EXPECT_TRUE(boxes_[0].startsWith(ToQt("Ошибка | Нельзя сохранить файл!")));
    }
    // elsewhere.ini is there when a file was chosen and missing after a cancel; the read-only file
    // is the same in both.
    EXPECT_EQ(fs::exists(elsewhere), c.chooseFile);
    EXPECT_EQ(ReadBytes(settings), before);
  }
}

// ---------------------------------------------------------------------------------------------
// Start-up failure and project data

TEST_F(DialogsTest, FailureProjectAnswersByItsButtonsAndEscapeCancels) {
  struct Case {
    int button;  // 0: Escape
    int answer;
  } const cases[] = {{names::failure_project::kDemo, FailureProject::kDemo},
                     {names::failure_project::kPrint, FailureProject::kPrint},
                     {names::failure_project::kCancel, FailureProject::kCancel},
                     {0, FailureProject::kCancel}};
  // Each case gets a dialog of its own; the answer is the code ExecModal returns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    FailureProject dlg;
    dlg.reason = "Файл отсутствует, поврежден";
    QString reason;
    onDialog_ = [&](QDialog* d) {
      reason = Control<QLabel>(*d, names::failure_project::kReason)->text();
      if (c.button) return Control<QPushButton>(*d, c.button)->click();
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      // sendEvent delivers before it returns and does not take the event over, so the event may
      // live on the stack.
      QApplication::sendEvent(d, &escape);
    };
    EXPECT_EQ(kgui::ExecModal(dlg), c.answer);
    EXPECT_EQ(reason, ToQt("Файл отсутствует, поврежден"));
  }
  FailureProject shot;
  shot.reason = "Ошибка инициализации модуля загрузки тестов!";
  onDialog_ = [&](QDialog* d) {
    kgui::testing::ExpectReadableShot(*d, "FailureProject.png", 300, 150);
    d->reject();
  };
  kgui::ExecModal(shot);
}

// The dialog's public fields are both input and output: set before ExecModal, they hold what was
// entered after OK and the old texts after a cancel. Dates travel as text in the form dd.MM.yyyy.
TEST_F(DialogsTest, PrjParamKeepsTheCreationDateAndWritesTheDatesOnApply) {
  const QDate today = QDate::currentDate();
  const std::string todayText = today.toString(QStringLiteral("dd.MM.yyyy")).toStdString();
  {
    PrjParam dlg;
    dlg.name = "Старое имя";
    dlg.date = "01.01.2001";
    dlg.dateModification = "02.02.2002";
    onDialog_ = [&](QDialog* d) {
      EXPECT_EQ(Control<QLineEdit>(*d, names::prj_param::kName)->text(), ToQt("Старое имя"));
      EXPECT_EQ(d->windowTitle(), ToQt("Параметры проекта"));
      EXPECT_EQ(Control<QDateEdit>(*d, names::prj_param::kCreated)->date(),
                QDate(2001, 1, 1));  // the project's own
      // The modification date handed in, 02.02.2002, is not shown: the picker starts at today.
      EXPECT_EQ(Control<QDateEdit>(*d, names::prj_param::kModified)->date(), today);
      // A day other than the preset one shows that the picker is read back: QDate(2025, 3, 7) is
      // written as "07.03.2025", with day and month padded to two digits.
      Control<QDateEdit>(*d, names::prj_param::kModified)->setDate(QDate(2025, 3, 7));
      Control<QLineEdit>(*d, names::prj_param::kName)->setText(ToQt("Новое имя"));
      kgui::testing::ExpectReadableShot(*d, "PrjParam.png", 250, 150, 1000);
      Control<QPushButton>(*d, names::kOk)->click();
    };
    EXPECT_EQ(kgui::ExecModal(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.name, "Новое имя");
    // Not set by this test, so the text a new PrjParam starts with comes through OK unchanged.
    EXPECT_EQ(dlg.description, "Добавьте описание нового проекта");
    EXPECT_EQ(dlg.date, "01.01.2001");
    EXPECT_EQ(dlg.dateModification, "07.03.2025");
  }
  {
    // "Отменить сохранение" keeps every text as the caller gave it.
    PrjParam dlg;
    dlg.date = "01.01.2001";
    onDialog_ = [&](QDialog* d) {
      Control<QLineEdit>(*d, names::prj_param::kName)->setText(QStringLiteral("x"));
      Control<QPushButton>(*d, names::kCancel)->click();
    };
    EXPECT_EQ(kgui::ExecModal(dlg), QDialog::Rejected);
    // The caller gave no name, so the starting text is what stays; the typed x is dropped.
    EXPECT_EQ(dlg.name, "Добавьте название нового проекта");
    EXPECT_EQ(dlg.date, "01.01.2001");
  }
  // A project without a creation date is new: created today. One whose date the picker cannot
  // show keeps it as written.
  struct Case {
    // An empty date and an unreadable one both leave the picker at today, and differ in the title
    // and in what OK writes: "" becomes today's date, "весна 2019" stays as it is.
    const char* date;
    const char* title;
    std::string written;
  } const cases[] = {
      {"", "Параметры нового проекта", todayText},
      {"весна 2019", "Параметры проекта", "весна 2019"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    PrjParam dlg;
    dlg.date = c.date;
    onDialog_ = [&](QDialog* d) {
      EXPECT_EQ(d->windowTitle(), ToQt(c.title));
      EXPECT_EQ(Control<QDateEdit>(*d, names::prj_param::kCreated)->date(), today);
      Control<QPushButton>(*d, names::kOk)->click();
    };
    EXPECT_EQ(kgui::ExecModal(dlg), QDialog::Accepted);
    EXPECT_EQ(dlg.date, c.written);
    // The modification picker was not touched, so today is written in both cases.
    EXPECT_EQ(dlg.dateModification, todayText);
  }
}

// ---------------------------------------------------------------------------------------------
// About box and the main window's buttons

TEST_F(DialogsTest, AboutBoxShowsTheBuildAndOpensTheSiteThroughTheDesktop) {
  std::vector<QUrl> opened;
  // Takes the desktop's place: notes the address and reports success, so no browser starts. The
  // opener is set for the class, not for one box.
  CAboutDlg::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  CAboutDlg dlg;
  // In a Debug build the text begins "Сборка : Debug | Дата : "; the build type is a string macro
  // joined to the literal by the compiler.
  const QString build = Control<QLabel>(dlg, names::about::kBuild)->text();
  // The configuration the build was made in, and the day of the build the Russian way.
  EXPECT_TRUE(build.startsWith(ToQt("Сборка : ") + QStringLiteral(KGUI_BUILD_TYPE " | Дата : ")))
      << build.toStdString();
  // The day the about box's own unit was compiled, which an incremental build may have made
  // on another day than this test's: a real day as dd.MM.yyyy, not after today.
  const QRegularExpressionMatch day =
      QRegularExpression(QStringLiteral(" \\| Дата : (\\d\\d\\.\\d\\d\\.\\d{4})  \\| "))
          .match(build);
  ASSERT_TRUE(day.hasMatch()) << build.toStdString();
  // The pattern accepts digits of any value; 31.02.2025 matches it but gives an invalid QDate,
  // which the next check catches.
  const QDate built = QDate::fromString(day.captured(1), QStringLiteral("dd.MM.yyyy"));
  EXPECT_TRUE(built.isValid()) << build.toStdString();
  EXPECT_LE(built, QDate::currentDate()) << build.toStdString();
  Control<QPushButton>(dlg, names::about::kSite)->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), CAboutDlg::kDefaultWebAddress);
  // An address the desktop cannot open is said so.
  CAboutDlg::SetUrlOpener([](const QUrl&) { return false; });
  Control<QPushButton>(dlg, names::about::kSite)->click();
  // One box in total, so the successful opening before showed none.
  EXPECT_EQ(boxes_.size(), 1);
  // Being set for the class, the test's opener would otherwise stay in force after this test.
  CAboutDlg::SetUrlOpener(nullptr);
  kgui::testing::ExpectReadableShot(dlg, "CAboutDlg.png", 400, 150);
}

// The hook notes each dialog's object name and closes it, so opened lists them in the order they
// came; the final comparison checks names and order together.
TEST_F(DialogsTest, MainWindowButtonsOpenTheirDialogs) {
  StartWindow();
  QStringList opened;
  onDialog_ = [&](QDialog* d) {
    opened << d->objectName();
    d->reject();
  };
  Find<QPushButton>(*window_, names::main_window::kDevices)->click();
  // The about box hangs on an action, not a button, and is found by the object name made from its
  // id.
  for (QAction* action : window_->actions())
    if (action->objectName() == kgui::ControlName(names::main_window::kAbout)) action->trigger();
  // DEMO-1 lies below the root and gets an item in the view once the tree is expanded.
  window_->Tree()->OnExpandAll(0);
  for (int item = 0; item < window_->Tree()->topLevelItemCount(); ++item) {
    const auto& row = window_->Tree()->Rows().Row(window_->Tree()->Rows().RowOfItem(item));
    if (row.node->guid == "DEMO-1")
      window_->Tree()->setCurrentItem(window_->Tree()->topLevelItem(item));
  }
  // Works on the current row, hence the selection above.
  window_->Tree()->OnResults();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("DevicesControl"), QStringLiteral("CAboutDlg"),
                                 QStringLiteral("DialResults")}));
}

}  // namespace
