#include "measuring/screenlayer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "measuring/screenportal.h"

namespace {

TDesktopScreenLayer g_desktopLayer;
TScreenLayer* g_layer = nullptr;

}  // namespace

QScreen* FindQScreen(const TScreenInfo& info) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == info.Name && s->geometry() == info.Geometry) return s;
  if (QScreen* s = QGuiApplication::screenAt(info.Geometry.center())) return s;
  return QGuiApplication::primaryScreen();
}

bool WaylandPlatform() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool WaylandSession() {
  return WaylandPlatform() ||
         qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

TScreenLayer& ScreenLayer() { return g_layer ? *g_layer : g_desktopLayer; }

void SetScreenLayer(TScreenLayer* layer) { g_layer = layer; }

TScreenInfo TQtScreenLayer::ScreenOf(const QWidget* window) const {
  QScreen* s = window ? window->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return {};
  return {s->geometry(), s->devicePixelRatio(), s->name()};
}

void TQtScreenLayer::Capture(const TScreenInfo& screen, CaptureDone done) {
  const TScreenPicture shot = Grab(screen);
  done(shot.Picture, shot.Failure);
}

TScreenPicture TQtScreenLayer::Grab(const TScreenInfo& screen) {
  QScreen* s = FindQScreen(screen);
  if (!s) return {QImage(), QStringLiteral("Es ist kein Bildschirm angeschlossen.")};
  // The whole screen; the pixmap comes in device pixels with its ratio set.
  const QPixmap shot = s->grabWindow(0);
  QImage picture = shot.toImage();
  if (!picture.isNull() && picture.format() != QImage::Format_RGB32)
    picture = picture.convertToFormat(QImage::Format_RGB32);
  picture.setDevicePixelRatio(shot.devicePixelRatio());
  return {picture, picture.isNull() ? QStringLiteral("Das System hat kein Bild des Bildschirms geliefert.") : QString()};
}

QPoint TQtScreenLayer::CursorPos() const { return QCursor::pos(); }

void TQtScreenLayer::SetCursorPos(const QPoint& pos) { QCursor::setPos(pos); }

// Wayland compositors neither let clients warp the pointer (Xwayland's warps stay inside it)
// nor place their windows.
bool TQtScreenLayer::CanMoveCursor() const { return !WaylandSession(); }

bool TQtScreenLayer::CanPlaceWindows() const { return !WaylandPlatform(); }

QString CaptureProblem(const QImage& picture) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
    return QStringLiteral("Das System hat kein Bild des Bildschirms geliefert.");
  const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                         ? picture
                         : picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x)
      if ((row[x] & 0xFFFFFFu) != 0) return QString();
  }
  return QStringLiteral(
      "Das aufgenommene Bild ist ganz schwarz: Diese Sitzung gewährt dem Programm offenbar keinen Zugriff "
      "auf den Bildschirm.");
}
