/*
 * Paints each picture anew on a transparent pixmap and hands it back; nothing is cached or shared
 * between calls. SmallImage turns an index into either a lettered tag or a result mark, and
 * ModeCodeImage reuses two of those marks. QPixmap needs a QGuiApplication, so none of these
 * functions may be called before one exists.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace kgui {
namespace {

// A new QPixmap starts with undefined pixels, so without the fill the shapes would sit on leftover
// data.
QPixmap Blank(int w, int h) {
  QPixmap pixmap(w, h);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A coloured tag with a letter: the kinds of test groups.
QPixmap Tag(QColor colour, const QString& letter) {
  QPixmap pixmap = Blank(32, 16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(colour.darker(150));
  // The half-pixel offsets put the one-pixel outline on pixel centres, so antialiasing leaves its
  // straight edges sharp: it spans columns 8 to 23, the middle half of the 32.
  p.drawRoundedRect(QRectF(8.5, 1.5, 15, 13), 3, 3);
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(8, 1, 16, 14), Qt::AlignCenter, letter);
  return pixmap;
}

QPixmap Mark(int state) {
  QPixmap pixmap = Blank(32, 16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (state) {
    case 0:  // not run: a dash
      p.setPen(QPen(Qt::darkGray, 2));
      p.drawLine(11, 8, 21, 8);
      break;
    case 1:  // passed: a green tick
      p.setPen(QPen(QColor(0, 150, 0), 2.5));
      p.drawPolyline(QPolygonF({QPointF(10, 8), QPointF(14, 12), QPointF(22, 3)}));
      break;
    case 2:  // failed: a red cross
      p.setPen(QPen(QColor(200, 0, 0), 2.5));
      p.drawLine(11, 3, 21, 13);
      p.drawLine(21, 3, 11, 13);
      break;
    case 3:  // excluded: a grey cross
      p.setPen(QPen(Qt::gray, 2));
      p.drawLine(12, 4, 20, 12);
      p.drawLine(20, 4, 12, 12);
      break;
    case 4: {  // partly excluded: a green question mark
      p.setPen(QColor(0, 150, 0));
      QFont font = p.font();
      font.setPixelSize(14);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRect(8, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    default: {  // execution failure
      p.setPen(QColor(200, 0, 0));
      QFont font = p.font();
      font.setPixelSize(14);
      font.setBold(true);
      p.setFont(font);
      p.drawText(QRect(8, 0, 16, 16), Qt::AlignCenter, QStringLiteral("!"));
      break;
    }
  }
  return pixmap;
}

}  // namespace

QPixmap SmallImage(int index) {
  switch (index) {
    case 1: return Tag(QColor(200, 120, 0), QStringLiteral(u"Э"));
    case 3: return Tag(QColor(0, 90, 180), QStringLiteral(u"П"));
    case 5: return Tag(QColor(120, 0, 160), QStringLiteral(u"Ш"));
    case 7: return Tag(QColor(0, 130, 110), QStringLiteral(u"Σ"));
    case 18: return Tag(Qt::gray, QStringLiteral(u"—"));
    case 9: return Tag(QColor(90, 110, 130), QStringLiteral(u"Т"));
    default:
      // Index 12 gives state 0, the dash, and 17 gives state 5, the exclamation mark. Without the
      // range check an unlisted index such as 2 would reach Mark's default and look like an
      // execution failure.
      if (index >= 12 && index <= 17) return Mark(index - 12);
      return Blank(32, 16);
  }
}

// A change to states 1 or 2 in Mark alters these images as well as the tree's.
QPixmap ModeCodeImage(bool permitted) { return Mark(permitted ? 1 : 2); }

QPixmap StateGlyph(bool collapsed) {
  QPixmap pixmap = Blank(16, 16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  p.drawLine(QPointF(5, 8), QPointF(11, 8));
  // The horizontal bar serves both glyphs; this stroke crosses it at the circle's centre (8, 8) to
  // make the plus.
  if (collapsed) p.drawLine(QPointF(8, 5), QPointF(8, 11));
  return pixmap;
}

QPixmap RunStateIcon(RunIcon which) {
  QPixmap pixmap = Blank(32, 32);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // There is no default, so a RunIcon value added without a case would give a fully transparent
  // icon.
  switch (which) {
    case RunIcon::Running:
      p.setBrush(QColor(0, 170, 0));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({QPointF(8, 4), QPointF(28, 16), QPointF(8, 28)}));
      break;
    case RunIcon::Paused:
      p.setBrush(QColor(220, 160, 0));
      p.setPen(Qt::NoPen);
      p.drawRect(7, 5, 7, 22);
      p.drawRect(18, 5, 7, 22);
      break;
    case RunIcon::Idle:
      p.setBrush(QColor(150, 150, 150));
      p.setPen(Qt::NoPen);
      p.drawRoundedRect(6, 6, 20, 20, 3, 3);
      break;
  }
  return pixmap;
}

}  // namespace kgui
