/*
 * Keeps a 30 by 32 table of permitted flags, flags_, and mirrors it as text in the grid. The owner
 * loads and reads it cell by cell with SetPermitted and GetPermitted. A double click edits one row
 * through SelectSA, and the button edits whole rows through GlobalSA; both dialogs get a copy of
 * the state, and flags_ changes only if they are accepted. Code that writes flags_ directly must
 * call RedrawRow afterwards, since the texts don't follow by themselves.
 */
#include "PageVL.h"
#include "GlobalSA.h"
#include "SelectSA.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "ModalHook.h"
#include "WidgetNames.h"

using kgui::Named;
using kgui::ToQt;

namespace {

// Word count 0 is let through because Column turns it into 32.
bool InGrid(int subaddress, int wordCount) {
  return subaddress >= 1 && subaddress <= 30 && wordCount >= 0 && wordCount <= 32;
}

// Counts 0 and 32 name the same cell. The result is the table column; flags_ has no subaddress
// column, so its index is one less.
int Column(int wordCount) { return wordCount == 0 ? 32 : wordCount; }

}  // namespace

PageVL::PageVL(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  // Column 0 shows the subaddress, so word count n sits in table column n.
  list_ = Named(new QTableWidget(30, 33, this), kgui::names::subaddresses::kList);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  // The row height 18 and the column widths 30 and 24 are used again in the minimum size below and
  // must change together with it.
  list_->verticalHeader()->setDefaultSectionSize(18);
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->horizontalHeader()->setMinimumSectionSize(20);
  QStringList headers{ToQt("ПА")};
  for (int wc = 1; wc <= 32; ++wc) headers << QString::number(wc);
  list_->setHorizontalHeaderLabels(headers);
  list_->setColumnWidth(0, 30);
  for (int column = 1; column <= 32; ++column) list_->setColumnWidth(column, 24);
  // The whole grid in view: every word count and every subaddress without scrolling.
  list_->setMinimumSize(
      30 + 32 * 24 + 2 * list_->frameWidth() + 20,
      30 * 18 + list_->horizontalHeader()->sizeHint().height() + 2 * list_->frameWidth() + 4);
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column <= 32; ++column) {
      auto* item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      // Each cell needs its item before RedrawRow, which skips cells without one and would leave
      // them blank.
      list_->setItem(row, column, item);
    }
    list_->item(row, 0)->setText(QString::number(row + 1));
    RedrawRow(row);
  }
  layout->addWidget(list_);

  auto* bottom = new QHBoxLayout;
  auto* all = kgui::NamedButton(this, kgui::names::subaddresses::kAllSubaddresses, "Все подадреса");
  bottom->addWidget(all);
  bottom->addWidget(new QLabel(ToQt("\"Д\" - допустимое КС, \"-\" - недопустимое КС."), this));
  bottom->addStretch(1);
  layout->addLayout(bottom);

  // A single click only selects the row; a double click edits the selected row.
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { OnDblClickList(); });
  connect(all, &QPushButton::clicked, this, &PageVL::OnAllSubaddresses);
}

void PageVL::SetPermitted(int subaddress, int wordCount, bool permitted) {
  if (!InGrid(subaddress, wordCount)) return;
  // For example, subaddress 5 with word count 0 sets flags_[4][31] and the text in row 4, column
  // 32.
  flags_[subaddress - 1][Column(wordCount) - 1] = permitted ? 1 : 0;
  if (QTableWidgetItem* item = list_->item(subaddress - 1, Column(wordCount)))
    item->setText(permitted ? ToQt("Д") : QStringLiteral("-"));
}

bool PageVL::GetPermitted(int subaddress, int wordCount) const {
  // A position outside the grid reads as not permitted.
  return InGrid(subaddress, wordCount) && flags_[subaddress - 1][Column(wordCount) - 1] != 0;
}

void PageVL::RedrawRow(int row) {
  if (row < 0 || row >= 30) return;
  for (int wc = 1; wc <= 32; ++wc)
    if (QTableWidgetItem* item = list_->item(row, wc))
      item->setText(flags_[row][wc - 1] ? ToQt("Д") : QStringLiteral("-"));
}

void PageVL::OnDblClickList() {
  const QList<QTableWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return;
  // Selection works by whole rows, one at a time, so every selected item is in the same row and
  // the first will do.
  const int row = selected.front()->row();
  SelectSA dialog(this);
  dialog.subaddress = row + 1;
  for (int wc = 1; wc <= 32; ++wc) dialog.SetFlag(wc, flags_[row][wc - 1] != 0);
  if (kgui::ExecModal(dialog) != QDialog::Accepted) return;
  for (int wc = 1; wc <= 32; ++wc) flags_[row][wc - 1] = dialog.Flag(wc) ? 1 : 0;
  RedrawRow(row);
}

void PageVL::OnAllSubaddresses() {
  GlobalSA dialog(this);
  for (int row = 0; row < 30; ++row) {
    int sum = 0;
    // The flags are 0 or 1, so the sum counts the permitted words: 0 shows as clear, 32 as set,
    // and a mixed row, say 5, as leave.
    for (int wc = 0; wc < 32; ++wc) sum += flags_[row][wc];
    dialog.states[static_cast<std::size_t>(row)] = sum == 0    ? GlobalSA::kClearAll
                                                   : sum == 32 ? GlobalSA::kSetAll
                                                               : GlobalSA::kLeave;
  }
  if (kgui::ExecModal(dialog) != QDialog::Accepted) return;
  for (int row = 0; row < 30; ++row) {
    const int state = dialog.states[static_cast<std::size_t>(row)];
    // Skipping these rows is what preserves a mixed row: its separate flags can't be rebuilt from
    // a single state.
    if (state == GlobalSA::kLeave) continue;
    for (int wc = 0; wc < 32; ++wc) flags_[row][wc] = state == GlobalSA::kSetAll ? 1 : 0;
    RedrawRow(row);
  }
}
