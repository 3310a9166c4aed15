// The test tree: a list drawn as a tree, one row per node (steps left out), indented by depth
// with a plus or minus glyph, and the verdicts of channel A, channel B and both.
#pragma once

#include <QTreeWidget>
#include <functional>
#include <string>

#include "TreeRows.h"

namespace kengine {
class NodeTree;
}  // namespace kengine
class QMenu;

class CTreeListCtrl : public QTreeWidget, private kgui::TreeRowListener {
  Q_OBJECT
 public:
  explicit CTreeListCtrl(QWidget* parent = nullptr);

  // Answers whether a test run is active; exclude, include, clear results and debug are
  // refused meanwhile, since the run reads and writes the same nodes.
  void SetRunActive(std::function<bool()> runActive) { runActive_ = std::move(runActive); }

  // name is Windows-1251; answers the number of shown items before the call.
  int AddNode(const std::string& name, int depth, kengine::NodeTree* node);
  void DeleteAllRows();
  // Column widths as shares of the control's width in pixels: 75, 10, 10 and 5 per cent, each
  // result column at least MinimumColumnWidth; the name column takes what is left of its share.
  void SetColumnWidths(int width);
  // What a result column (1 to 3) needs in the fonts and styles in use: its heading whole, as
  // the header sizes and paints it, and its icon with the longest verdict text; 0 for the name
  // column.
  int MinimumColumnWidth(int column) const;
  const kgui::TreeRow& GetRow(int index) const { return rows_.Row(index); }
  const kgui::TreeRows& Rows() const { return rows_; }
  kengine::NodeTree* GetSelectedNode() const;
  void RefreshNode(kengine::NodeTree* node);

  // The context menu's commands on an item (channel A is 1, B is 0).
  void IncludeInTest(int item, bool a, bool b);
  void ExcludeFromTest(int item, bool a, bool b);
  void ClearResults(int item, bool channel);
  void OnProperties(int item);
  void OnCollapseAll(int item);
  void OnExpandAll(int item);
  void OnDebug();
  void OnResults();

  // A click at x (pixels from the list's left edge) on an item: on the glyph it expands or
  // collapses the row, anywhere else it only selects.
  void ClickAt(int item, int x);
  // The horizontal centre of an item's glyph, in the same coordinates.
  int GlyphCentre(int item) const;

  QMenu* ContextMenu() const { return menu_; }
  int MenuItem() const { return menuItem_; }

 signals:
  // The step debugger and the results viewer of a node.
  void debugRequested(kengine::NodeTree* node);
  void resultsRequested(kengine::NodeTree* node);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A font or a style given to the list or its header after it is laid out resizes the columns.
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RowInserted(int item, int row) override;
  void RowRemoved(int item) override;
  void AllRemoved() override;

  void SetCellText(int item, int column);
  void SetGlyph(int item);
  void BuildMenu();
  bool RunActive() const { return runActive_ && runActive_(); }
  int DecorationLeft() const;

  kgui::TreeRows rows_;
  std::function<bool()> runActive_;
  QMenu* menu_ = nullptr;
  int menuItem_ = -1;  // the item under the last right click
};
