// Qt's own texts (standard buttons, file dialogs, the date picker) in the language the rest of
// the program speaks.
#pragma once

#include <string>

class QCoreApplication;
class QTranslator;

namespace kgui {

// Makes Russian the default locale (month and day names of the date pickers) and loads Qt's
// Russian translation into app, with the few texts of the widgets in use that its catalog
// lacks (the file list's "Folder"). Answers the installed translator (app owns it), or null with
// the file looked for and why in *error when the translation cannot be loaded; the locale is
// set either way.
QTranslator* InstallRussianTranslation(QCoreApplication& app, std::string* error);

}  // namespace kgui
