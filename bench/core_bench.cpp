// One model tick in feedback mode with all three gains and both loads on:
// the two steps called bare, and through `Simulation::Step`.
#include <benchmark/benchmark.h>

#include "core/controller.h"
#include "core/plant.h"
#include "core/simulation.h"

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

// The same tick through the simulation's one step call.
void BM_SimulationStep(benchmark::State& bench)
{
    pidmodel::Simulation simulation;
    simulation.EditState() = LoadedFeedbackState();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(simulation.Step());
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_SimulationStep);

}  // namespace

BENCHMARK_MAIN();
