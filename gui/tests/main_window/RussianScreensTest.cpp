// The operator's screens read Russian and whole: the main window with the demo tree fully
// expanded, the project file dialog, the about box and the step debugger. Each is pictured next
// to the test output for a reader to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>

#include "CAboutDlg.h"
#include "CKestrinDlg.h"
#include "CTreeListCtrl.h"
#include "Cp1251.h"
#include "DialDebug.h"
#include "DialogsTestSupport.h"
#include "GuiTestSupport.h"
#include "QtTranslation.h"
#include "kengine/StepDebugger.h"

namespace {

using kgui::testing::Find;
namespace names = kgui::names;

using kgui::ToQt;
using kgui::testing::DialogsTest;

// The texts a widget shows in its labels, buttons, lists and headers.
QStringList ShownTexts(const QWidget& root) {
  // Hidden widgets are passed over, and a widget counts as visible once its window is shown, so
  // call this after show() and before the dialog closes. Repeated and empty texts are kept.
  QStringList texts;
  for (const QLabel* label : root.findChildren<QLabel*>())
    if (label->isVisible()) texts << label->text();
  for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
    if (button->isVisible()) texts << button->text();
  // The items behind a closed combo box are read too, since the operator sees them on opening it.
  for (const QComboBox* combo : root.findChildren<QComboBox*>())
    if (combo->isVisible())
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  // QTreeWidget is a QTreeView, so the windows' lists and the file dialog's detail view both pass
  // through here. Rows are read one level deep, directly under the root index; in the file dialog
  // that is the folder being listed.
  for (const QTreeView* view : root.findChildren<QTreeView*>()) {
    if (!view->isVisible()) continue;
    for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c)
      texts << view->model()->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
      for (int c = 0; c < view->model()->columnCount(view->rootIndex()); ++c)
        texts << view->model()->index(r, c, view->rootIndex()).data().toString();
  }
  return texts;
}

// An English word: three Latin letters or more, except the few names the program shows as they
// are (its own name, file suffixes, HEX, the filter of all files the save dialogs keep).
QStringList EnglishWords(const QStringList& texts) {
  // Digits and dots end a run of letters: "demo.xprj" is looked up as "demo" and "xprj", while
  // "0x00140101" holds just the single letter x and gives nothing. The lookup in the list is
  // case-sensitive.
  static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
  static const QStringList kept = {
      QStringLiteral("Kestrin"),   QStringLiteral("xprj"),
      QStringLiteral("HEX"),       QStringLiteral("All"),
      QStringLiteral("files"),     QStringLiteral("ini"),
      QStringLiteral("txt"),       QStringLiteral("diz"),
      QStringLiteral("dop_name"),  QStringLiteral("buff"),
      QStringLiteral("TOTAL"),     QStringLiteral("Logger"),
      QStringLiteral("bench"),     QStringLiteral("vodarozuvu"),
      QStringLiteral("demo"),      QStringLiteral("benches"),
      QStringLiteral("UNDERTEST"), QStringLiteral("STEP"),
      QStringLiteral("order"),     QStringLiteral("Display"),
      QStringLiteral("Release"),   QStringLiteral("RelWithDebInfo"),
      QStringLiteral("Debug"),     QStringLiteral("Tester"),
      QStringLiteral("XML"),       QStringLiteral("Stop")};  // the stop button's own caption
  QStringList found;
  for (const QString& text : texts) {
    if (text.startsWith(QLatin1Char('/'))) continue;  // a folder's path
    for (auto m = word.globalMatch(text); m.hasNext();) {
      const QString w = m.next().captured();
      if (!kept.contains(w)) found << w + QStringLiteral(" in \"") + text + QStringLiteral("\"");
    }
  }
  return found;
}

// Adds the Russian translation to the shared dialog fixture for the length of one test.
class RussianScreensTest : public DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    std::string error;
    // Installed before the test body builds a window, because widgets take their translated texts
    // while they are constructed.
    translator_ = kgui::InstallRussianTranslation(*qApp, &error);
    ASSERT_NE(translator_, nullptr) << error;
  }
  // Runs also after SetUp has failed its assertion, with translator_ still null; hence the check,
  // and delete takes null as well. The translator goes before the base fixture is torn down, the
  // reverse of the set-up order.
  void TearDown() override {
    if (translator_) QCoreApplication::removeTranslator(translator_);
    delete translator_;
    DialogsTest::TearDown();
  }
  QTranslator* translator_ = nullptr;
};

TEST_F(RussianScreensTest, TheMainWindowShowsTheWholeTreeAndLeavesWithoutAGlyph) {
  StartWindow();
  window_->resize(1000, 600);  // the expanded tree is longer than the list
  window_->show();
  CTreeListCtrl* tree = window_->Tree();
  // Laid out first with the root row alone: the scroll bar comes with the expansion only.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Without this the later check would prove little: the columns have to fit after the bar has
  // taken its width away, not be laid out with the bar already there.
  ASSERT_FALSE(tree->verticalScrollBar()->isVisible());
  tree->OnExpandAll(0);
  // The view lays its rows out later, from the event loop.
  kgui::testing::PumpUntil([&] { return tree->verticalScrollBar()->isVisible(); },
                           std::chrono::seconds(5));
  ASSERT_TRUE(tree->verticalScrollBar()->isVisible())
      << "the demo tree fills more than the list: " << tree->topLevelItemCount() << " rows, "
      << tree->viewport()->height() << " pixels, window " << window_->height();
  // The viewport's width leaves out the scroll bar, so the sum is compared after the bar has
  // appeared.
  int total = 0;
  for (int column = 0; column < 4; ++column) total += tree->columnWidth(column);
  EXPECT_LE(total, tree->viewport()->width()) << "the result column goes under the scroll bar";
  // The style pads a heading on both sides: with a margin of 4 pixels, the text needs 8 more.
  const int margin =
      2 * tree->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, tree->header());
  EXPECT_LE(tree->header()->fontMetrics().horizontalAdvance(tree->headerItem()->text(3)) + margin,
            tree->columnWidth(3));
  // The glyph's place (16 pixels at the row's indent) is empty for a leaf, drawn for a group.
  auto glyphPixels = [&](const char* guid) {
    for (int item = 0; item < tree->topLevelItemCount(); ++item) {
      const kgui::TreeRow& row = tree->Rows().Row(tree->Rows().RowOfItem(item));
      if (row.node->guid != guid) continue;
      const QImage image =
          tree->topLevelItem(item)->data(0, Qt::DecorationRole).value<QPixmap>().toImage();
      int drawn = 0;
      // Counts the pixels that are not fully transparent in the row's own 16-pixel strip: at depth
      // 2 that is x from 32 to 47. A row without a pixmap has an image of height 0 and counts 0.
      for (int y = 0; y < image.height(); ++y)
        for (int x = 16 * row.depth; x < 16 * row.depth + 16; ++x)
          drawn += qAlpha(image.pixel(x, y)) > 0;
      return drawn;
    }
    ADD_FAILURE() << "no row for " << guid;
    // -1 fails both expectations below, the one for 0 and the one for more than 20.
    return -1;
  };
  EXPECT_EQ(glyphPixels("DEMO-1"), 0);
  // Row 0 is the root, a group; the bound of 20 keeps a few stray pixels from passing for a glyph.
  EXPECT_GT(glyphPixels(tree->Rows().Row(0).node->guid.c_str()), 20);
  EXPECT_TRUE(EnglishWords(ShownTexts(*window_)).isEmpty())
      << EnglishWords(ShownTexts(*window_)).join(QStringLiteral("\n")).toStdString();
  kgui::testing::ExpectReadableShot(*window_, "kestrin-main.png", 900, 600);
}

TEST_F(RussianScreensTest, TheProjectFileDialogListsFoldersSizesAndDatesInRussian) {
  StartWindow();
  QStringList texts;
  QString folderType, projectSize, projectDate;
  // The file dialog is modal, so its checks run in this hook while OnLoadProject waits. An ASSERT
  // here leaves just the hook, not the test; the strings then stay empty and the checks after the
  // call fail.
  onDialog_ = [&](QDialog* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    files->setDirectory(QString::fromStdString(folder_.string()));
    files->setViewMode(QFileDialog::Detail);
    files->resize(800, 480);
    auto* view = files->findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    // The file dialog's model reads the folder in a background thread, and the rows arrive through
    // the event loop.
    kgui::testing::PumpUntil([&] { return view->model()->rowCount(view->rootIndex()) >= 3; },
                             std::chrono::seconds(10));
    // The model's columns are name, size, type and date modified, numbered 0 to 3.
    for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
      const QString name = view->model()->index(r, 0, view->rootIndex()).data().toString();
      if (name == QStringLiteral("TOTAL"))
        folderType = view->model()->index(r, 2, view->rootIndex()).data().toString();
      if (name == QStringLiteral("demo.xprj")) {
        projectSize = view->model()->index(r, 1, view->rootIndex()).data().toString();
        projectDate = view->model()->index(r, 3, view->rootIndex()).data().toString();
      }
    }
    for (int c = 0; c < 4; ++c) view->resizeColumnToContents(c);
    // The places beside the list show their names whole.
    if (auto* places = files->findChild<QAbstractItemView*>(QStringLiteral("sidebar")))
      for (int r = 0; r < places->model()->rowCount(); ++r) {
        const QString place = places->model()->index(r, 0).data().toString();
        // The icon and 12 pixels for the gaps are added: a name 90 pixels wide beside a 16-pixel
        // icon needs 118.
        EXPECT_LE(places->fontMetrics().horizontalAdvance(place) + places->iconSize().width() + 12,
                  places->viewport()->width())
            << place.toStdString();
      }
    // Taken while the dialog is still up: once it is rejected its widgets are hidden and would
    // give no texts.
    texts = ShownTexts(*files);
    kgui::testing::ExpectReadableShot(*files, "kestrin-file-dialog.png", 600, 300);
    dialog->reject();
  };
  window_->OnLoadProject();
  EXPECT_EQ(folderType, QStringLiteral(u"Папка"));
  // Either "12 байт" or "3,4 КБ" passes; a point in place of the comma does not.
  EXPECT_TRUE(QRegularExpression(QStringLiteral(u"^[0-9]+(,[0-9])? (КБ|байт)$"))
                  .match(projectSize)
                  .hasMatch())
      << projectSize.toStdString();
  // Checks the form, such as "07.03.2025 14:05", not the value, which depends on when the file was
  // written.
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^[0-3][0-9]\\.[01][0-9]\\.20[0-9][0-9] [0-2][0-9]:[0-5][0-9]$"))
                  .match(projectDate)
                  .hasMatch())
      << projectDate.toStdString();
  EXPECT_TRUE(EnglishWords(texts).isEmpty())
      << EnglishWords(texts).join(QStringLiteral("\n")).toStdString();
}

TEST_F(RussianScreensTest, TheAboutBoxAndTheStepDebuggerReadRussianAndWhole) {
  StartWindow();
  CAboutDlg about;
  about.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(EnglishWords(ShownTexts(about)).isEmpty())
      << EnglishWords(ShownTexts(about)).join(QStringLiteral("\n")).toStdString();
  kgui::testing::ExpectReadableShot(about, "kestrin-about.png", 400, 150, 1000);

  DialDebug debug(*theContext.runControl);
  debug.node = Node("5.2.2.5");
  // Called by hand because the dialog is shown with show() and not run modally; the node has to be
  // in place by then.
  debug.OnInitDialog();
  ASSERT_TRUE(debug.Debugger() && debug.Debugger()->IsLoaded());
  debug.resize(1200, 720);
  debug.show();
  auto* step = Find<QPushButton>(debug, names::debug::kStep);
  for (int n = 0; n < 21; ++n) step->click();
  QCoreApplication::processEvents();
  // Every heading of the command list fits its column.
  auto* commands = Find<QTreeWidget>(debug, names::debug::kCommands);
  for (int column = 1; column < commands->columnCount(); ++column)
    EXPECT_LE(
        commands->header()->fontMetrics().horizontalAdvance(commands->headerItem()->text(column)),
        commands->columnWidth(column));
  kgui::testing::ExpectReadableShot(debug, "kestrin-debugger.png", 900, 500);
  // Pressed while the dialog is alive, so the stepping is ended before debug is destroyed.
  Find<QPushButton>(debug, names::debug::kStop)->click();
}

}  // namespace
