// Helpers the main-window tests share: waiting on the event loop and reading the event window.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTreeWidgetItem>
#include <QWidget>
#include "EventList.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AppContext.h"
#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Controls.h"
#include "Cp1251.h"
#include "GuiBridge.h"
#include "ModalHook.h"
#include "QtMessagePresenter.h"
#include "RunControl.h"
#include "WidgetNames.h"
#include "kengine/NodeTree.h"
#include "kplatform/DeviceIo.h"
#include "kplatform/Path.h"

namespace kgui::testing {

// A folder of this test's own under the temporary folder, emptied: "<prefix>-<pid>-<test>".
inline std::filesystem::path FreshFolder(const std::string& prefix) {
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 (prefix + "-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(folder);
  return folder;
}

// The widget of this type and object name among the parent's children. A missing one fails the
// test with the name looked for and answers a hidden stand-in of the parent's own, so the test
// reports the rest of what it checks instead of the binary dying on a null.
template <typename T>
T* Find(const QWidget& parent, const QString& name) {
  if (T* widget = parent.findChild<T*>(name)) return widget;
  ADD_FAILURE() << "no widget named " << name.toStdString() << " in "
                << parent.objectName().toStdString();
  auto* standIn = new T(const_cast<QWidget*>(&parent));
  standIn->setObjectName(QStringLiteral("missing ") + name);
  standIn->hide();
  return standIn;
}

// The same by control id (see WidgetNames.h).
template <typename T>
T* Find(const QWidget& parent, int id) {
  return Find<T>(parent, ControlName(id));
}

// The demo working folder copied afresh into a folder of the test's own, which becomes current.
inline std::filesystem::path EnterDemoCopy(const std::string& prefix) {
  std::filesystem::path folder = FreshFolder(prefix);
  std::filesystem::copy(
      KGUI_DEMO_DIR, folder,
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  std::filesystem::current_path(folder);
  return folder;
}

// Undoes EnterDemoCopy: the folder that was current before becomes current again, and the copy
// goes.
inline void LeaveDemoCopy(const std::filesystem::path& previous,
                          const std::filesystem::path& folder) {
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// Selects the row of the node with this GUID among the rows the tree shows; false when none
// shows it.
inline bool SelectRowOf(CKestrinDlg& dlg, const std::string& guid) {
  CTreeListCtrl* tree = dlg.Tree();
  for (int item = 0; item < tree->Rows().ItemCount(); ++item)
    if (tree->Rows().Row(tree->Rows().RowOfItem(item)).node->guid == guid) {
      tree->setCurrentItem(tree->topLevelItem(item));
      return true;
    }
  return false;
}

// The program's state as a fresh start has it, for a window under test: the run control given
// serves the window, the settings are the defaults, message boxes go through Qt and every modal
// dialog to the hook.
inline void StartProgramState(std::unique_ptr<RunControl> run, ModalHook hook) {
  theContext.runControl->CloseProject();
  theContext.runControl = std::move(run);
  theSettings = AppSettings{};
  GuiBridge::SetClosing(false);
  InstallQtMessagePresenter();
  SetModalHook(std::move(hook));
}

// Undoes StartProgramState. As the program does at its end, the devices close while their
// library is intact, then the project; `after` serves from then on.
inline void EndProgramState(std::unique_ptr<RunControl> after) {
  SetModalHook(nullptr);
  RemoveQtMessagePresenter();
  GuiBridge::SetClosing(false);
  theContext.runControl->CloseDevices();
  theContext.runControl->CloseProject();
  theContext.runControl->SetJournalListener(nullptr);
  theContext.runControl = std::move(after);
}

// A settings file of the current version in the current folder naming the project to load.
inline void WriteProjectSettings(const std::string& project) {
  AppSettings s;
  s.VersionMain = 4;
  s.Default = project;
  ASSERT_TRUE(platform::WriteFileAtomic("vodarozuvu.ini", SettingsService::Format(s), nullptr));
}

// Answers a message box as an operator who agrees: its button of the role, else its default
// button, else its first.
inline void AnswerBox(QMessageBox& box, QMessageBox::ButtonRole role = QMessageBox::YesRole) {
  for (QAbstractButton* b : box.buttons())
    if (box.buttonRole(b) == role) return b->click();
  if (box.defaultButton()) return box.defaultButton()->click();
  box.buttons().front()->click();
}

// Types the value into a value entry and confirms it. An entry that refuses the value stays
// open for an operator who never comes, and the test would wait on it for good: that fails the
// test by name instead, and the entry is cancelled so the test goes on to its other checks.
inline void ConfirmEntry(QDialog& entry, const QString& typed) {
  Find<QLineEdit>(entry, names::input::kValue)->setText(typed);
  Find<QPushButton>(entry, names::input::kConfirm)->click();
  if (entry.isVisible()) {
    ADD_FAILURE() << "the entry refused \"" << typed.toStdString() << "\" and stayed open";
    entry.reject();
  }
}

// Runs the event loop until done() holds or the limit passes (a run works through the bridge).
inline void PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline QStringList EventRows(const CKestrinDlg& dlg) {
  QStringList rows;
  for (int i = 0; i < dlg.Events()->Count(); ++i) rows << dlg.Events()->Row(i);
  return rows;
}

// Index of the first row that starts with the (Windows-1251) text, -1 when none does.
inline int FindRow(const QStringList& rows, const char* cp1251Start) {
  const QString start = ToQt(cp1251Start);
  for (int i = 0; i < rows.size(); ++i)
    if (rows[i].startsWith(start)) return i;
  return -1;
}

// Writes the widget's picture next to the test output and checks that it shows something a
// reader could read: a sensible size, mostly light background and a good number of dark
// (text and frame) pixels (fewer for a small dialog with little text).
inline void ExpectReadableShot(QWidget& widget, const std::string& fileName, int minWidth,
                               int minHeight, long minDark = 2000) {
  const QImage image = widget.grab().toImage();
  EXPECT_GE(image.width(), minWidth) << fileName;
  EXPECT_GE(image.height(), minHeight) << fileName;
  long dark = 0, light = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      if (grey < 90) ++dark;
      if (grey > 180) ++light;
    }
  const long all = static_cast<long>(image.width()) * image.height();
  EXPECT_GT(dark, minDark) << fileName << ": too little text";
  EXPECT_GT(light, all / 3) << fileName;
  EXPECT_TRUE(image.save(QString::fromStdString(std::string(KGUI_TEST_OUTPUT_DIR "/") + fileName)));
}

// Every heading of the result columns and every verdict text shown fits its column, with the
// header's margins and the cell's icon, and the columns together fit the list.
inline void ExpectWholeTexts(CTreeListCtrl& tree) {
  int total = 0;
  for (int column = 0; column < 4; ++column) total += tree.columnWidth(column);
  EXPECT_LE(total, tree.viewport()->width());
  const QHeaderView& header = *tree.header();
  const int headerMargin =
      2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int column = 1; column < 4; ++column) {
    const QString heading = tree.headerItem()->text(column);
    EXPECT_LE(header.fontMetrics().horizontalAdvance(heading) + headerMargin,
              tree.columnWidth(column))
        << heading.toStdString();
    // As the header sizes a section itself (in bold, with its style's room), and as it shortens
    // a heading with "..." when it paints one into less than its width between the margins.
    EXPECT_LE(header.sectionSizeHint(column), tree.columnWidth(column)) << heading.toStdString();
    EXPECT_EQ(header.fontMetrics().elidedText(heading, Qt::ElideRight,
                                              tree.columnWidth(column) - headerMargin),
              heading);
  }
  QStringList texts;
  for (const char* verdict : {"НОРМА", "СБОЙ", "ИСКЛ.", "ЧАСТ.", "PR_ERR"}) texts << ToQt(verdict);
  for (int item = 0; item < tree.topLevelItemCount(); ++item)
    texts << tree.topLevelItem(item)->text(1) << tree.topLevelItem(item)->text(2);
  for (const QString& text : texts)
    for (int column : {1, 2})
      EXPECT_LE(tree.fontMetrics().horizontalAdvance(text) + 16 + 4, tree.columnWidth(column))
          << text.toStdString();
}

}  // namespace kgui::testing
