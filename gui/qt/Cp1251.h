// The one place where the system's Windows-1251 texts cross into Qt and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kgui {

QString ToQt(std::string_view cp1251);
// Characters that Windows-1251 lacks become '?'.
std::string FromQt(const QString& text);

}  // namespace kgui
