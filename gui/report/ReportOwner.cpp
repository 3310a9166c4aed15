#include "ReportOwner.h"

#include <QPainter>
#include <QPainterPath>

#include "ReportFont.h"

namespace kgui {

const QImage& ReportLogo() {
  static const QImage logo = [] {
    // Drawn once in black and white: a bird's outline over the bench's name, framed.
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(2, 2, kLogoWidth - 5, kLogoHeight - 5);
    QPainterPath bird;
    bird.moveTo(20, 45);
    bird.cubicTo(45, 15, 70, 15, 95, 35);
    bird.cubicTo(120, 15, 150, 12, 190, 30);
    bird.cubicTo(150, 28, 125, 40, 105, 55);
    bird.lineTo(95, 48);
    bird.lineTo(85, 55);
    bird.cubicTo(65, 40, 45, 38, 20, 45);
    painter.fillPath(bird, Qt::black);
    painter.setPen(Qt::black);
    QFont font(ReportFontFamily());
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 56, kLogoWidth, 34), Qt::AlignCenter, QStringLiteral("KESTRIN"));
    painter.end();
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  }();
  return logo;
}

}  // namespace kgui
