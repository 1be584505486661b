// Step-response figures of a recorded trace: rise time, overshoot, settling
// time, steady-state error, the error integrals and the actuator's effort.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "trendrecorder.h"

namespace pidmodel {

/// Figures of one step from `initial` to `target`; times in s from the step.
struct StepMetrics {
    double stepTime = 0.0;               ///< model time of the step, s
    double initial = 0.0;                ///< the output before the step, rad
    double target = 0.0;                 ///< the new setpoint, rad
    std::optional<double> riseTime;      ///< from 10 % to 90 % of the step, s
    double overshoot = 0.0;              ///< peak beyond the target, percent of the step (≥ 0)
    double peakTime = 0.0;               ///< time of the peak, s from the step
    double peakValue = 0.0;              ///< output at the peak, rad
    std::optional<double> settlingTime;  ///< last entry into the 2 % band, s from the step
    std::optional<double> steadyStateError;  ///< target − final output once settled, rad
    double iae = 0.0;                        ///< ∫|e| dt, rad·s
    double itae = 0.0;                       ///< ∫(t − step)·|e| dt, rad·s²
    double effortAbs = 0.0;                  ///< ∫|V| dt, V·s
    double effortSquared = 0.0;              ///< ∫V² dt, V²·s
    double peakVoltage = 0.0;                ///< max |V|, V
    int switchings = 0;                      ///< changes of the voltage between two on/off ticks
};

/// What a step's stretch of samples drove and did, for `MeasureEffort`.
struct StepTrace {
    std::span<const double> times;       ///< s, increasing
    std::span<const float> angles;       ///< rad
    std::span<const float> voltages;     ///< V applied after each tick
    std::span<const ControlMode> modes;  ///< the mode after each tick
};

/// Half-width of the settling band, as a fraction of the step.
inline constexpr double kSettlingBand = 0.02;
/// How long (s) the output must have stayed in the band to count as settled.
inline constexpr double kSettledHold = 1.0;

/// Measures the response `values` (rad) at `times` (s, increasing) to a step
/// at `stepTime` from `initial` to `target`. Samples before the step are
/// ignored. Returns nothing for a step of zero size or with no sample after
/// it. The output counts as settled once it has stayed within the 2 % band
/// for `kSettledHold` up to the last sample.
std::optional<StepMetrics> MeasureStep(std::span<const double> times, std::span<const float> values,
                                       double stepTime, double initial, double target);

/// Adds to `m` the error integrals and the effort over `trace` (from the
/// sample at the step on), by the rectangle rule over the ticks: the tick
/// that ends at sample i lasts tᵢ − tᵢ₋₁, its error is the target less the
/// angle at its end, and its voltage the one applied after sample i − 1.
void MeasureEffort(StepMetrics& m, const StepTrace& trace);

/// The latest setpoint change made in feedback mode since model time last
/// failed to rise, measured up to the latest sample or the next change of
/// mode: the step starts at the first sample with the new setpoint, from the
/// angle of the sample before it. With effort.
std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder);

/// As `MeasureLatestStep` over `samples`; when the setpoint never changed, the
/// whole run as a step at 0 s from `startAngle` (rad) to the setpoint, in
/// either mode.
std::optional<StepMetrics> MeasureRun(std::span<const TrendSample> samples, float startAngle);

}  // namespace pidmodel
