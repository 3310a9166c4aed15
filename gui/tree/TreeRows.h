// The rows of the test tree and which of them the list shows: every node that was added, in
// order (parents before children), with its depth and expanded state; the list shows the rows
// of depth 0 and, below an expanded row, its descendants. The widget mirrors the visible list
// through the listener; the rules here need no widget.
#pragma once

#include <vector>

namespace kengine {
class NodeTree;
}  // namespace kengine

namespace kgui {

struct TreeRow {
  int depth = 0;
  int icon = 0;                       // index into the tree's small images
  bool collapsed = true;              // plus glyph when set, minus when clear
  kengine::NodeTree* node = nullptr;  // owned by the project
};

class TreeRowListener {
 public:
  virtual ~TreeRowListener() = default;
  virtual void RowInserted(int item, int row) = 0;
  virtual void RowRemoved(int item) = 0;
  virtual void AllRemoved() = 0;
};

class TreeRows {
 public:
  void SetListener(TreeRowListener* listener) { listener_ = listener; }

  // Appends a row, collapsed; a root row is shown at the end at once. Answers the number of
  // shown items before the call.
  int AddNode(int depth, int icon, kengine::NodeTree* node);
  void DeleteAllRows();

  // Shows the whole subtree below the item's row, every descendant expanded; answers the item
  // position after the last one shown.
  int Expand(int item);
  // Hides the following items deeper than the item's row; the descendants keep their flags.
  void Collapse(int item);
  // A click on the glyph: expands a collapsed row, collapses an expanded one.
  void Toggle(int item);

  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ItemCount() const { return static_cast<int>(shown_.size()); }
  const TreeRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
  // The row an item shows, -1 for no such item.
  int RowOfItem(int item) const;
  // The item that shows a row, -1 when hidden.
  int ItemOfRow(int row) const;
  // The nearest item above whose row is less deep, -1 for none.
  int ParentItem(int item) const;
  // The items after item whose rows are deeper than its row, up to the first that is not.
  std::vector<int> DeeperItemsAfter(int item) const;
  std::vector<int> RowsOfNode(const kengine::NodeTree* node) const;
  // Whether rows below this one are its children (the next row is deeper); a leaf has no glyph.
  bool HasChildren(int row) const;

 private:
  std::vector<TreeRow> rows_;
  std::vector<int> shown_;  // row index of each shown item, in list order
  TreeRowListener* listener_ = nullptr;
};

}  // namespace kgui
