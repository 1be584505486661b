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
    std::optional<LoopMargins> margins;  ///< where asked for and the setup has a loop
    bool feasible = false;               ///< it met every goal
};

/// The figure under `key` (a `--metrics` or a `--margins` key) of `design`.
std::optional<double> FigureOf(const DesignFigures& design, std::string_view key);

/// Whether `key` names a figure of the margins rather than of the step.
bool IsMarginKey(std::string_view key);

/// Whether a larger value of the figure under `key` is the better one: the
/// gain, phase and delay margins.
bool LargerIsBetter(std::string_view key);

/// Every key a goal, the objective or the front may name: the step's
/// figures (less the step's own from, to and time), then the margins'.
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
};

/// One feasible design: its gains and the figures the search compares.
struct DesignPoint {
    std::array<int, 3> gains{};
    std::optional<double> objective;
    std::array<std::optional<double>, 2> front;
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
/// `margins` says whether the goals, objective or front need the margins;
/// an experiment may leave them out when the step's figures already fail.
using DesignExperiment =
    std::function<DesignFigures(const std::array<int, 3>& gains, bool margins)>;

/// The map's step experiment under `settings`: feasible when it ran without a
/// fault and meets every goal; the margins computed only for a design whose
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
