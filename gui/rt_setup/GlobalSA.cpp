/*
 * Shows one tri-state box per subaddress and turns the boxes into set, clear or leave orders for
 * the caller to carry out. states carries the orders both ways: exec draws the boxes from it, and
 * OnOK reads the boxes back into it. The two buttons overwrite all of states and redraw, and
 * single boxes can still be changed afterwards.
 */
#include "GlobalSA.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"

using kgui::Named;
using kgui::NamedButton;
using kgui::ToQt;

// Maps the subaddress to a control id, piece by piece because the ids have gaps: 8 gives 1188, 9
// gives 1084, 11 gives 1106 and 21 gives 1189. Anything outside 1..30 gives 0.
int GlobalSA::BoxId(int subaddress) {
  if (subaddress >= 1 && subaddress <= 8) return 1180 + subaddress;
  if (subaddress == 9) return 1084;
  if (subaddress == 10) return 1085;
  if (subaddress >= 11 && subaddress <= 20) return 1095 + subaddress;
  if (subaddress >= 21 && subaddress <= 28) return 1168 + subaddress;
  if (subaddress == 29) return 1124;
  if (subaddress == 30) return 1125;
  return 0;
}

GlobalSA::GlobalSA(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("GlobalSA"));
  setWindowTitle(ToQt("Глобальная установка подадресов"));
  // Zero means kSetAll, so the zeroed array has to be filled with kLeave, or an untouched dialog
  // would order every subaddress set.
  states.fill(kLeave);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int sa = 1; sa <= 30; ++sa) {
    auto* box = Named(new QCheckBox(QString::number(sa), this), BoxId(sa));
    box->setTristate(true);  // the operator cycles through set, clear and leave
    boxes_[static_cast<std::size_t>(sa - 1)] = box;
    // Six boxes to a row: subaddress 7 goes to row 1, column 0.
    grid->addWidget(box, (sa - 1) / 6, (sa - 1) % 6);
  }
  layout->addLayout(grid);
  auto* all = new QGroupBox(ToQt("Все подадреса :"), this);
  auto* allLayout = new QHBoxLayout(all);
  auto* set = NamedButton(all, kgui::names::global_sa::kSetAll, "Установить");
  auto* reset = NamedButton(all, kgui::names::global_sa::kClearAll, "Сбросить");
  allLayout->addWidget(set);
  allLayout->addWidget(reset);
  layout->addWidget(all);
  auto* ok = kgui::AddConfirmRow(this, layout, "Применить");
  connect(set, &QPushButton::clicked, this, &GlobalSA::OnBnClickedSetAll);
  connect(reset, &QPushButton::clicked, this, &GlobalSA::OnBnClickedReset);
  connect(ok, &QPushButton::clicked, this, &GlobalSA::OnOK);
}

int GlobalSA::exec() {
  ShowStates();
  return QDialog::exec();
}

void GlobalSA::ShowStates() {
  // The partly checked look stands for leave, and so does any value other than the set and clear
  // states.
  for (std::size_t i = 0; i < boxes_.size(); ++i)
    boxes_[i]->setCheckState(states[i] == kSetAll     ? Qt::Checked
                             : states[i] == kClearAll ? Qt::Unchecked
                                                      : Qt::PartiallyChecked);
}

void GlobalSA::OnBnClickedSetAll() {
  states.fill(kSetAll);
  ShowStates();
}

void GlobalSA::OnBnClickedReset() {
  states.fill(kClearAll);
  ShowStates();
}

void GlobalSA::OnOK() {
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    // A click on a box changes only the box, not states, so the final orders have to be taken from
    // the boxes.
    const Qt::CheckState state = boxes_[i]->checkState();
    states[i] = state == Qt::Checked ? kSetAll : state == Qt::Unchecked ? kClearAll : kLeave;
  }
  accept();
}
