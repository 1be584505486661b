// One tick of the scene at the default window size: the model step, the
// drawing into the image and the controller, with the arm in motion.
#include <benchmark/benchmark.h>

#include "activity/livesession.h"
#include "core/change.h"
#include "core/modelstate.h"
#include "core/session.h"
#include "core/trendrecorder.h"
#include "display/arenaview.h"
#include "display/canvas.h"
#include "display/scene.h"

namespace {

// Runs ticks of a moving arm through the live session, drawn on the arena;
// with `record`, the session keeps its recording and states as the main
// window's does.
void RunTicks(benchmark::State& bench, bool record)
{
    using pidmodel::Session;
    Session session(record ? Session::Keeping::Recorded : Session::Keeping::Bare);
    pidmodel::LiveSession live(session);
    pidmodel::Change gains;
    gains.gains = {std::nullopt, 2.0, 5.0};
    live.Apply(gains);
    pidmodel::Canvas canvas;
    canvas.resize(661, 491);
    const auto& window = pidmodel::kLogicalWindow;
    canvas.SetLogicalWindow(window.left, window.top, window.right, window.bottom);
    pidmodel::ArenaView arena(live, canvas);
    arena.Clear();
    int tick = 0;
    for (auto _ : bench) {
        // A new setpoint every 2 s of model time keeps the arm moving.
        if (tick++ % 50 == 0) {
            pidmodel::Change setpoint;
            setpoint.setpointMilliradians = tick / 50 % 6 * 1000;
            live.Apply(setpoint);
        }
        live.Tick();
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
