#include <benchmark/benchmark.h>

#include "core/convert.h"

namespace {

const TUnit kMetre{1, 0, 0, "m"};
const TUnit kFoot{0.3L, 0, 12, "Fuß"};

void BM_CalculateDecimal(benchmark::State& state) {
  TSettings settings;
  Real value = 1.01L;
  for (auto _ : state) {
    CalcResult r = Calculate(value, kMetre, kFoot, settings);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CalculateDecimal);

// 1.01 m = 3.3667 Fuß: twelfths, then the third denominator.
void BM_CalculateFraction(benchmark::State& state) {
  TSettings settings;
  settings.AusgabeAlsBruch = true;
  SnapTolerance = settings.Grenzwert;
  for (auto _ : state) {
    CalcResult r = Calculate(1.01L, kMetre, kFoot, settings);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CalculateFraction);

// No denominator up to 20 fits: every trial runs.
void BM_CalculateFractionAllDenominators(benchmark::State& state) {
  TSettings settings;
  settings.AusgabeAlsBruch = true;
  SnapTolerance = settings.Grenzwert;
  for (auto _ : state) {
    CalcResult r = Calculate(3.1234567L, kMetre, kMetre, settings);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CalculateFractionAllDenominators);

// The largest Maximaler Nenner, and a tolerance no trial meets: the whole trial runs.
void BM_CalculateFractionUpToTheDenominatorBound(benchmark::State& state) {
  TSettings settings;
  settings.AusgabeAlsBruch = true;
  settings.MaximalerNenner = NennerBounds.Max;
  SnapTolerance = 1e-30L;
  for (auto _ : state) {
    CalcResult r = Calculate(3.1234567L, kMetre, kMetre, settings);
    benchmark::DoNotOptimize(r);
  }
  SnapTolerance = 0;
}
BENCHMARK(BM_CalculateFractionUpToTheDenominatorBound)->Unit(benchmark::kMicrosecond);

void BM_FillSeries1000(benchmark::State& state) {
  TSettings settings;
  settings.Zeilen = 1000;
  for (auto _ : state) {
    auto lines = FillSeries(SeriesKind::Times, 2.5L, kMetre, kFoot, settings);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_FillSeries1000)->Unit(benchmark::kMicrosecond);

void BM_FixedText(benchmark::State& state) {
  Real x = 3.14159265358979323846L;
  for (auto _ : state) {
    std::string text = FixedText(x, 3);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FixedText);

}  // namespace
