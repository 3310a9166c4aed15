#include "ReportFont.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QStringList>

namespace kgui {

QString ReportFontFamily() {
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kReportFontFile));
    const QStringList families =
        id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family()
                              : families.front();
  }();
  return family;
}

QFont ReportFont(const QPaintDevice* device) {
  QFont font(ReportFontFamily());
  font.setPointSize(kReportFontPoints);
  font.setStyleHint(QFont::TypeWriter);
  // Glyph positions from the outlines at the device's resolution, not from screen hinting.
  font.setHintingPreference(QFont::PreferNoHinting);
  return QFont(font, device);
}

}  // namespace kgui
