// The main window's boxes when a file lets the operator down: a project that does not read
// names its file and the cause (the XML error with row and column, a folder, no such file) at
// start-up and through "Загрузить"; a save that fails names the file and the system's cause.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "Cp1251.h"
#include "FailureProject.h"
#include "GuiTestSupport.h"
#include "RunControl.h"
#include "ScratchMount.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kxml/Xml.h"

namespace {

namespace fs = std::filesystem;
using kgui::ToQt;

// The project document alone; a save fails with the system error given, as the write would
// where this process cannot have a file system of its own to fill or to make read-only.
class SaveFaultRun : public kgui::ProjectOnlyRunControl {
 public:
  bool SaveProject(const std::string& path, std::string* why) override {
    if (!fault) return ProjectOnlyRunControl::SaveProject(path, why);
    *why = platform::WriteFailureText(path, fault);
    return false;
  }
  int fault = 0;
};

class FailureBoxesTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-failure");
    fs::create_directories(folder_);
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "good.xprj");
    fs::current_path(folder_);
    auto run = std::make_unique<SaveFaultRun>();
    run_ = run.get();
    kgui::testing::StartProgramState(std::move(run), [this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        return kgui::testing::AnswerBox(*box);
      }
      if (auto* failure = qobject_cast<FailureProject*>(dialog)) {
        failures_.push_back(ToQt(failure->reason));
        return failure->done(FailureProject::kCancel);
      }
      if (auto* files = qobject_cast<QFileDialog*>(dialog); files && !choose_.isEmpty()) {
        files->selectFile(choose_);
        return static_cast<QDialog*>(files)->accept();
      }
      dialog->reject();
    });
  }
  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::ProjectOnlyRunControl>());
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  fs::path previous_, folder_;
  SaveFaultRun* run_ = nullptr;
  QStringList boxes_, failures_;
  QString choose_;  // what a file dialog chooses
};

struct BadProject {
  const char* label;
  const char* file;  // below the test's folder; "" the folder itself
  const char* text;  // written as the file (null: nothing written)
  std::string cause;
};

const BadProject kBadProjects[] = {
    {"attribute without a value", "attr.xprj",
     "<?xml version=\"1.0\"?>\n<FILE_PROJECT name=\"x\">\n  <DESCRIPTION lang=\"ru\" "
     "lang>x</DESCRIPTION>\n</FILE_PROJECT>\n",
     std::string(kxml::ErrorText(TiXmlBase::TIXML_ERROR_READING_ATTRIBUTES)) +
         " (строка 3, столбец 30)"},
    {"end tag misspelt", "tag.xprj",
     "<?xml version=\"1.0\"?>\n<FILE_PROJECT name=\"x\">\n  "
     "<DESCRIPTION>x</DESCRIPTON>\n</FILE_PROJECT>\n",
     std::string(kxml::ErrorText(TiXmlBase::TIXML_ERROR_READING_END_TAG)) +
         " (строка 3, столбец 17)"},
    {"a folder", "", nullptr, "указана папка, а не файл"},
    {"no such file", "gone.xprj", nullptr, "нет такого файла или папки"},
};

std::string Place(const fs::path& folder, const BadProject& c) {
  return c.file[0] ? (folder / c.file).string() : folder.string();
}

TEST_F(FailureBoxesTest, AProjectThatDoesNotReadIsNamedWithItsCauseAtStartUp) {
  for (const BadProject& c : kBadProjects) {
    SCOPED_TRACE(c.label);
    if (c.text) std::ofstream(folder_ / c.file, std::ios::binary) << c.text;
    kgui::testing::WriteProjectSettings(Place(folder_, c));
    failures_.clear();
    CKestrinDlg dlg;
    dlg.OnInitDialog();
    ASSERT_EQ(failures_.size(), 1);
    EXPECT_EQ(failures_[0],
              ToQt("Файл отсутствует, поврежден или произошла неустранимая ошибка при "
                   "разборе файла проекта!\n\nФайл проекта: " +
                   Place(folder_, c) + "\nПричина: " + c.cause));
  }
}

TEST_F(FailureBoxesTest, AProjectThatDoesNotReadIsNamedWithItsCauseThroughLoad) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  // Over a loaded project (the file is read before the project is given up), and with none.
  for (const bool withProject : {true, false}) {
    if (!withProject) theContext.runControl->CloseProject();
    for (const BadProject& c : kBadProjects) {
      SCOPED_TRACE(std::string(c.label) + (withProject ? ", over a project" : ", no project"));
      if (c.text) std::ofstream(folder_ / c.file, std::ios::binary) << c.text;
      boxes_.clear();
      EXPECT_FALSE(dlg.LoadProject(Place(folder_, c)));
      ASSERT_EQ(boxes_.size(), 1);
      EXPECT_EQ(boxes_[0],
                ToQt("Ошибка | Файл отсутствует, поврежден или произошла неустранимая ошибка "
                     "при разборе файла проекта!\n\nФайл проекта: " +
                     Place(folder_, c) + "\nПричина: " + c.cause));
      EXPECT_EQ(theContext.runControl->GetProject() != nullptr, withProject);
    }
  }
}

// A dropped path longer than 1024 characters is cut there before it is loaded: the box names
// the path as it was cut.
TEST_F(FailureBoxesTest, ADroppedPathIsCutAt1024Characters) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  const std::string folder = folder_.string() + "/";
  const std::string path = folder + std::string(2000 - folder.size(), 'a') + ".xprj";
  boxes_.clear();
  dlg.OnDropFiles({path});
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].contains(ToQt("\n\nФайл проекта: " + path.substr(0, 1024) + "\nПричина: ")))
      << boxes_[0].toStdString();
}

// A save into a read-only file system or onto a full disk: for real where this process may
// mount its own, else through a stand-in for the write that fails as the system would. Either
// way the box names the file and the cause; and no permission on the folder names the folder.
TEST_F(FailureBoxesTest, AFailedSaveNamesTheFileAndTheSystemsCause) {
  kgui::testing::WriteProjectSettings("good.xprj");
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  ASSERT_NE(theContext.runControl->GetProject(), nullptr);
  struct Case {
    const char* label;
    int error;
    bool mountable;  // a tmpfs can play it: read-only for EROFS, tiny for ENOSPC
    std::string says;
  } const cases[] = {
      {"read-only file system", EROFS, true, "на файловой системе только для чтения"},
      {"full disk", ENOSPC, true, "нет места на диске для файла "},
      {"no permission on the folder", EACCES, false, "нет прав на запись в папку "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path where = folder_ / ("mnt-" + std::to_string(c.error));
    fs::create_directories(where);
    const bool real =
        c.mountable && platform::scratch::MountScratch(where.string(), c.error == EROFS, 4096);
    run_->fault = real ? 0 : c.error;
    const std::string path = (where / "saved.xprj").string();
    choose_ = QString::fromStdString(path);
    boxes_.clear();
    dlg.OnSaveProject();
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0], ToQt("Ошибка | Ошибка при сохранении файла проекта.\n\nФайл: " + path +
                              "\nПричина: " + platform::WriteFailureText(path, c.error)));
    EXPECT_TRUE(boxes_[0].contains(ToQt(c.says))) << boxes_[0].toStdString();
    EXPECT_FALSE(boxes_[0].contains(ToQt("Возможно"))) << "no guess when the cause is known";
    EXPECT_FALSE(fs::exists(path));
    if (real) platform::scratch::UnmountScratch(where.string());
  }
  // And a save that works still works.
  run_->fault = 0;
  choose_ = QString::fromStdString((folder_ / "kept.xprj").string());
  boxes_.clear();
  dlg.OnSaveProject();
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join(QStringLiteral("\n")).toStdString();
  EXPECT_TRUE(fs::exists(folder_ / "kept.xprj"));
}

}  // namespace
