// Saving the project from the main window: the save-as dialog that guards unsaved changes
// offers the file the project is in, and "Сохранить" without a project says why nothing is saved.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "Cp1251.h"
#include "DRTSetup.h"
#include "FailureProject.h"
#include "GuiTestSupport.h"
#include "PrjParam.h"
#include "RunControl.h"
#include "kplatform/Path.h"

namespace {

namespace fs = std::filesystem;
namespace names = kgui::names;
using kgui::ToQt;
using kgui::testing::Find;

// A file dialog as the operator first sees it.
// (UTF-8, as a failure prints them.)
struct ShownFileDialog {
  std::string title;
  std::string name;      // the file name field
  std::string selected;  // the file the dialog would answer on OK
};

class ProjectSaveTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-save");
    fs::create_directories(folder_ / "kept");
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "good.xprj");
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "other.xprj");
    fs::current_path(folder_);
    // Boxes are noted and agreed to; the setup and the project's parameters are accepted as
    // they stand; a file dialog is noted, then it saves where chosen_ says, or is cancelled.
    kgui::testing::StartProgramState(std::make_unique<kgui::ProjectOnlyRunControl>(),
                                     [this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        icons_.push_back(box->icon());
        return kgui::testing::AnswerBox(*box);
      }
      if (auto* failure = qobject_cast<FailureProject*>(dialog))
        return failure->done(FailureProject::kCancel);
      if (qobject_cast<DRTSetup*>(dialog)) return dialog->accept();
      if (auto* params = qobject_cast<PrjParam*>(dialog))
        return Find<QPushButton>(*params, names::kOk)->click();
      if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
        const auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        shown_.push_back({files->windowTitle().toStdString(),
                          name ? name->text().toStdString() : "(no name field)",
                          files->selectedFiles().value(0).toStdString()});
        if (chosen_.isEmpty()) return dialog->reject();
        files->selectFile(chosen_);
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

  void WriteSettings(const std::string& project) {
    AppSettings s;
    s.VersionMain = 4;
    s.Default = project;
    ASSERT_TRUE(platform::WriteFileAtomic("vodarozuvu.ini", SettingsService::Format(s), nullptr));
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
  QString chosen_;  // where a file dialog saves; empty: it is cancelled
};

// Loaded at start-up by a name in the working folder, or saved elsewhere since: the save-as
// dialog shows the file the project is in now, its name in the name field, in its folder.
TEST_F(ProjectSaveTest, SaveAsOffersTheFileTheProjectIsIn) {
  WriteSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.manager->GetProject(), nullptr);

  ShownFileDialog shown = SaveAsOnLoadingAnother(dlg);
  EXPECT_EQ(shown.title, ToQt("Сохранить файл проекта как").toStdString());
  EXPECT_EQ(shown.name, "good.xprj");
  EXPECT_EQ(shown.selected, (folder_ / "good.xprj").string());

  const fs::path kept = folder_ / "kept" / "kept.xprj";
  chosen_ = QString::fromStdString(kept.string());
  dlg.OnSaveProject();
  ASSERT_TRUE(fs::exists(kept));
  shown = SaveAsOnLoadingAnother(dlg);
  EXPECT_EQ(shown.title, ToQt("Сохранить файл проекта как").toStdString());
  EXPECT_EQ(shown.name, "kept.xprj");
  EXPECT_EQ(shown.selected, kept.string());
}

// No project (the start-up one failed and none was loaded): "Сохранить" says there is nothing
// to save, in a warning box, and opens no file dialog.
TEST_F(ProjectSaveTest, SaveWithoutAProjectSaysThereIsNothingToSave) {
  WriteSettings("absent.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_EQ(theContext.manager->GetProject(), nullptr);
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
