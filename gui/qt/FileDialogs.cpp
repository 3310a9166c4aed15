/*
 * Switches a file dialog to Qt's own widgets and puts a proxy model over its file list that
 * rewords the size, type and date cells, passing everything else through unchanged.
 */
#include "FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace kgui {

namespace {

// The columns of Qt's file list: name, size, type, date.
constexpr int kSize = 1, kType = 2, kDate = 3;

// Divides by 1024 until the value drops below it or the last unit is reached, so larger sizes stay
// in ТБ and the index stays inside kUnits. One decimal is kept below 10: 1536 bytes give "1,5 КБ",
// 10240 give "10 КБ".
QString SizeText(qint64 bytes) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  if (bytes < 1024) return QStringLiteral("%1 ").arg(bytes) + QStringLiteral(u"байт");
  static const char16_t* const kUnits[] = {u"КБ", u"МБ", u"ГБ", u"ТБ"};
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 0;
  while (value >= 1024.0 && unit < 3) {
    value /= 1024.0;
    ++unit;
  }
  return russian.toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') +
         QString::fromUtf16(kUnits[unit]);
}

class RussianFileList : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
      return QIdentityProxyModel::data(index, role);
    // The file system model understands only its own indexes, so the proxy's index is translated
    // before asking it.
    const QModelIndex source = mapToSource(index);
    switch (index.column()) {
      case kSize: return files->isDir(source) ? QString() : SizeText(files->size(source));
      case kType:
        if (files->isDir(source)) return QStringLiteral(u"Папка");
        break;
      case kDate:
        return QLocale(QLocale::Russian, QLocale::Russia)
            .toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
      default: break;
    }
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

void MakeRussian(QFileDialog& dialog) {
  // Must come first: the proxy and the sidebar lookup below work only on Qt's own widgets. The
  // dialog owns the proxy as its parent.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setProxyModel(new RussianFileList(&dialog));
  // Room for the Russian names of the places ("Компьютер") beside the list.
  if (auto* places = dialog.findChild<QWidget*>(QStringLiteral("sidebar")))
    places->setMinimumWidth(140);
}

}  // namespace kgui
