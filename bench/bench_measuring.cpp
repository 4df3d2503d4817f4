// Screen measuring on a 3840 x 2160 screen: the capture until the overlay is painted, one
// mouse step of a figure in hand, and the full redraw, each with the window's repaint; and
// saving the picture.
// The capture needs an X display of that size with a desktop picture (a black screen is
// refused):
//   xvfb-run -a -s "-screen 0 3840x2160x24" sh -c 'convert -size 3840x2160 plasma: /tmp/d.ppm;
//     display -window root /tmp/d.ppm & sleep 2; build/bench/bench_measuring'
// Without a display the other two run on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cstdlib>
#include <random>

#include "core/settings.h"
#include "drawing/classtable.h"
#include "measuring/mens1mess.h"
#include "measuring/mens1pixel.h"
#include "measuring/pictureexport.h"
#include "measuring/screenlayer.h"
#include "tests/gui/fake_screen.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "bench/overlay_figures.h"
#include "bench/program_folder.h"

namespace {

constexpr int Width = 3840, Height = 2160;

// One application over the shipped data for the whole run, and every window.
void Prepare() {
  if (EnterProgramFolder("bench_measuring")) CreateWindows();
}

// The overlay over a fake 4K screen with n figures of every kind the bar offers.
TFakeScreenLayer& FakeOverlay(int n) {
  static TFakeScreenLayer screen;
  Prepare();
  screen.Screen = {QRect(0, 0, Width, Height), 1, QStringLiteral("fake")};
  TFPixel* overlay = App.FPixel;
  DrawFiguresAsAUser(overlay, screen, n);
  QCoreApplication::processEvents();
  return screen;
}

void SendMove(QWidget* w, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// The real screen layer on an X display; false (and the benchmark skipped) without one.
bool OnXDisplay(benchmark::State& state) {
  Prepare();
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs an X display (xvfb-run -s \"-screen 0 3840x2160x24\")");
    return false;
  }
  SetScreenLayer(nullptr);
  return true;
}

// From the capture until the overlay is painted over the whole screen (a real X screen).
void BM_CaptureToOverlayShown(benchmark::State& state) {
  if (!OnXDisplay(state)) return;
  TFPixel* overlay = App.FPixel;
  const TScreenInfo screen = ScreenLayer().ScreenOf(nullptr);
  for (auto _ : state) {
    QString failure;
    overlay->CopyScreen(screen, [&failure](const QString& f) { failure = f; });
    if (!failure.isEmpty()) {
      state.SkipWithError(failure.toUtf8().constData());
      break;
    }
    overlay->DrawFigures();
    overlay->ShowOverScreen();
    overlay->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    overlay->hide();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["pixels"] = static_cast<double>(overlay->ImgScreen().width()) * overlay->ImgScreen().height();
}
BENCHMARK(BM_CaptureToOverlayShown)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole of "Messen": the program's windows hidden and given time to go, then the capture.
void BM_StartMeasuring(benchmark::State& state) {
  if (!OnXDisplay(state)) return;
  for (auto _ : state) {
    StartMeasuring();
    if (!App.FPixel->isVisible()) {
      state.SkipWithError("the capture was refused");
      break;
    }
    App.FPixel->repaint();
    QCoreApplication::processEvents();
    state.PauseTiming();
    EndMeasuring();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartMeasuring)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mouse step of a rectangle in hand among n finished figures, with the repaint of what
// the step changed.
void BM_DragStep(benchmark::State& state) {
  FakeOverlay(static_cast<int>(state.range(0)));
  TFPixel* overlay = App.FPixel;
  overlay->Objects.NewKind = KindReck;
  overlay->FormMouseDown(Qt::LeftButton, Qt::NoModifier, {1000, 1000});
  overlay->FormMouseDown(Qt::LeftButton, Qt::NoModifier, {1400, 1000});
  int i = 0;
  for (auto _ : state) {
    SendMove(overlay, QPoint(1200, 800 + (i++ % 50)));
    QCoreApplication::processEvents();
  }
  overlay->abbrechen1Click();
}
BENCHMARK(BM_DragStep)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The full redraw: the clean capture, every figure (range 1: 1 with the window repainted, which
// on the offscreen platform converts the picture for its backing store).
void BM_ReDraw(benchmark::State& state) {
  FakeOverlay(static_cast<int>(state.range(0)));
  const bool repaint = state.range(1) != 0;
  for (auto _ : state) {
    App.FPixel->ReDraw();
    if (repaint) QCoreApplication::processEvents();
  }
  if (!repaint) QCoreApplication::processEvents();
}
BENCHMARK(BM_ReDraw)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Shift+F2 on a 4K screen with 1000 figures (range 0: PNG, BMP, SVG), the legend included:
// the whole of writing the file.
void BM_SavePicture(benchmark::State& state) {
  FakeOverlay(1000);
  const TPictureFormat format = static_cast<TPictureFormat>(state.range(0));
  const char* const endings[] = {"png", "bmp", "svg"};
  const QString file = QDir::current().filePath(QStringLiteral("picture.") + QLatin1String(endings[state.range(0)]));
  for (auto _ : state) {
    const QString failure = App.FPixel->WriteImage(file, format);
    if (!failure.isEmpty()) {
      state.SkipWithError(failure.toUtf8().constData());
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}
BENCHMARK(BM_SavePicture)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
