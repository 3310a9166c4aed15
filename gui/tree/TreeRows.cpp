/*
 * Keeps every row in rows_ and the indices of the visible ones in shown_. There are no parent
 * links: a row's subtree is the run of deeper rows straight after it, so the tree holds together
 * only if rows are added depth first. Each change to shown_ is made before the listener hears of
 * it, so a listener that asks back sees the new state.
 */
#include "TreeRows.h"

#include <algorithm>

namespace kgui {

int TreeRows::AddNode(int depth, int icon, kengine::NodeTree* node) {
  const int before = ItemCount();
  rows_.push_back(TreeRow{depth, icon, true, node});
  if (depth == 0) {
    shown_.push_back(RowCount() - 1);
    if (listener_) listener_->RowInserted(before, RowCount() - 1);
  }
  return before;
}

void TreeRows::DeleteAllRows() {
  rows_.clear();
  shown_.clear();
  if (listener_) listener_->AllRemoved();
}

int TreeRows::RowOfItem(int item) const {
  return item >= 0 && item < ItemCount() ? shown_[static_cast<std::size_t>(item)] : -1;
}

int TreeRows::ItemOfRow(int row) const {
  const auto it = std::find(shown_.begin(), shown_.end(), row);
  return it == shown_.end() ? -1 : static_cast<int>(it - shown_.begin());
}

// The subtree must be hidden beforehand, since rows are inserted without a look for them in shown_
// and would appear twice. With depths 0, 1, 2, 0 and rows 0 and 3 shown, Expand(0) inserts row 1
// at item 1 and row 2 at item 2, stops at row 3 and answers 3.
int TreeRows::Expand(int item) {
  const int row = RowOfItem(item);
  if (row < 0) return item;
  rows_[static_cast<std::size_t>(row)].collapsed = false;
  const int depth = rows_[static_cast<std::size_t>(row)].depth;
  int position = item + 1;
  // Every descendant is opened before it is shown, so the whole subtree appears.
  for (int next = row + 1; next < RowCount() && rows_[static_cast<std::size_t>(next)].depth > depth;
       ++next) {
    rows_[static_cast<std::size_t>(next)].collapsed = false;
    shown_.insert(shown_.begin() + position, next);
    if (listener_) listener_->RowInserted(position, next);
    ++position;
  }
  return position;
}

void TreeRows::Collapse(int item) {
  const int row = RowOfItem(item);
  if (row < 0) return;
  rows_[static_cast<std::size_t>(row)].collapsed = true;
  const int depth = rows_[static_cast<std::size_t>(row)].depth;
  while (item + 1 < ItemCount() && Row(RowOfItem(item + 1)).depth > depth) {
    // Later items slide up into the gap, so the position to erase stays item + 1.
    shown_.erase(shown_.begin() + item + 1);
    if (listener_) listener_->RowRemoved(item + 1);
  }
}

void TreeRows::Toggle(int item) {
  const int row = RowOfItem(item);
  if (row < 0) return;
  if (Row(row).collapsed)
    Expand(item);
  else
    Collapse(item);
}

int TreeRows::ParentItem(int item) const {
  const int row = RowOfItem(item);
  if (row < 0) return -1;
  for (int above = item - 1; above >= 0; --above)
    if (Row(RowOfItem(above)).depth < Row(row).depth) return above;
  return -1;
}

// Walks shown items only, so an item whose subtree is hidden gives an empty list.
std::vector<int> TreeRows::DeeperItemsAfter(int item) const {
  std::vector<int> items;
  const int row = RowOfItem(item);
  if (row < 0) return items;
  for (int next = item + 1; next < ItemCount() && Row(RowOfItem(next)).depth > Row(row).depth;
       ++next)
    items.push_back(next);
  return items;
}

std::vector<int> TreeRows::RowsOfNode(const kengine::NodeTree* node) const {
  std::vector<int> rows;
  for (int row = 0; row < RowCount(); ++row)
    if (rows_[static_cast<std::size_t>(row)].node == node) rows.push_back(row);
  return rows;
}

bool TreeRows::HasChildren(int row) const {
  const auto next = static_cast<std::size_t>(row) + 1;
  // For row -1, next wraps to 0, so row >= 0 has to be tested before next - 1 serves as an index.
  return row >= 0 && next < rows_.size() && rows_[next].depth > rows_[next - 1].depth;
}

}  // namespace kgui
