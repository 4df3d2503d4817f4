/*
 * Supplies the program's icons, preferring picture files and drawing replacements where none are
 * found. Glyph looks for glyphs/<name>.png and its @2x variant through FindPicture, and draws a
 * mark on the navy text for each missing picture. MensoldeIcon does the same for the program icon
 * and falls back to a drawn compass M in four sizes.
 */
#include "windows/glyphs.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "windows/mens1app.h"

namespace {

QString FindPicture(const QString& relative) {
  // The current folder wins over the installed one; an empty result means not found.
  for (const QString& base : {QDir::currentPath(), InstalledDataFolder()}) {
    if (base.isEmpty()) continue;
    const QString path = QDir(base).filePath(relative);
    if (QFileInfo::exists(path)) return path;
  }
  return QString();
}

QPixmap DrawCompassM(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Every coordinate is a fraction of size, so each requested size is drawn at its own resolution.
  const qreal s = size;
  p.setPen(QPen(QColor(0, 90, 0), s / 16));
  p.setBrush(QColor(182, 241, 196));
  p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
  // Two compass legs as the outer strokes of the M, the hinge as its middle.
  QPen leg(QColor(30, 30, 30), s / 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(leg);
  QPainterPath m;
  m.moveTo(s * 0.26, s * 0.76);
  m.lineTo(s * 0.34, s * 0.26);
  m.lineTo(s * 0.50, s * 0.56);
  m.lineTo(s * 0.66, s * 0.26);
  m.lineTo(s * 0.74, s * 0.76);
  p.setBrush(Qt::NoBrush);
  p.drawPath(m);
  p.setBrush(QColor(30, 30, 30));
  p.drawEllipse(QPointF(s * 0.50, s * 0.20), s * 0.05, s * 0.05);
  return pm;
}

// Drawn at `scale` times 16 pixels, so that screens that scale by two get it sharp.
QPixmap DrawGlyph(const QString& name, int scale) {
  // The pixmap is sized in device pixels and then tagged with the ratio, so it shows at 16 logical
  // pixels.
  QPixmap pm(16 * scale, 16 * scale);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f;
  f.setPixelSize(12 * scale);
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(0, 0, 128));
  static const struct {
    const char* name;
    const char* text;
  } marks[] = {{"messen", "\u2220"}, {"dreisatz", "\u2237"}, {"rechner", "#"}, {"optionen", "\u2699"},
               {"tauschen", "\u21C4"}, {"gleich", "="},     {"plus", "+"},    {"multi", "\u00D7"},
               {"divi", ":"},          {"hilfe", "?"},      {"rechnen", "\u21B5"},
               {"menue", "\u2261"}};
  // An unknown name draws the question mark.
  QString text = QStringLiteral("?");
  for (const auto& m : marks)
    if (name == QLatin1String(m.name)) text = QString::fromUtf8(m.text);
  p.drawText(pm.rect(), Qt::AlignCenter, text);
  p.end();
  pm.setDevicePixelRatio(scale);
  return pm;
}

}  // namespace

QIcon Glyph(const QString& name) {
  auto load = [&name](const QString& suffix) {
    QPixmap picture;
    const QString file = FindPicture(QStringLiteral("glyphs/") + name + suffix);
    if (!file.isEmpty()) picture.load(file);
    return picture;
  };
  QIcon icon;
  const QPixmap normal = load(QStringLiteral(".png"));
  // Without a file both drawn sizes go in, so the icon can choose by device pixel ratio.
  if (normal.isNull()) {
    icon.addPixmap(DrawGlyph(name, 1));
    icon.addPixmap(DrawGlyph(name, 2));
    return icon;
  }
  icon.addPixmap(normal);
  QPixmap large = load(QStringLiteral("@2x.png"));
  if (large.isNull()) {
    // Sharper drawn than the small picture enlarged.
    icon.addPixmap(DrawGlyph(name, 2));
    return icon;
  }
  // Tagged with ratio 2, the large picture counts as the same logical size as the normal one.
  large.setDevicePixelRatio(2);
  icon.addPixmap(large);
  return icon;
}

QIcon MensoldeIcon() {
  const QString file = FindPicture(QStringLiteral("mensolde.png"));
  if (!file.isEmpty()) {
    QPixmap pm(file);
    if (!pm.isNull()) return QIcon(pm);
  }
  QIcon icon;
  // The icon picks the nearest of the four for each size asked of it.
  for (int size : {16, 32, 64, 256}) icon.addPixmap(DrawCompassM(size));
  return icon;
}
