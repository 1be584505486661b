// The tuning search: every whole gain triple the scroll bars can set, each
// run as an exact experiment of the model, in parallel; the designs that meet
// a teacher's goals counted, the best by one figure picked out, and the
// Pareto front of two figures traced.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/frequency.h"
#include "analysis/gainmap.h"
#include "core/disturbance.h"
#include "core/goal.h"
#include "core/stepmetrics.h"

namespace pidmodel {

/// The figure IAE that the search minimises unless told otherwise.
inline constexpr std::string_view kDefaultObjective = "iae_rad_s";
/// The two figures whose front the search traces unless told otherwise:
/// settling time against the effort it costs.
inline constexpr std::array<std::string_view, 2> kDefaultFront = {"settlingTime_s", "effortAbs_Vs"};

/// What one design's experiment gave.
struct DesignFigures {
    std::optional<StepMetrics> metrics;  ///< none after a fault
    /// Where asked for: the disturbance experiment's, none when it faulted
    /// or the loop did not come to rest before it.
    std::optional<DisturbanceMetrics> disturbance;
    std::optional<LoopMargins> margins;  ///< where asked for and the setup has a loop
    /// It met every goal, the implied one included, and its linear loop is
    /// asymptotically stable.
    bool feasible = false;
};

/// Whether `design` meets `goals` and the goal they imply on its step
/// (`JudgedGoals`): the figures' verdict of feasibility, the loop's
/// stability aside.
bool MeetsJudgedGoals(std::span<const Goal> goals, const DesignFigures& design);

/// What every design must meet beside `goals`, one text a line: reaching
/// the target (unless a goal limits the steady-state error) and the linear
/// loop's asymptotic stability.
std::vector<std::string> ImpliedGoalTexts(std::span<const Goal> goals);

/// The figure under `key` (a `--metrics` or a `--margins` key) of `design`.
std::optional<double> FigureOf(const DesignFigures& design, std::string_view key);

/// Whether `key` names a figure of the margins rather than of the step.
bool IsMarginKey(std::string_view key);
/// Whether `key` names a figure of the disturbance experiment.
bool IsDisturbanceKey(std::string_view key);

/// Whether a larger value of the figure under `key` is the better one: the
/// gain, phase and delay margins.
bool LargerIsBetter(std::string_view key);

/// Every key a goal, the objective or the front may name: the step's
/// figures (less the step's own from, to and time), the margins', then the
/// disturbance experiment's.
const std::vector<std::string>& TuneKeys();

struct TuneSettings {
    std::vector<Goal> goals;
    std::string minimize{kDefaultObjective};
    std::array<std::string, 2> front{std::string(kDefaultFront[0]), std::string(kDefaultFront[1])};
    /// Which of Kp, Ki and Kd the search varies over 0 to 50; the others keep
    /// the setup's value.
    std::array<bool, 3> free{true, true, true};
    double step = 1.0;      ///< rad, as the map's experiment
    double horizon = 10.0;  ///< s, as the map's experiment
    /// The disturbance experiment's disturbance, run where a goal, the
    /// objective or the front names one of its figures; its moment is
    /// ignored: the loop is disturbed once at rest.
    Disturbance disturbance;
    /// A design's step stops where its goals can no longer all be met
    /// (`GoalMissWatch`): the count, the best and the front are those the
    /// whole runs give, sooner.
    bool stopWhenMissed = true;
};

/// The loop at its own rest counts as at rest when its angle has stayed
/// within this many rad over the last `kSettledHold`, and the run, continued
/// unchanged from there, keeps within one such band (`LoopRest`).
inline constexpr double kDisturbanceRestBand = 1e-4;
/// How long (s of model time) the disturbance experiment waits at most for
/// the loop to come to rest.
inline constexpr double kMostRestWait = 60.0;

/// The disturbance experiment of `gains` in `live`'s setup: the arm placed
/// at rest at the setpoint, the loop run until it rests on its own (with
/// gravity and no integral action, off the setpoint) within
/// `kMostRestWait`, then disturbed and run for `horizon` s. Nothing after a
/// fault or where the loop never came to rest.
std::optional<DisturbanceMetrics> RunDisturbanceExperiment(const Simulation& live,
                                                           const std::array<double, 3>& gains,
                                                           const Disturbance& disturbance,
                                                           double horizon);

/// One feasible design: its gains and the figures the search compares.
struct DesignPoint {
    std::array<int, 3> gains{};
    std::optional<double> objective;
    std::array<std::optional<double>, 2> front;
    std::optional<double> peakVoltage;  ///< max |V| of its step, V
};

struct TuneResult {
    std::optional<std::array<int, 3>> best;  ///< the least objective among the feasible designs
    DesignFigures bestFigures;               ///< every figure of the best, margins included
    std::size_t feasible = 0;
    std::size_t total = 0;
    std::vector<DesignPoint> designs;  ///< every feasible design, in the order of the search
    std::vector<DesignPoint> front;    ///< the Pareto front, by the first front figure
    double seconds = 0.0;              ///< wall time of the whole search
    bool cancelled = false;
};

/// The experiment of one design: its figures and whether it met the goals.
/// With `everyFigure` it gives every figure; without, only those the goals,
/// objective and front name, and it may stop at the first goal missed.
using DesignExperiment =
    std::function<DesignFigures(const std::array<int, 3>& gains, bool everyFigure)>;

/// Whether the goals, objective or front of `settings` name a margin.
bool NeedsMargins(const TuneSettings& settings);
/// Whether they name a figure of the disturbance experiment.
bool NeedsDisturbance(const TuneSettings& settings);

/// The map's step experiment under `settings`: feasible when it ran without a
/// fault, meets every goal and the one they imply, and its linear loop is
/// asymptotically stable; the margins computed only for a design whose
/// step figures meet their goals.
DesignExperiment StepExperiment(const Simulation& live, const TuneSettings& settings);

/// The gains a search tries, in its order: the free gains over 0 to 50,
/// Kp slowest, the others as `live` has them (rounded to whole values).
std::vector<std::array<int, 3>> DesignSpace(const Simulation& live,
                                            const std::array<bool, 3>& free);

/// Runs `experiment` for every design of the space, in parallel (`threads`
/// limits the threads, 0: all), and gathers the result. When `cancel`
/// becomes true the search stops and says so.
TuneResult Search(const Simulation& live, const TuneSettings& settings,
                  const DesignExperiment& experiment, int threads = 0,
                  const std::atomic<bool>* cancel = nullptr);

/// `Search` with the step experiment.
TuneResult Tune(const Simulation& live, const TuneSettings& settings, int threads = 0,
                const std::atomic<bool>* cancel = nullptr);

/// The Pareto front of `designs` over their two front figures, each
/// minimised (maximised where `larger` says so): the designs no other
/// design beats in one figure without losing in the other; of designs
/// with equal figures the first. Designs missing a figure are left out.
std::vector<DesignPoint> ParetoFront(std::span<const DesignPoint> designs,
                                     const std::array<bool, 2>& larger);

}  // namespace pidmodel
