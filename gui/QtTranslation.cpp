#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kgui {

QTranslator* InstallRussianTranslation(QCoreApplication& app, std::string* error) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  QLocale::setDefault(russian);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* translator = new QTranslator(&app);
  if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    if (error)
      *error = QDir(folder).filePath(QStringLiteral("qtbase_ru.qm")).toStdString() +
               ": not found or unreadable (scripts/setup installs qt6-translations-l10n)";
    delete translator;
    return nullptr;
  }
  if (!QCoreApplication::installTranslator(translator)) {
    if (error) *error = translator->filePath().toStdString() + ": Qt refused the translation";
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace kgui
