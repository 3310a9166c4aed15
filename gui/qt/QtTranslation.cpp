#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kgui {

namespace {

// What Qt's Russian catalog lacks for the widgets the program uses; asked after it.
class MissingTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    static const struct {
      const char* context;
      const char* source;
      const char16_t* russian;
    } kTexts[] = {
        {"QAbstractFileIconProvider", "Folder", u"Папка"},
        {"QAbstractFileIconProvider", "Drive", u"Диск"},
        {"QAbstractFileIconProvider", "File Folder", u"Папка"},
        {"QAbstractFileIconProvider", "Alias", u"Ссылка"},
        {"QAbstractFileIconProvider", "Shortcut", u"Ссылка"},
        {"QAbstractFileIconProvider", "Unknown", u"Неизвестно"},
    };
    if (!context || !source) return {};
    for (const auto& text : kTexts)
      if (qstrcmp(context, text.context) == 0 && qstrcmp(source, text.source) == 0)
        return QString::fromUtf16(text.russian);
    return {};
  }
};

}  // namespace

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
  // Installed first, so asked last: Qt's catalog has the say where it has a text.
  QCoreApplication::installTranslator(new MissingTexts(&app));
  if (!QCoreApplication::installTranslator(translator)) {
    if (error) *error = translator->filePath().toStdString() + ": Qt refused the translation";
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace kgui
