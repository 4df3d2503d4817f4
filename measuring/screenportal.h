#pragma once
// The picture of the desktop through the freedesktop Screenshot portal: the road to the
// screen where a program may not read it itself (a Wayland session, or an X server that
// hands out black pictures).

#include <QDBusConnection>
#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

#include "measuring/screenlayer.h"

// How long the portal may take to answer.
constexpr int PortalTimeoutMs = 5000;

// The whole desktop, as the portal wrote it.
using TPortalPicture = TScreenPicture;

// Asks the portal on `bus` for a picture of the whole desktop, without asking the user to
// frame it, and waits at most `timeoutMs` for the answer (user input waits meanwhile).
// The file the portal wrote for the request is removed once read.
TPortalPicture PortalScreenshot(const QDBusConnection& bus, int timeoutMs = PortalTimeoutMs);

// The part of a picture of the whole desktop (`desktop` in logical coordinates) that shows
// `screen`, pixel for pixel, with its device pixel ratio set; a null image and the reason
// where the picture does not fit the desktop. All screens are taken to share one ratio.
QImage CutOutScreen(const QImage& picture, const QRect& desktop, const QRect& screen, QString* failure);

// Whether the portal made the file at `path` for a request sent at `asked`: a regular file
// of this user, not a link, with no other name, and created since. Nothing else is deleted.
bool MadeForRequest(const QString& path, const QDateTime& asked);

// The screen layer of the real program: QScreen where the session lets the program read the
// screen, the portal in a Wayland session and where QScreen gives an empty or black picture.
class TDesktopScreenLayer : public TQtScreenLayer {
 public:
  void Capture(const TScreenInfo& screen, CaptureDone done) override;

  // Tests: a private bus and a shorter wait.
  void UseBus(const QDBusConnection& bus) { bus_ = bus; }
  int TimeoutMs = PortalTimeoutMs;

 protected:
  // QScreen's picture of the screen (tests: a black one).
  virtual TScreenPicture GrabScreen(const TScreenInfo& screen) { return Grab(screen); }

 private:
  std::optional<QDBusConnection> bus_;
};
