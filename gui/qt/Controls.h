// Every control of the operator interface is found by the name made from its control id
// ("id" + number; the ids are named in WidgetNames.h), so tests and scripted answers reach a
// control the way its dialog knows it.
#pragma once

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include "Cp1251.h"
#include "WidgetNames.h"

namespace kgui {

inline QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

// A wrapping text label; named by its control id unless the id is 0 (a label nobody reads).
inline QLabel* StaticText(QWidget* parent, int id, const char* caption) {
  auto* label = new QLabel(ToQt(caption), parent);
  if (id) label->setObjectName(ControlName(id));
  label->setWordWrap(true);
  return label;
}

// A push button with its control id and a Windows-1251 caption. Enter in a field presses only
// the dialog's default button, never whichever button last had the focus.
inline QPushButton* NamedButton(QWidget* parent, int id, const char* caption) {
  auto* button = Named(new QPushButton(ToQt(caption), parent), id);
  button->setAutoDefault(false);
  return button;
}

// The closing row of a settings dialog, at the right under its content: the confirming button
// (control 1, the default) and "Отмена" (control 2, which rejects the dialog). Answers the
// confirming button for the dialog to connect to its own handler.
inline QPushButton* AddConfirmRow(QDialog* dialog, QBoxLayout* layout, const char* caption) {
  auto* buttons = new QHBoxLayout;
  auto* confirm = NamedButton(dialog, names::kOk, caption);
  confirm->setDefault(true);
  auto* cancel = NamedButton(dialog, names::kCancel, "Отмена");
  buttons->addStretch(1);
  buttons->addWidget(confirm);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return confirm;
}

}  // namespace kgui
