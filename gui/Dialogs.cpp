#include "Dialogs.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "Controls.h"
#include "Cp1251.h"
#include "ModalHook.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::FromQt;
using kgui::NamedButton;
using kgui::ToQt;

namespace {

QLabel* Static(QWidget* parent, int id, const char* caption) {
  auto* label = new QLabel(ToQt(caption), parent);
  if (id) label->setObjectName(QStringLiteral("id%1").arg(id));
  label->setWordWrap(true);
  return label;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Input::Input(const std::string& channelCaption, const std::string& testName, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Input"));
  setWindowTitle(ToQt(channelCaption + ": введите данные"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(ToQt("Тест :"), this);
  auto* groupLayout = new QVBoxLayout(group);
  testStatic_ = Static(group, 1119, "");
  testStatic_->setText(ToQt(testName));
  groupLayout->addWidget(testStatic_);
  layout->addWidget(group);
  promptStatic_ = Static(this, 1071, "");
  layout->addWidget(promptStatic_);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("id1070"));
  layout->addWidget(edit_);

  auto* buttons = new QHBoxLayout;
  auto* ok = NamedButton(this, 1, "Подтвердить");
  ok->setDefault(true);
  excludeButton_ = NamedButton(this, 1203, "Исключить измерение");
  auto* cancel = NamedButton(this, 2, "Отмена теста");
  buttons->addWidget(ok);
  buttons->addWidget(excludeButton_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &Input::OnOK);
  connect(excludeButton_, &QPushButton::clicked, this, &Input::OnExcludeMeasurement);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int Input::exec() {
  promptStatic_->setText(ToQt(prompt));
  excludeButton_->setEnabled(allowExclude);
  edit_->setFocus();
  return QDialog::exec();
}

bool Input::ParseValue(std::string text, float* value, bool* empty) {
  for (char& c : text)
    if (c == ',') c = '.';
  *empty = text.empty();
  if (text.empty()) return false;
  for (char c : text)
    if (c != '.' && (c < '0' || c > '9')) return false;
  // The longest leading part that reads as a number: "1.2.3" is 1.2, "." is 0.
  float parsed = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed,
                                            std::chars_format::fixed);
  (void)end;
  *value = error == std::errc() ? parsed : 0.0f;
  return true;
}

void Input::OnOK() {
  const std::string text = FromQt(edit_->text());
  bool empty = false;
  float parsed = 0.0f;
  if (!ParseValue(text, &parsed, &empty)) {
    if (empty) return;
    platform::MessageBox(platform::Format("Значение '%s' недействительно! ", text.c_str()),
                         "Ошибка ввода", platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  value = parsed;
  accept();
}

void Input::OnExcludeMeasurement() {
  exclude = true;
  accept();
}

// ---------------------------------------------------------------------------------------------

FailureProject::FailureProject(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FailureProject"));
  setWindowTitle(ToQt("Сбой при загрузке активного проекта."));
  auto* layout = new QGridLayout(this);
  layout->addWidget(Static(this, 0, "Активный проект не может быть загружен по следующей причине : "),
                    0, 0, 1, 2);
  reason_ = Static(this, 1201, "");
  layout->addWidget(reason_, 1, 0, 1, 2);
  layout->addWidget(Static(this, 0,
                           "  Для вывода на печать отчёта активного проекта нажмите кнопку "
                           "\"Печать\" (печать возможна при условии отсутствия сбоев при загрузке "
                           "результатов проекта)."),
                    2, 0);
  auto* print = NamedButton(this, 1200, "Печать");
  layout->addWidget(print, 2, 1);
  layout->addWidget(
      Static(this, 0, "Для загрузки демонстрационного проекта нажмите кнопку \"ДЕМО\"."), 3, 0);
  auto* demo = NamedButton(this, 1, "ДЕМО");
  demo->setDefault(true);
  layout->addWidget(demo, 3, 1);
  layout->addWidget(Static(this, 0, "Чтобы отменить все действия - нажмите кнопку \"Отмена\"."),
                    4, 0);
  auto* cancel = NamedButton(this, 2, "Отмена");
  layout->addWidget(cancel, 4, 1);
  connect(demo, &QPushButton::clicked, this, [this] { done(kDemo); });
  connect(print, &QPushButton::clicked, this, [this] { done(kPrint); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
}

int FailureProject::exec() {
  reason_->setText(ToQt(reason));
  return QDialog::exec();
}

// ---------------------------------------------------------------------------------------------

PrjParam::PrjParam(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PrjParam"));
  setWindowTitle(ToQt("Параметры нового проекта"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(Static(this, 0, "Имя проекта :"), 0, 0, 1, 2);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("id1140"));
  layout->addWidget(name_, 1, 0, 1, 2);
  layout->addWidget(Static(this, 0, "Дополнительная информация :"), 2, 0, 1, 2);
  description_ = new QPlainTextEdit(this);
  description_->setObjectName(QStringLiteral("id1071"));
  layout->addWidget(description_, 3, 0, 1, 2);
  layout->addWidget(Static(this, 0, "Дата создания проекта :"), 4, 0);
  created_ = new QDateEdit(this);
  created_->setObjectName(QStringLiteral("id1055"));
  created_->setCalendarPopup(true);
  created_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  layout->addWidget(created_, 4, 1);
  layout->addWidget(Static(this, 0, "Последняя модификация:"), 5, 0);
  modified_ = new QDateEdit(this);
  modified_->setObjectName(QStringLiteral("id1056"));
  modified_->setCalendarPopup(true);
  modified_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  layout->addWidget(modified_, 5, 1);
  auto* ok = NamedButton(this, 1, "Применить");
  ok->setDefault(true);
  auto* cancel = NamedButton(this, 2, "Отменить сохранение");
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
