// The dialog tests' fixture: the demo working folder copied afresh, the engine behind the
// window, every modal dialog answered by the test; and reading a file's bytes.
#pragma once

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
#include "EngineRunControl.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "kengine/Project.h"
#include "kengine/StepDebugger.h"

namespace kgui::testing {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename W>
inline W* Control(QWidget& dialog, int id) {
  return Find<W>(dialog, id);
}

// The demo working folder copied afresh, the engine behind the window, the demo project loaded
// by a main window's start-up; every modal dialog goes to onDialog (message boxes are recorded
// and answered Yes/OK first).
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = EnterDemoCopy("kgui-dialogs");
    StartProgramState(std::make_unique<kgui::EngineRunControl>(), [this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        return AnswerBox(*box);
      }
      if (onDialog_) return onDialog_(dialog);
      dialog->reject();
    });
  }

  void TearDown() override {
    EndProgramState(std::make_unique<kgui::EngineRunControl>());
    LeaveDemoCopy(previous_, folder_);
  }

  // The main window started in the demo folder, with the demo project and its devices.
  void StartWindow() {
    window_ = std::make_unique<CKestrinDlg>();
    window_->OnInitDialog();
    ASSERT_NE(theContext.runControl->GetProject(), nullptr)
        << boxes_.join(QStringLiteral("\n")).toStdString();
  }

  // The window's own start button (its dialogs have buttons of id 1 too).
  QPushButton* StartButton() const {
    for (QPushButton* b :
         window_->findChildren<QPushButton*>(ControlName(names::main_window::kStart)))
      if (b->window() == window_.get()) return b;
    ADD_FAILURE() << "no start button";
    return nullptr;
  }

  kengine::NodeTree* Node(const char* guid) {
    kengine::Project* project = theContext.runControl->GetProject();
    return project ? project->tree.FindById(guid) : nullptr;
  }

  fs::path previous_;
  fs::path folder_;
  QStringList boxes_;
  std::function<void(QDialog*)> onDialog_;
  std::unique_ptr<CKestrinDlg> window_;
};

}  // namespace kgui::testing
