// The full 51 × 51 gain map with a 10 s horizon (about 650 000 model ticks),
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

}  // namespace

BENCHMARK_MAIN();
