/*
 * Moves the unit description between public string members and the controls. exec fills the
 * controls from the members, so the caller must set them before that call, and OnOK reads them
 * back before accepting. While the dialog is open the list widget itself holds the personnel: Add
 * and Delete change only its items, and the vector is rebuilt from them on OK.
 */
#include "DialParamRT.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"

using kgui::AddConfirmRow;
using kgui::FromQt;
using kgui::Named;
using kgui::NamedButton;
using kgui::ToQt;

DialParamRT::DialParamRT(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DialParamRT"));
  setWindowTitle(ToQt("Параметры ТМ (тестируемого модуля)"));
  auto* layout = new QVBoxLayout(this);

  auto* unit = new QGridLayout;
  // Adds one caption and edit pair in grid row r and returns the edit, so that each field can be
  // kept in its member.
  auto row = [&](int r, const char* caption, int id) {
    unit->addWidget(new QLabel(ToQt(caption), this), r, 0);
    auto* edit = Named(new QLineEdit(this), id);
    edit->setMinimumWidth(320);
    unit->addWidget(edit, r, 1);
    return edit;
  };
  name_ = row(0, "Наименование :", kgui::names::dut_params::kName);
  maker_ = row(1, "Изготовитель :", kgui::names::dut_params::kMaker);
  chip_ = row(2, "Контроллер МКПД  :", kgui::names::dut_params::kChip);
  transceiver_ = row(3, "Приемо-перед. у-во :", kgui::names::dut_params::kTransceiver);
  layout->addLayout(unit);

  auto* people = new QGroupBox(ToQt("Сведения о персонале проводящем испытания : "), this);
  auto* peopleLayout = new QGridLayout(people);
  peopleLayout->addWidget(new QLabel(ToQt("Фамилия, инициалы :"), people), 0, 0);
  person_ = Named(new QLineEdit(people), kgui::names::dut_params::kPerson);
  peopleLayout->addWidget(person_, 0, 1);
  auto* add = NamedButton(people, kgui::names::dut_params::kAddPerson, "Добавить");
  auto* remove = NamedButton(people, kgui::names::dut_params::kRemovePerson, "Удалить");
  peopleLayout->addWidget(add, 0, 2);
  list_ = Named(new QListWidget(people), kgui::names::dut_params::kPeople);
  list_->setSortingEnabled(true);  // the people stay in alphabetical order
  peopleLayout->addWidget(list_, 1, 0, 2, 2);
  peopleLayout->addWidget(remove, 1, 2, Qt::AlignTop);
  layout->addWidget(people);

  auto* ok = AddConfirmRow(this, layout, "Применить");

  connect(add, &QPushButton::clicked, this, &DialParamRT::OnBnClickedAdd);
  connect(remove, &QPushButton::clicked, this, &DialParamRT::OnBnClickedDelete);
  connect(ok, &QPushButton::clicked, this, &DialParamRT::OnOK);
}

int DialParamRT::exec() {
  // Clearing first keeps a second exec on the same object from listing the people twice.
  list_->clear();
  // The list sorts as items are added, so after OK personnel comes back in the list's order, not
  // the caller's.
  for (const std::string& p : personnel) list_->addItem(ToQt(p));
  name_->setText(ToQt(name));
  maker_->setText(ToQt(maker));
  chip_->setText(ToQt(chip));
  transceiver_->setText(ToQt(transceiver));
  person_->setText(ToQt(person));
  return QDialog::exec();
}

// Runs on Add as well as on OK, so the string members may already differ from the caller's values
// before the dialog is accepted.
void DialParamRT::ReadEdits() {
  name = FromQt(name_->text());
  maker = FromQt(maker_->text());
  chip = FromQt(chip_->text());
  transceiver = FromQt(transceiver_->text());
  person = FromQt(person_->text());
}

void DialParamRT::OnBnClickedAdd() {
  ReadEdits();
  // An empty name is ignored, but a name already in the list is added again. The edit keeps its
  // text after the addition.
  if (!person.empty()) list_->addItem(ToQt(person));
}

void DialParamRT::OnBnClickedDelete() {
  // The current item can be null, or current without being selected; neither case removes
  // anything. Deleting the item also takes it out of the list widget.
  if (QListWidgetItem* item = list_->currentItem(); item && item->isSelected()) delete item;
}

void DialParamRT::OnOK() {
  ReadEdits();
  personnel.clear();
  // Only list items are saved: a name typed in the edit but not added stays in person and doesn't
  // enter personnel.
  for (int i = 0; i < list_->count(); ++i) personnel.push_back(FromQt(list_->item(i)->text()));
  accept();
}
