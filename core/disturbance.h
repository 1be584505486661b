// A disturbance of a loop at rest, and what the loop did about it: how far
// the arm was pushed, how long it took to come back, the error integral and
// the voltage it cost; at rest before it, how much sensor noise shook the
// voltage.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/change.h"
#include "core/figures.h"
#include "core/trendrecorder.h"

namespace pidmodel {

enum class DisturbanceKind {
    LoadTorque,  ///< a step of load torque on the arm
    Kick         ///< an angular velocity added at once
};

/// The names the kinds have in the files, by their value.
inline constexpr const char* kDisturbanceKindNames[] = {"loadTorque", "kick"};

struct Disturbance {
    DisturbanceKind kind = DisturbanceKind::LoadTorque;
    double size = 1.0;  ///< N·m of load torque added, or rad/s of a kick
    double at = 5.0;    ///< s of model time, or from rest in the search's experiment
};

/// The change that disturbs `simulation`: its load torque raised by the
/// size (rounded once to single), or the kick.
Change DisturbanceChange(const Disturbance& disturbance, const Simulation& simulation);

/// Half-width of the recovery band around the rest: this fraction of the
/// disturbance's own peak deviation, so that the same disturbance of the
/// same linear loop recovers in the same time at any setpoint.
inline constexpr double kRecoveryBandFraction = 0.05;

struct DisturbanceMetrics {
    double at = 0.0;                     ///< model time of the disturbance, s
    double rest = 0.0;                   ///< the angle before it, rad
    double peakDeviation = 0.0;          ///< max |angle − rest| after it, rad
    std::optional<double> recoveryTime;  ///< s from it to the last entry back into the band
    double iae = 0.0;                    ///< ∫|angle − rest| dt after it, rad·s
    double peakVoltage = 0.0;            ///< max |V| applied after it, V
    /// Standard deviation of the applied voltage over the last
    /// `kSettledHold` before it, V; only with sensor noise on.
    std::optional<double> voltageNoise;
};

/// Measures the run `samples`, disturbed just after `before` (the state at
/// the disturbance): `samples[first]` is the first sample after it and
/// those before `first` came before it. The recovery band is
/// ±`kRecoveryBandFraction` of the peak deviation around the rest; a
/// response still outside it at the end has no recovery time, one that
/// never left it recovers at once (0 s).
DisturbanceMetrics MeasureDisturbance(std::span<const TrendSample> samples, std::size_t first,
                                      const TrendSample& before, bool noise);

/// `MeasureDisturbance` in two passes over a deterministic run, in bounded
/// memory: the first (`Survey`) finds the peak deviation the recovery band
/// is drawn from, the second (`Add`) the rest.
class DisturbanceMeter {
public:
    /// Sample number `first` of the run is the first after the disturbance,
    /// and `before` the state at it.
    DisturbanceMeter(std::size_t first, const TrendSample& before);
    /// The first pass: sample number `index` of the run.
    void Survey(std::size_t index, const TrendSample& sample);
    /// The second pass: sample number `index` of the run.
    void Add(std::size_t index, const TrendSample& sample);
    /// The figures, the voltage's spread at rest only with `noise`.
    [[nodiscard]] DisturbanceMetrics Result(bool noise) const;

private:
    std::size_t first_ = 0;
    DisturbanceMetrics m_;
    double band_ = 0.0;                   ///< rad, the recovery band's half-width
    std::vector<float> rest_;             ///< V applied over the last `kSettledHold` before it
    std::optional<double> previousTime_;  ///< s
    double previousError_ = 0.0;          ///< rad
    std::optional<double> lastOutside_;   ///< s, the last return into the band
    bool outsideAtEnd_ = false;
};

/// One figure of a disturbance, as `--metrics` and the goals name it.
struct DisturbanceField : FigureEntry {
    std::optional<double> (*read)(const DisturbanceMetrics& metrics);
};

/// peakDeviation_rad, recoveryTime_s, disturbanceIae_rad_s,
/// disturbancePeakVoltage_V, voltageNoise_V.
std::span<const DisturbanceField> DisturbanceFields();

/// The field under `key`, or null.
const DisturbanceField* FindDisturbanceField(std::string_view key);

}  // namespace pidmodel
