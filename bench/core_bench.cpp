// One model tick in feedback mode with all three gains and both loads on.
#include <benchmark/benchmark.h>

#include "core/controller.h"
#include "core/plant.h"

namespace {

pidmodel::ModelState LoadedFeedbackState()
{
    pidmodel::ModelState s{};
    pidmodel::StartUp(s);
    s.ProportionalGain = 20.0f;
    s.IntegralGain = 2.0f;
    s.DerivativeGain = 5.0f;
    s.SpringLoad = s.SpringConstant;
    s.GravityLoad = 5.0f;
    s.Setpoint = 2.5f;
    return s;
}

void BM_ModelTick(benchmark::State& bench)
{
    pidmodel::ModelState s = LoadedFeedbackState();
    for (auto _ : bench) {
        pidmodel::StepPlant(s);
        pidmodel::ComputeControl(s);
        benchmark::DoNotOptimize(s);
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_ModelTick);

}  // namespace

BENCHMARK_MAIN();
