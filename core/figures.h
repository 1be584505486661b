// Every figure the program measures, in one table: its key, its name and
// unit as a person reads them, its family, which end is better, and where it
// may be named (a challenge's goal, a search, a lesson). The families read
// their values from their own records (the step's, the margins', the
// disturbance's); what a figure is and means is said here once, and the
// lists of figures each reader takes are queries on this table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pidmodel {

/// What a figure is of.
enum class FigureFamily {
    Step,         ///< the latest setpoint step's response
    Margin,       ///< the linear loop's frequency response
    Disturbance,  ///< the answer to a load torque
    Noise         ///< the voltage's noise at rest
};

/// Which of a figure's values is the better one, for a search's ordering.
enum class BetterEnd {
    Lower,   ///< less is better: a time, an error, an effort, a peak
    Higher,  ///< more is better: a margin the loop tolerates
    Neither  ///< a place, not a quality: where the step lies
};

struct Figure {
    std::string_view key;   ///< e.g. "overshoot_pct"
    std::string_view name;  ///< as a person reads it: "Overshoot"
    std::string_view unit;  ///< "%", "s", "rad", ...; empty for a factor or a count
    FigureFamily family = FigureFamily::Step;
    BetterEnd better = BetterEnd::Lower;
    bool goal = false;    ///< a challenge's goal may name it (a figure of the response)
    bool search = false;  ///< a search's goal, objective or front may name it
};

/// The keys the code names.
namespace figure {
inline constexpr std::string_view kStepFrom = "stepFrom_rad";
inline constexpr std::string_view kStepTo = "stepTo_rad";
inline constexpr std::string_view kStepAt = "stepAt_s";
inline constexpr std::string_view kRiseTime = "riseTime_s";
inline constexpr std::string_view kOvershoot = "overshoot_pct";
inline constexpr std::string_view kSettlingTime = "settlingTime_s";
inline constexpr std::string_view kSteadyStateError = "steadyStateError_rad";
inline constexpr std::string_view kIae = "iae_rad_s";
inline constexpr std::string_view kItae = "itae_rad_s2";
inline constexpr std::string_view kEffortAbs = "effortAbs_Vs";
inline constexpr std::string_view kEffortSquared = "effortSquared_V2s";
inline constexpr std::string_view kPeakVoltage = "peakVoltage_V";
inline constexpr std::string_view kSwitchings = "switchings";
inline constexpr std::string_view kGainMargin = "gainMargin";
inline constexpr std::string_view kPhaseMargin = "phaseMargin_deg";
inline constexpr std::string_view kSensitivityPeak = "sensitivityPeak";
inline constexpr std::string_view kTorqueToAnglePeak = "torqueToAnglePeak_rad_per_Nm";
inline constexpr std::string_view kNoiseToVoltagePeak = "noiseToVoltagePeak_V_per_rad";
}  // namespace figure

/// A family's entry for one figure: its key, whose name and unit the table
/// holds. Every family's key is the table's.
struct FigureEntry {
    std::string_view key;
    /// The figure under `key`; an empty one (no name, no unit) for a key
    /// the table lacks.
    [[nodiscard]] const Figure& figure() const;
    [[nodiscard]] std::string_view name() const { return figure().name; }
    [[nodiscard]] std::string_view unit() const { return figure().unit; }
};

/// Every figure: the step's in their documented order, then the margins'
/// in `--margins`' order, the two closed-loop peaks, and the disturbance's.
std::span<const Figure> Figures();

/// The figure under `key`, or null.
const Figure* FindFigure(std::string_view key);

/// The keys of the figures `where` allows, in the table's order.
std::vector<std::string> FigureKeys(bool Figure::*where);

}  // namespace pidmodel
