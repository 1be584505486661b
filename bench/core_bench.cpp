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

// The same tick with every loop option in force.
void BM_SimulationStepAllOptions(benchmark::State& bench)
{
    pidmodel::Simulation simulation;
    simulation.EditState() = LoadedFeedbackState();
    pidmodel::LoopOptions options;
    options.voltageLimit = 12.0f;
    options.antiWindup = pidmodel::AntiWindup::BackCalculation;
    options.derivative = pidmodel::DerivativeSource::Measurement;
    options.derivativeFilter = 0.1f;
    options.feedforward = true;
    options.noise = pidmodel::SensorNoise{0.01f, 1};
    options.sensorDelay = 3;
    options.loadTorque = 0.5f;
    simulation.SetLoopOptions(options);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(simulation.Step());
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_SimulationStepAllOptions);

}  // namespace

BENCHMARK_MAIN();
