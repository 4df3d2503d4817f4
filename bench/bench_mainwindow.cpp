// Start-up of the windows and a recalculation with all series tables, on the offscreen
// platform with the shipped data.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "components/HLEdit.h"
#include "core/settings.h"
#include "windows/appwindows.h"
#include "windows/errorreport.h"
#include "windows/mens1app.h"
#include "windows/mens1main.h"
#include "windows/mens1reihe.h"
#include "windows/settingsfile.h"
#include "bench/program_folder.h"

namespace {

// One application and one working folder with the shipped data for the whole run.
void Prepare() { EnterProgramFolder("bench_mainwindow"); }

void BM_StartUpToMainWindowReady(benchmark::State& state) {
  Prepare();
  for (auto _ : state) {
    Settings = TSettings{};
    CreateWindows();
    LoadProgramWindowPositions();
    App.FMain->show();
    App.FMain->FormActivate();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(App.FMain->CbResult);
    state.PauseTiming();
    DestroyWindows();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartUpToMainWindowReady)->Unit(benchmark::kMillisecond);

// Recalculations of 2.5 in unit 1 converted into unit 5 with all three series windows shown,
// under the settings that `set` makes.
void RecalcWithThreeSeries(benchmark::State& state, void (*set)(TSettings&)) {
  Prepare();
  Settings = TSettings{};
  CreateWindows();
  set(Settings);
  App.FMain->show();
  for (TFList* list : App.FList) list->show();
  App.FMain->FromIndex = 1;
  App.FMain->ToIndex = 5;
  App.FMain->UpdateUnits(0);
  App.FMain->InputLine->AssignText(QStringLiteral("2.5"));
  SnapTolerance = Settings.Grenzwert;
  for (auto _ : state) {
    App.FMain->Recalc();
    QCoreApplication::processEvents();  // the lists repaint
  }
  state.counters["rows"] = static_cast<double>(App.FList[2]->Lines().size());
  DestroyWindows();
}

void BM_RecalcWithThreeSeriesOf1000Rows(benchmark::State& state) {
  RecalcWithThreeSeries(state, [](TSettings& s) { s.Zeilen = 1000; });
}
BENCHMARK(BM_RecalcWithThreeSeriesOf1000Rows)->Unit(benchmark::kMillisecond);

// The most one recalculation can be asked to do: every bound reached, and a tolerance that
// lets every denominator be tried in vain.
void BM_RecalcWithThreeSeriesAtTheBounds(benchmark::State& state) {
  RecalcWithThreeSeries(state, [](TSettings& s) {
    s.Zeilen = ZeilenBounds.Max;
    s.Stellen = StellenBounds.Max;
    s.MaximalerNenner = NennerBounds.Max;
    s.AusgabeAlsBruch = true;
    s.Grenzwert = 1e-30L;
  });
}
BENCHMARK(BM_RecalcWithThreeSeriesAtTheBounds)->Unit(benchmark::kMillisecond);

}  // namespace
