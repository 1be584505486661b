// Running a scenario without a window: the model alone, tick by tick, with
// the trend's CSV of every tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/arithmeticfault.h"
#include "core/goal.h"
#include "core/session.h"
#include "core/stepmetrics.h"
#include "scenario/jsonwriter.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// Ticks a run lasts when neither ticks nor seconds are given: 10 s at the
/// default integration time.
inline constexpr std::uint64_t kDefaultRunTicks = 250;

/// The most ticks a run takes: a run by seconds whose model time has not
/// reached them by then ends as stalled.
inline constexpr std::uint64_t kMostRunTicks = 10'000'000;

/// How long a run lasts: a number of ticks, or until model time reaches a
/// number of seconds; neither means `kDefaultRunTicks`.
struct RunLength {
    std::optional<std::uint64_t> ticks;
    std::optional<double> seconds;
};

struct RunResult {
    std::uint64_t ticks = 0;               ///< ticks that ran to their end
    double time = 0.0;                     ///< model time at the end, s
    std::optional<ArithmeticFault> fault;  ///< the fault that stopped the run
    /// Model time stopped rising (an integration time of 0 or below), or had
    /// not reached `seconds` after `kMostRunTicks`: the run ended there.
    bool timeStalled = false;
    std::size_t eventsLeft = 0;      ///< events whose moment the run did not reach
    std::vector<std::string> notes;  ///< faults that did not stop the run, one line each
    /// The latest setpoint step's figures (see `MeasureRun`), if it has any.
    std::optional<StepMetrics> metrics;
    /// For a disturbance experiment that reached its moment: what the loop did.
    std::optional<DisturbanceMetrics> disturbance;
    /// The run stopped early, where its watch (`GoalMissWatch`) found the
    /// step's goals could no longer all be met; it has no figures then.
    bool missed = false;
};

/// `metrics` as one JSON object with the keys stepFrom_rad, stepTo_rad,
/// stepAt_s, riseTime_s, overshoot_pct, settlingTime_s, steadyStateError_rad,
/// iae_rad_s, itae_rad_s2, effortAbs_Vs, effortSquared_V2s, peakVoltage_V and
/// switchings, then growing (whether the swing grows: the loop is unstable);
/// `null` where a figure is undefined, every one without a step.
std::string MetricsJson(const std::optional<StepMetrics>& metrics);
/// A number as JSON: its shortest exact text, or `null` when it is undefined
/// or not finite (JSON has no infinity).
std::string JsonNumber(const std::optional<double>& value);
/// `metrics` as the JSON object `MetricsJson` prints.
JsonValue MetricsObject(const std::optional<StepMetrics>& metrics);

/// `MetricsJson` of the run's step, and for a disturbance experiment
/// (`disturbed`) the keys peakDeviation_rad, recoveryTime_s,
/// disturbanceIae_rad_s, disturbancePeakVoltage_V and voltageNoise_V after
/// them, `null` where undefined or never disturbed.
std::string RunMetricsJson(const RunResult& run, bool disturbed);

/// The same keys, comma-separated, for a CSV header.
std::string MetricsCsvHeader();
/// The same figures, comma-separated, `null` where undefined.
std::string MetricsCsv(const std::optional<StepMetrics>& metrics);

/// Where a run's CSV goes as the run makes it, a block of text at a time;
/// false when a block could not be written (nothing more is sent then).
using CsvSink = std::function<bool(std::string_view block)>;

/// Runs `scenario` from start-up: the setup, then tick after tick with each
/// event applied at its tick boundary. Writes the CSV of the trend window's
/// "Save CSV…" for every tick that ran to `csv`, the parameters those of the
/// setup the first row's tick ran with (see `RunScenarioIn`).
RunResult RunScenario(const Scenario& scenario, const RunLength& length, std::ostream& csv);

/// `RunScenario` whose rows go to `sink` as the run makes them, in blocks,
/// with the step and disturbance figures where `measure` asks for them:
/// memory does not grow with the run's length.
RunResult StreamScenario(const Scenario& scenario, const RunLength& length, const CsvSink& sink,
                         bool measure);

/// How a run's rest is decided: by the run continued unchanged from its end
/// (`ContinuedRest`), or, for one who asks that only where the figures
/// matter, assumed from the last `kSettledHold` (`AssumedRest`), the
/// interval the continued run must keep to in `StepMetrics::restWithin`.
/// A run too long to keep its samples is always continued.
enum class RestCheck { Continued, Assumed };

/// The most samples a run without rows keeps for its figures: 250 000, 10 000 s
/// at the default tick. A longer one is measured as a run with rows is, in
/// bounded memory.
inline constexpr std::size_t kMostKeptSamples = 250'000;

/// `RunScenario` in `session`, which keeps what it keeps (a recorded one the
/// trend's samples, for a report); the CSV only where `csv` is given, and the
/// figures where `measure` asks for them. Without a CSV the samples are kept
/// for the figures, in one pass. With one, memory does not grow with the
/// run's length: the run is deterministic, noise included, so a first pass of the model alone finds
/// what the CSV's first row and the figures need: whether any row needs the loop columns, where the
/// latest step lies and where it came to rest (`StepFinder`), and how far a disturbance pushed the
/// arm; the second streams the rows and measures as they come (`PlannedStep`, `DisturbanceMeter`).
/// Its header describes the setup the first row's tick ran with, the scenario's setup with the
/// events of its first boundary; later changes are in the rows.
///
/// A run without a CSV may be given a `watch`: once the last event has played
/// in a run with no disturbance, the step is the one it measures, and the run
/// stops (`RunResult::missed`) at the first sample the watch says misses a
/// goal for good. Beyond `kMostKeptSamples` the watch is let go and the run
/// goes on to its end, measured as it goes, with the same figures.
RunResult RunScenarioIn(Session& session, const Scenario& scenario, const RunLength& length,
                        const CsvSink* csv, bool measure = true,
                        const GoalMissWatch* watch = nullptr,
                        RestCheck rest = RestCheck::Continued);

}  // namespace pidmodel
