/*
 * Shows the test tree as a flat list of rows with a verdict per channel, and lets the operator
 * exclude, include, clear, inspect and open tests. rows_ keeps the tree's rows, their depth and
 * what is collapsed; as its listener this widget adds or removes one top-level item for each row
 * that appears or disappears. An "item" is thus a position among the shown rows and a "row" an
 * index in rows_, and RowOfItem must translate before a node is reached. The results live in the
 * engine's nodes: commands change the node first and then rewrite the cells from it.
 */
#include "CTreeListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "Controls.h"
#include "Cp1251.h"
#include "Icons.h"
#include "WidgetNames.h"
#include "kengine/NodeTree.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::ToQt;

namespace {

constexpr int kIndent = 16;  // pixels per depth level

// Gives an index into the small images. A kind not listed takes 9, the same icon AddNode uses for
// a row without a node.
int IconOfKind(int kind) {
  switch (kind) {
    case kengine::NodeTree::kElectric: return 1;
    case kengine::NodeTree::kProtocol: return 3;
    case kengine::NodeTree::kNoise: return 5;
    case kengine::NodeTree::kTotal: return 7;
    case kengine::NodeTree::kExclude: return 18;
    default: return 9;
  }
}

// A node with a test of its own (groups and steps have none to run, show or debug).
bool Executable(const kengine::NodeTree* node) {
  // Accepts null, so the result of GetSelectedNode can be passed in directly.
  return node && node->level == kengine::NodeTree::kUndertest;
}

// States 0 to 5 take icons 12 to 17, for example 2 gives 14. A state out of range shows the icon
// of state 0.
int ResultIcon(int state) { return state >= 0 && state <= 5 ? 12 + state : 12; }

// The short text a channel column shows: the result's own text, else the state's.
std::string ChannelText(const kengine::NodeTree& node, bool channel) {
  // Here and throughout the widget, true means channel A and false channel B.
  const std::string& text = node.result.Text(channel);
  return text.empty() ? node.ShortStateText(channel) : text;
}

}  // namespace

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(kgui::ControlName(kgui::names::main_window::kTree));
  setColumnCount(4);
  setHeaderLabels(
      {ToQt("Наименование теста"), ToQt("Канал А"), ToQt("Канал Б"), ToQt("Результат")});
  // Qt's own tree drawing is switched off, as every item is top-level and has no Qt children.
  // Depth and the open or closed sign are painted into the name cell by SetGlyph.
  setRootIsDecorated(false);
  setIndentation(0);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  setItemsExpandable(false);
  header()->setStretchLastSection(false);
  headerItem()->setTextAlignment(1, Qt::AlignHCenter);
  headerItem()->setTextAlignment(2, Qt::AlignHCenter);
  headerItem()->setTextAlignment(3, Qt::AlignRight);
  // A change to the header's own font or style does not reach this widget's changeEvent, so
  // eventFilter watches for it.
  header()->installEventFilter(this);
  // Must precede the first AddNode, or rows would be added without items to show them.
  rows_.SetListener(this);
  BuildMenu();
}

// Builds the menu once; the handlers get the row from menuItem_, which contextMenuEvent sets anew
// for each opening.
void CTreeListCtrl::BuildMenu() {
  menu_ = new QMenu(this);
  menu_->setObjectName(kgui::ControlName(kgui::names::main_window::kTreeMenu));
  auto add = [this](QMenu* menu, int id, const char* caption,
                    const std::function<void(int)>& action) {
    QAction* act = menu->addAction(ToQt(caption));
    act->setObjectName(QStringLiteral("id%1").arg(id));
    // The action is captured by value, as the reference parameter is gone by the time the entry is
    // chosen. menuItem_ is read at that moment, not when the menu is built.
    connect(act, &QAction::triggered, this, [this, action] { action(menuItem_); });
    return act;
  };
  QMenu* exclude = menu_->addMenu(ToQt("Исключить из тестирования"));
  add(exclude, 32786, "каналы А и Б", [this](int i) { ExcludeFromTest(i, true, true); });
  add(exclude, 32784, "канал А", [this](int i) { ExcludeFromTest(i, true, false); });
  add(exclude, 32785, "канал Б", [this](int i) { ExcludeFromTest(i, false, true); });
  QMenu* include = menu_->addMenu(ToQt("Включить в тестирование"));
  add(include, 32789, "каналы А и Б", [this](int i) { IncludeInTest(i, true, true); });
  add(include, 32787, "канал А", [this](int i) { IncludeInTest(i, true, false); });
  add(include, 32788, "канал Б", [this](int i) { IncludeInTest(i, false, true); });
  QMenu* clear = menu_->addMenu(ToQt("Очистить результаты теста(ов)"));
  add(clear, 32796, "каналы А и Б", [this](int i) {
    ClearResults(i, true);
    ClearResults(i, false);
  });
  add(clear, 32794, "канала А", [this](int i) { ClearResults(i, true); });
  add(clear, 32795, "канала Б", [this](int i) { ClearResults(i, false); });
  menu_->addSeparator();
  // Results and debugging work on the selected node and ignore the index. The two agree for a
  // click on a row, because contextMenuEvent selects that row first.
  QAction* results = add(menu_, 32803, "Результаты теста", [this](int) { OnResults(); });
  menu_->addSeparator();
  add(menu_, 32798, "Свойства теста(ов)", [this](int i) { OnProperties(i); });
  menu_->addSeparator();
  QAction* debug = add(menu_, 32801, "Отладка теста (Debug)", [this](int) { OnDebug(); });
  QAction* expandAll =
      add(menu_, 32777, "Развернуть все вложенные тесты", [this](int i) { OnExpandAll(i); });
  expandAll->setEnabled(false);
  // "Результаты теста" only for an executable selected node; the debugger, besides, never while
  // a run holds the devices.
  connect(menu_, &QMenu::aboutToShow, this, [this, results, debug] {
    // The states are worked out at each opening, since both the selection and the run may have
    // changed since the last one.
    const kengine::NodeTree* node = GetSelectedNode();
    results->setEnabled(Executable(node));
    debug->setEnabled(Executable(node) && !RunActive());
  });
}

int CTreeListCtrl::AddNode(const std::string& name, int depth, kengine::NodeTree* node) {
  (void)name;  // the row shows the node's own name
  const int before = rows_.AddNode(depth, node ? IconOfKind(node->kind) : 9, node);
  // A root is shown before its children are added: its glyph comes with the first of them.
  if (depth > 0 && before > 0) SetGlyph(before - 1);
  return before;
}

// Clearing starts at rows_, which empties the widget through AllRemoved. Calling clear() directly
// would leave rows_ describing items that are gone.
void CTreeListCtrl::DeleteAllRows() { rows_.DeleteAllRows(); }

// Gives the least width at which neither the heading nor a cell is cut. The name column has no
// such limit here and gets 0.
int CTreeListCtrl::MinimumColumnWidth(int column) const {
  if (column < 1 || column > 3) return 0;
  // The heading, in the header's font, with the header's margins on both sides; and what the
  // header's style asks for the section (its bold font, room for a sort arrow), as a heading
  // painted into less is cut short.
  const int headerMargin =
      2 * header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header()) + 8;
  const int least =
      std::max(header()->fontMetrics().horizontalAdvance(headerItem()->text(column)) + headerMargin,
               header()->sectionSizeHint(column));
  // A cell: the result icon, and in the channel columns the longest verdict text a node shows.
  const int cellMargin =
      2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
  // Stays 0 for column 3, which shows an icon and no text.
  int text = 0;
  if (column != 3)
    for (const char* verdict :
         {"НОРМА", "СБОЙ", "ИСКЛ.", "ЧАСТ.", "PR_ERR", "Норма", "Сбой", "Искл.", "???"})
      text = std::max(text, fontMetrics().horizontalAdvance(ToQt(verdict)));
  // The icon size may be unset; the small images are then reckoned at 16 pixels.
  const int icon = iconSize().width() > 0 ? iconSize().width() : 16;
  return std::max(least, icon + text + cellMargin);
}

void CTreeListCtrl::SetColumnWidths(int width) {
  // The shares of the width, but never narrower than what a column shows; the name column
  // gives up what the others need beyond their shares.
  const int unit = width / 100;
  const int shares[4] = {75, 10, 10, 5};
  int others = 0;
  for (int column = 1; column < 4; ++column) {
    const int w = std::max(unit * shares[column], MinimumColumnWidth(column));
    setColumnWidth(column, w);
    others += w;
  }
  // With a width of 850, others at 200 leave the name its share of 600; others at 300 leave it
  // 550. It does not go below 20 units, here 160, even if the columns together then exceed the
  // view.
  setColumnWidth(0, std::max(unit * 20, std::min(unit * shares[0], width - others)));
}

void CTreeListCtrl::RowInserted(int item, int row) {
  auto* entry = new QTreeWidgetItem;
  entry->setData(0, Qt::UserRole, row);
  entry->setTextAlignment(1, Qt::AlignCenter);
  entry->setTextAlignment(2, Qt::AlignCenter);
  entry->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
  // The entry has to be in the widget before its cells are filled: SetCellText finds it by
  // position and silently does nothing when there is none.
  insertTopLevelItem(item, entry);
  for (int column = 0; column < 4; ++column) SetCellText(item, column);
}

// takeTopLevelItem hands the item over to the caller, so it must be deleted here. For a position
// that does not exist it gives null, and deleting that is harmless.
void CTreeListCtrl::RowRemoved(int item) { delete takeTopLevelItem(item); }

void CTreeListCtrl::AllRemoved() { clear(); }

void CTreeListCtrl::SetGlyph(int item) {
  QTreeWidgetItem* entry = topLevelItem(item);
  const int row = rows_.RowOfItem(item);
  if (!entry || row < 0) return;
  const kgui::TreeRow& r = rows_.Row(row);
  // Indent, glyph and row icon drawn as one picture, so the glyph sits at 16 x depth.
  QPixmap picture(kIndent * r.depth + 16 + 32, 16);
  // A new pixmap has undefined contents, so it is cleared before drawing. At depth 2 it is 80
  // pixels wide, with the sign at 32 and the icon at 48; ClickAt and GlyphCentre rely on the same
  // offsets.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // The place of the sign stays empty for a row without children, which keeps the icons of one
  // depth in line.
  if (rows_.HasChildren(row)) p.drawPixmap(kIndent * r.depth, 0, kgui::StateGlyph(r.collapsed));
  p.drawPixmap(kIndent * r.depth + 16, 0, kgui::SmallImage(r.icon));
  // Painting must be finished before the picture is stored in the item.
  p.end();
  entry->setData(0, Qt::DecorationRole, picture);
}

// Rewrites one cell from the node's present state without recomputing that state. A row without a
// node gets an empty name, and its other cells are left alone.
void CTreeListCtrl::SetCellText(int item, int column) {
  QTreeWidgetItem* entry = topLevelItem(item);
  const int row = rows_.RowOfItem(item);
  if (!entry || row < 0) return;
  const kengine::NodeTree* node = rows_.Row(row).node;
  if (column == 0) {
    entry->setText(0, node ? ToQt(node->name) : QString());
    SetGlyph(item);
    return;
  }
  if (!node) return;
  if (column == 1 || column == 2) {
    const bool channel = column == 1;
    entry->setText(column, ToQt(ChannelText(*node, channel)));
    entry->setIcon(column, QIcon(kgui::SmallImage(ResultIcon(node->result.State(channel)))));
  } else if (column == 3) {
    // The last column has only an icon, for the state of both channels taken together.
    entry->setIcon(3, QIcon(kgui::SmallImage(ResultIcon(node->result.CombinedState()))));
  }
}

kengine::NodeTree* CTreeListCtrl::GetSelectedNode() const {
  const QTreeWidgetItem* entry = currentItem();
  // The current item can exist without being selected, and only a selected one counts.
  if (!entry || !entry->isSelected()) return nullptr;
  const int row = rows_.RowOfItem(indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(entry)));
  // Null has several meanings for callers: nothing selected, no such row, or a row without a node.
  return row < 0 ? nullptr : rows_.Row(row).node;
}

// Call after a node's results have changed. It recomputes the node and then works upwards, so each
// group is computed from children that are already up to date.
void CTreeListCtrl::RefreshNode(kengine::NodeTree* node) {
  if (!node) return;
  // One node may stand in several rows, and each place has its own groups above it.
  for (int row : rows_.RowsOfNode(node)) {
    kengine::NodeTree* own = rows_.Row(row).node;
    own->ComputeState(true);
    own->ComputeState(false);
    // Rewrite the item and every visible ancestor, each recomputed from its children.
    for (int item = rows_.ItemOfRow(row); item >= 0; item = rows_.ParentItem(item)) {
      // The node itself was computed just before the loop and is skipped. Groups above it must
      // have a node, as it is used directly.
      if (kengine::NodeTree* shown = rows_.Row(rows_.RowOfItem(item)).node; shown != own) {
        shown->ComputeState(true);
        shown->ComputeState(false);
      }
      // The name in column 0 does not depend on results and is not redrawn.
      for (int column = 1; column < 4; ++column) SetCellText(item, column);
    }
  }
}

// Switches the chosen channels off for a node, and does nothing while a run is active or when the
// row or node is missing. The node changes first and the cells are then read back from it.
void CTreeListCtrl::ExcludeFromTest(int item, bool a, bool b) {
  const int row = rows_.RowOfItem(item);
  if (row < 0 || RunActive() || !rows_.Row(row).node) return;
  kengine::NodeTree* node = rows_.Row(row).node;
  for (bool channel : {true, false}) {
    // For a = false and b = true the first pass is skipped and the second changes channel B,
    // column 2.
    if (!(channel ? a : b)) continue;
    node->SetChannelOff(channel);
    const int column = channel ? 1 : 2;
    SetCellText(item, column);
    // The rows below are rewritten too, as switching a group also affects what its tests show.
    for (int deeper : rows_.DeeperItemsAfter(item)) SetCellText(deeper, column);
  }
}

// The counterpart of ExcludeFromTest, with the same refusals and the same order of node first,
// cells after.
void CTreeListCtrl::IncludeInTest(int item, bool a, bool b) {
  const int row = rows_.RowOfItem(item);
  if (row < 0 || RunActive() || !rows_.Row(row).node) return;
  kengine::NodeTree* node = rows_.Row(row).node;
  for (bool channel : {true, false}) {
    if (!(channel ? a : b)) continue;
    node->SetChannelOn(channel);
    const int column = channel ? 1 : 2;
    SetCellText(item, column);
    for (int deeper : rows_.DeeperItemsAfter(item)) SetCellText(deeper, column);
  }
}

// Clears one channel; the menu entry for both channels calls it twice. It refuses during a run,
// when results are still being written.
void CTreeListCtrl::ClearResults(int item, bool channel) {
  const int row = rows_.RowOfItem(item);
  if (row < 0 || RunActive() || !rows_.Row(row).node) return;
  kengine::NodeTree* node = rows_.Row(row).node;
  // Has to come before RefreshNode, which would otherwise compute the groups from the old results.
  node->ResetResults(channel);
  // The groups above no longer count what was cleared: they are recomputed and rewritten too.
  RefreshNode(node);
  // RefreshNode goes only upwards, so the rows beneath are rewritten here. The combined state in
  // column 3 depends on both channels and changes with either.
  for (int deeper : rows_.DeeperItemsAfter(item)) {
    SetCellText(deeper, channel ? 1 : 2);
    SetCellText(deeper, 3);
  }
}

// Only reads the node, so unlike the commands that change it, it is not refused during a run.
void CTreeListCtrl::OnProperties(int item) {
  const int row = rows_.RowOfItem(item);
  if (row < 0 || !rows_.Row(row).node) return;
  const kengine::NodeTree& node = *rows_.Row(row).node;
  const std::string kind = kengine::NodeTree::KindText(node.kind);
  const std::string stateA = node.result.StateText(true);
  const std::string stateB = node.result.StateText(false);
  std::string text;
  // An executable node also lists its trace and error files for each channel; for groups and steps
  // the text ends with the two states.
  if (Executable(&node)) {
    text = platform::FormatN(
        8192,
        "- Тип пункта : %s \n- Тип теста: %s \n- Файл: %s\n- Результат:\n \tканал А: %s\n\tканал "
        "Б: %s\n- Файл трассы канала А: %s\n- Файл трассы канала Б: %s \t\n- Файл фиксации "
        "ошибок канала А: %s\n- Файл фиксации ошибок канала Б: %s",
        "исполняемый", kind.c_str(), node.fileName.c_str(), stateA.c_str(), stateB.c_str(),
        node.traceFileA.c_str(), node.traceFileB.c_str(), node.errorFileA.c_str(),
        node.errorFileB.c_str());
  } else {
    text = platform::FormatN(8192,
                             "- Тип пункта : %s \n- Тип теста: %s \n- Файл: %s\n- Результат:\n "
                             "\tканал А: %s\n\tканал Б: %s\n",
                             "неисполняемый", kind.c_str(), node.fileName.c_str(), stateA.c_str(),
                             stateB.c_str());
  }
  platform::MessageBox(text,
                       platform::FormatN(8192, "Наименование пункта : %s ", node.name.c_str()),
                       platform::MB_OK);
}

void CTreeListCtrl::OnCollapseAll(int item) {
  if (rows_.RowOfItem(item) < 0) return;
  rows_.Collapse(item);
  // The sign shows whether the row is collapsed and is part of the painted picture, so it must be
  // drawn again.
  SetGlyph(item);
}

void CTreeListCtrl::OnExpandAll(int item) {
  if (rows_.RowOfItem(item) < 0) return;
  // Collapsing first means that Expand starts from a closed row whatever the row's state was, as
  // it does for the "*" key.
  rows_.Collapse(item);
  rows_.Expand(item);
  SetGlyph(item);
}

void CTreeListCtrl::OnDebug() {
  kengine::NodeTree* node = GetSelectedNode();
  // Checked again although the menu disables the entry: a run may have started while the menu was
  // open.
  if (!Executable(node) || RunActive()) return;
  emit debugRequested(node);
}

void CTreeListCtrl::OnResults() {
  kengine::NodeTree* node = GetSelectedNode();
  // Results may be viewed during a run, so only the kind of node is checked.
  if (!Executable(node)) return;
  emit resultsRequested(node);
}

int CTreeListCtrl::DecorationLeft() const {
  // Where the style starts drawing an item's decoration, from the cell's left edge.
  return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

int CTreeListCtrl::GlyphCentre(int item) const {
  const int row = rows_.RowOfItem(item);
  const QTreeWidgetItem* entry = topLevelItem(item);
  if (row < 0 || !entry) return -1;
  // The sign is 16 pixels wide, hence the 8 to its middle. At depth 2 this is 40 from the start of
  // the picture, the middle of the range ClickAt accepts. The answer is in viewport coordinates,
  // or -1 for an item that is not there.
  return visualItemRect(entry).left() + DecorationLeft() + kIndent * rows_.Row(row).depth + 8;
}

// Selects the row and, if x falls on its sign, opens or closes it. x is in viewport coordinates,
// as the mouse event gives it.
void CTreeListCtrl::ClickAt(int item, int x) {
  const int row = rows_.RowOfItem(item);
  QTreeWidgetItem* entry = topLevelItem(item);
  if (row < 0 || !entry) return;
  setCurrentItem(entry);
  const int local = x - visualItemRect(entry).left() - DecorationLeft();
  const int depth = rows_.Row(row).depth;
  // Both edges are excluded: at depth 2 the sign answers from 33 to 47.
  if (local > kIndent * depth && local < kIndent * depth + 16) {
    // Toggling can add or remove many items one by one; holding back updates lets the view be
    // painted once, with the new sign already in place.
    setUpdatesEnabled(false);
    rows_.Toggle(item);
    SetGlyph(item);
    setUpdatesEnabled(true);
  }
}

void CTreeListCtrl::mousePressEvent(QMouseEvent* event) {
  QTreeWidgetItem* entry = itemAt(event->position().toPoint());
  if (entry && event->button() == Qt::LeftButton) {
    ClickAt(indexOfTopLevelItem(entry), event->position().toPoint().x());
    // A left press on a row ends here and is not passed on, so Qt's own selection and press
    // handling does not act on it a second time.
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void CTreeListCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->text() == QStringLiteral("*")) {
    // Without a current item the position is -1, and the row check below then stops the expansion.
    const int item = currentItem() ? indexOfTopLevelItem(currentItem()) : -1;
    const int row = rows_.RowOfItem(item);
    if (row >= 0 && rows_.Row(row).collapsed) {
      rows_.Expand(item);
      SetGlyph(item);
    }
  }
  // The key still goes to Qt, also after "*". Its own expansion finds nothing to open, because the
  // items have no Qt children.
  QTreeWidget::keyPressEvent(event);
}

void CTreeListCtrl::resizeEvent(QResizeEvent* event) {
  // The base class goes first, so that the viewport already has its new width when the columns are
  // shared out.
  QTreeWidget::resizeEvent(event);
  SetColumnWidths(viewport()->width());
}

void CTreeListCtrl::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  // The minimum widths are measured with the font and style, so both changes call for a new
  // layout.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    SetColumnWidths(viewport()->width());
}

bool CTreeListCtrl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header() &&
      (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
    SetColumnWidths(viewport()->width());
  // The event is only observed; passing it on lets the header handle the change itself.
  return QTreeWidget::eventFilter(watched, event);
}

void CTreeListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  QTreeWidgetItem* entry = itemAt(event->pos());
  // Kept in a member because popup returns at once and the entry is chosen later. A click beside
  // the rows gives -1, which the handlers that take an index refuse.
  menuItem_ = entry ? indexOfTopLevelItem(entry) : -1;
  if (entry) setCurrentItem(entry);
  menu_->popup(event->globalPos());
}
