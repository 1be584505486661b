/*
 * Searches whole-number gain triples for a control loop and ranks those that meet a set of goals.
 * DesignSpace lists the triples, a DesignExperiment turns a triple into DesignFigures, and Search
 * runs it over the list in parallel, keeping a DesignPoint per feasible design for BestOf and
 * ParetoFront to pick from. StepExperiment builds the usual experiment: the step run first, then
 * the disturbance run, then margins and poles, with early exits between the stages. Figures are
 * read by text key through FigureOf; a missing one stays an empty optional down to the ranking,
 * which leaves it out.
 */
#include "analysis/tune.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "analysis/poles.h"
#include "core/numbertext.h"

namespace pidmodel {
namespace {

const MarginField* FindMarginField(std::string_view key)
{
    for (const MarginField& field : MarginFields()) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

// The value `key` orders designs by: smaller is better.
std::optional<double> Ordered(const std::optional<double>& value, bool larger)
{
    // NaN counts as missing: it compares false with every number, which would break the ordering
    // the sort in ParetoFront relies on.
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    // Negating lets one "smaller is better" comparison serve both directions: margins of 40 and 30
    // become -40 and -30, so 40 ranks first.
    return larger ? -*value : *value;
}

// Whether a goal, the objective or the front names a figure `of` says is its own.
bool Needs(const TuneSettings& settings, bool (*of)(std::string_view))
{
    const bool goals = std::any_of(settings.goals.begin(), settings.goals.end(),
                                   [of](const Goal& goal) { return of(goal.key); });
    return goals || of(settings.minimize) || of(settings.front[0]) || of(settings.front[1]);
}

bool IsStepKey(std::string_view key)
{
    // The step group is whatever the other two tables do not claim, so an unknown key lands here
    // too, just as FigureOf falls through to the step's metrics.
    return !IsMarginKey(key) && !IsDisturbanceKey(key);
}

// The goals on the figures `of` says are its own are met.
}  // namespace

bool MeetsJudgedGoals(std::span<const Goal> goals, const DesignFigures& design)
{
    const std::vector<Goal> judged = JudgedGoals(goals, design.metrics);
    // The judged goals need a named vector because the span passed on does not own them.
    return MeetsAll(std::span<const Goal>(judged),
                    [&design](const std::string& key) { return FigureOf(design, key); });
}

std::vector<std::string> ImpliedGoalTexts(std::span<const Goal> goals)
{
    std::vector<std::string> texts;
    for (const Goal& goal : JudgedGoals(goals, std::nullopt)) {
        if (goal.implied) {
            texts.push_back("reaches the target: |steadyStateError_rad| at most " +
                            ExactText(100.0 * kSettlingBand) +
                            " % of the step, and a response not at rest misses it (implied "
                            "by the task)");
        }
    }
    // Added whatever the goals are, so the list is never empty.
    texts.push_back(
        "asymptotically stable: every pole of the linear loop inside the unit circle (implied by "
        "the task)");
    return texts;
}

namespace {

bool MeetsGoalsOf(const TuneSettings& settings, const DesignFigures& design,
                  bool (*of)(std::string_view))
{
    const std::vector<Goal> goals = JudgedGoals(settings.goals, design.metrics);
    return std::all_of(goals.begin(), goals.end(), [&](const Goal& goal) {
        // A goal outside the group passes here unjudged. That lets StepExperiment check the step's
        // goals before the disturbance figures exist.
        return !of(goal.key) || Meets(goal, FigureOf(design, goal.key));
    });
}

// Runs until `s` is at rest by the rule of a step's rest, in the band of
// `kDisturbanceRestBand`: it has stayed within it of an anchor for
// `kSettledHold`, and the run, continued unchanged from there (`LoopRest`),
// keeps within one such band with that hold; at most `kMostRestWait`. The
// ticks it took, none after a fault or without rest.
std::optional<std::uint64_t> RunToRest(Simulation& s)
{
    const double step = s.State().IntegrationTime;
    // Written as a negation so that NaN is refused too; the divisions below would otherwise give
    // values whose conversion to an integer is undefined.
    if (!(step > 0.0)) {
        return std::nullopt;
    }
    const auto hold = static_cast<std::uint64_t>(std::ceil(kSettledHold / step));
    // Both limits are whole ticks, rounded up: 60 s at a step of 0.001 s is 60000 ticks.
    const auto most = static_cast<std::uint64_t>(std::ceil(kMostRestWait / step));
    float anchor = s.State().Angle;
    double lowest = anchor;
    double highest = anchor;
    std::uint64_t still = 0;
    for (std::uint64_t ticks = 0; ticks < most; ++ticks) {
        if (!s.Step().Complete()) {
            return std::nullopt;
        }
        const double angle = s.State().Angle;
        if (std::abs(angle - double{anchor}) <= kDisturbanceRestBand) {
            ++still;
            lowest = std::min(lowest, angle);
            highest = std::max(highest, angle);
        } else {
            // The angle left the band, so the hold starts over around the new angle; the tick that
            // moved the anchor is not itself counted as still.
            anchor = s.State().Angle;
            lowest = highest = anchor;
            still = 0;
        }
        if (still >= hold) {
            // The window holds the angles within one band of both extremes seen. With lowest
            // 0.50000, highest 0.50004 and a band of 0.0001 it runs from 0.49994 to 0.50010.
            if (LoopRest(s).Stays(highest - kDisturbanceRestBand, lowest + kDisturbanceRestBand)) {
                // The counter starts at zero and this pass has already stepped, hence the one
                // more.
                return ticks + 1;
            }
            anchor = s.State().Angle;  // it moves on: a new hold from here
            lowest = highest = anchor;
            still = 0;
        }
    }
    return std::nullopt;
}

bool NoiseOn(const Simulation& s)
{
    const LoopOptions& options = s.Options();
    // Noise that is set but has a sigma of zero counts as none, so such a loop is judged directly
    // on its own angle.
    return options.noise && options.noise->sigma != 0.0f;
}

// Brings `s` to its own rest. Sensor noise keeps a loop from ever resting
// within the band, so a noisy loop runs as long as the same loop without
// noise takes to rest: what remains is its answer to the noise.
bool BringToRest(Simulation& s)
{
    if (!NoiseOn(s)) {
        return RunToRest(s).has_value();
    }
    // The waiting time is found on a copy, so `s` has not moved yet when its own noisy run starts
    // below.
    Simulation quiet = s;
    Change silence;
    silence.loop = LoopChange{};
    silence.loop->noise = std::optional<SensorNoise>{};
    ApplyChange(quiet, silence);
    const auto ticks = RunToRest(quiet);
    // Without rest in the quiet copy `ticks` is empty, the loop does not run at all, and the
    // result is false.
    for (std::uint64_t i = 0; ticks && i < *ticks; ++i) {
        if (!s.Step().Complete()) {
            return false;
        }
    }
    return ticks.has_value();
}

DesignPoint PointOf(const std::array<int, 3>& gains, const DesignFigures& design,
                    const TuneSettings& settings)
{
    // The values follow the order of DesignPoint's fields: gains, objective, front, peak voltage.
    // Reordering that struct means reordering these.
    return {gains,
            FigureOf(design, settings.minimize),
            {FigureOf(design, settings.front[0]), FigureOf(design, settings.front[1])},
            FigureOf(design, figure::kPeakVoltage)};
}

// The best of `designs`: the least objective (the largest, for a margin),
// the first of equals; none when no design has the objective defined.
std::optional<std::array<int, 3>> BestOf(std::span<const DesignPoint> designs, bool larger)
{
    const DesignPoint* best = nullptr;
    for (const DesignPoint& design : designs) {
        const auto value = Ordered(design.objective, larger);
        // `best` is only ever a design whose objective has a value, so dereferencing its order
        // holds. The strict comparison keeps the earlier of equals: objectives 3, 2, 2 give the
        // second design.
        if (value && (best == nullptr || *value < *Ordered(best->objective, larger))) {
            best = &design;
        }
    }
    return best != nullptr ? std::optional(best->gains) : std::nullopt;
}

}  // namespace

bool IsMarginKey(std::string_view key)
{
    return FindMarginField(key) != nullptr;
}

bool IsDisturbanceKey(std::string_view key)
{
    return FindDisturbanceField(key) != nullptr;
}

bool NeedsMargins(const TuneSettings& settings)
{
    return Needs(settings, IsMarginKey);
}

bool NeedsDisturbance(const TuneSettings& settings)
{
    return Needs(settings, IsDisturbanceKey);
}

std::optional<DisturbanceMetrics> RunDisturbanceExperiment(const Simulation& live,
                                                           const std::array<double, 3>& gains,
                                                           const Disturbance& disturbance,
                                                           double horizon)
{
    // The experiment works on its own simulation with a step of 0.0, so what it measures is the
    // answer to the disturbance and not to a move of the setpoint.
    Simulation s = PrepareExperiment(live, gains, 0.0);
    if (!BringToRest(s)) {
        return std::nullopt;
    }
    // With noise, a second more at rest, recorded: the voltage's spread there.
    std::vector<TrendSample> samples;
    const std::uint64_t rest = NoiseOn(s) ? HorizonTicks(s, kSettledHold) : 0;
    if (!SampleTicks(s, rest, samples)) {
        return std::nullopt;
    }
    // An index, not an iterator, marks where the disturbed run begins, because the vector may
    // reallocate as more samples come in. Those before it were taken at rest.
    const std::size_t first = samples.size();
    const TrendSample before = SampleOf(s);
    // The order matters: the change is built from the rested loop and applied first, and a kick
    // that faults ends the experiment before anything is sampled.
    if (ApplyChange(s, DisturbanceChange(disturbance, s)).kickFault ||
        !SampleTicks(s, HorizonTicks(s, horizon), samples)) {
        return std::nullopt;
    }
    return MeasureDisturbance(samples, first, before, NoiseOn(s));
}

bool LargerIsBetter(std::string_view key)
{
    const Figure* figure = FindFigure(key);
    // A key without a figure is treated as one where smaller is better.
    return figure != nullptr && figure->better == BetterEnd::Higher;
}

std::optional<double> FigureOf(const DesignFigures& design, std::string_view key)
{
    // The tables are asked in turn: margins, disturbance, then the step's metrics. A known key
    // whose group was not measured gives nothing instead of falling through to the next table.
    if (const MarginField* field = FindMarginField(key)) {
        return design.margins ? field->read(*design.margins) : std::nullopt;
    }
    if (const DisturbanceField* field = FindDisturbanceField(key)) {
        return design.disturbance ? field->read(*design.disturbance) : std::nullopt;
    }
    return MetricValue(design.metrics, key);
}

const std::vector<std::string>& TuneKeys()
{
    // Built once, on the first call; the returned reference stays valid between calls.
    static const std::vector<std::string> keys = FigureKeys(&Figure::search);
    return keys;
}

DesignExperiment StepExperiment(const Simulation& live, const TuneSettings& settings)
{
    const MapSettings map{MapAxes::ProportionalDerivative, figure::kSettlingTime, settings.step,
                          settings.horizon};
    const bool margins = NeedsMargins(settings);
    const bool disturbed = NeedsDisturbance(settings);
    // The setup is prepared once; each design sets only its gains on it.
    const Simulation base = ExperimentBase(live, settings.step);
    // A design whose step can no longer meet its goals is not feasible: its
    // run stops there, unless every figure is asked for.
    const GoalMissWatch watch(settings.goals);
    // Everything is captured by value because the returned function outlives this call and its
    // arguments. Search calls it from several threads at once, so the captures must stay
    // unchanged; the lambda is not mutable.
    return [live, base, settings, map, margins, disturbed, watch](const std::array<int, 3>& gains,
                                                                  bool everyFigure) {
        const std::array<double, 3> exact = {double(gains[0]), double(gains[1]), double(gains[2])};
        const bool stop = settings.stopWhenMissed && !everyFigure;
        const MapCell cell = RunStepExperimentFrom(base, exact, map, stop ? &watch : nullptr);
        DesignFigures design;
        // A faulted or abandoned step leaves the design without metrics and not feasible, even
        // when every figure was asked for.
        if (cell.outcome == CellOutcome::Fault || cell.missed) {
            return design;
        }
        design.metrics = cell.metrics;
        // A design that misses a step goal goes no further, which spares it the disturbance run
        // and the margins. With `everyFigure` the stages go on regardless.
        if (!MeetsGoalsOf(settings, design, IsStepKey) && !everyFigure) {
            return design;
        }
        if (disturbed || everyFigure) {
            // Starts from `live` and not from `base`, which was already prepared with the step of
            // this search.
            design.disturbance =
                RunDisturbanceExperiment(live, exact, settings.disturbance, settings.horizon);
            if (!MeetsGoalsOf(settings, design, IsDisturbanceKey) && !everyFigure) {
                return design;
            }
        }
        const Simulation loop = WithGains(base, exact);
        if (margins || everyFigure) {
            design.margins = LoopMarginsOf(loop);
        }
        // All goals are judged again here, since margin goals had no check of their own above. The
        // poles and the rest of the step run have the last word.
        design.feasible =
            MeetsJudgedGoals(settings.goals, design) && Stable(LoopPoles(loop)) && RestHolds(cell);
        return design;
    };
}

std::vector<std::array<int, 3>> DesignSpace(const Simulation& live, const std::array<bool, 3>& free)
{
    const ModelState& state = live.State();
    const float current[] = {state.ProportionalGain, state.IntegralGain, state.DerivativeGain};
    std::array<std::vector<int>, 3> values;
    for (int i = 0; i < 3; ++i) {
        if (free[i]) {
            for (int gain = kLowestGain; gain <= kHighestGain; ++gain) {
                values[i].push_back(gain);
            }
        } else {
            // A held gain is clamped before it is rounded: 63.2 becomes 50. In the default
            // rounding mode halves go to the even number, so 12.5 becomes 12.
            const double held =
                std::clamp(double(current[i]), double(kLowestGain), double(kHighestGain));
            values[i].push_back(static_cast<int>(std::nearbyint(held)));
        }
    }
    std::vector<std::array<int, 3>> space;
    // With all three gains free over 0 to 50 this is 51 * 51 * 51 = 132651 designs; with one held,
    // 2601.
    space.reserve(values[0].size() * values[1].size() * values[2].size());
    // Kd varies fastest. This order also settles ties later, since BestOf and ParetoFront keep the
    // first of equal designs.
    for (int kp : values[0]) {
        for (int ki : values[1]) {
            for (int kd : values[2]) {
                space.push_back({kp, ki, kd});
            }
        }
    }
    return space;
}

std::vector<DesignPoint> ParetoFront(std::span<const DesignPoint> designs,
                                     const std::array<bool, 2>& larger)
{
    std::vector<const DesignPoint*> ranked;
    for (const DesignPoint& design : designs) {
        // Only designs with both figures get in, which is what lets `a` and `b` below dereference
        // without a check.
        if (Ordered(design.front[0], larger[0]) && Ordered(design.front[1], larger[1])) {
            ranked.push_back(&design);
        }
    }
    const auto a = [&](const DesignPoint* d) { return *Ordered(d->front[0], larger[0]); };
    const auto b = [&](const DesignPoint* d) { return *Ordered(d->front[1], larger[1]); };
    // Equal first figures are ordered by the second, and full equals keep the order of the search
    // because the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const DesignPoint* x, const DesignPoint* y) {
        return a(x) != a(y) ? a(x) < a(y) : b(x) < b(y);
    });
    std::vector<DesignPoint> front;
    for (const DesignPoint* design : ranked) {
        // The first figure never falls along the ranking, so a design earns its place only by a
        // strictly lower second one. Ranked pairs (1,5), (2,3), (2,5), (3,4) leave (1,5) and
        // (2,3).
        if (front.empty() || b(design) < *Ordered(front.back().front[1], larger[1])) {
            front.push_back(*design);
        }
    }
    return front;
}

TuneResult Search(const Simulation& live, const TuneSettings& settings,
                  const DesignExperiment& experiment, int threads, const std::atomic<bool>* cancel)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    // The limit applies only while this object lives, so it is held until the function returns.
    // With `threads` at 0 none is set.
    std::unique_ptr<tbb::global_control> limit;
    if (threads > 0) {
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                      threads);
    }
    const std::vector<std::array<int, 3>> space = DesignSpace(live, settings.free);
    // One slot for each design: threads write to different elements and need no lock, and the
    // result keeps the order of the space however the work was shared out.
    std::vector<std::optional<DesignPoint>> tried(space.size());
    std::atomic<bool> stopped = false;
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, space.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            // The flag is read before each design, so a running experiment is finished first. The
            // return ends only this range; the others see the flag for themselves.
            if (cancel != nullptr && cancel->load()) {
                stopped = true;
                return;
            }
            const DesignFigures design = experiment(space[i], false);
            if (design.feasible) {
                tried[i] = PointOf(space[i], design, settings);
            }
        }
    });
    TuneResult result;
    result.total = space.size();
    result.cancelled = stopped;
    for (const std::optional<DesignPoint>& point : tried) {
        if (point) {
            result.designs.push_back(*point);
        }
    }
    result.feasible = result.designs.size();
    result.best = BestOf(result.designs, LargerIsBetter(settings.minimize));
    result.front = ParetoFront(
        result.designs, {LargerIsBetter(settings.front[0]), LargerIsBetter(settings.front[1])});
    if (result.best) {
        // The search kept only a DesignPoint of the winner, so it is run once more, in full, for
        // every figure. This also happens after a cancel that left a best design.
        result.bestFigures = experiment(*result.best, true);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    return result;
}

TuneResult Tune(const Simulation& live, const TuneSettings& settings, int threads,
                const std::atomic<bool>* cancel)
{
    return Search(live, settings, StepExperiment(live, settings), threads, cancel);
}

}  // namespace pidmodel
