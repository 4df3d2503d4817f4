#pragma once
// The measuring benchmarks' drawing: the overlay over a fake screen, cleared and given n
// figures of every kind the bar offers, drawn as a user draws them.

#include <QPoint>
#include <random>

#include "drawing/classtable.h"
#include "measuring/mens1pixel.h"
#include "tests/gui/fake_screen.h"

// `screen` is set as the screen layer; its picture becomes the overlay's. A move to each point
// and a click there, at random places of a fixed seed, so every run draws the same figures.
inline void DrawFiguresAsAUser(TFPixel* overlay, TFakeScreenLayer& screen, int n) {
  const int width = screen.Screen.Geometry.width(), height = screen.Screen.Geometry.height();
  screen.MakePicture();
  SetScreenLayer(&screen);
  TObjList& list = overlay->Objects;
  while (list.Count() > 0) list.Delete(list.Count() - 1);
  list.ResetList();
  overlay->CopyScreen(screen.Screen, [](const QString&) {});
  overlay->ShowOverScreen();
  std::mt19937 random(7);
  std::uniform_int_distribution<int> x(100, width - 100), y(100, height - 100), d(-90, 90);
  for (int i = 0; i < n; ++i) {
    const int kind = i % (KindInterCol + 1);
    list.NewKind = static_cast<uint8_t>(kind);
    const QPoint start(x(random), y(random));
    const int clicks = kind == KindLine || kind == KindSquare || kind == KindCircle ? 2 : 3;
    for (int c = 0; c < clicks; ++c) {
      const QPoint at = c == 0 ? start : start + QPoint(d(random), d(random));
      overlay->FormMouseMove(at);
      overlay->FormMouseDown(Qt::LeftButton, Qt::NoModifier, at);
    }
  }
  overlay->ReDraw();
}
