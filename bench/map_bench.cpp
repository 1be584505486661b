// The full 51 × 51 gain map with a 10 s horizon (about 650 000 model ticks),
// and the map of Ms and the phase margin alone (2601 frequency responses),
// on every thread and on one, in wall time.
#include <benchmark/benchmark.h>

#include "analysis/gainmap.h"

namespace {

void BM_GainMap(benchmark::State& bench)
{
    pidmodel::Simulation live;
    live.SetGain(pidmodel::Gain::Integral, 2);
    live.SetGravityLoad(true);
    const pidmodel::MapSettings settings;
    const int threads = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::ComputeMap(live, settings, threads));
    }
    bench.SetItemsProcessed(bench.iterations() * 51 * 51 * 250);
}
BENCHMARK(BM_GainMap)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The Ms map must come within one 40 ms frame.
void BM_RobustnessMap(benchmark::State& bench)
{
    pidmodel::Simulation live;
    live.SetGain(pidmodel::Gain::Integral, 2);
    live.SetGravityLoad(true);
    pidmodel::LoopOptions options;
    options.sensorDelay = 2;
    options.derivativeFilter = 0.1f;
    live.SetLoopOptions(options);
    const int threads = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::ComputeRobustnessMap(
            live, pidmodel::MapAxes::ProportionalDerivative, threads));
    }
    bench.SetItemsProcessed(bench.iterations() * 51 * 51);
}
BENCHMARK(BM_RobustnessMap)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
