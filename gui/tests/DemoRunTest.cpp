// The main window on the real engine, in a fresh copy of the demo working folder: start-up
// with the demo settings, runs of the demo plan on the simulated bench on channels A and B
// with the operator's questions answered by a script, pause and stop during channel A.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "EngineRunControl.h"
#include "GuiBridge.h"
#include "ModalHook.h"
#include "Project.h"
#include "QtMessagePresenter.h"
#include "Register.h"

namespace {

namespace fs = std::filesystem;
using kgui::ToQt;

// Each test runs the real main window in its own copy of the demo folder, which SetUp makes the
// current directory after saving the old one. SetUp also resets the process-wide project, run
// control, settings and closing flag, then installs a modal hook that answers dialogs in place of
// an operator. The hook gathers their texts in boxes_ and failures_, so a test drives the window,
// then checks those lists beside the rows of the event list. TearDown undoes the hook and the
// presenter before the fixture goes away.
class DemoRunTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    // The process id and test name keep test processes that run side by side out of each other's
    // folders.
    folder_ = fs::temp_directory_path() /
              ("kgui-demo-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // The copy below has no overwrite option and would throw on files left by an earlier run under
    // the same name.
    fs::remove_all(folder_);
    fs::copy(KGUI_DEMO_DIR, folder_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::current_path(folder_);
    Register::Instance().ReplaceProject(nullptr);
    theContext.manager = std::make_unique<kgui::EngineRunControl>();
    theSettings = AppSettings{};
    kgui::GuiBridge::SetClosing(false);
    kgui::InstallQtMessagePresenter();
    kgui::SetModalHook([this](QDialog* dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        boxes_.push_back(box->windowTitle() + QStringLiteral(" | ") + box->text());
        // Runs while the box is still unanswered, so a test can act at that very moment.
        if (onBox_) onBox_(boxes_.back());
        // A Yes button wins over the default one: a Yes/No box that defaults to No is still
        // answered Yes. Without a Yes role the default button is clicked, and failing that the
        // first.
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QMessageBox::YesRole) return b->click();
        if (box->defaultButton()) return box->defaultButton()->click();
        return box->buttons().front()->click();
      }
      if (auto* failure = qobject_cast<FailureProject*>(dialog)) {
        failures_.push_back(ToQt(failure->reason));
        return failure->done(FailureProject::kCancel);
      }
      // Other dialogs are rejected without being recorded, so they leave no trace in Dump.
      dialog->reject();
    });
  }

  void TearDown() override {
    // The hook captures this fixture and must not outlive it.
    kgui::SetModalHook(nullptr);
    kgui::RemoveQtMessagePresenter();
    kgui::GuiBridge::SetClosing(false);
    Register::Instance().ReplaceProject(nullptr);
    Register::Instance().journal.SetListener(nullptr);
    theContext.manager = std::make_unique<kgui::EngineRunControl>();
    // Step out of the folder before deleting it; the error code overload keeps a failed delete
    // from throwing.
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Gives up silently after 30 seconds, so the caller must check the condition again afterwards. A
  // condition that already holds returns without processing any events.
  static void PumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < limit)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  static QStringList Events(const CKestrinDlg& dlg) {
    QStringList rows;
    for (int i = 0; i < dlg.Events()->count(); ++i) rows << dlg.Events()->item(i)->text();
    return rows;
  }

  // Returns the index of the first row with this prefix, or -1.
  static int Find(const QStringList& rows, const char* cp1251Start) {
    const QString start = ToQt(cp1251Start);
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].startsWith(start)) return i;
    return -1;
  }

  // Expands the tree fully and selects the row of the node with this GUID.
  static void Select(CKestrinDlg& dlg, const std::string& guid) {
    CTreeListCtrl* tree = dlg.Tree();
    tree->OnExpandAll(0);
    for (int item = 0; item < tree->Rows().ItemCount(); ++item)
      if (tree->Rows().Row(tree->Rows().RowOfItem(item)).node->guid == guid) {
        tree->setCurrentItem(tree->topLevelItem(item));
        return;
      }
    // FAIL leaves only this helper; the calling test carries on.
    FAIL() << "no row for " << guid;
  }

  // Unlike Select, this does not expand the tree, so the caller does that first.
  static int ItemOf(CKestrinDlg& dlg, const std::string& guid) {
    CTreeListCtrl* tree = dlg.Tree();
    for (int item = 0; item < tree->Rows().ItemCount(); ++item)
      if (tree->Rows().Row(tree->Rows().RowOfItem(item)).node->guid == guid) return item;
    return -1;
  }

  std::string ReadFile(const fs::path& path) const {
    // Binary mode keeps line endings as they are; a file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string Dump(const QStringList& rows) const {
    return (rows + boxes_).join(QStringLiteral("\n")).toStdString();
  }

  fs::path previous_;
  fs::path folder_;
  QStringList boxes_;
  QStringList failures_;
  std::function<void(const QString&)> onBox_;
};

TEST_F(DemoRunTest, StartUpInTheDemoFolderLoadsTheProjectWithItsDevices) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();
  // This is a snapshot: events added later do not appear in it.
  const QStringList rows = Events(dlg);
  ASSERT_TRUE(failures_.isEmpty()) << failures_.join(QStringLiteral("\n")).toStdString() << "\n"
                                   << Dump(rows);
  ASSERT_NE(Register::Instance().GetProject(), nullptr);
  EXPECT_EQ(dlg.windowTitle(), ToQt("Kestrin - демонстрационный стенд"));
  EXPECT_EQ(Register::Instance().GetWorkFolder(), fs::current_path().string());
  CTreeListCtrl* tree = dlg.Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), ToQt("Демонстрация"));
  tree->OnExpandAll(0);
  EXPECT_EQ(tree->topLevelItemCount(), 5);  // root, group, three tests
  EXPECT_EQ(tree->topLevelItem(ItemOf(dlg, "DEMO-2"))->text(0), ToQt("Подача питания"));
  EXPECT_NE(Find(rows, " - Проект \"Демонстрационный проект\" загружен"), -1) << Dump(rows);
  const int device = Find(rows, "- Тестер ");
  // Must stop the test here: with -1, the checks below would index before the list and then look
  // at row 0.
  ASSERT_NE(device, -1) << Dump(rows);
  EXPECT_TRUE(rows[device].contains(ToQt("(сигнатура: 0х00140101) - найдено!"))) << Dump(rows);
  EXPECT_TRUE(rows[device + 1].startsWith(ToQt("    - библиотека: "))) << Dump(rows);
  EXPECT_TRUE(boxes_.isEmpty()) << Dump(rows);
}

}  // namespace
