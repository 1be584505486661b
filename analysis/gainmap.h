// The gain map: a step experiment of the real model at every whole value of
// two gains, run in parallel, each cell scored with the trend's step metrics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/frequency.h"
#include "core/goal.h"
#include "core/simulation.h"
#include "core/stepmetrics.h"

namespace pidmodel {

/// The two gains a map spans; the third stays as the simulation has it.
enum class MapAxes { ProportionalDerivative, ProportionalIntegral, IntegralDerivative };

/// A figure that can colour the map, listed once: a figure of the step
/// experiment (by its key among the step figures) or of the linear loop's
/// robustness (by its key among the margins), with its name after
/// `--metric` and how the lab and the colour bar show it.
struct MapMetricField {
    std::string_view option;  ///< after --metric: "settling"
    std::string_view key;     ///< the figure's key: "settlingTime_s"
    std::string_view shown;   ///< in the lab's list, and its glossary term: "settling time"
    std::string_view title;   ///< over the colour bar: "settling, s"
    /// For a figure of the linear loop, its member of `Robustness`; null
    /// for a figure of the step.
    std::optional<double> Robustness::*robustness = nullptr;
    /// A larger value is the better one (the phase margin's), as the figure's table says.
    [[nodiscard]] bool HigherIsBetter() const;
};

/// The figures the map can show, in the lab's order; the first is the default.
std::span<const MapMetricField> MapMetricFields();
/// The field of `key`; the default's for a key not among them.
const MapMetricField& MapMetricOf(std::string_view key);

/// Whole values each gain takes on the map: 0 to 50.
inline constexpr int kGainValues = kHighestGain - kLowestGain + 1;

/// The most ticks one experiment (a map cell, a rule's prediction) runs:
/// 4000 s at the default step. A longer horizon is cut to it, and said so.
inline constexpr std::uint64_t kMostExperimentTicks = 100'000;

struct MapSettings {
    MapAxes axes = MapAxes::ProportionalDerivative;
    std::string_view metric = "settlingTime_s";  ///< a key of `MapMetricFields`
    double step = 1.0;      ///< rad: the arm starts at rest at Setpoint − step
    double horizon = 10.0;  ///< s of model time each experiment runs
};

/// How a cell's experiment ended.
enum class CellOutcome { Settled, Unsettled, Fault };

struct MapCell {
    std::array<int, 3> gains{};  ///< Kp, Ki, Kd
    CellOutcome outcome = CellOutcome::Unsettled;
    std::optional<StepMetrics> metrics;  ///< none after a fault or for a step of size 0
    Robustness robustness;               ///< Ms and the phase margin of its linear loop
    /// Its run stopped where its goals could no longer all be met (a
    /// search's `GoalMissWatch`); it has no figures then.
    bool missed = false;
    /// A search's cell takes its figures as if the response stayed at rest
    /// (`StepMetrics::restWithin`) and keeps its run's end, so that the search
    /// asks whether it does (`RestHolds`) only where the figures matter.
    std::optional<Simulation> end;
};

/// Whether `cell`'s response stays at rest where its figures assumed so: its
/// run continued unchanged (`ContinuedRest`); true where nothing was assumed.
bool RestHolds(const MapCell& cell);

/// The two gains the axes name, in `Gain` order of the scroll bars.
std::array<Gain, 2> AxisGains(MapAxes axes);

/// Ticks an experiment of `horizon` s asks for: the horizon in whole steps of
/// the integration time, at least 1, or nothing for an integration time of 0
/// or below, or a horizon not finite or beyond 2⁶³ ticks.
std::optional<std::uint64_t> RequestedTicks(const Simulation& simulation, double horizon);

/// Ticks an experiment runs: the requested ticks cut to `kMostExperimentTicks`
/// (0 for an integration time of 0 or below).
std::uint64_t HorizonTicks(const Simulation& simulation, double horizon);

/// Why an experiment of `horizon` s cannot run in full, or nothing when it
/// can: "the horizon of 1e+09 s is 2.5e+10 ticks at the step of 0.04 s; an
/// experiment runs at most 100000 ticks".
std::optional<std::string> HorizonBeyondBudget(const Simulation& simulation, double horizon);

/// The experiment of a cell, ready to run: a simulation at the start-up
/// state with the arm at rest at Setpoint − step (rad, rounded once to
/// single), then the setup of `live` applied as a user would click it
/// (motor properties, loads, gains with `gains` in place of the live ones,
/// setpoint, mode, motor switch, loop options). This is what `--run` does
/// with the scenario of that start and setup. The gains may be fractional.
/// A search prepares the setup once (`ExperimentBase`, everything but the
/// gains) and each design from it (`WithGains`): the same bits, as no other
/// action of the setup reads the gains.
Simulation PrepareExperiment(const Simulation& live, const std::array<double, 3>& gains,
                             double step);
/// The experiment of a cell without its gains: the arm at Setpoint − step,
/// then the setup of `live` but its gains, which stay at the start-up ones.
Simulation ExperimentBase(const Simulation& live, double step);
/// `base` with `gains` set as `PrepareExperiment` sets them.
Simulation WithGains(const Simulation& base, const std::array<double, 3>& gains);
/// `RunStepExperiment` of the design `gains` from its prepared `base`; with
/// a `watch`, the run stops where the step's goals can no longer all be met.
MapCell RunStepExperimentFrom(const Simulation& base, const std::array<double, 3>& gains,
                              const MapSettings& settings, const GoalMissWatch* watch = nullptr);

/// The angle after each tick of an experiment (rad), up to a fault or the horizon.
std::vector<float> ExperimentAngles(const Simulation& live, const std::array<double, 3>& gains,
                                    const MapSettings& settings);

/// Runs one experiment for the horizon and measures it as `--run --metrics`
/// does, robustness aside; the cell's whole gains are the rounded `gains`.
MapCell RunStepExperiment(const Simulation& live, const std::array<double, 3>& gains,
                          const MapSettings& settings);

/// `RunStepExperiment` with the robustness of the experiment's loop.
MapCell RunExperiment(const Simulation& live, const std::array<double, 3>& gains,
                      const MapSettings& settings);

/// `RunExperiment` with whole gains.
MapCell RunCell(const Simulation& live, const std::array<int, 3>& gains,
                const MapSettings& settings);

/// Every cell of the 51 × 51 map, in parallel: the first axis's gain is the
/// row (0 to 50), the second the column. `threads` limits the threads
/// (0: as many as the machine has). When `cancel` becomes true the cells not
/// yet begun are left out and the map comes back empty.
std::vector<MapCell> ComputeMap(const Simulation& live, const MapSettings& settings,
                                int threads = 0, const std::atomic<bool>* cancel = nullptr);

/// The value `metric` colours `cell` by, or nothing (a fault, or undefined).
std::optional<double> CellScore(const MapCell& cell, std::string_view metric);

/// The robustness of every cell of the map alone, in parallel, in the order
/// of `ComputeMap`: what colours it by Ms or the phase margin without the
/// step experiments. Empty when `cancel` became true.
std::vector<Robustness> ComputeRobustnessMap(const Simulation& live, MapAxes axes, int threads = 0,
                                             const std::atomic<bool>* cancel = nullptr);

/// Which cells of the map's plane the linear view calls stable, in the
/// order of `ComputeMap`; empty when `cancel` became true.
std::vector<bool> StableCells(const Simulation& live, MapAxes axes,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace pidmodel
