// Every control of the operator interface is found by the name made from its control id
// ("id" + number), so tests and scripted answers reach a control the way its dialog knows it.
#pragma once

#include <QString>

namespace kgui {

inline QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

template <typename Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

}  // namespace kgui
