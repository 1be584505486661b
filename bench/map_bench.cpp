// The full 51 × 51 gain map with a 10 s horizon (about 650 000 model ticks),
// the map of Ms and the phase margin alone (2601 frequency responses), and
// the tuning search over all 51³ designs (33 M ticks), on every thread and
// on one, in wall time; the loop gain at one frequency, from its factors
// beside the split's dense solve, its reference; and the root locus over
// 200 values of a parameter, which the z-plane redraws on every change.
#include <benchmark/benchmark.h>

#include <numbers>

#include "analysis/frequency.h"
#include "analysis/gainmap.h"
#include "analysis/locus.h"
#include "analysis/poles.h"
#include "analysis/tune.h"
#include "core/change.h"
#include "core/session.h"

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

// Every design of the space under step goals alone, then with a lower
// limit on the phase margin, which adds the margins of every design whose
// step meets its goals. Items are designs.
void BM_Tune(benchmark::State& bench)
{
    const pidmodel::Simulation live;
    pidmodel::TuneSettings settings;
    settings.goals = {{"overshoot_pct", 10.0, false}, {"settlingTime_s", 2.5, false}};
    if (bench.range(1) != 0) {
        settings.goals.push_back({"phaseMargin_deg", 45.0, true});
    }
    const int threads = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::Tune(live, settings, threads));
    }
    bench.SetItemsProcessed(bench.iterations() * 51 * 51 * 51);
}
BENCHMARK(BM_Tune)->Args({0, 0})->Args({1, 0})->Args({0, 1})->UseRealTime()->Unit(
    benchmark::kMillisecond);

// The lab's default loop with every gain, a 2-tick delay and a filter, at
// frequencies across the view. Arg 0: from the factors; 1: the split.
void BM_LoopGainAt(benchmark::State& bench)
{
    pidmodel::Simulation live;
    live.SetGain(pidmodel::Gain::Integral, 2);
    live.SetGain(pidmodel::Gain::Derivative, 5);
    pidmodel::LoopOptions options;
    options.sensorDelay = 2;
    options.derivativeFilter = 0.1f;
    live.SetLoopOptions(options);
    const auto loop = pidmodel::LoopGain::Of(live);
    const bool split = bench.range(0) != 0;
    double omega = pidmodel::kLowestFrequency;
    for (auto _ : bench) {
        const std::complex<double> z = std::polar(1.0, omega * loop->TickSeconds());
        benchmark::DoNotOptimize(split ? loop->SplitAtZ(z) : loop->AtZ(z));
        omega = omega < 50.0 ? omega * 1.01 : pidmodel::kLowestFrequency;
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(BM_LoopGainAt)->Arg(0)->Arg(1);

// The locus must come within one 40 ms frame: Kp over 0 to 50 with a
// 3-tick delay under gravity (two crossings to refine), and the sensor delay
// over 0 to 10 ticks with a filter (each tick adds a pole).
void BM_Locus(benchmark::State& bench)
{
    pidmodel::Simulation live;
    pidmodel::Change change;
    change.gains = {5.0, 0.0, bench.range(0) == 0 ? 0.0 : 10.0};
    change.gravityLoad = bench.range(0) == 0;
    change.setpointMilliradians = 500;
    change.loop = pidmodel::LoopChange{};
    change.loop->sensorDelay = 3;
    if (bench.range(0) == 1) {
        change.loop->derivativeFilter = std::optional<float>(0.1f);
    }
    pidmodel::ApplyChange(live, change);
    const pidmodel::LocusParameter& parameter =
        *pidmodel::FindLocusParameter(bench.range(0) == 0 ? "Kp" : "delay");
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::LocusOf(live, parameter, parameter.from, parameter.to,
                                                   pidmodel::kDefaultLocusPoints));
    }
}
BENCHMARK(BM_Locus)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// What the lab computes after each change, a dragged pole or a step of the
// front's slider: the poles, the Kp locus, the margins, 600 rows of Bode
// with the closed loop's two disturbance responses and their peaks, at a
// sensor delay of `bench.range(0)` ticks with a filter: within one frame up
// to 10 ticks.
void BM_LabViews(benchmark::State& bench)
{
    pidmodel::Simulation live;
    pidmodel::Change change;
    change.gains = {10.0, 2.0, 5.0};
    change.loop = pidmodel::LoopChange{};
    change.loop->sensorDelay = static_cast<int>(bench.range(0));
    change.loop->derivativeFilter = std::optional<float>(0.1f);
    pidmodel::ApplyChange(live, change);
    const pidmodel::LocusParameter& kp = *pidmodel::FindLocusParameter("Kp");
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::LoopPoles(live));
        benchmark::DoNotOptimize(pidmodel::LocusOf(live, kp, 0.0, 50.0, 200));
        const auto loop = pidmodel::LoopGain::Of(live);
        const auto closed = pidmodel::ClosedLoop::Of(live);
        const pidmodel::LoopMargins margins =
            pidmodel::MarginsOf(*loop, pidmodel::Stable(pidmodel::LoopPoles(live)));
        benchmark::DoNotOptimize(pidmodel::BodeRows(*loop, 600, margins.crossovers, &*closed));
        benchmark::DoNotOptimize(pidmodel::PeaksOf(*closed, *loop, margins.closedLoopStable));
    }
}
BENCHMARK(BM_LabViews)->Arg(0)->Arg(10)->Arg(50)->UseRealTime()->Unit(benchmark::kMillisecond);

// Each part of the lab's views alone, on the default setup with Kd 5 (the
// Frequency response tab's work after a change of Kp): argument 0 the poles,
// 1 the Kp locus, 2 the margins, 3 the 600 Bode rows with |PS| and |CS|,
// 4 their peaks; 5 and 6 those two with the closed loop from the loop's
// factors, as the lab takes them.
void BM_LabViewPart(benchmark::State& bench)
{
    pidmodel::Simulation live;
    pidmodel::Change change;
    change.gains = {20.0, 0.0, 5.0};
    pidmodel::ApplyChange(live, change);
    const pidmodel::LocusParameter& kp = *pidmodel::FindLocusParameter("Kp");
    const auto loop = pidmodel::LoopGain::Of(live);
    const auto closed = pidmodel::ClosedLoop::Of(live);
    const auto factored = pidmodel::ClosedLoop::FromFactors(live, *loop);
    const pidmodel::LoopMargins margins =
        pidmodel::MarginsOf(*loop, pidmodel::Stable(pidmodel::LoopPoles(live)));
    for (auto _ : bench) {
        switch (bench.range(0)) {
            case 0:
                benchmark::DoNotOptimize(pidmodel::LoopPoles(live));
                break;
            case 1:
                benchmark::DoNotOptimize(pidmodel::LocusOf(live, kp, 0.0, 50.0, 200));
                break;
            case 2:
                benchmark::DoNotOptimize(
                    pidmodel::MarginsOf(*loop, pidmodel::Stable(pidmodel::LoopPoles(live))));
                break;
            case 3:
                benchmark::DoNotOptimize(
                    pidmodel::BodeRows(*loop, 600, margins.crossovers, &*closed));
                break;
            case 4:
                benchmark::DoNotOptimize(
                    pidmodel::PeaksOf(*closed, *loop, margins.closedLoopStable));
                break;
            case 5:
                benchmark::DoNotOptimize(
                    pidmodel::BodeRows(*loop, 600, margins.crossovers, &*factored));
                break;
            default:
                benchmark::DoNotOptimize(
                    pidmodel::PeaksOf(*factored, *loop, margins.closedLoopStable));
        }
    }
}
BENCHMARK(BM_LabViewPart)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// The trend's frame measures the latest step again: the step at 1 s, then
// the arm at rest for argument 0 minutes (the recording's ten at most), a
// frame's measure of it with the rest the live loop judges.
void BM_TrendLatestStep(benchmark::State& bench)
{
    pidmodel::Session session;
    pidmodel::Change setup;
    setup.gains = {20, 0, 5};
    std::vector<pidmodel::ScenarioEvent> events(1);
    events[0].at = 1.0;
    events[0].change.setpointMilliradians = 1500;
    session.Open({}, setup, events, std::nullopt);
    const auto ticks = static_cast<std::uint64_t>(bench.range(0) * 60 / 0.04);
    for (std::uint64_t i = 0; i < ticks; ++i) {
        session.Tick();
    }
    pidmodel::LiveRest rest;
    for (auto _ : bench) {
        session.Tick();  // a frame's tick: the recording grows as the trend's does
        benchmark::DoNotOptimize(rest.LatestStep(session.recorder(), session.simulation()));
    }
}
BENCHMARK(BM_TrendLatestStep)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
