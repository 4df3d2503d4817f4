#pragma once
// What screen measuring takes from the platform: a still picture of one screen in device
// pixels, the mouse pointer, and where that screen lies on the desktop. The overlay and the
// measure bar use nothing else, so another road to the picture (a desktop portal that
// answers later) or a pointer that cannot be moved slots in here.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>

class QScreen;
class QWidget;

struct TScreenInfo {
  QRect Geometry;  // logical desktop coordinates
  qreal Ratio = 1; // device pixels per logical pixel
  QString Name;
};

// A picture, or the reason in German why there is none.
struct TScreenPicture {
  QImage Picture;
  QString Failure;
};

class TScreenLayer {
 public:
  virtual ~TScreenLayer() = default;

  // The screen that holds the window; the primary screen when it has none.
  virtual TScreenInfo ScreenOf(const QWidget* window) const = 0;

  // The picture of the screen in device pixels (its devicePixelRatio set), or a null image
  // and the reason in German. `done` runs once, at once or later.
  using CaptureDone = std::function<void(const QImage& picture, const QString& failure)>;
  virtual void Capture(const TScreenInfo& screen, CaptureDone done) = 0;

  // The pointer in logical desktop coordinates.
  virtual QPoint CursorPos() const = 0;
  virtual void SetCursorPos(const QPoint& pos) = 0;
  // False where a program may not move the pointer (a Wayland session): the overlay then
  // keeps a key cursor of its own.
  virtual bool CanMoveCursor() const = 0;
  // False where the compositor, not the program, places windows (Wayland): the overlay then
  // covers its screen as a full-screen window and carries the measure bar inside it.
  virtual bool CanPlaceWindows() const = 0;
};

// The layer in use: the desktop's (TDesktopScreenLayer) unless a test set another.
TScreenLayer& ScreenLayer();
void SetScreenLayer(TScreenLayer* layer);  // nullptr: back to the desktop's

// The platform runs as a Wayland client.
bool WaylandPlatform();
// A Wayland session, also for a program that runs on its X server (Xwayland): neither
// reads the screen nor moves the pointer.
bool WaylandSession();
// The Qt screen a description stands for; the primary screen when none matches.
QScreen* FindQScreen(const TScreenInfo& info);

// QScreen::grabWindow and QCursor.
class TQtScreenLayer : public TScreenLayer {
 public:
  TScreenInfo ScreenOf(const QWidget* window) const override;
  void Capture(const TScreenInfo& screen, CaptureDone done) override;
  QPoint CursorPos() const override;
  void SetCursorPos(const QPoint& pos) override;
  bool CanMoveCursor() const override;
  bool CanPlaceWindows() const override;

  // The capture itself, at once.
  static TScreenPicture Grab(const TScreenInfo& screen);
};

// Why a picture cannot serve for measuring (none, empty, wholly black: a session that
// grants no access to the screen); empty when it can.
QString CaptureProblem(const QImage& picture);
