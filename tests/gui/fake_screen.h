#pragma once
// A screen for tests and benchmarks: a given picture and a recorded pointer.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "measuring/screenlayer.h"

class TFakeScreenLayer : public TScreenLayer {
 public:
  TScreenInfo Screen{QRect(0, 0, 640, 480), 1, QStringLiteral("fake")};
  QImage Picture;           // a null picture fails with Failure
  QString Failure = QStringLiteral("keine Aufnahme");
  QPoint Cursor;
  bool Movable = true;
  bool Placeable = true;
  int Captures = 0;
  std::vector<QPoint> Moves;  // every SetCursorPos
  // What the platform does when the pointer is put somewhere: a mouse move there.
  std::function<void(const QPoint& global)> Warped;

  // A picture of the screen's size in device pixels, every pixel distinct from its
  // neighbours, so that a shifted or scaled copy shows.
  void MakePicture() {
    const QSize size(qRound(Screen.Geometry.width() * Screen.Ratio), qRound(Screen.Geometry.height() * Screen.Ratio));
    Picture = QImage(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(Picture.scanLine(y));
      for (int x = 0; x < size.width(); ++x)
        row[x] = qRgb((x * 7 + y * 3) & 0xFF, (x * 13) & 0xFF, (y * 11 + 1) & 0xFF);
    }
    Picture.setDevicePixelRatio(Screen.Ratio);
  }

  TScreenInfo ScreenOf(const QWidget*) const override { return Screen; }
  void Capture(const TScreenInfo&, CaptureDone done) override {
    ++Captures;
    done(Picture, Picture.isNull() ? Failure : QString());
  }
  QPoint CursorPos() const override { return Cursor; }
  void SetCursorPos(const QPoint& pos) override {
    Cursor = pos;
    Moves.push_back(pos);
    if (Warped) Warped(pos);
  }
  bool CanMoveCursor() const override { return Movable; }
  bool CanPlaceWindows() const override { return Placeable; }
};
