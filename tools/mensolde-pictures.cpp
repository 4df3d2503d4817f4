// Draws every picture the program reads, so that they can be changed here and rebuilt:
//   mens1tree.bmp        16 icons of 16 x 16 for the unit chooser, purple as the key colour
//   mens1tree@2x.bmp     the same drawn at 32 x 32, for screens that scale by two
//   mens1background.bmp  the dark "blueprint" background of the windows
//   mens1.bmp            the logo of the about box; mens1@2x.bmp at twice the size
//   glyphs/*.png         the button pictures, 16 x 16, and glyphs/*@2x.png at 32 x 32
//   mensolde.png         the program icon (256 x 256)
// Usage: mensolde-pictures FOLDER

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

const QColor Key(128, 0, 128);  // transparent in the chooser's image list
const QColor PaleGreen(182, 241, 196);
const QColor Navy(0, 0, 128);
const QColor Ink(40, 40, 40);

using Painting = std::function<void(QPainter&)>;

QImage Transparent(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// A picture designed on w x h pixels, drawn at `scale` times that size.
QImage Paint(int w, int h, const Painting& paint, int scale = 1) {
  QImage img = Transparent(w * scale, h * scale);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (scale != 1) p.scale(scale, scale);
  paint(p);
  return img;
}

QPen Pen(const QColor& c, qreal width = 1) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// ---------------------------------------------------------------- the emblem
// A pair of compasses forming the letter M inside a circle: two dividers side by side,
// hinges as the M's upper corners, the inner legs meeting in the M's middle point.
void DrawEmblem(QPainter& p, const QRectF& box) {
  p.save();
  p.translate(box.topLeft());
  p.scale(box.width(), box.height());  // unit square from here on
  p.setRenderHint(QPainter::Antialiasing);

  QRadialGradient disc(QPointF(0.42, 0.38), 0.62);
  disc.setColorAt(0, QColor(28, 104, 160));
  disc.setColorAt(1, QColor(8, 42, 82));
  p.setPen(QPen(QColor(214, 176, 72), 0.05));
  p.setBrush(disc);
  p.drawEllipse(QRectF(0.04, 0.04, 0.92, 0.92));
  p.setPen(QPen(QColor(120, 90, 30), 0.012));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(0.085, 0.085, 0.83, 0.83));

  auto leg = [&](QPointF hinge, QPointF tip) {
    const QPointF d = tip - hinge;
    const qreal len = std::sqrt(d.x() * d.x() + d.y() * d.y());
    const QPointF n(-d.y() / len, d.x() / len);  // normal
    const qreal w = 0.042;
    QPolygonF body;
    const QPointF neck = hinge + d * 0.86;
    body << hinge + n * w << neck + n * (w * 0.45) << neck - n * (w * 0.45) << hinge - n * w;
    QLinearGradient steel(hinge + n * w, hinge - n * w);
    steel.setColorAt(0, QColor(250, 250, 252));
    steel.setColorAt(1, QColor(170, 178, 190));
    p.setPen(QPen(QColor(30, 36, 48), 0.012, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(steel);
    p.drawPolygon(body);
    p.setPen(QPen(QColor(30, 36, 48), 0.022, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(neck, tip);  // the needle
  };
  const QPointF leftHinge(0.35, 0.26), rightHinge(0.65, 0.26);
  const QPointF leftFoot(0.25, 0.76), middle(0.5, 0.66), rightFoot(0.75, 0.76);
  leg(leftHinge, leftFoot);
  leg(leftHinge, middle);
  leg(rightHinge, middle);
  leg(rightHinge, rightFoot);
  for (const QPointF& h : {leftHinge, rightHinge}) {
    p.setPen(QPen(QColor(30, 36, 48), 0.012));
    p.setBrush(QColor(120, 90, 30));
    p.drawRect(QRectF(h.x() - 0.014, h.y() - 0.1, 0.028, 0.07));  // handle
    QRadialGradient brass(h - QPointF(0.015, 0.015), 0.06);
    brass.setColorAt(0, QColor(255, 230, 140));
    brass.setColorAt(1, QColor(184, 134, 40));
    p.setBrush(brass);
    p.drawEllipse(h, 0.052, 0.052);
    p.setBrush(QColor(60, 44, 10));
    p.drawEllipse(h, 0.012, 0.012);
  }
  p.restore();
}

// ---------------------------------------------------------------- tree icons
// Each icon is drawn on 16 x 16 pixels with pixel centres at .5.
void RuleIcon(QPainter& p, const QColor& wood, const QColor& edge) {
  p.save();
  p.translate(8, 8);
  p.rotate(-35);
  p.setPen(Pen(edge));
  p.setBrush(wood);
  p.drawRect(QRectF(-7.5, -2.5, 15, 5));
  p.setPen(Pen(QColor(30, 30, 30), 0.8));
  for (int i = -6; i <= 6; i += 2) p.drawLine(QPointF(i, -2.5), QPointF(i, i % 4 == 0 ? 0.5 : -0.8));
  p.setBrush(QColor(30, 30, 30));
  p.setPen(Qt::NoPen);
  for (qreal x : {-2.5, 2.5}) p.drawEllipse(QPointF(x, 1.4), 0.7, 0.7);  // the joints
  p.restore();
}

void MetreIcon(QPainter& p) {
  QLinearGradient metal(0, 5, 0, 11);
  metal.setColorAt(0, QColor(245, 245, 250));
  metal.setColorAt(0.5, QColor(175, 180, 190));
  metal.setColorAt(1, QColor(120, 125, 135));
  p.setPen(Pen(QColor(50, 50, 60)));
  p.setBrush(metal);
  p.drawRect(QRectF(0.5, 5.5, 15, 5));
  p.setPen(Pen(QColor(200, 20, 20), 1.2));
  p.drawLine(QPointF(2.5, 6), QPointF(2.5, 10));
  p.drawLine(QPointF(13.5, 6), QPointF(13.5, 10));
  p.setPen(Pen(QColor(60, 60, 70), 0.8));
  p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void Badge(QPainter& p, const QColor& colour) {
  p.setPen(Pen(colour.darker(150)));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
}

void Highlight(QPainter& p) {
  p.setPen(Pen(QColor(60, 110, 200)));
  p.setBrush(QColor(190, 215, 250));
  p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
}

void TreeIcon(QPainter& p, int index) {
  const QColor stone(232, 218, 184), stoneEdge(110, 92, 60);
  switch (index) {
    case 0: {  // metric: a ruler with millimetre ticks
      p.setPen(Pen(QColor(30, 30, 30)));
      p.setBrush(QColor(252, 250, 238));
      p.drawRect(QRectF(0.5, 4.5, 15, 7));
      for (int x = 1; x <= 14; x += 2) {
        const bool major = (x - 1) % 6 == 0;
        p.setPen(Pen(major ? QColor(20, 20, 20) : QColor(120, 120, 120), major ? 1 : 0.7));
        p.drawLine(QPointF(x + 0.5, 5), QPointF(x + 0.5, major ? 8.5 : 6.5));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 30, 30));
      p.drawRect(QRectF(1, 10, 7, 1.5));
      break;
    }
    case 1: {  // antiquity: a Doric column
      p.setPen(Pen(stoneEdge));
      p.setBrush(stone);
      p.drawRect(QRectF(2.5, 1.5, 11, 2));    // abacus
      p.drawPolygon(QPolygonF({QPointF(3.5, 3.5), QPointF(12.5, 3.5), QPointF(10.5, 5.5), QPointF(5.5, 5.5)}));
      p.drawRect(QRectF(5.5, 5.5, 5, 7));     // shaft
      p.drawRect(QRectF(3.5, 12.5, 9, 2));    // stylobate
      p.setPen(Pen(stoneEdge.lighter(130), 0.8));
      p.drawLine(QPointF(7, 6.5), QPointF(7, 11.5));
      p.drawLine(QPointF(9, 6.5), QPointF(9, 11.5));
      break;
    }
    case 2: {  // Byzantium and the Middle Ages: a pointed window
      QPainterPath arch;
      arch.moveTo(3, 15);
      arch.lineTo(3, 8);
      arch.quadTo(3, 3, 8, 1);
      arch.quadTo(13, 3, 13, 8);
      arch.lineTo(13, 15);
      arch.closeSubpath();
      p.setPen(Pen(QColor(80, 80, 86), 1.4));
      p.setBrush(QColor(70, 120, 205));
      p.drawPath(arch);
      p.setPen(Pen(QColor(80, 80, 86), 1));
      p.drawLine(QPointF(8, 5), QPointF(8, 15));
      p.setBrush(QColor(230, 200, 60));
      p.drawEllipse(QPointF(8, 5.5), 1.6, 1.6);
      break;
    }
    case 3: {  // German lands: a half-timbered gable
      const QColor timber(92, 52, 22);
      p.setPen(Pen(timber));
      p.setBrush(QColor(246, 240, 222));
      p.drawPolygon(QPolygonF({QPointF(2.5, 15.5), QPointF(2.5, 8), QPointF(8, 2.5), QPointF(13.5, 8), QPointF(13.5, 15.5)}));
      p.setPen(Pen(QColor(160, 50, 34), 1.6));
      p.drawLine(QPointF(1, 9), QPointF(8, 1.5));
      p.drawLine(QPointF(8, 1.5), QPointF(15, 9));
      p.setPen(Pen(timber, 1.1));
      p.drawLine(QPointF(2.5, 11.5), QPointF(13.5, 11.5));
      p.drawLine(QPointF(8, 3), QPointF(8, 15.5));
      p.drawLine(QPointF(2.5, 15.5), QPointF(8, 11.5));
      p.drawLine(QPointF(13.5, 15.5), QPointF(8, 11.5));
      p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
      break;
    }
    case 4: {  // western and southern Europe: a dome
      p.setPen(Pen(stoneEdge));
      p.setBrush(stone);
      p.drawRect(QRectF(2.5, 11.5, 11, 4));
      QPainterPath dome;
      dome.moveTo(2.5, 11.5);
      dome.cubicTo(2.5, 4.5, 13.5, 4.5, 13.5, 11.5);
      dome.closeSubpath();
      p.setBrush(QColor(204, 96, 52));
      p.drawPath(dome);
      p.setPen(Pen(QColor(250, 235, 215), 0.8));
      p.drawLine(QPointF(8, 6.5), QPointF(8, 11));
      p.drawLine(QPointF(5.5, 7.8), QPointF(4.8, 11));
      p.drawLine(QPointF(10.5, 7.8), QPointF(11.2, 11));
      p.setPen(Pen(stoneEdge));
      p.setBrush(QColor(250, 250, 245));
      p.drawRect(QRectF(6.5, 2.5, 3, 3));  // lantern
      p.drawLine(QPointF(8, 0.5), QPointF(8, 2.5));
      break;
    }
    case 5: {  // orient and Asia: a pagoda
      const QColor roof(196, 34, 30), wall(120, 70, 36);
      p.setPen(Pen(wall.darker(140)));
      p.setBrush(wall);
      p.drawRect(QRectF(5.5, 12.5, 5, 3));
      p.drawRect(QRectF(6.5, 8.5, 3, 2.5));
      p.setPen(Pen(roof.darker(150)));
      p.setBrush(roof);
      auto tier = [&](qreal y, qreal half) {
        QPainterPath t;
        t.moveTo(8 - half, y + 2);
        t.quadTo(8 - half * 0.6, y + 1.2, 8 - half * 0.45, y);
        t.lineTo(8 + half * 0.45, y);
        t.quadTo(8 + half * 0.6, y + 1.2, 8 + half, y + 2);
        t.closeSubpath();
        p.drawPath(t);
      };
      tier(10.5, 7.5);
      tier(6.5, 5.5);
      tier(2.5, 3.5);
      p.drawLine(QPointF(8, 0.5), QPointF(8, 2.5));
      break;
    }
    case 6:  // a unit: a folding rule
      RuleIcon(p, QColor(246, 206, 52), QColor(130, 96, 0));
      break;
    case 7: {  // northern and eastern Europe: a fir
      p.setPen(Pen(QColor(96, 60, 28)));
      p.setBrush(QColor(120, 76, 36));
      p.drawRect(QRectF(7, 12.5, 2, 3));
      p.setPen(Pen(QColor(18, 80, 36)));
      p.setBrush(QColor(40, 134, 62));
      for (int i = 0; i < 3; ++i) {
        const qreal top = 0.5 + i * 3.5, half = 3.5 + i * 1.6;
        p.drawPolygon(QPolygonF({QPointF(8, top), QPointF(8 + half, top + 5.5), QPointF(8 - half, top + 5.5)}));
      }
      break;
    }
    case 8:  // the base unit: the metre bar with its two defining marks
      MetreIcon(p);
      break;
    case 9: {  // a closed folder
      p.setPen(Pen(QColor(150, 110, 20)));
      p.setBrush(QColor(240, 196, 80));
      p.drawRect(QRectF(1.5, 3.5, 5, 2));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      break;
    }
    case 10:  // a unit, selected
      Highlight(p);
      RuleIcon(p, QColor(250, 214, 60), QColor(130, 96, 0));
      break;
    case 11:  // the base unit, selected
      Highlight(p);
      MetreIcon(p);
      break;
    case 12:  // factor: metres per unit
      Badge(p, QColor(42, 92, 176));
      p.setPen(Pen(Qt::white, 2));
      p.drawLine(QPointF(5, 5), QPointF(11, 11));
      p.drawLine(QPointF(11, 5), QPointF(5, 11));
      break;
    case 13:  // offset: metres added
      Badge(p, QColor(40, 140, 64));
      p.setPen(Pen(Qt::white, 2));
      p.drawLine(QPointF(8, 4), QPointF(8, 12));
      p.drawLine(QPointF(4, 8), QPointF(12, 8));
      break;
    case 14:  // subdivisions
      Badge(p, QColor(222, 128, 30));
      p.setPen(Pen(Qt::white, 1.3));
      p.drawLine(QPointF(3.5, 11), QPointF(12.5, 11));
      for (qreal x : {3.5, 5.75, 8.0, 10.25, 12.5})
        p.drawLine(QPointF(x, 11), QPointF(x, x == 8.0 || x == 3.5 || x == 12.5 ? 5 : 8));
      break;
    default:  // spare
      Badge(p, QColor(130, 130, 136));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(8, 8), 2, 2);
      break;
  }
}

// An icon over the key colour: pixels that the drawing covers well become opaque (blended
// with white, the tree's usual background), the rest the key, so no purple fringe appears.
void PutOnKey(QImage& strip, const QImage& icon, int left) {
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QRgb px = icon.pixel(x, y);  // unpremultiplied
      const int a = qAlpha(px);
      QColor c = Key;
      if (a >= 96) {
        auto mix = [a](int v) { return (v * a + 255 * (255 - a)) / 255; };
        c = QColor(mix(qRed(px)), mix(qGreen(px)), mix(qBlue(px)));
        if (c == Key) c = QColor(129, 0, 128);
      }
      strip.setPixelColor(left + x, y, c);
    }
  }
}

QImage TreeStrip(int scale) {
  constexpr int Count = 16;
  const int size = 16 * scale;
  QImage strip(size * Count, size, QImage::Format_RGB32);
  strip.fill(Key);
  for (int i = 0; i < Count; ++i)
    PutOnKey(strip, Paint(16, 16, [i](QPainter& p) { TreeIcon(p, i); }, scale), size * i);
  return strip;
}

// ---------------------------------------------------------------- background
// Dark blueprint with a faint drawing grid: the windows write white, pale green and lime
// text straight onto it. Stretched over windows of any shape, so it stays quiet.
QImage Background() {
  constexpr int Size = 256;
  QImage img(Size, Size, QImage::Format_RGB32);
  uint32_t seed = 20240611u;  // fixed, so that a rebuild gives the same file
  auto noise = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 24) % 7) - 3;
  };
  for (int y = 0; y < Size; ++y) {
    for (int x = 0; x < Size; ++x) {
      const double t = (x + y) / (2.0 * (Size - 1));
      double r = 38 - 14 * t, g = 66 - 22 * t, b = 98 - 28 * t;
      const bool major = x % 64 == 0 || y % 64 == 0;
      const bool minor = x % 16 == 0 || y % 16 == 0;
      const double line = major ? 0.16 : minor ? 0.07 : 0.0;
      r += (130 - r) * line;
      g += (170 - g) * line;
      b += (210 - b) * line;
      const int n = noise();
      img.setPixel(x, y, qRgb(qBound(0, int(r) + n, 255), qBound(0, int(g) + n, 255), qBound(0, int(b) + n, 255)));
    }
  }
  return img;
}

// ---------------------------------------------------------------- logo
// The emblem stands for the "M"; the lettering beside it completes the name. At scale 2 the
// same logo for screens that scale by two, drawn, not enlarged.
QImage Logo(int scale = 1) {
  constexpr int W = 198, H = 80;
  QImage img(W * scale, H * scale, QImage::Format_RGB32);
  QPainter p(&img);
  p.scale(scale, scale);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient plate(0, 0, 0, H);
  plate.setColorAt(0, QColor(22, 60, 100));
  plate.setColorAt(1, QColor(10, 36, 66));
  p.fillRect(img.rect(), plate);
  p.setPen(QPen(PaleGreen, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, W - 1, H - 1));
  DrawEmblem(p, QRectF(5, 5, 70, 70));
  const QRectF textBox(76, 8, W - 82, 46);
  QFont font(QStringLiteral("DejaVu Serif"));
  font.setBold(true);
  for (int size = 34; size > 10; --size) {  // the largest size that fits, whatever the font
    font.setPixelSize(size);
    if (QFontMetricsF(font).horizontalAdvance(QStringLiteral("ensolde")) <= textBox.width()) break;
  }
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("ensolde"));
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(11);
  p.setFont(small);
  p.setPen(PaleGreen);
  p.drawText(QRectF(78, 54, W - 82, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("historische Maße"));
  p.end();
  return img;
}

// ---------------------------------------------------------------- glyphs
void ListLines(QPainter& p) {  // a small table
  p.setPen(Pen(QColor(60, 60, 70)));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(1.5, 1.5, 9, 12));
  p.setPen(Pen(QColor(90, 110, 150), 1));
  for (int y = 4; y <= 12; y += 2) p.drawLine(QPointF(3, y + 0.5), QPointF(9, y + 0.5));
}

void CornerBadge(QPainter& p, const QColor& colour) {
  p.setPen(Pen(colour.darker(150)));
  p.setBrush(colour);
  p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
  p.setPen(Pen(Qt::white, 1.5));
}

struct GlyphSpec {
  const char* name;
  Painting paint;
};

const GlyphSpec Glyphs[] = {
    {"menue",  // the main menu: three bars
     [](QPainter& p) {
       p.setPen(Pen(Navy, 2.2));
       for (qreal y : {4.0, 8.0, 12.0}) p.drawLine(QPointF(2.5, y), QPointF(13.5, y));
     }},
    {"messen",  // measure a drawing: a screen with a measured line
     [](QPainter& p) {
       p.setPen(Pen(QColor(50, 50, 60)));
       p.setBrush(QColor(225, 235, 245));
       p.drawRect(QRectF(0.5, 1.5, 15, 11));
       p.drawLine(QPointF(5, 14.5), QPointF(11, 14.5));
       p.setPen(Pen(QColor(200, 20, 20), 1.4));
       p.drawLine(QPointF(3, 10), QPointF(13, 4));
       p.setPen(Pen(QColor(200, 20, 20), 1));
       p.drawLine(QPointF(1.8, 8), QPointF(4.2, 12));
       p.drawLine(QPointF(11.8, 2), QPointF(14.2, 6));
     }},
    {"dreisatz",  // rule of three: two similar triangles
     [](QPainter& p) {
       p.setPen(Pen(Navy));
       p.setBrush(QColor(160, 190, 240));
       p.drawPolygon(QPolygonF({QPointF(0.5, 14.5), QPointF(6.5, 14.5), QPointF(0.5, 9.5)}));
       p.setBrush(QColor(250, 210, 90));
       p.drawPolygon(QPolygonF({QPointF(5.5, 14.5), QPointF(15.5, 14.5), QPointF(5.5, 1.5)}));
     }},
    {"rechner",  // pocket calculator
     [](QPainter& p) {
       p.setPen(Pen(QColor(40, 40, 50)));
       p.setBrush(QColor(120, 124, 136));
       p.drawRoundedRect(QRectF(2.5, 0.5, 11, 15), 1.5, 1.5);
       p.setBrush(QColor(150, 230, 150));
       p.drawRect(QRectF(4.5, 2.5, 7, 3));
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       for (int r = 0; r < 3; ++r)
         for (int c = 0; c < 3; ++c) p.drawRect(QRectF(4.5 + c * 2.5, 7.5 + r * 2.5, 1.6, 1.6));
     }},
    {"optionen",  // settings: three sliders
     [](QPainter& p) {
       const qreal knobs[] = {10.5, 5.5};
       for (int i = 0; i < 2; ++i) {
         const qreal y = 4.5 + i * 7;
         p.setPen(Pen(QColor(60, 60, 70), 2));
         p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
         p.setPen(Pen(Navy));
         p.setBrush(QColor(250, 210, 90));
         p.drawRoundedRect(QRectF(knobs[i] - 2.5, y - 3.5, 5, 7), 1, 1);
       }
     }},
    {"tauschen",  // exchange the units: two opposite arrows
     [](QPainter& p) {
       p.setPen(Pen(QColor(0, 110, 0), 1.8));
       p.setBrush(QColor(0, 110, 0));
       p.drawLine(QPointF(1.5, 5), QPointF(12, 5));
       p.drawPolygon(QPolygonF({QPointF(15, 5), QPointF(11, 2), QPointF(11, 8)}));
       p.setPen(Pen(QColor(180, 30, 30), 1.8));
       p.setBrush(QColor(180, 30, 30));
       p.drawLine(QPointF(14.5, 11), QPointF(4, 11));
       p.drawPolygon(QPolygonF({QPointF(1, 11), QPointF(5, 8), QPointF(5, 14)}));
     }},
    {"gleich",  // equal units: two identical rules as an equals sign
     [](QPainter& p) {
       for (qreal y : {3.5, 9.5}) {
         p.setPen(Pen(QColor(130, 96, 0)));
         p.setBrush(QColor(246, 206, 52));
         p.drawRect(QRectF(1.5, y, 13, 3.5));
         p.setPen(Pen(QColor(30, 30, 30), 0.8));
         for (int x = 3; x <= 13; x += 2) p.drawLine(QPointF(x + 0.5, y), QPointF(x + 0.5, y + 1.6));
       }
     }},
    {"plus",  // table of further values
     [](QPainter& p) {
       ListLines(p);
       CornerBadge(p, QColor(40, 140, 64));
       p.drawLine(QPointF(11.5, 9.3), QPointF(11.5, 13.7));
       p.drawLine(QPointF(9.3, 11.5), QPointF(13.7, 11.5));
     }},
    {"multi",  // table of multiples
     [](QPainter& p) {
       ListLines(p);
       CornerBadge(p, QColor(42, 92, 176));
       p.drawLine(QPointF(9.8, 9.8), QPointF(13.2, 13.2));
       p.drawLine(QPointF(13.2, 9.8), QPointF(9.8, 13.2));
     }},
    {"divi",  // table of divisions
     [](QPainter& p) {
       ListLines(p);
       CornerBadge(p, QColor(222, 128, 30));
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       p.drawEllipse(QPointF(11.5, 9.8), 1.1, 1.1);
       p.drawEllipse(QPointF(11.5, 13.2), 1.1, 1.1);
     }},
    {"hilfe",  // help: a question mark in a blue disc
     [](QPainter& p) {
       p.setPen(Pen(QColor(20, 60, 140)));
       p.setBrush(QColor(50, 110, 210));
       p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
       QPainterPath q;
       q.moveTo(5.4, 6.2);
       q.cubicTo(5.4, 2.6, 10.8, 2.6, 10.8, 5.8);
       q.cubicTo(10.8, 7.8, 8, 8, 8, 10.2);
       p.setPen(Pen(Qt::white, 1.9));
       p.setBrush(Qt::NoBrush);
       p.drawPath(q);
       p.setPen(Qt::NoPen);
       p.setBrush(Qt::white);
       p.drawEllipse(QPointF(8, 12.6), 1.2, 1.2);
     }},
    {"rechnen",  // carry out the conversion: the Enter arrow
     [](QPainter& p) {
       p.setPen(Pen(QColor(0, 110, 0), 2));
       p.setBrush(Qt::NoBrush);
       QPainterPath path;
       path.moveTo(13, 2.5);
       path.lineTo(13, 9.5);
       path.lineTo(5, 9.5);
       p.drawPath(path);
       p.setPen(Pen(QColor(0, 110, 0), 1));
       p.setBrush(QColor(0, 110, 0));
       p.drawPolygon(QPolygonF({QPointF(1.5, 9.5), QPointF(6, 5.5), QPointF(6, 13.5)}));
     }},
    // The pocket calculator's operator keys, navy and bold.
    {"taste-plus",
     [](QPainter& p) {
       p.setPen(Pen(Navy, 2.4));
       p.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
       p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
     }},
    {"taste-minus", [](QPainter& p) { p.setPen(Pen(Navy, 2.4)); p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8)); }},
    {"taste-mal",
     [](QPainter& p) {
       p.setPen(Pen(Navy, 2.4));
       p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
       p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
     }},
    {"taste-durch",
     [](QPainter& p) {
       p.setPen(Pen(Navy, 2.4));
       p.drawLine(QPointF(2.5, 8), QPointF(13.5, 8));
       p.setPen(Qt::NoPen);
       p.setBrush(Navy);
       p.drawEllipse(QPointF(8, 3.6), 1.7, 1.7);
       p.drawEllipse(QPointF(8, 12.4), 1.7, 1.7);
     }},
    {"taste-gleich",
     [](QPainter& p) {
       p.setPen(Pen(Navy, 2.4));
       p.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
       p.drawLine(QPointF(2.5, 10.5), QPointF(13.5, 10.5));
     }},
};

bool Save(const QImage& img, const QString& path, const char* format) {
  if (img.save(path, format)) {
    std::printf("%s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "Kann %s nicht schreiben.\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: mensolde-pictures ZIELORDNER\n");
    return 1;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Text is drawn only into the logo; no screen is needed for that.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  QDir out(folder);
  if (!out.mkpath(QStringLiteral("glyphs"))) {
    std::fprintf(stderr, "Kann den Ordner %s nicht anlegen.\n", qPrintable(folder));
    return 2;
  }
  bool ok = Save(TreeStrip(1), out.filePath(QStringLiteral("mens1tree.bmp")), "BMP");
  ok = Save(TreeStrip(2), out.filePath(QStringLiteral("mens1tree@2x.bmp")), "BMP") && ok;
  ok = Save(Background(), out.filePath(QStringLiteral("mens1background.bmp")), "BMP") && ok;
  ok = Save(Logo(), out.filePath(QStringLiteral("mens1.bmp")), "BMP") && ok;
  ok = Save(Logo(2), out.filePath(QStringLiteral("mens1@2x.bmp")), "BMP") && ok;
  for (const GlyphSpec& g : Glyphs) {
    const QString name = QStringLiteral("glyphs/%1").arg(QLatin1String(g.name));
    ok = Save(Paint(16, 16, g.paint), out.filePath(name + QStringLiteral(".png")), "PNG") && ok;
    ok = Save(Paint(16, 16, g.paint, 2), out.filePath(name + QStringLiteral("@2x.png")), "PNG") && ok;
  }
  ok = Save(Paint(256, 256, [](QPainter& p) { DrawEmblem(p, QRectF(0, 0, 256, 256)); }),
            out.filePath(QStringLiteral("mensolde.png")), "PNG") && ok;
  return ok ? 0 : 2;
}
