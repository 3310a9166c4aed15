// The result columns of the main window's test tree: wide enough for their headings and
// verdicts at the window's default size, whatever fonts and style the list is given later.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QProxyStyle>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "AppSettings.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "GuiTestSupport.h"
#include "RunControl.h"
#include "kplatform/Path.h"

namespace {

namespace fs = std::filesystem;

// The demo project loaded at start-up, its verdicts shown in the tree.
class TreeColumnsTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    folder_ = kgui::testing::FreshFolder("kgui-columns");
    fs::create_directories(folder_);
    fs::copy_file(KGUI_TEST_DATA_DIR "/project.xprj", folder_ / "demo.xprj");
    fs::current_path(folder_);
    kgui::testing::StartProgramState(std::make_unique<kgui::ProjectOnlyRunControl>(),
                                     [](QDialog* dialog) { dialog->reject(); });
    kgui::testing::WriteProjectSettings("demo.xprj");
  }

  void TearDown() override {
    kgui::testing::EndProgramState(std::make_unique<kgui::ProjectOnlyRunControl>());
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  fs::path previous_, folder_;
};

TEST_F(TreeColumnsTest, FitTheirTextsAtTheDefaultSizeAndKeepTheirShares) {
  CKestrinDlg dlg;
  dlg.OnInitDialog();  // the window's default size
  dlg.show();
  QCoreApplication::processEvents();
  CTreeListCtrl* tree = dlg.Tree();
  tree->OnExpandAll(0);
  kgui::testing::ExpectWholeTexts(*tree);
  // Wide enough, the result columns take their shares and the name column its 75 per cent.
  tree->SetColumnWidths(3000);
  EXPECT_EQ(tree->columnWidth(0), 30 * 75);
  EXPECT_EQ(tree->columnWidth(1), 30 * 10);
  EXPECT_EQ(tree->columnWidth(3), 30 * 5);
}

// What a desktop gives the list after it is laid out: a larger bold font for its header, a
// larger font for the list, a style whose header sections need more room than its margins say
// (as styles that keep room for a sort arrow do). The result columns follow at the default
// size, "Результат" and the verdicts stay whole, and the columns still fit the list.
TEST_F(TreeColumnsTest, FollowTheFontsAndTheStyleTheListIsGiven) {
  class RoomyHeaders : public QProxyStyle {
   public:
    RoomyHeaders() : QProxyStyle(QStringLiteral("Fusion")) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
      QSize given = QProxyStyle::sizeFromContents(type, option, size, widget);
      if (type == CT_HeaderSection) given.rwidth() += 30;
      return given;
    }
  };
  const auto larger = [](QWidget& widget, bool bold) {
    QFont font = widget.font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(bold);
    widget.setFont(font);
  };
  RoomyHeaders roomy;
  const struct {
    const char* what;
    std::function<void(CTreeListCtrl&)> give;
  } cases[] = {
      {"the header's font, larger and bold", [&](CTreeListCtrl& t) { larger(*t.header(), true); }},
      {"the list's font, larger", [&](CTreeListCtrl& t) { larger(t, false); }},
      {"a style with roomier header sections",
       [&](CTreeListCtrl& t) {
         t.setStyle(&roomy);
         t.header()->setStyle(&roomy);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKestrinDlg dlg;
    dlg.OnInitDialog();  // the window's default size
    dlg.show();
    QCoreApplication::processEvents();
    CTreeListCtrl* tree = dlg.Tree();
    tree->OnExpandAll(0);
    const int before = tree->columnWidth(3);
    c.give(*tree);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_GT(tree->columnWidth(3), before);
    kgui::testing::ExpectWholeTexts(*tree);
  }
}

}  // namespace
