// Loop options: what makes a real loop hard to tune, each off by default. With
// every option off the simulation runs the classic plant and controller. The
// options are listed once, in `VisitLoopFields`: the record, the change, the
// files, the window, the comparison, the report and `Classic` read it.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

#include "modelstate.h"

namespace pidmodel {

/// How the integral is kept from winding up against the voltage limit.
enum class AntiWindup {
    None,            ///< the classic integral
    Clamp,           ///< no growth while the output is saturated in the error's direction
    BackCalculation  ///< pulled back by the saturation excess over a tracking time
};

/// What the derivative term differentiates.
enum class DerivativeSource {
    Error,       ///< the error, as the classic controller does
    Measurement  ///< the negative measured angle: a setpoint step gives no kick
};

/// Gaussian noise on the angle the controller measures.
struct SensorNoise {
    float sigma = 0.0f;      ///< standard deviation, rad (0: no noise)
    std::uint64_t seed = 0;  ///< of the generator: the same seed gives the same run

    bool operator==(const SensorNoise&) const = default;
};

/// An integral gain at or below this keeps the integral term at 0: the
/// controller empties it at every tick.
inline constexpr float kIntegralGainThreshold = 0.01f;

/// The longest sensor delay, ticks.
inline constexpr int kLongestSensorDelay = 50;

/// The values a loop option's number may take: the scenario reader refuses
/// any other, and the Loop Options window accepts exactly these.
struct NumberRange {
    double lowest = 0.0;        ///< the least allowed, or the bound it must lie above
    bool lowestAllowed = true;  ///< false: the value must lie above `lowest`
    double highest = 0.0;       ///< the most allowed
    bool whole = false;         ///< whole numbers only
    const char* unit = "";      ///< as shown beside the field

    /// Whether `value` lies in the range (and is whole where it must be).
    [[nodiscard]] bool Holds(double value) const
    {
        const bool low = lowestAllowed ? value >= lowest : value > lowest;
        return low && value <= highest && (!whole || value == std::floor(value));
    }
};

/// The largest single, the bound of every stored quantity.
inline constexpr double kLargestSingle = 3.4028234663852886e38;
/// The largest whole number a double holds exactly: the highest noise seed.
inline constexpr double kLargestExactWhole = 9007199254740992.0;

inline constexpr NumberRange kVoltageLimitRange{0.0, false, kLargestSingle, false, "V"};
inline constexpr NumberRange kTrackingTimeRange{0.0, false, kLargestSingle, false, "s"};
inline constexpr NumberRange kFilterTimeRange{0.0, false, kLargestSingle, false, "s"};
inline constexpr NumberRange kNoiseSigmaRange{0.0, true, kLargestSingle, false, "rad"};
inline constexpr NumberRange kNoiseSeedRange{0.0, true, kLargestExactWhole, true, ""};
inline constexpr NumberRange kSensorDelayRange{0.0, true, kLongestSensorDelay, true, "ticks"};
inline constexpr NumberRange kLoadTorqueRange{-kLargestSingle, true, kLargestSingle, false,
                                              "N\u00B7m"};

struct LoopOptions {
    std::optional<float> voltageLimit;  ///< V, > 0: the plant gets the voltage clamped to ±it
    AntiWindup antiWindup = AntiWindup::None;  ///< meaningful with a limit only
    std::optional<float> backCalculationTime;  ///< s, > 0; default √(Ti·Td), or Ti without Kd
    DerivativeSource derivative = DerivativeSource::Error;
    std::optional<float> derivativeFilter;  ///< Tf, s, > 0: first-order low-pass on the D term
    bool feedforward = false;               ///< adds the voltage that holds the arm at the setpoint
    std::optional<SensorNoise> noise;
    int sensorDelay = 0;      ///< ticks, 0 to 50: the controller measures the angle of then
    float loadTorque = 0.0f;  ///< torque units, added to the plant's torque balance

    /// Every option off: the classic plant and controller run.
    [[nodiscard]] bool Classic() const;
    /// Whether the controller measures anything but the true angle now.
    [[nodiscard]] bool MeasuresOtherThanTheAngle() const;

    bool operator==(const LoopOptions&) const = default;
};

/// Loop options a change sets; the absent ones stay as they are, and a
/// `null` limit, filter, tracking time or noise turns that option off.
struct LoopChange {
    std::optional<std::optional<float>> voltageLimit;
    std::optional<AntiWindup> antiWindup;
    std::optional<std::optional<float>> backCalculationTime;
    std::optional<DerivativeSource> derivative;
    std::optional<std::optional<float>> derivativeFilter;
    std::optional<bool> feedforward;
    std::optional<std::optional<SensorNoise>> noise;
    std::optional<int> sensorDelay;
    std::optional<float> loadTorque;

    /// `options` with the options this change sets.
    [[nodiscard]] LoopOptions AppliedTo(LoopOptions options) const;
    bool operator==(const LoopChange&) const = default;
};

/// Calls `visit(key, name, option, change, range)` for each loop option, in
/// the files' order: its scenario key, its name as a person reads it (UTF-8,
/// as Loop Options and the report label it), its member of `LoopOptions`,
/// its member of `LoopChange`, and the range of its number (null for a
/// choice or a switch; the noise's is that of its σ). The loop options are
/// listed here once: the reader, the writer, the window, the report and
/// `Over` are driven by this list.
template <class Visit>
void VisitLoopFields(Visit&& visit)
{
    visit("voltageLimit", "Voltage limit", &LoopOptions::voltageLimit, &LoopChange::voltageLimit,
          &kVoltageLimitRange);
    visit("antiWindup", "Anti-windup", &LoopOptions::antiWindup, &LoopChange::antiWindup, nullptr);
    visit("backCalculationTime", "Tracking time", &LoopOptions::backCalculationTime,
          &LoopChange::backCalculationTime, &kTrackingTimeRange);
    visit("derivative", "Derivative of", &LoopOptions::derivative, &LoopChange::derivative,
          nullptr);
    visit("derivativeFilter", "Derivative filter Tf", &LoopOptions::derivativeFilter,
          &LoopChange::derivativeFilter, &kFilterTimeRange);
    visit("feedforward", "Feedforward", &LoopOptions::feedforward, &LoopChange::feedforward,
          nullptr);
    visit("noise", "Sensor noise \u03C3", &LoopOptions::noise, &LoopChange::noise,
          &kNoiseSigmaRange);
    visit("sensorDelay", "Sensor delay", &LoopOptions::sensorDelay, &LoopChange::sensorDelay,
          &kSensorDelayRange);
    visit("loadTorque", "Load torque", &LoopOptions::loadTorque, &LoopChange::loadTorque,
          &kLoadTorqueRange);
}

/// The name a person reads of the loop option with scenario key `key`
/// (see `VisitLoopFields`); the key itself for any other.
std::string_view LoopFieldName(std::string_view key);

/// The names a choice has in the files, by its value.
inline constexpr const char* kAntiWindupNames[] = {"none", "clamp", "backCalculation"};
/// The anti-windup choices as a person reads them, by value.
inline constexpr const char* kAntiWindupTexts[] = {"none", "clamp", "back-calculation"};
inline constexpr const char* kDerivativeNames[] = {"error", "measurement"};

/// What the options keep from tick to tick, beside the model record, but
/// for the noise generator's own state: a snapshot keeps this, and the
/// generator is rebuilt from its seed and the number of draws since.
struct LoopMemory {
    float MeasuredAngle = 0.0f;          ///< rad, what the controller measured on the latest tick
    float RequestedVoltage = 0.0f;       ///< V, the controller's output before the limit
    float FilteredDerivative = 0.0f;     ///< V, the low-passed D term
    float LastMeasurement = 0.0f;        ///< rad, −measured angle of the tick before
    float MeasurementBeforeLast = 0.0f;  ///< rad, −measured angle of the tick before that
    std::array<float, kLongestSensorDelay + 1> angles{};  ///< the latest angles, a ring
    int newest = 0;                                       ///< index of the newest angle
    std::uint64_t noiseSeed = 0;                          ///< the generator's latest seed
    std::uint64_t noiseDraws = 0;                         ///< numbers drawn from it since

    /// Fills the delay line with `angle`, as if the arm had stood there.
    void FillDelayLine(float angle);
};

struct LoopState : LoopMemory {
    /// For the noise: made from `noiseSeed` when noise is chosen or first
    /// drawn from, so that a loop without noise (an experiment's, by the
    /// thousand) builds none.
    std::optional<std::mt19937_64> generator;

    /// Seeds the generator and starts counting its draws.
    void Seed(std::uint64_t seed);
    /// The memory `memory` holds, with the generator where it was then.
    void Restore(const LoopMemory& memory);
};

/// The standard normal variate of two draws from `generator`, by the
/// Marsaglia polar method written out here (`std::normal_distribution` is not
/// the same on every standard library): with u, v uniform on (−1, 1) and
/// s = u² + v² in (0, 1), z = u·√(−2 ln s / s). The same on every platform
/// whose `log` and `sqrt` are correctly rounded.
template <class Generator>
double StandardNormal(Generator& generator)
{
    constexpr double kUnit = 0x1.0p-53;  // 53 random bits to a double in [0, 1)
    for (;;) {
        const double u = 2.0 * double(generator() >> 11) * kUnit - 1.0;
        const double v = 2.0 * double(generator() >> 11) * kUnit - 1.0;
        const double s = u * u + v * v;
        if (s > 0.0 && s < 1.0) {
            return u * std::sqrt(-2.0 * std::log(s) / s);
        }
    }
}

/// The relay that closes the loop in the relay experiment instead of the PID.
struct RelayControl {
    float amplitude = kStartDcVoltage;  ///< d, V, on top of the holding voltage
    float hysteresis = 0.0f;            ///< ε, rad: the error must pass ±ε to switch
};

/// Measures the angle as the sensor options say (delayed, with noise) into
/// `loop.MeasuredAngle`, taking the angle the latest plant step left.
void MeasureAngle(const ModelState& state, const LoopOptions& options, LoopState& loop);

/// The voltage that holds the arm still at the setpoint against the loads:
/// (SpringLoad·Setpoint + GravityLoad·cos Setpoint) / MotorConstant, V.
/// Raises `ArithmeticFault` when it is beyond the single range.
float Feedforward(const ModelState& state);

/// One relay step: the voltage that holds the arm at the setpoint against
/// the loads, (SpringLoad·Setpoint + GravityLoad·cos Setpoint) / Km (0 while
/// Km is 0), plus `direction` × d, where the direction turns to +1 once the
/// measured error passes +ε and to −1 once it passes −ε; limited as the
/// options say. Returns the new direction.
float ComputeRelayControl(ModelState& state, const LoopOptions& options, LoopState& loop,
                          const RelayControl& relay, float direction);

/// The one PID law of a feedback tick, on the angle measured `measured`
/// (rad): the error, the P term, the I term (emptied at or below
/// `kIntegralGainThreshold`), the D term over two ticks of the error or of
/// the measurement, filtered as `options` say, then the voltage with the
/// feedforward, and the anti-windup against the voltage limit. Without a
/// limit the voltage is stored in `AppliedVoltage`, which holds the failed
/// sum on a fault; with one, in `memory->RequestedVoltage`, for the caller
/// to limit. `memory` holds what the options remember; it may be null only
/// with every option off, where this is the classic controller's law.
/// Throws `ArithmeticFault` at the first store that fails.
void FeedbackLaw(ModelState& state, double measured, const LoopOptions& options,
                 LoopMemory* memory);

/// `FeedbackLaw` on the true angle with every option off: the classic
/// controller's feedback step, which `ComputeControl` takes.
void ClassicFeedback(ModelState& state);

/// One control step with the loop options (see README "Numbers"): measures
/// the angle (delayed, with noise), runs the PID law with the chosen
/// derivative, filter, anti-windup and feedforward in feedback mode, or takes
/// `OnOffVoltage` in on/off mode, and limits what the plant gets to
/// `AppliedVoltage`. Throws `ArithmeticFault` at the first store that fails.
void ComputeLoopControl(ModelState& state, const LoopOptions& options, LoopState& loop);

}  // namespace pidmodel
