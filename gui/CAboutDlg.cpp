#include "CAboutDlg.h"

#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "Controls.h"
#include "Cp1251.h"
#include "Icons.h"
#include "kplatform/MessageBox.h"
#include "kplatform/Text.h"

using kgui::NamedButton;
using kgui::ToQt;

namespace {

CAboutDlg::UrlOpener& Opener() {
  static CAboutDlg::UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

#ifdef NDEBUG
constexpr const char* kConfiguration = "Release";
#else
constexpr const char* kConfiguration = "Debug";
#endif

// The picture: a stylised bird over a bus line.
QPixmap Picture() {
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
  auto* subtitle = new QLabel(ToQt("Стенд проверки оконечных устройств мультиплексного канала"), this);
  subtitle->setWordWrap(true);
  layout->addWidget(subtitle, 1, 1);
  auto* description = new QLabel(
      ToQt("Программа предназначена для проведения тестирования опытных образцов интерфейсного "
           "модуля в режиме оконечного устройства (ОУ) по методам ГОСТ Р 51765-2001."),
      this);
  description->setWordWrap(true);
  layout->addWidget(description, 2, 0, 1, 2);
  auto* build = kgui::Named(new QLabel(ToQt(buildLine), this), 1066);
  layout->addWidget(build, 3, 0, 1, 2);
  auto* site = NamedButton(this, 1162, "Перейти на сайт");
  auto* close = NamedButton(this, 1, "Закрыть");
  close->setDefault(true);
  layout->addWidget(site, 4, 0);
  layout->addWidget(close, 4, 1, Qt::AlignRight);
  setMinimumWidth(460);
  connect(site, &QPushButton::clicked, this, &CAboutDlg::OnGoToSite);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

std::string CAboutDlg::BuildLine() {
  return std::string("Сборка : ") + kConfiguration + " | Дата : " + __DATE__ + "  | Время : " +
         __TIME__;
}

void CAboutDlg::SetUrlOpener(UrlOpener opener) {
  Opener() = opener ? std::move(opener)
                    : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

void CAboutDlg::OnGoToSite() {
  const QUrl url(QString::fromStdString(webAddress), QUrl::StrictMode);
  if (!url.isValid() || !Opener()(url)) {
    platform::MessageBox("Не удаётся открыть страницу " + webAddress, "Ошибка",
                         platform::MB_OK | platform::MB_ICONERROR);
  }
}
