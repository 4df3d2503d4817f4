// The recovery file of 10,000 figures: what taking the snapshot costs the interface thread,
// how long the write takes on its own thread, and a mouse step of a figure in hand while such
// a write runs (range 1: 0 without one, for comparison). Runs on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <random>

#include "bench/overlay_figures.h"
#include "bench/program_folder.h"
#include "drawing/classtable.h"
#include "drawing/figfile.h"
#include "measuring/mens1mess.h"
#include "measuring/mens1pixel.h"
#include "measuring/recovery.h"
#include "tests/gui/fake_screen.h"
#include "windows/appwindows.h"

namespace {

constexpr int Width = 3840, Height = 2160;

// The overlay over a fake 4K screen with n figures of every kind the bar offers, drawn as a
// user draws them.
TFPixel* Overlay(int n) {
  static TFakeScreenLayer screen;
  if (EnterProgramFolder("bench_recovery")) CreateWindows();
  screen.Screen = {QRect(0, 0, Width, Height), 1, QStringLiteral("fake")};
  TFPixel* overlay = App.FPixel;
  DrawFiguresAsAUser(overlay, screen, n);
  emit overlay->FiguresChanged();  // unsaved, so worth keeping
  overlay->Recovery()->Settle(60000);
  QCoreApplication::processEvents();
  return overlay;
}

// Copying the figures and the calibration: the interface thread's part of every write.
void BM_RecoverySnapshot(benchmark::State& state) {
  TFPixel* overlay = Overlay(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TFiguresSnapshot snapshot{CopyFigures(overlay->Objects), App.FMessen->Calibration()};
    benchmark::DoNotOptimize(snapshot);
    state.PauseTiming();  // freed on the writing thread
    snapshot = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RecoverySnapshot)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The write itself, on the writing thread.
void BM_RecoveryWrite(benchmark::State& state) {
  TFPixel* overlay = Overlay(static_cast<int>(state.range(0)));
  const auto figures = CopyFigures(overlay->Objects);
  const TCalibration calibration = App.FMessen->Calibration();
  const std::string file = QFile::encodeName(overlay->Recovery()->FileName()).toStdString() + ".bench";
  for (auto _ : state)
    if (SaveFigures(file, *figures, &calibration) != TSaveResult::Ok) state.SkipWithError("not written");
  state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(file)).size());
  QFile::remove(QString::fromStdString(file));
}
BENCHMARK(BM_RecoveryWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One mouse step of a rectangle in hand among n figures, with its repaint, while the recovery
// file is written (range 1 = 1) or not; "max_us" is the slowest step.
void BM_DragStepWhileWriting(benchmark::State& state) {
  TFPixel* overlay = Overlay(static_cast<int>(state.range(0)));
  const bool writing = state.range(1) != 0;
  TRecoveryFile* recovery = overlay->Recovery();
  overlay->Objects.NewKind = KindReck;
  overlay->FormMouseDown(Qt::LeftButton, Qt::NoModifier, {1000, 1000});
  overlay->FormMouseDown(Qt::LeftButton, Qt::NoModifier, {1400, 1000});
  int i = 0, writes = 0;
  double slowest = 0;
  for (auto _ : state) {
    if (writing && !recovery->Writing()) {
      state.PauseTiming();  // a new write: its snapshot is measured above
      recovery->Changed();
      recovery->WriteNow();
      writes += recovery->Writing();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    const QPoint at(1200, 800 + (i++ % 50));
    QMouseEvent move(QEvent::MouseMove, at, overlay->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(overlay, &move);
    QCoreApplication::processEvents();
    slowest = std::max(slowest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  recovery->Settle(60000);
  overlay->abbrechen1Click();
  state.counters["writes"] = writes;
  state.counters["max_us"] = slowest;
}
BENCHMARK(BM_DragStepWhileWriting)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
