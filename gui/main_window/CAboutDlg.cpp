/*
 * Builds the about box in its constructor, top to bottom in one grid, and answers its two buttons:
 * one closes the box, the other passes the web address to an opener function. The opener is a
 * single value shared by all boxes and kept outside the class, so SetUrlOpener works before a box
 * exists. Failing to open the page is reported in a message box and leaves the about box open.
 */
#include "CAboutDlg.h"

#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cstdlib>

#include "Controls.h"
#include "Cp1251.h"
#include "Icons.h"
#include "WidgetNames.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::NamedButton;
using kgui::ToQt;

namespace {

// A function-local static is made on first use, so it is ready even for a caller that runs during
// static initialisation.
CAboutDlg::UrlOpener& Opener() {
  static CAboutDlg::UrlOpener opener = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return opener;
}

// The build's own configuration (Release, RelWithDebInfo, Debug, ...), as the build names it.
#ifdef KESTRIN_BUILD_TYPE
constexpr const char* kConfiguration = KESTRIN_BUILD_TYPE;
#else
constexpr const char* kConfiguration = "";
#endif

// The compiler's "Mmm dd yyyy" as "dd.mm.yyyy".
std::string RussianDate(const char* compiled) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string text = compiled;
  // Stays 0 for an unknown month name. "Mar  5 2024" gives "05.03.2024": atoi skips the blank the
  // compiler puts before a one-digit day.
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (text.compare(0, 3, kMonths[i]) == 0) month = i + 1;
  // The lengths are tested first because substr throws when its start lies beyond the end; a text
  // too short gives 0.
  const int day = text.size() >= 6 ? std::atoi(text.substr(4, 2).c_str()) : 0;
  const int year = text.size() >= 11 ? std::atoi(text.substr(7, 4).c_str()) : 0;
  return platform::Format("%2.2d.%2.2d.%4.4d", day, month, year);
}

// The picture: a stylised bird over a bus line.
QPixmap Picture() {
  // A pixmap needs a running QGuiApplication, so the picture is drawn while a box is being built
  // and not kept as a global.
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(20, 60, 140), 3));
  painter.drawLine(4, 52, 60, 52);
  painter.setBrush(QColor(30, 90, 180));
  const QPointF bird[] = {{8, 30}, {30, 22}, {56, 8}, {38, 30}, {50, 40}, {28, 34}};
  painter.drawPolygon(bird, 6);
  return pixmap;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), buildLine(BuildLine()) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(ToQt("О программе ..."));
  auto* layout = new QGridLayout(this);
  auto* picture = new QLabel(this);
  picture->setPixmap(Picture());
  layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
  auto* title = new QLabel(QStringLiteral("Kestrin"), this);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  layout->addWidget(title, 0, 1);
  auto* subtitle =
      new QLabel(ToQt("Стенд проверки оконечных устройств мультиплексного канала"), this);
  subtitle->setWordWrap(true);
  layout->addWidget(subtitle, 1, 1);
  auto* description = new QLabel(
      ToQt("Программа предназначена для проведения тестирования опытных образцов интерфейсного "
           "модуля в режиме оконечного устройства (ОУ) по методам ГОСТ Р 51765-2001."),
      this);
  description->setWordWrap(true);
  layout->addWidget(description, 2, 0, 1, 2);
  auto* build = kgui::Named(new QLabel(ToQt(buildLine), this), kgui::names::about::kBuild);
  layout->addWidget(build, 3, 0, 1, 2);
  auto* site = NamedButton(this, kgui::names::about::kSite, "Перейти на сайт");
  auto* close = NamedButton(this, kgui::names::about::kClose, "Закрыть");
  close->setDefault(true);
  layout->addWidget(site, 4, 0);
  layout->addWidget(close, 4, 1, Qt::AlignRight);
  setMinimumWidth(460);
  connect(site, &QPushButton::clicked, this, &CAboutDlg::OnGoToSite);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

std::string CAboutDlg::BuildLine() {
  return std::string("Сборка : ") + (*kConfiguration ? kConfiguration : "без типа") +
         " | Дата : " + RussianDate(__DATE__) + "  | Время : " + __TIME__;
}

void CAboutDlg::SetUrlOpener(UrlOpener opener) {
  // An empty function puts the desktop's browser back, so the stored opener stays callable.
  Opener() =
      opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void CAboutDlg::OnGoToSite() {
  // StrictMode rejects a malformed address instead of repairing it, and the opener is then not
  // called; both failures end in the same box.
  const QUrl url(QString::fromStdString(webAddress), QUrl::StrictMode);
  if (!url.isValid() || !Opener()(url)) {
    platform::MessageBox("Не удаётся открыть страницу " + webAddress, "Ошибка",
                         platform::MB_OK | platform::MB_ICONERROR);
  }
}
