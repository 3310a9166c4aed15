// Every control of the operator interface is found by the name made from its control id
// ("id" + number), so tests and scripted answers reach a control the way its dialog knows it.
#pragma once

#include <QPushButton>
#include <QString>

#include "Cp1251.h"

namespace kgui {

inline QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

// A push button with its control id and a Windows-1251 caption. Enter in a field presses only
// the dialog's default button, never whichever button last had the focus.
inline QPushButton* NamedButton(QWidget* parent, int id, const char* caption) {
  auto* button = Named(new QPushButton(ToQt(caption), parent), id);
  button->setAutoDefault(false);
  return button;
}

}  // namespace kgui
