/*
 * Plays step experiments on copies of a simulation and turns each run into a map cell. The setup
 * is prepared once without gains, each design copies that base and sets its own gains, and the
 * copy is then stepped to the horizon, sampled and measured. The measuring also needs to know
 * where the response comes to rest, which is decided by a noise-free twin, by the loop at the
 * run's end, or by an assumption checked later. Whole maps spread the cells over threads that
 * share only constant inputs and a cancel flag, each cell writing its own element of the result.
 * Stability and robustness maps take the same cell order but judge the linear loop without
 * stepping the model.
 */
#include "analysis/gainmap.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <memory>

#include "analysis/poles.h"
#include "core/change.h"
#include "core/continuedrest.h"
#include "core/numbertext.h"

namespace pidmodel {

// The order of the pair matters: the map loops use the first gain as the row and the second as the
// column. The proportional-derivative case leaves the switch, so that a value outside the enum
// also gets a valid pair.
std::array<Gain, 2> AxisGains(MapAxes axes)
{
    switch (axes) {
        case MapAxes::ProportionalIntegral:
            return {Gain::Proportional, Gain::Integral};
        case MapAxes::IntegralDerivative:
            return {Gain::Integral, Gain::Derivative};
        case MapAxes::ProportionalDerivative:
            break;
    }
    return {Gain::Proportional, Gain::Derivative};
}

// Rounds to the nearest whole tick, so that a step stored slightly off its decimal value does not
// lose or add one: 10 s at 0.04 s gives 250.
std::optional<std::uint64_t> RequestedTicks(const Simulation& simulation, double horizon)
{
    const double step = simulation.State().IntegrationTime;
    const double ticks = std::round(horizon / step);
    // Written as negated comparisons because a comparison with NaN is false. The division may
    // therefore come first: a step of 0 gives infinity or NaN and is turned away here. The upper
    // bound keeps the cast below in range.
    if (!(step > 0.0) || !(ticks < 0x1p63)) {
        return std::nullopt;  // also for a horizon that is not a number
    }
    // A horizon shorter than half a tick still runs one: 0.01 s at 0.04 s is 0.25, rounds to 0 and
    // becomes 1. Negative counts are replaced by 0 before the cast, since converting them to an
    // unsigned integer is undefined.
    return std::max<std::uint64_t>(1, ticks > 0.0 ? static_cast<std::uint64_t>(ticks) : 0);
}

std::uint64_t HorizonTicks(const Simulation& simulation, double horizon)
{
    // With the step ruled out here, an empty answer from `RequestedTicks` can only come from the
    // horizon, so falling back to the full budget below is right.
    if (!(simulation.State().IntegrationTime > 0.0f)) {
        return 0;
    }
    return std::min(RequestedTicks(simulation, horizon).value_or(kMostExperimentTicks),
                    kMostExperimentTicks);
}

std::optional<std::string> HorizonBeyondBudget(const Simulation& simulation, double horizon)
{
    const auto ticks = RequestedTicks(simulation, horizon);
    if (ticks && *ticks <= kMostExperimentTicks) {
        return std::nullopt;
    }
    // The count is worked out again as a double because `RequestedTicks` has none to give beyond
    // 2⁶³, and the message still has to show it.
    const double step = simulation.State().IntegrationTime;
    return "the horizon of " + ExactText(horizon) + " s is " +
           ExactText(std::max(1.0, std::round(horizon / step))) + " ticks at the step of " +
           ExactText(simulation.State().IntegrationTime) + " s; an experiment runs at most " +
           std::to_string(kMostExperimentTicks) + " ticks";
}

Simulation ExperimentBase(const Simulation& live, double step)
{
    Change setup = SetupChange(live);
    // With its gains emptied, the change leaves the simulation's start-up gains alone; `WithGains`
    // sets them later for each design.
    setup.gains = {};
    Simulation s;
    s.SetMarkerLabels(false);  // run by the thousand, its markers unseen
    // The subtraction is done in double, so the start angle is rounded to single just once.
    s.PlaceArm(static_cast<float>(double{live.State().Setpoint} - step), 0.0f);
    ApplyChange(s, setup);
    return s;
}

// Works on a copy, so one base can serve many designs, also from several threads at once.
Simulation WithGains(const Simulation& base, const std::array<double, 3>& gains)
{
    Change change;
    for (std::size_t i = 0; i < gains.size(); ++i) {
        change.gains[i] = gains[i];
    }
    Simulation s = base;
    ApplyChange(s, change);
    return s;
}

Simulation PrepareExperiment(const Simulation& live, const std::array<double, 3>& gains,
                             double step)
{
    return WithGains(ExperimentBase(live, step), gains);
}

std::vector<float> ExperimentAngles(const Simulation& live, const std::array<double, 3>& gains,
                                    const MapSettings& settings)
{
    Simulation s = PrepareExperiment(live, gains, settings.step);
    std::vector<float> angles;
    const std::uint64_t ticks = HorizonTicks(s, settings.horizon);
    // The tick runs inside the condition, so each stored angle is the one after a complete tick,
    // and a tick that faults adds none.
    for (std::uint64_t i = 0; i < ticks && s.Step().Complete(); ++i) {
        angles.push_back(s.State().Angle);
    }
    return angles;
}

namespace {

// A noisy cell's rest, decided by its noise-free twin (`quiet`, the cell's
// experiment with the noise at 0) run for `ticks`; nothing for a quiet one.
std::optional<DecidedRest> TwinRest(const std::optional<Simulation>& quiet, std::size_t ticks,
                                    const Simulation& end)
{
    if (!quiet) {
        return std::nullopt;
    }
    // The twin is run on a copy, and its start is sampled before `SampleTicks` moves it on.
    Simulation twin = *quiet;
    const TrendSample start = SampleOf(twin);
    std::vector<TrendSample> samples;
    SampleTicks(twin, ticks, samples);
    const ContinuedRest rest = LoopRest(twin);
    const auto metrics = MeasureRun(samples, start, &rest);
    // Two runs are combined: the resting value is the twin's, free of noise, while the instability
    // is asked of the loop at the end of the noisy run.
    return DecidedRest(metrics ? metrics->finalValue : std::nullopt, LoopRest(end).LoopUnstable());
}

// `s` with its sensor noise at 0, on the same path through the controller,
// if it has noise.
std::optional<Simulation> QuietTwin(const Simulation& s)
{
    LoopOptions options = s.Options();
    if (!options.noise || options.noise->sigma == 0.0f) {
        return std::nullopt;
    }
    options.noise->sigma = 0.0f;
    Simulation quiet = s;
    quiet.SetLoopOptions(options);
    return quiet;
}

// The step experiment from `s`, prepared for it.
MapCell StepFrom(Simulation s, const std::array<double, 3>& gains, const MapSettings& settings,
                 const GoalMissWatch* watch = nullptr)
{
    // Both the start sample and the twin must be taken before `SampleTicks` advances `s`; later,
    // the twin would begin from the end of the run.
    const TrendSample start = SampleOf(s);
    const std::optional<Simulation> quiet = QuietTwin(s);
    MapCell cell;
    for (int i = 0; i < 3; ++i) {
        // The whole gains only label the cell; the run uses the exact ones already set in `s`.
        // Clamping comes before the cast because a double outside the range of int has no defined
        // conversion. In the default rounding mode ties go to even: 2.5 is labelled 2.
        cell.gains[i] = static_cast<int>(std::nearbyint(std::clamp(gains[i], 0.0, 1e9)));
    }
    std::vector<TrendSample> samples;
    GoalMissStop stop(watch, start);
    // The experiment changes nothing after its start: each sample may decide.
    const auto missed = [&](const TrendSample& sample) {
        // Assigns and returns in one step: the result ends the sampling and stays in the cell,
        // where it is read after the run.
        return cell.missed = stop.Missed(sample, true);
    };
    // The predicate is passed only with a watch; otherwise an empty function lets the run go on to
    // the horizon. A fault returns before anything is measured, so the cell has no metrics.
    if (!SampleTicks(s, HorizonTicks(s, settings.horizon), samples,
                     watch != nullptr ? missed : std::function<bool(const TrendSample&)>())) {
        cell.outcome = CellOutcome::Fault;
        return cell;
    }
    if (cell.missed) {
        return cell;
    }
    // The poles only where the judge needs them: a search's cell is
    // continued later, and only if its figures matter.
    if (const auto twin = TwinRest(quiet, samples.size(), s)) {
        cell.metrics = MeasureRun(samples, start, &*twin);
    } else if (watch != nullptr) {
        const AssumedRest assumed;
        cell.metrics = MeasureRun(samples, start, &assumed);
        // The end state is what `RestHolds` later continues from; without it the assumption made
        // here would count as confirmed.
        cell.end = s;
    } else {
        const ContinuedRest continued = LoopRest(s);
        cell.metrics = MeasureRun(samples, start, &continued);
    }
    cell.outcome =
        cell.metrics && cell.metrics->settlingTime ? CellOutcome::Settled : CellOutcome::Unsettled;
    return cell;
}

}  // namespace

bool RestHolds(const MapCell& cell)
{
    // Each of the three means that no rest was assumed: no end was kept, nothing was measured, or
    // the figures do not depend on a range.
    if (!cell.end || !cell.metrics || !cell.metrics->restWithin) {
        return true;
    }
    const auto [lowest, highest] = *cell.metrics->restWithin;
    return LoopRest(*cell.end).Stays(lowest, highest);
}

MapCell RunStepExperiment(const Simulation& live, const std::array<double, 3>& gains,
                          const MapSettings& settings)
{
    return StepFrom(PrepareExperiment(live, gains, settings.step), gains, settings);
}

MapCell RunStepExperimentFrom(const Simulation& base, const std::array<double, 3>& gains,
                              const MapSettings& settings, const GoalMissWatch* watch)
{
    return StepFrom(WithGains(base, gains), gains, settings, watch);
}

namespace {

// `RunExperiment` of the design `gains` from its prepared `base`.
MapCell RunExperimentFrom(const Simulation& base, const std::array<double, 3>& gains,
                          const MapSettings& settings)
{
    // `StepFrom` takes its simulation by value, so `prepared` is still at the start of the
    // experiment when the robustness is read from it.
    const Simulation prepared = WithGains(base, gains);
    MapCell cell = StepFrom(prepared, gains, settings);
    cell.robustness = RobustnessOf(prepared);
    return cell;
}

std::array<double, 3> Exact(const std::array<int, 3>& gains)
{
    return {double(gains[0]), double(gains[1]), double(gains[2])};
}

}  // namespace

MapCell RunExperiment(const Simulation& live, const std::array<double, 3>& gains,
                      const MapSettings& settings)
{
    return RunExperimentFrom(ExperimentBase(live, settings.step), gains, settings);
}

MapCell RunCell(const Simulation& live, const std::array<int, 3>& gains,
                const MapSettings& settings)
{
    return RunExperiment(live, Exact(gains), settings);
}

namespace {

// Runs `each(index, gains)` for every cell of the map over `axes`, the
// third gain as `live` has it, in parallel; false when cancelled.
template <class Each>
bool ForEachCell(const Simulation& live, MapAxes axes, int threads, const std::atomic<bool>* cancel,
                 Each each)
{
    // The thread limit lasts as long as this object, so it has to outlive the parallel loop. It is
    // held by pointer because it is created only when a limit is asked for.
    std::unique_ptr<tbb::global_control> limit;
    if (threads > 0) {
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                      threads);
    }
    const auto [rowGain, columnGain] = AxisGains(axes);
    const float current[] = {live.State().ProportionalGain, live.State().IntegralGain,
                             live.State().DerivativeGain};
    // Asked before each cell, so a cell already begun runs to its end.
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    tbb::parallel_for(
        tbb::blocked_range<int>(0, kGainValues * kGainValues), [&](const auto& range) {
            for (int index = range.begin(); index != range.end() && !cancelled(); ++index) {
                std::array<int, 3> gains = {static_cast<int>(current[0]),
                                            static_cast<int>(current[1]),
                                            static_cast<int>(current[2])};
                // Cells are stored row by row. With 51 values per gain, index 160 is row 3, column
                // 7, as 3·51 + 7 = 160; on the proportional-derivative map that is Kp 3 and Kd 7.
                // The third gain keeps the value filled in above.
                gains[static_cast<int>(rowGain)] = index / kGainValues;
                gains[static_cast<int>(columnGain)] = index % kGainValues;
                // Called from several threads at once, so `each` may write only what belongs to
                // its index.
                each(index, gains);
            }
        });
    // The flag is read once more after the loop, so a cancel that arrives after the last cell also
    // discards the map.
    return !cancelled();
}

}  // namespace

std::vector<MapCell> ComputeMap(const Simulation& live, const MapSettings& settings, int threads,
                                const std::atomic<bool>* cancel)
{
    // Sized in full beforehand, so that the threads fill separate elements without a lock and the
    // vector never reallocates under them.
    std::vector<MapCell> cells(kGainValues * kGainValues);
    const Simulation base = ExperimentBase(live, settings.step);  // each cell sets its gains
    const bool done = ForEachCell(
        live, settings.axes, threads, cancel, [&](int index, const std::array<int, 3>& gains) {
            cells[index] = RunExperimentFrom(base, Exact(gains), settings);
        });
    return done ? cells : std::vector<MapCell>{};
}

namespace {

// The rows that name no member of `Robustness` keep a null pointer, by which `CellScore` knows to
// look among the step figures. The first row is also the fallback of `MapMetricOf`.
constexpr MapMetricField kMapMetrics[] = {
    {"settling", figure::kSettlingTime, "settling time", "settling, s"},
    {"overshoot", figure::kOvershoot, "overshoot", "overshoot, %"},
    {"iae", figure::kIae, "IAE", "IAE, rad\u00B7s"},
    {"itae", figure::kItae, "ITAE", "ITAE, rad\u00B7s\u00B2"},
    {"effort", figure::kEffortAbs, "effort \u222B|V| dt", "\u222B|V| dt, V\u00B7s"},
    {"ms", figure::kSensitivityPeak, "sensitivity peak Ms", "Ms", &Robustness::sensitivityPeak},
    {"phasemargin", figure::kPhaseMargin, "phase margin", "phase margin, \u00B0",
     &Robustness::phaseMargin},
};

}  // namespace

bool MapMetricField::HigherIsBetter() const
{
    // A key missing from the figures' table counts as lower is better.
    const Figure* figure = FindFigure(key);
    return figure != nullptr && figure->better == BetterEnd::Higher;
}

std::span<const MapMetricField> MapMetricFields()
{
    return kMapMetrics;
}

// The reference points into a constant table that lasts as long as the program, so callers may
// keep it.
const MapMetricField& MapMetricOf(std::string_view key)
{
    for (const MapMetricField& field : kMapMetrics) {
        if (field.key == key) {
            return field;
        }
    }
    return kMapMetrics[0];
}

std::optional<double> CellScore(const MapCell& cell, std::string_view metric)
{
    const MapMetricField& field = MapMetricOf(metric);
    // A figure of the linear loop does not come from the run, so it is read before the outcome is
    // considered. It is empty in a cell whose robustness was not computed, such as one from
    // `RunStepExperiment`.
    if (field.robustness != nullptr) {
        return cell.robustness.*field.robustness;
    }
    if (!cell.metrics || cell.outcome == CellOutcome::Fault) {
        return std::nullopt;
    }
    return MetricValue(cell.metrics, field.key);
}

std::vector<Robustness> ComputeRobustnessMap(const Simulation& live, MapAxes axes, int threads,
                                             const std::atomic<bool>* cancel)
{
    std::vector<Robustness> cells(kGainValues * kGainValues);
    const bool done =
        ForEachCell(live, axes, threads, cancel, [&](int index, const std::array<int, 3>& gains) {
            // Each cell sets its gains on its own copy, as `live` is shared by all threads.
            Simulation cell = live;
            for (int i = 0; i < 3; ++i) {
                cell.SetGain(static_cast<Gain>(i), gains[i]);
            }
            cells[index] = RobustnessOf(cell);
        });
    return done ? cells : std::vector<Robustness>{};
}

// Runs on one thread: a vector of bool packs its elements as bits, so parallel writes to
// neighbouring cells would race.
std::vector<bool> StableCells(const Simulation& live, MapAxes axes, const std::atomic<bool>* cancel)
{
    std::vector<bool> stable(kGainValues * kGainValues);
    const auto [rowGain, columnGain] = AxisGains(axes);
    // One copy serves the whole map, since each pass sets both axis gains anew and the third gain
    // is never touched.
    Simulation copy = live;
    for (int i = 0; i < kGainValues * kGainValues; ++i) {
        if (cancel != nullptr && cancel->load()) {
            return {};
        }
        copy.SetGain(rowGain, i / kGainValues);
        copy.SetGain(columnGain, i % kGainValues);
        stable[i] = Stable(LoopPoles(copy));
    }
    return stable;
}

}  // namespace pidmodel
