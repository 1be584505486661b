// One tick of the scene at the default window size: the model step, the
// drawing into the image and the controller, with the arm in motion.
#include <benchmark/benchmark.h>

#include "core/modelstate.h"
#include "core/simulation.h"
#include "core/trendrecorder.h"
#include "display/canvas.h"
#include "display/scene.h"
#include "display/tickcycle.h"

namespace {

// Runs ticks of a moving arm; with `record`, each also appends a trend sample
// as the main window does.
void RunTicks(benchmark::State& bench, bool record)
{
    pidmodel::Simulation simulation;
    simulation.SetGain(pidmodel::Gain::Integral, 2);
    simulation.SetGain(pidmodel::Gain::Derivative, 5);
    pidmodel::Canvas canvas;
    canvas.resize(661, 491);
    const auto& window = pidmodel::kLogicalWindow;
    canvas.SetLogicalWindow(window.left, window.top, window.right, window.bottom);
    pidmodel::TickCycle cycle(simulation, canvas);
    cycle.ActivateScene();
    cycle.Timer1().stop();
    pidmodel::TrendRecorder recorder;
    int tick = 0;
    for (auto _ : bench) {
        // A new setpoint every 2 s of model time keeps the arm moving.
        simulation.SetSetpoint((++tick / 50) % 6 * 1000);
        cycle.Tick();
        if (record) {
            recorder.Record(simulation.State(), simulation.Time());
        }
    }
    bench.SetItemsProcessed(bench.iterations());
}

void BM_Tick(benchmark::State& bench)
{
    RunTicks(bench, false);
}
BENCHMARK(BM_Tick);

void BM_TickRecorded(benchmark::State& bench)
{
    RunTicks(bench, true);
}
BENCHMARK(BM_TickRecorded);

// The recording alone, for its share of a tick.
void BM_Record(benchmark::State& bench)
{
    pidmodel::ModelState state{};
    pidmodel::StartUp(state);
    pidmodel::TrendRecorder recorder;
    for (auto _ : bench) {
        state.Angle += 1e-6f;
        recorder.Record(state);
        benchmark::DoNotOptimize(recorder);
    }
}
BENCHMARK(BM_Record);

}  // namespace
