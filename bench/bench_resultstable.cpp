// "Messwerte" over 10,000 figures: the window made, shown and painted; a refresh after the
// figures changed (in place, and with a figure more); a sort by a length; the CSV text.
// Offscreen without a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <random>

#include "bench/program_folder.h"
#include "drawing/classtable.h"
#include "drawing/measureglobals.h"
#include "drawing/measurerows.h"
#include "drawing/objlist.h"
#include "measuring/resultstable.h"

namespace {

// n figures of every kind the bar offers, made by clicks without a canvas.
TObjList& Figures(int n) {
  static TObjList list;
  EnterProgramFolder("bench_resultstable");
  static MeasureGlobalsGuard globals(nullptr, 0.1L);
  if (list.Count() == n) return list;
  while (list.Count() > 0) list.Delete(list.Count() - 1);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(100, 3000), d(-90, 90);
  for (int i = 0; i < n; ++i) {
    const int kind = i % (KindInterCol + 1);
    list.NewKind = static_cast<uint8_t>(kind);
    const int x = at(random), y = at(random);
    const int clicks = kind == KindLine || kind == KindSquare || kind == KindCircle ? 2 : 3;
    for (int c = 0; c < clicks; ++c) {
      const int cx = c == 0 ? x : x + d(random), cy = c == 0 ? y : y + d(random);
      list.Drag(cx, cy);
      list.Click(cx, cy);
    }
  }
  list.ResetList();
  return list;
}

TResultUnits MetresToCentimetres() {
  TResultUnits u;
  u.FromUnitName = [] { return std::string("m"); };
  u.ToUnitName = [] { return std::string("cm"); };
  u.ToUnit = [](Real length) { return length * 100; };
  u.Calibration = [] { return TCalibration{0.1L, "m", 0}; };
  return u;
}

void Shown(TResultsTable& window) {
  window.show();
  QCoreApplication::processEvents();
  window.Table->viewport()->repaint();
}

void BM_ResultsTableShown(benchmark::State& state) {
  TObjList& list = Figures(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TResultsTable window(list, MetresToCentimetres(), nullptr);
    Shown(window);
    benchmark::DoNotOptimize(window.Model()->rowCount());
  }
}
BENCHMARK(BM_ResultsTableShown)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The figures changed in place (a move, a calibration): the cells change, the view stays.
void BM_RefreshInPlace(benchmark::State& state) {
  TObjList& list = Figures(static_cast<int>(state.range(0)));
  TResultsTable window(list, MetresToCentimetres(), nullptr);
  Shown(window);
  for (auto _ : state) {
    window.Refresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshInPlace)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A figure more and one less: the model resets twice.
void BM_RefreshAfterAFigureCameAndWent(benchmark::State& state) {
  TObjList& list = Figures(static_cast<int>(state.range(0)));
  TResultsTable window(list, MetresToCentimetres(), nullptr);
  Shown(window);
  for (auto _ : state) {
    list.Append(list.ObjNr(0)->Copy());
    window.Refresh();
    QCoreApplication::processEvents();
    list.Delete(list.Count() - 1);
    window.Refresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_RefreshAfterAFigureCameAndWent)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByLength(benchmark::State& state) {
  TObjList& list = Figures(static_cast<int>(state.range(0)));
  TResultsTable window(list, MetresToCentimetres(), nullptr);
  Shown(window);
  Qt::SortOrder order = Qt::AscendingOrder;
  for (auto _ : state) {
    window.Table->sortByColumn(4, order);  // "Länge (cm)"
    QCoreApplication::processEvents();
    order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
  }
}
BENCHMARK(BM_SortByLength)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeasuresCsv(benchmark::State& state) {
  TObjList& list = Figures(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(MeasuresCsv(list, TCalibration{0.1L, "m", 0}));
}
BENCHMARK(BM_MeasuresCsv)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
