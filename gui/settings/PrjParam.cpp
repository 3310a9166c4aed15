#include "PrjParam.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"
#include "kplatform/Text.h"

using kgui::FromQt;
using kgui::NamedButton;
using kgui::StaticText;
using kgui::ToQt;

PrjParam::PrjParam(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PrjParam"));
  setWindowTitle(ToQt("Параметры нового проекта"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(StaticText(this, 0, "Имя проекта :"), 0, 0, 1, 2);
  name_ = new QLineEdit(this);
  name_->setObjectName(kgui::ControlName(kgui::names::prj_param::kName));
  layout->addWidget(name_, 1, 0, 1, 2);
  layout->addWidget(StaticText(this, 0, "Дополнительная информация :"), 2, 0, 1, 2);
  description_ = new QPlainTextEdit(this);
  description_->setObjectName(kgui::ControlName(kgui::names::prj_param::kDescription));
  layout->addWidget(description_, 3, 0, 1, 2);
  layout->addWidget(StaticText(this, 0, "Дата создания проекта :"), 4, 0);
  created_ = new QDateEdit(this);
  created_->setObjectName(kgui::ControlName(kgui::names::prj_param::kCreated));
  created_->setCalendarPopup(true);
  created_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  layout->addWidget(created_, 4, 1);
  layout->addWidget(StaticText(this, 0, "Последняя модификация:"), 5, 0);
  modified_ = new QDateEdit(this);
  modified_->setObjectName(kgui::ControlName(kgui::names::prj_param::kModified));
  modified_->setCalendarPopup(true);
  modified_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  layout->addWidget(modified_, 5, 1);
  auto* ok = NamedButton(this, kgui::names::kOk, "Применить");
  ok->setDefault(true);
  auto* cancel = NamedButton(this, kgui::names::kCancel, "Отменить сохранение");
  layout->addWidget(ok, 6, 0);
  layout->addWidget(cancel, 6, 1);
  connect(ok, &QPushButton::clicked, this, &PrjParam::OnOK);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int PrjParam::exec() {
  // A project that has a creation date keeps it; only a new one is created today. The last
  // modification is always now.
  const QDate stored = QDate::fromString(ToQt(date), QStringLiteral("dd.MM.yyyy"));
  keepsDate_ = !date.empty();
  setWindowTitle(ToQt(keepsDate_ ? "Параметры проекта" : "Параметры нового проекта"));
  created = modified = QDateTime::currentSecsSinceEpoch();
  if (stored.isValid()) created = QDateTime(stored, QTime(12, 0)).toSecsSinceEpoch();
  created_->setDate(QDateTime::fromSecsSinceEpoch(created).date());
  modified_->setDate(QDateTime::fromSecsSinceEpoch(modified).date());
  shownCreated_ = created_->date();
  name_->setText(ToQt(name));
  description_->setPlainText(ToQt(description));
  return QDialog::exec();
}

void PrjParam::OnOK() {
  name = FromQt(name_->text());
  description = FromQt(description_->toPlainText());
  created = QDateTime(created_->date(), QTime(12, 0)).toSecsSinceEpoch();
  modified = QDateTime(modified_->date(), QTime(12, 0)).toSecsSinceEpoch();
  auto text = [](const QDate& d) {
    return d.isValid() ? platform::Format("%2.2d.%2.2d.%4.4d", d.day(), d.month(), d.year())
                       : std::string();
  };
  // A stored date the picker cannot show stays as written unless the operator picked another.
  if (!keepsDate_ || created_->date() != shownCreated_ ||
      QDate::fromString(ToQt(date), QStringLiteral("dd.MM.yyyy")).isValid())
    date = text(created_->date());
  dateModification = text(modified_->date());
  accept();
}
