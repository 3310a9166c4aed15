// The one place where the system's Windows-1251 texts cross into Qt and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kgui {

// A name the system gave, held as platform::ProgramPath holds it, shows as the system spells it.
QString ToQt(std::string_view cp1251);
// Characters that Windows-1251 lacks become '?'.
std::string FromQt(const QString& text);
// A file's path from Qt (a file dialog, a dropped file, a path field) as the program holds a
// path (platform::ProgramPath): nothing of the name is lost, so it opens the file chosen.
std::string PathFromQt(const QString& path);

}  // namespace kgui
