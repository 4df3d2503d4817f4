#include <benchmark/benchmark.h>

#include "core/numtext.h"

namespace {

void BM_FixedText(benchmark::State& state) {
  const Real values[] = {2.5L, 0.125L, 9.9995L, 1234567.891L, -0.000123L, 1.0L / 3};
  const int digits = static_cast<int>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FixedText(values[i++ % std::size(values)], digits));
  }
}
BENCHMARK(BM_FixedText)->Arg(0)->Arg(3)->Arg(18);

void BM_FixedTextScientific(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(FixedText(1.23456789e25L, 3));
}
BENCHMARK(BM_FixedTextScientific);

void BM_RoundDecimals(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(RoundDecimals(2.00006L, 4));
}
BENCHMARK(BM_RoundDecimals);

void BM_MixedToFloat(benchmark::State& state) {
  const std::string texts[] = {"1.5", "12345.678901", "-2.5e-3", "3 1/3", "-2 -1/3", "1.5/2"};
  const auto& text = texts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(MixedToFloat(text));
  state.SetLabel(text);
}
BENCHMARK(BM_MixedToFloat)->DenseRange(0, 5);

void BM_MixedToFloatRejected(benchmark::State& state) {
  for (auto _ : state) {
    try {
      MixedToFloat("abc");
    } catch (const ConvertError& e) {
      benchmark::DoNotOptimize(e.what());
    }
  }
}
BENCHMARK(BM_MixedToFloatRejected);

}  // namespace
