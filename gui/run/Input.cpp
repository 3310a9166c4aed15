/*
 * Asks the operator for one number and leaves the answer in public members. The caller sets prompt
 * and allowExclude, runs exec, and on acceptance looks at exclude before using value. A rejected
 * dialog changes neither of them.
 */
#include "Input.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Controls.h"
#include "Cp1251.h"
#include "WidgetNames.h"
#include "kengine/OperatorRequests.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::FromQt;
using kgui::NamedButton;
using kgui::StaticText;
using kgui::ToQt;

Input::Input(const std::string& channelCaption, const std::string& testName, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("Input"));
  setWindowTitle(ToQt(channelCaption + ": введите данные"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(ToQt("Тест :"), this);
  auto* groupLayout = new QVBoxLayout(group);
  testStatic_ = StaticText(group, kgui::names::input::kTest, "");
  testStatic_->setText(ToQt(testName));
  groupLayout->addWidget(testStatic_);
  layout->addWidget(group);
  promptStatic_ = StaticText(this, kgui::names::input::kPrompt, "");
  layout->addWidget(promptStatic_);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(kgui::ControlName(kgui::names::input::kValue));
  layout->addWidget(edit_);

  auto* buttons = new QHBoxLayout;
  auto* ok = NamedButton(this, kgui::names::input::kConfirm, "Подтвердить");
  ok->setDefault(true);
  excludeButton_ = NamedButton(this, kgui::names::input::kExclude, "Исключить измерение");
  auto* cancel = NamedButton(this, kgui::names::input::kCancelTest, "Отмена теста");
  buttons->addWidget(ok);
  buttons->addWidget(excludeButton_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  connect(ok, &QPushButton::clicked, this, &Input::OnOK);
  connect(excludeButton_, &QPushButton::clicked, this, &Input::OnExcludeMeasurement);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies prompt and allowExclude into the controls, so changing them while the dialog is open has
// no effect. The focus goes to the edit field so that the operator can type at once.
int Input::exec() {
  promptStatic_->setText(ToQt(prompt));
  excludeButton_->setEnabled(allowExclude);
  edit_->setFocus();
  return QDialog::exec();
}

void Input::OnOK() {
  const std::string text = FromQt(edit_->text());
  bool empty = false;
  float parsed = 0.0f;
  // Closes the dialog only for a text that parses. An empty entry is ignored without a message,
  // and a bad one is quoted in an error box; either way the dialog stays open for another try.
  if (!kengine::ParseEnteredValue(text, &parsed, &empty)) {
    if (empty) return;
    platform::MessageBox(platform::Format("Значение '%s' недействительно! ", text.c_str()),
                         "Ошибка ввода", platform::MB_OK | platform::MB_ICONERROR);
    return;
  }
  value = parsed;
  accept();
}

// Skips the parsing, so the measurement can be excluded with the field empty or unreadable, and
// value keeps what it held before.
void Input::OnExcludeMeasurement() {
  exclude = true;
  accept();
}
