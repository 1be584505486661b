// One model tick in feedback mode with all three gains and both loads on:
// the two steps called bare, and through `Simulation::Step`.
#include <benchmark/benchmark.h>

#include "core/change.h"
#include "core/controller.h"
#include "core/plant.h"
#include "core/simulation.h"

namespace {

// Kp 20, Ki 2, Kd 5, both loads and a setpoint of 2.5 rad, set as a user would.
pidmodel::Simulation LoadedFeedback()
{
    pidmodel::Change change;
    change.gains = {20, 2, 5};
    change.springLoad = true;
    change.gravityLoad = true;
    change.setpointMilliradians = 2500;
    pidmodel::Simulation simulation;
    pidmodel::ApplyChange(simulation, change);
    return simulation;
}

pidmodel::ModelState LoadedFeedbackState()
{
    return LoadedFeedback().State();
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
    pidmodel::Simulation simulation = LoadedFeedback();
    for (auto _ : bench) {
        benchmark::DoNotOptimize(simulation.Step());
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_SimulationStep);

// The same tick with every loop option in force.
void BM_SimulationStepAllOptions(benchmark::State& bench)
{
    pidmodel::Simulation simulation = LoadedFeedback();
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
