#include "SubaddressDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "kplatform/Text.h"

using kgui::Named;
using kgui::NamedButton;
using kgui::ToQt;

namespace {

QHBoxLayout* OkCancel(QDialog* dialog) {
  auto* buttons = new QHBoxLayout;
  auto* ok = NamedButton(dialog, 1, "Применить");
  ok->setDefault(true);
  auto* cancel = NamedButton(dialog, 2, "Отмена");
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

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
  label_ = Named(new QTextEdit(this), 1070);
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
  boxes_[0] = boxes_[32];
  layout->addLayout(grid);
  auto* all = new QGroupBox(ToQt(" Все флаги "), this);
  auto* allLayout = new QHBoxLayout(all);
  auto* set = NamedButton(all, 1138, "Установить");
  auto* clear = NamedButton(all, 1113, "Сбросить");
  allLayout->addWidget(set);
  allLayout->addWidget(clear);
  layout->addWidget(all);
  layout->addLayout(OkCancel(this));
  connect(set, &QPushButton::clicked, this, &SelectSA::OnSetAll);
  connect(clear, &QPushButton::clicked, this, &SelectSA::OnClearAll);
  connect(findChild<QPushButton*>(kgui::ControlName(1)), &QPushButton::clicked, this, &SelectSA::OnOK);
}

void SelectSA::SetFlag(int wordCount, bool permitted) {
  if (wordCount < 0 || wordCount > 32) return;
  if (wordCount == 0) wordCount = 32;
  flags_[static_cast<std::size_t>(wordCount)] = permitted;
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
  label_->setPlainText(
      ToQt(label.empty() ? std::string("Поле кол-во слов данных/код команды управления :") : label));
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

// ---------------------------------------------------------------------------------------------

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
  states.fill(kLeave);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  for (int sa = 1; sa <= 30; ++sa) {
    auto* box = Named(new QCheckBox(QString::number(sa), this), BoxId(sa));
    box->setTristate(true);  // the operator cycles through set, clear and leave
    boxes_[static_cast<std::size_t>(sa - 1)] = box;
    grid->addWidget(box, (sa - 1) / 6, (sa - 1) % 6);
  }
  layout->addLayout(grid);
  auto* all = new QGroupBox(ToQt("Все подадреса :"), this);
  auto* allLayout = new QHBoxLayout(all);
  auto* set = NamedButton(all, 1180, "Установить");
  auto* reset = NamedButton(all, 1179, "Сбросить");
  allLayout->addWidget(set);
  allLayout->addWidget(reset);
  layout->addWidget(all);
  layout->addLayout(OkCancel(this));
  connect(set, &QPushButton::clicked, this, &GlobalSA::OnBnClickedSetAll);
  connect(reset, &QPushButton::clicked, this, &GlobalSA::OnBnClickedReset);
  connect(findChild<QPushButton*>(kgui::ControlName(1)), &QPushButton::clicked, this, &GlobalSA::OnOK);
}

int GlobalSA::exec() {
  ShowStates();
  return QDialog::exec();
}

void GlobalSA::ShowStates() {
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
    const Qt::CheckState state = boxes_[i]->checkState();
    states[i] = state == Qt::Checked ? kSetAll : state == Qt::Unchecked ? kClearAll : kLeave;
  }
  accept();
}
