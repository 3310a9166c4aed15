/*
 * Edits which of the 32 word counts one subaddress accepts. The state exists twice: flags_ holds
 * the accepted choice and the check boxes the one being edited. exec loads the boxes from the
 * flags, the two bulk buttons change boxes only, and OnOK copies the boxes back, so closing the
 * dialog in another way leaves the flags as they were.
 */
#include "SelectSA.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"
#include "kplatform/Text.h"

using kgui::Named;
using kgui::NamedButton;
using kgui::ToQt;

// The ids fall in two runs: 32 and then 1 to 7 take 1076 to 1083, and 8 to 31 take 1114 to 1137. A
// count of 0 is not mapped to 32 here; it yields 0 like other values out of range.
int SelectSA::BoxId(int wordCount) {
  if (wordCount >= 1 && wordCount <= 7) return 1076 + wordCount;
  if (wordCount == 8) return 1114;
  if (wordCount == 9) return 1115;
  if (wordCount >= 10 && wordCount <= 31) return 1106 + wordCount;
  if (wordCount == 32) return 1076;
  return 0;
}

SelectSA::SelectSA(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectSA"));
  auto* layout = new QVBoxLayout(this);
  label_ = Named(new QTextEdit(this), kgui::names::select_sa::kLabel);
  label_->setReadOnly(true);
  label_->setMaximumHeight(44);
  label_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(label_);
  auto* grid = new QGridLayout;
  for (int wc = 1; wc <= 32; ++wc) {
    auto* box = Named(new QCheckBox(QString::number(wc), this), BoxId(wc));
    boxes_[static_cast<std::size_t>(wc)] = box;
    grid->addWidget(box, (wc - 1) / 8, (wc - 1) % 8);
  }
  // An alias, not a 33rd box, which is why the loops run from 1 to 32 and touch each box once.
  boxes_[0] = boxes_[32];
  layout->addLayout(grid);
  auto* all = new QGroupBox(ToQt(" Все флаги "), this);
  auto* allLayout = new QHBoxLayout(all);
  auto* set = NamedButton(all, kgui::names::select_sa::kSetAll, "Установить");
  auto* clear = NamedButton(all, kgui::names::select_sa::kClearAll, "Сбросить");
  allLayout->addWidget(set);
  allLayout->addWidget(clear);
  layout->addWidget(all);
  auto* ok = kgui::AddConfirmRow(this, layout, "Применить");
  connect(set, &QPushButton::clicked, this, &SelectSA::OnSetAll);
  connect(clear, &QPushButton::clicked, this, &SelectSA::OnClearAll);
  connect(ok, &QPushButton::clicked, this, &SelectSA::OnOK);
}

void SelectSA::SetFlag(int wordCount, bool permitted) {
  if (wordCount < 0 || wordCount > 32) return;
  if (wordCount == 0) wordCount = 32;
  flags_[static_cast<std::size_t>(wordCount)] = permitted;
  // Slot 0 mirrors slot 32 whichever of the two was set.
  flags_[0] = flags_[32];
  boxes_[static_cast<std::size_t>(wordCount)]->setChecked(permitted);
}

bool SelectSA::Flag(int wordCount) const {
  if (wordCount < 0 || wordCount > 32) return false;
  return flags_[static_cast<std::size_t>(wordCount == 0 ? 32 : wordCount)];
}

int SelectSA::exec() {
  for (int wc = 1; wc <= 32; ++wc)
    boxes_[static_cast<std::size_t>(wc)]->setChecked(flags_[static_cast<std::size_t>(wc)]);
  setWindowTitle(ToQt(title.empty() ? platform::Format("Подадрес %d :", subaddress) : title));
  label_->setPlainText(ToQt(
      label.empty() ? std::string("Поле кол-во слов данных/код команды управления :") : label));
  // Alignment applies to the selected paragraphs, so all text is selected first; the fresh cursor
  // then drops the selection.
  label_->selectAll();
  label_->setAlignment(Qt::AlignCenter);
  label_->setTextCursor(QTextCursor(label_->document()));
  return QDialog::exec();
}

void SelectSA::OnSetAll() {
  for (int wc = 1; wc <= 32; ++wc) boxes_[static_cast<std::size_t>(wc)]->setChecked(true);
}

void SelectSA::OnClearAll() {
  for (int wc = 1; wc <= 32; ++wc) boxes_[static_cast<std::size_t>(wc)]->setChecked(false);
}

void SelectSA::OnOK() {
  for (int wc = 1; wc <= 32; ++wc)
    flags_[static_cast<std::size_t>(wc)] = boxes_[static_cast<std::size_t>(wc)]->isChecked();
  flags_[0] = flags_[32];
  accept();
}
