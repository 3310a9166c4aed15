// The main window's test fixture on a scripted run controller: a fresh working folder with the
// test project, boxes noted and answered, the settings file written as a test asks.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "FailureProject.h"
#include "GuiBridge.h"
#include "GuiTestSupport.h"
#include "ModalHook.h"
#include "PrjParam.h"
#include "QtMessagePresenter.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/Path.h"
#include "kshared/RecordCommandWord.h"

namespace mainwindow_test {

using kgui::testing::Find;
namespace names = kgui::names;

namespace fs = std::filesystem;
using kgui::ToQt;

// Runs each node as a test would: on a worker thread of its own it sends a description, asks
// a question, reads the answer back and records a verdict on the current channel.
class ScriptedRun : public kgui::ProjectOnlyRunControl {
 public:
  // As the engine does when a project's devices are missing: the document is read, the
  // previous project closed, and no project is left.
  kgui::LoadCode LoadProject(const std::string& path) override {
    const kgui::LoadCode code = ProjectOnlyRunControl::LoadProject(path);
    if (code != kgui::LoadCode::kLoaded || path.find("nodevices") == std::string::npos) return code;
    CloseProject();
    return kgui::LoadCode::kDevicesFailed;
  }
  kgui::RunState GetStatus() const override {
    if (running_ || reportRunning)
      return pause_ ? kgui::RunState::kPaused : kgui::RunState::kRunning;
    return stop_ ? kgui::RunState::kStopped : kgui::RunState::kIdle;
  }
  void Pause() override { pause_ = !pause_; }
  void Stop() override {
    stop_ = true;
    pause_ = false;
  }
  std::string GetCurrentName() const override {
    std::lock_guard lock(mutex_);
    return currentName_;
  }

  kgui::RunAnswer RunNode(kengine::NodeTree* node) override {
    if (stop_) {
      stop_ = false;
      return kgui::RunAnswer::kStoppedByOperator;
    }
    if (node->level != kengine::NodeTree::kUndertest || !node->enabled)
      return kgui::RunAnswer::kNotRunnable;
    {
      std::lock_guard lock(mutex_);
      currentName_ = node->name;
    }
    running_ = true;
    const bool channel = theContext.runControl->GetProject()->configuration.currentChannel;
    std::thread worker([&] {
      auto send = [&](unsigned request, auto fill) {
        kshared::CommandRecord record;
        record.SetCommand((request << 24) | 0x0014030Au);
        fill(record);
        return output_(&record);
      };
      // A test that prints (the first run only): its lines go to the journal, or to the
      // operator's output too.
      const int lines = linesToPrint.exchange(0);
      for (int i = 0; i < lines; ++i) {
        if (i == holdAt) {
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (alsoConsole && i % 2 == 1) {
          send(20, [i](kshared::CommandRecord& r) { r.name = PrintedLine(i); });
        } else {
          kengine::Register::Instance().journal.Write(PrintedLine(i));
        }
        ++printed;
      }
      send(20, [&](kshared::CommandRecord& r) { r.name = "Описание: " + node->name; });
      send(1, [](kshared::CommandRecord& r) {
        r.name = "Подать питание?";
        r.buff.At(0) = 0x24;  // MB_YESNO | MB_ICONQUESTION
      });
      kshared::CommandRecord answer;
      answer.SetCommand((16u << 24) | 0x0014030Au);
      output_(&answer);
      answers.push_back(answer.VALUE.Int);
      while (!stop_ && (pause_ || (holdInA_ && channel))) {
        ++ticksHeld;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      node->result.State(channel) = stop_ ? 0 : 1;
      node->result.Text(channel) = stop_ ? "" : "Норма";
    });
    worker.join();
    running_ = false;
    ++runs;
    if (stop_) {
      stop_ = false;
      return kgui::RunAnswer::kStoppedByOperator;
    }
    return kgui::RunAnswer::kDone;
  }

  static std::string PrintedLine(int i) { return "Строка вывода теста " + std::to_string(i); }

  // The tester open through a board's own driver (no simulated bench), when set.
  bool FindOpenedDevice(std::uint32_t code, int instance, std::string* name) const override {
    if (!testerOpened || code != kshared::kTesterCode.Raw() || instance != 0) return false;
    *name = "veskdevices.dll";
    return true;
  }
  std::atomic<bool> testerOpened{false};

  std::atomic<int> linesToPrint{0};  // by the next run
  std::atomic<bool> alsoConsole{true};
  std::atomic<int> holdAt{-1};  // the line before which the printing waits for release
  std::atomic<bool> release{false};
  std::atomic<int> printed{0};
  std::atomic<bool> holdInA_{false};
  std::atomic<int> ticksHeld{0};
  std::atomic<int> runs{0};
  std::atomic<bool> reportRunning{false};  // the engine says a run goes on without one
  std::vector<int> answers;                // worker threads, read after the run

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> running_{false};
  std::atomic<bool> pause_{false};
  std::atomic<bool> stop_{false};
};

class MainWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-main");
    fs::create_directories(folder_);
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "demo.xprj");
    fs::current_path(folder_);
    auto run = std::make_unique<ScriptedRun>();
    run_ = run.get();
    // Message boxes: note them and answer Yes (or their default); a failed project as the test
    // chooses; any other dialog is refused.
    kgui::testing::StartProgramState(std::move(run), [this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        return kgui::testing::AnswerBox(*box);
      }
      if (auto* failure = qobject_cast<FailureProject*>(dialog))
        return failure->done(failureChoice_);
      dialog->reject();
    });
  }

  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::ProjectOnlyRunControl>());
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  void WriteSettings(const std::string& main, const std::string& project) {
    AppSettings s;
    s.VersionMain = 4;
    s.Caption = "Kestrin - проверка ОУ";
    s.Default = project;
    s.Demo = "demo.xprj";
    std::string text = SettingsService::Format(s);
    text.replace(text.find("Main = 4"), 8, "Main = " + main);
    ASSERT_TRUE(platform::WriteFileAtomic("vodarozuvu.ini", text, nullptr));
  }

  static void PumpUntil(const std::function<bool()>& done) {
    kgui::testing::PumpUntil(done, std::chrono::seconds(20));
  }
  static QStringList Events(const CKestrinDlg& dlg) { return kgui::testing::EventRows(dlg); }
  static bool Has(const QStringList& rows, const char* cp1251Start) {
    return kgui::testing::FindRow(rows, cp1251Start) >= 0;
  }

  // Expands the root and selects the row showing the node with this GUID.
  static void Select(CKestrinDlg& dlg, const std::string& guid) {
    CTreeListCtrl* tree = dlg.Tree();
    if (tree->Rows().Row(0).collapsed) tree->ClickAt(0, tree->GlyphCentre(0));
    if (!kgui::testing::SelectRowOf(dlg, guid)) FAIL() << "no row for " << guid;
  }

  fs::path previous_;
  fs::path folder_;
  ScriptedRun* run_ = nullptr;
  QStringList boxes_;
  int failureChoice_ = FailureProject::kCancel;
};

}  // namespace mainwindow_test
