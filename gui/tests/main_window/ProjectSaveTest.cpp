// Saving the project from the main window: the save-as dialog that guards unsaved changes
// offers the file the project is in, a save onto another file asks only what any save-as asks and
// takes that file's lock, and "Сохранить" without a project says why nothing is saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "Cp1251.h"
#include "DRTSetup.h"
#include "FailureProject.h"
#include "GuiTestSupport.h"
#include "PrjParam.h"
#include "RunControl.h"
#include "kengine/Project.h"
#include "kengine/ProjectFileLock.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"

namespace {

namespace fs = std::filesystem;
namespace names = kgui::names;
using kgui::ToQt;
using kgui::testing::Find;

// A file dialog as the operator first sees it.
// (UTF-8, as a failure prints them.)
struct ShownFileDialog {
  std::string title;
  std::string name;            // the file name field
  std::string selected;        // the file the dialog would answer on OK
  bool asksToReplace = false;  // Qt's own question before it answers an existing file
};

// Whether some holder waits for the lock on this file (a blocked flock, "->" in /proc/locks).
bool SomeoneWaitsFor(const std::string& lockFile) {
  struct stat st {};
  if (::stat(lockFile.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find(" -> FLOCK ") != std::string::npos && line.find(inode) != std::string::npos)
      return true;
  }
  return false;
}

// Holds the lock of the project path on a thread of its own while `act` runs, and says whether
// `act` came to wait for it. The lock goes as soon as a waiter is seen, when `act` is over, or
// after a bound at most, so `act` ends whatever it waits for. *writtenWhileHeld: whether the
// file changed while the lock was held.
bool WaitedForTheLockOf(const std::string& project, const std::function<void()>& act,
                        bool* writtenWhileHeld) {
  const std::string lockFile = kengine::ProjectFileLock::LockFileOf(project);
  std::atomic<bool> ready{false}, held{false}, done{false}, waited{false}, written{false};
  std::thread holder([&] {
    const kengine::ProjectFileLock lock(project);
    const kengine::FileStamp before = kengine::FileStamp::Of(project);
    held = lock.Held();
    ready = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (held && !done && !waited && std::chrono::steady_clock::now() < until) {
      waited = SomeoneWaitsFor(lockFile);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    written = !(kengine::FileStamp::Of(project) == before);
  });
  while (!ready) std::this_thread::yield();
  EXPECT_TRUE(held) << "the lock of " << project << " is not taken";
  act();
  done = true;
  holder.join();
  *writtenWhileHeld = written;
  return waited;
}

class ProjectSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-save");
    fs::create_directories(folder_ / "elsewhere");
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "good.xprj");
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "other.xprj");
    fs::current_path(folder_);
    // Boxes are noted and agreed to; the setup and the project's parameters are accepted as
    // they stand; a file dialog is noted, then it saves where chosen_ says, or is cancelled.
    kgui::testing::StartProgramState(
        std::make_unique<kgui::ProjectOnlyRunControl>(), [this](QDialog* dialog) {
          if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
            icons_.push_back(box->icon());
            return kgui::testing::AnswerBox(
                *box, answers_.isEmpty() ? QMessageBox::YesRole : answers_.takeFirst());
          }
          if (auto* failure = qobject_cast<FailureProject*>(dialog))
            return failure->done(FailureProject::kCancel);
          if (qobject_cast<DRTSetup*>(dialog)) return dialog->accept();
          if (auto* params = qobject_cast<PrjParam*>(dialog)) {
            if (!newName_.isEmpty())
              Find<QLineEdit>(*params, names::prj_param::kName)->setText(newName_);
            return Find<QPushButton>(*params, names::kOk)->click();
          }
          if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            const auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            shown_.push_back({files->windowTitle().toStdString(),
                              name ? name->text().toStdString() : "(no name field)",
                              files->selectedFiles().value(0).toStdString(),
                              files->acceptMode() == QFileDialog::AcceptSave &&
                                  !files->testOption(QFileDialog::DontConfirmOverwrite)});
            if (chosen_.isEmpty()) return dialog->reject();
            // As the operator types it: the folder shown, the name in the name field.
            files->setDirectory(QFileInfo(chosen_).absolutePath());
            if (auto* field = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
              field->setText(QFileInfo(chosen_).fileName());
            files->setOption(QFileDialog::DontConfirmOverwrite);  // no box of Qt's own, unhooked
            return dialog->accept();
          }
          dialog->reject();
        });
  }

  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::ProjectOnlyRunControl>());
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  // Changes the project through the setup dialog and asks for another one, so that the
  // unsaved changes are offered to be saved; the save-as dialog is cancelled.
  ShownFileDialog SaveAsOnLoadingAnother(CKestrinDlg& dlg) {
    dlg.OnDutSetup();
    EXPECT_TRUE(dlg.Modified());
    shown_.clear();
    chosen_.clear();
    EXPECT_FALSE(dlg.LoadProject((folder_ / "other.xprj").string()));
    EXPECT_EQ(shown_.size(), 1);
    return shown_.value(0);
  }

  fs::path previous_, folder_;
  QStringList boxes_;
  QList<QMessageBox::Icon> icons_;
  QList<ShownFileDialog> shown_;
  QString chosen_;   // where a file dialog saves; empty: it is cancelled
  QString newName_;  // typed as the project's name when its parameters are asked
  QList<QMessageBox::ButtonRole> answers_;  // how the next boxes are answered (then: agreed)
};

// Loaded at start-up by a name in the working folder (whatever folder a file dialog showed
// last), or saved elsewhere since (a name typed
// without the extension gets it): the save-as dialog shows the file the project is in now, its
// name in the name field, in its folder; and it saves there with the parameters given.
TEST_F(ProjectSaveTest, SaveAsOffersTheFileTheProjectIsIn) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  // A file dialog last shown another folder (a file there failed to load).
  std::ofstream(folder_ / "elsewhere" / "broken.xprj") << "<?xml version=\"1.0\"?><Project><Node";
  chosen_ = QString::fromStdString((folder_ / "elsewhere" / "broken.xprj").string());
  dlg.OnLoadProject();
  ASSERT_EQ(boxes_.size(), 1);

  ShownFileDialog shown = SaveAsOnLoadingAnother(dlg);
  EXPECT_EQ(shown.title, ToQt("Сохранить файл проекта как").toStdString());
  EXPECT_EQ(shown.name, "good.xprj");
  EXPECT_EQ(shown.selected, (folder_ / "good.xprj").string());

  // A name typed without the extension gets it.
  const fs::path kept = folder_ / "elsewhere" / "kept.xprj";
  chosen_ = QString::fromStdString((folder_ / "elsewhere" / "kept").string());
  dlg.OnSaveProject();
  ASSERT_TRUE(fs::exists(kept));
  shown = SaveAsOnLoadingAnother(dlg);
  EXPECT_EQ(shown.title, ToQt("Сохранить файл проекта как").toStdString());
  EXPECT_EQ(shown.name, "kept.xprj");
  EXPECT_EQ(shown.selected, kept.string());

  // Saved there, with the name given among the project's parameters.
  dlg.OnDutSetup();
  newName_ = ToQt("Новое имя проекта");
  chosen_ = QString::fromStdString(kept.string());
  EXPECT_TRUE(dlg.LoadProject((folder_ / "other.xprj").string()));
  kengine::Project reread;
  ASSERT_TRUE(reread.Load(kept.string()));
  EXPECT_EQ(reread.name, "Новое имя проекта");
}

// Another program wrote the project's file since it was loaded or saved (kestrin-project,
// kestrin-run --save): Save asks, naming the file, before it overwrites that; "No" keeps the
// file as the other program left it, "Yes" overwrites it, and a file unchanged since is saved
// without a question.
TEST_F(ProjectSaveTest, SaveAsksBeforeOverwritingWhatAnotherProgramWrote) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  kengine::Project* project = theContext.runControl->GetProject();
  ASSERT_NE(project, nullptr);
  const std::string file = (folder_ / "good.xprj").string();
  const std::string ours = project->name;
  chosen_ = QString::fromStdString(file);
  boxes_.clear();
  dlg.OnSaveProject();
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();

  const auto nameInFile = [&file] {
    kengine::Project reread;
    reread.Load(file);
    return reread.name;
  };
  const auto writeBehind = [&file] {
    kengine::Project other;
    other.Load(file);
    other.name = "Записано другой программой";
    ASSERT_TRUE(other.Save(file));
  };
  const QString asked =
      ToQt("Внимание | Файл проекта " + file +
           " изменён другой программой после того, как проект был загружен или сохранён.\n"
           "Перезаписать его? Изменения, сделанные в файле, будут потеряны.");
  writeBehind();
  answers_ = {QMessageBox::NoRole};
  dlg.OnSaveProject();
  EXPECT_EQ(boxes_, QStringList{asked});
  EXPECT_EQ(nameInFile(), "Записано другой программой");

  dlg.OnSaveProject();
  EXPECT_EQ(boxes_, (QStringList{asked, asked}));
  EXPECT_EQ(nameInFile(), ours);
  dlg.OnSaveProject();
  EXPECT_EQ(boxes_.size(), 2) << "asked about a file written by the window itself";

  // Another writer holds the project's lock: the save waits until it lets go.
  std::atomic<bool> held{false}, released{false};
  std::thread holder([&] {
    const kengine::ProjectFileLock lock(file);
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = true;
  });
  while (!held) std::this_thread::yield();
  dlg.OnSaveProject();
  EXPECT_TRUE(released) << "saved while another writer held the lock";
  holder.join();

  // The save offered on loading another project with changes unsaved asks the same: "No"
  // keeps the other program's file, and the window stays with its project.
  writeBehind();
  dlg.OnDutSetup();
  boxes_.clear();
  answers_ = {QMessageBox::YesRole, QMessageBox::NoRole};
  EXPECT_FALSE(dlg.LoadProject((folder_ / "other.xprj").string()));
  ASSERT_EQ(boxes_.size(), 2) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_EQ(boxes_.back(), asked);
  EXPECT_EQ(nameInFile(), "Записано другой программой");
  EXPECT_EQ(theContext.runControl->GetProject(), project);
  EXPECT_TRUE(dlg.Modified());
}

// Save onto another file than the project's: that file is no business of the project's stamp,
// so written by another program it is replaced without the question about the project's own
// file, only with the file dialog's usual one about an existing file. The lock the save takes
// is that of the file it writes: another writer holding the new file's lock holds the save
// off, nothing written under it; one holding the lock of the project's former file does not.
TEST_F(ProjectSaveTest, SaveOntoAnotherFileTakesThatFilesLockAndAsksOnlyToReplaceIt) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  kengine::Project* project = theContext.runControl->GetProject();
  ASSERT_NE(project, nullptr);
  const std::string ours = project->name;
  const auto nameIn = [](const fs::path& file) {
    kengine::Project reread;
    reread.Load(file.string());
    return reread.name;
  };
  // Written by another program under another name than ours, so that ours shows the save.
  const auto writeBehind = [](const fs::path& file) {
    if (!fs::exists(file)) fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", file);
    kengine::Project behind;
    behind.Load(file.string());
    behind.name = "Записано другой программой";
    ASSERT_TRUE(behind.Save(file.string()));
  };
  const fs::path other = folder_ / "other.xprj";
  writeBehind(other);
  ASSERT_NE(nameIn(other), ours);
  boxes_.clear();
  shown_.clear();
  chosen_ = QString::fromStdString(other.string());
  dlg.OnSaveProject();
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  ASSERT_EQ(shown_.size(), 1);
  EXPECT_TRUE(shown_[0].asksToReplace) << "the file dialog's own question is left out";
  EXPECT_EQ(nameIn(other), ours);

  // Another writer holds the lock of the file chosen: the save waits, and writes after it.
  const fs::path third = folder_ / "third.xprj";
  writeBehind(third);
  chosen_ = QString::fromStdString(third.string());
  bool written = false;
  const bool waited = WaitedForTheLockOf(
      third.string(), [&] { dlg.OnSaveProject(); }, &written);
  EXPECT_FALSE(written) << "written under another writer's lock";
  // Asserted: without a waiter seen here the check below, that none is, would prove nothing.
  ASSERT_TRUE(waited) << "saved without waiting for the lock of the file it writes (or "
                         "/proc/locks shows no waiter)";
  EXPECT_EQ(nameIn(third), ours);

  // The lock of the project's file (third.xprj now) keeps no save to another name waiting.
  const fs::path fourth = folder_ / "fourth.xprj";
  chosen_ = QString::fromStdString(fourth.string());
  EXPECT_FALSE(WaitedForTheLockOf(
      third.string(), [&] { dlg.OnSaveProject(); }, &written))
      << "waited for the lock of another file than the one it writes";
  EXPECT_EQ(nameIn(fourth), ours);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
}

// Cyrillic names, as the system spells them in UTF-8: the project a Windows-1251 settings file
// names is loaded at start-up; Save writes "Проект один.xprj" under that name; the load dialog
// loads "Мой.xprj", and the save-as dialog offers it by its name; a dropped file loads even
// with a letter Windows-1251 lacks; the window shows every name as it is.
TEST_F(ProjectSaveTest, CyrillicNamesAreSavedAndLoadedUnderTheirOwnNames) {
  const auto u8 = [](const char8_t* text) { return fs::path(text); };
  const auto qt = [](const fs::path& path) { return QString::fromStdString(path.string()); };
  fs::copy_file(folder_ / "good.xprj", folder_ / u8(u8"Начальный.xprj"));
  AppSettings settings;
  settings.VersionMain = 4;
  settings.LoadCurrent = true;
  settings.Current = "Начальный.xprj";  // Windows-1251, as the settings file holds it
  ASSERT_TRUE(
      platform::WriteFileAtomic("vodarozuvu.ini", SettingsService::Format(settings), nullptr));
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr)
      << boxes_.join(QStringLiteral("\n")).toStdString();
  const auto shownText = [&dlg] {
    return Find<QTextEdit>(dlg, names::main_window::kProject)->toPlainText();
  };
  EXPECT_TRUE(shownText().contains(QStringLiteral(u"Файл : Начальный.xprj")))
      << shownText().toStdString();

  const fs::path saved = folder_ / u8(u8"Проект один.xprj");
  chosen_ = qt(saved);
  dlg.OnSaveProject();
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  ASSERT_TRUE(fs::is_regular_file(saved));
  EXPECT_TRUE(fs::exists(folder_ / u8(u8"Проект один.xprj.lock")));
  for (const auto& entry : fs::directory_iterator(folder_)) {
    std::string held;
    std::size_t bad = 0;
    EXPECT_TRUE(platform::StrictUtf8ToCp1251(entry.path().filename().string(), &held, &bad))
        << "a name the system does not spell: " << entry.path();
  }

  const fs::path mine = folder_ / u8(u8"Мой.xprj");
  fs::copy_file(folder_ / "other.xprj", mine);
  chosen_ = qt(mine);
  dlg.OnLoadProject();
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(shownText().contains(qt(mine))) << shownText().toStdString();
  // Remembered as the program holds a path, for the settings file's next save.
  EXPECT_EQ(theSettings.Default, platform::ProgramPath(mine.string()));

  // The save-as dialog offers the file the project is in, by its own name.
  ShownFileDialog shown = SaveAsOnLoadingAnother(dlg);
  EXPECT_EQ(shown.name, mine.filename().string());
  EXPECT_EQ(shown.selected, mine.string());

  // A file dropped on the window, of a name with a letter Windows-1251 lacks.
  const fs::path dropped = folder_ / u8(u8"Перетащенный josé.xprj");
  fs::copy_file(folder_ / "good.xprj", dropped);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(qt(dropped))});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  boxes_.clear();
  answers_ = {QMessageBox::NoRole};  // not saving the changes made above
  // Straight to the window's handler: the application delivers no drop to a window not shown.
  static_cast<QObject&>(dlg).event(&drop);
  EXPECT_TRUE(shownText().contains(qt(dropped))) << shownText().toStdString();
  EXPECT_FALSE(dlg.Modified());
}

// No project (the start-up one failed and none was loaded): "Сохранить" says there is nothing
// to save, in a warning box, and opens no file dialog.
TEST_F(ProjectSaveTest, SaveWithoutAProjectSaysThereIsNothingToSave) {
  kgui::testing::WriteProjectSettings("absent.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(theContext.runControl->GetProject(), nullptr);
  boxes_.clear();
  icons_.clear();
  chosen_ = QString::fromStdString((folder_ / "nothing.xprj").string());
  Find<QPushButton>(dlg, names::main_window::kSave)->click();
  EXPECT_EQ(boxes_.join(QStringLiteral("\n")).toStdString(),
            ToQt("Предупреждение | Проект не загружен. Сохранять нечего!  ").toStdString());
  EXPECT_EQ(icons_, QList<QMessageBox::Icon>{QMessageBox::Warning});
  EXPECT_TRUE(shown_.isEmpty());
  EXPECT_FALSE(fs::exists(folder_ / "nothing.xprj"));
}

}  // namespace
