// Step-response figures of a recorded trace: rise time, overshoot, settling
// time, steady-state error, the error integrals and the actuator's effort.
//
// The figures follow the usual step-information definitions. A response that
// has come to rest has a final value; rise time, overshoot and settling are
// measured relative to it, and the steady-state error is the target less it.
// A response that never comes to rest has no final value and no settling time;
// its rise time and overshoot are measured against the target instead.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "figures.h"
#include "trendrecorder.h"

namespace pidmodel {

/// Figures of one step from `initial` to `target`; times in s from the step.
struct StepMetrics {
    double stepTime = 0.0;               ///< model time of the step, s
    double initial = 0.0;                ///< the output before the step, rad
    double target = 0.0;                 ///< the new setpoint, rad
    std::optional<double> finalValue;    ///< rad, where the response came to rest, if it did
    std::optional<double> riseStart;     ///< s from the step: the output passed 10 % of the way
    std::optional<double> riseTime;      ///< from 10 % to 90 % of the way, s
    std::optional<double> overshoot;     ///< peak beyond the reference, percent of the way (≥ 0)
    double peakTime = 0.0;               ///< time of the peak, s from the step
    double peakValue = 0.0;              ///< output at the peak, rad
    std::optional<double> settlingTime;  ///< last entry into the 2 % band of the final value, s
    std::optional<double> steadyStateError;  ///< target − final value, rad
    double iae = 0.0;                        ///< ∫|e| dt, rad·s
    double itae = 0.0;                       ///< ∫(t − step)·|e| dt, rad·s²
    double effortAbs = 0.0;                  ///< ∫|V| dt, V·s
    double effortSquared = 0.0;              ///< ∫V² dt, V²·s
    double peakVoltage = 0.0;                ///< max |V|, V
    int switchings = 0;                      ///< changes of the voltage between two on/off ticks
    /// Model time (s) at which a change of gains, loads, motor, loop options
    /// or a kick ended the measurement, if one did.
    std::optional<double> cutAt;
    /// The swing grows (`SwingGrows`): the loop is unstable, and the
    /// response has no overshoot or settling time that would mean anything.
    bool growing = false;
    /// Where the continued run must stay (rad, lowest and highest) for the
    /// final value to hold, when a judge was asked: `AssumedRest` leaves the
    /// question to whoever needs the answer.
    std::optional<std::pair<double, double>> restWithin;

    /// What the figures are relative to: the final value once at rest, else the target, rad.
    [[nodiscard]] double Reference() const { return finalValue.value_or(target); }
};

/// One figure of a step, as `--metrics`, the map's CSV and challenge goals
/// name it: its key (see `Figures` for what it is) and how it is read.
struct MetricField : FigureEntry {
    std::optional<double> (*read)(const StepMetrics& metrics);
};

/// The figures in their documented order: stepFrom_rad, stepTo_rad,
/// stepAt_s, riseTime_s, overshoot_pct, settlingTime_s, steadyStateError_rad,
/// iae_rad_s, itae_rad_s2, effortAbs_Vs, effortSquared_V2s, peakVoltage_V,
/// switchings.
std::span<const MetricField> MetricFields();

/// The field under `key`, or null.
const MetricField* FindMetric(std::string_view key);

/// The figure under `key` of `metrics`, if defined.
std::optional<double> MetricValue(const std::optional<StepMetrics>& metrics, std::string_view key);

/// What a step's stretch of samples drove and did, for `MeasureEffort`. The
/// first point is the step's own: its time is the step's, its voltage the one
/// held over the tick that follows it.
struct StepTrace {
    std::span<const double> times;       ///< s, increasing
    std::span<const float> angles;       ///< rad
    std::span<const float> voltages;     ///< V applied after each point
    std::span<const ControlMode> modes;  ///< the mode after each point
};

/// Setpoint changes closer together than this (s) are one step, from where
/// the first began: a drag, or a run of arrow presses. The trend's markers
/// merge in the same window.
inline constexpr double kStepMergeWindow = TrendRecorder::kMergeWindow;

/// Half-width of the settling band, as a fraction of the way to the final value.
inline constexpr double kSettlingBand = 0.02;
/// How long (s) the output must have stayed still to count as at rest.
inline constexpr double kSettledHold = 1.0;
/// The response is at rest when, over the last `kSettledHold` of the run,
/// every sample lies within this fraction of the step of the last one, and
/// the run continued unchanged keeps within one such band with them
/// (`RestJudge`); without a judge, the motion still to come that the hold
/// projects (`RemainingMotion`) must lie within it.
inline constexpr double kRestBand = 0.001;
/// A change over half the hold of at most this many units in the last place
/// of the final angle (a float) is no motion: the model's own resolution.
inline constexpr double kRestResolutionUlps = 8.0;

/// How far ahead (s) the motion still to come is projected at most, where the
/// run cannot be continued.
inline constexpr double kRestHorizon = 10.0;

/// The motion still to come (rad, signed) of a response whose angle changed
/// by `earlier` over the first half of the hold and by `later` over the
/// second, ending at `last` (rad). A response that drifts one way and slows
/// is taken to decay geometrically, by the ratio r = later / earlier each
/// half hold: what remains is later·r / (1 − r), but no more than its
/// present rate gives over `kRestHorizon`, which is also what remains of a
/// drift that does not slow. One that turns back, or moves by no more than
/// `kRestResolutionUlps` of `last`, has none to come.
double RemainingMotion(double earlier, double later, double last);

/// A half-swing is the stretch of the error (target − angle) between two
/// changes of its sign; the swing grows when each of the last
/// `kGrowingSwings` whole half-swings peaks at least `kSwingGrowth` times as
/// far from the target as the one before. A step's response is unstable
/// where its loop is unstable at the run's end (`RestJudge::LoopUnstable`),
/// or where its swing grows and the latest of those half-swings peaks
/// beyond the settling band (`kSettlingBand` of the step) from the target:
/// a swing that stays inside that band, noise's or a ripple's, never grows.
inline constexpr int kGrowingSwings = 3;
/// The `--metrics` key that says so: true, false, or null without a step.
inline constexpr std::string_view kGrowingKey = "growing";
inline constexpr double kSwingGrowth = 1.1;

/// Marks `m` unstable: the swing grows, and it has no overshoot or settling
/// time that would mean anything.
void MarkGrowing(StepMetrics& m);

/// Whether the swing of `values` (rad) about `target` grows.
bool SwingGrows(std::span<const float> values, double target);

/// What the run does after a step that lasts to its end, continued
/// unchanged: a response is at rest only where the run, so continued, stays
/// at rest. The rule of `MeasureStep` asks a judge whether every angle the
/// continued run goes on to lies within an interval: the one that keeps the
/// last `kSettledHold` and all that follows within `kRestBand` of the step
/// of each other. With a judge, the rest is decided by it instead of by the
/// motion the hold's two halves project (`RemainingMotion`).
class RestJudge {
public:
    virtual ~RestJudge() = default;
    /// Whether this judge decides the run's rest; where it does not, the
    /// trace's own rule does.
    [[nodiscard]] virtual bool Applies() const { return true; }
    /// Whether the loop at the run's end is unstable (a pole outside the
    /// unit circle), where that is known.
    [[nodiscard]] virtual std::optional<bool> LoopUnstable() const { return std::nullopt; }
    /// Where the rest was decided apart from the trace (a noisy run's by its
    /// noise-free twin): the final value, or none for not at rest.
    [[nodiscard]] virtual std::optional<std::optional<double>> Decided() const
    {
        return std::nullopt;
    }
    /// Whether the run, continued unchanged from its end, keeps every angle
    /// within [`lowest`, `highest`] (rad).
    [[nodiscard]] virtual bool Stays(double lowest, double highest) const = 0;
};

/// A judge whose verdict is known already: a noisy run's, from its
/// noise-free twin (the same setup and events without the noise), whose
/// final value the noisy response is measured against.
class DecidedRest : public RestJudge {
public:
    /// The twin's `finalValue`, none where it is not at rest; `unstable`:
    /// whether the loop at the run's own end is unstable, where known.
    explicit DecidedRest(std::optional<double> finalValue,
                         std::optional<bool> unstable = std::nullopt)
        : final_(finalValue), unstable_(unstable)
    {
    }
    [[nodiscard]] bool Stays(double, double) const override { return final_.has_value(); }
    [[nodiscard]] std::optional<std::optional<double>> Decided() const override
    {
        return std::optional<std::optional<double>>(std::in_place, final_);
    }
    [[nodiscard]] std::optional<bool> LoopUnstable() const override { return unstable_; }

private:
    std::optional<double> final_;
    std::optional<bool> unstable_;
};

/// A judge that takes the last `kSettledHold` for the whole future: the
/// figures a response would have if it stayed at rest, for one who asks the
/// real judge only where those figures matter (`StepMetrics::restWithin`).
class AssumedRest : public RestJudge {
public:
    [[nodiscard]] bool Stays(double, double) const override { return true; }
};

/// The last `kSettledHold` of a step where every point lies within
/// `kRestBand` of the step of the last one: what the trace alone lets count
/// as rest, and what the run must do after it for the rest to hold.
struct RestHold {
    double last = 0.0;     ///< rad, the final value if the rest holds
    double lowest = 0.0;   ///< rad, the continued run's least angle allowed
    double highest = 0.0;  ///< rad, its greatest
    double earlier = 0.0;  ///< rad, the change over the hold's first half
    double later = 0.0;    ///< rad, over its second
};

/// Whether a response has come to rest, watched as its points come: it keeps
/// the first point's time and the points of the last `kSettledHold` only.
class RestWatch {
public:
    /// Adds the point `angle` (rad) at `time` (s, not below the last point's).
    void Add(double time, float angle);
    /// The hold of the points so far for a step of `step` rad, where the
    /// trace lets them count as rest.
    [[nodiscard]] std::optional<RestHold> Hold(double step) const;

private:
    std::optional<double> front_;                ///< s, the first point's time
    std::deque<std::pair<double, float>> hold_;  ///< (s, rad) of the last `kSettledHold`
};

/// Whether the swing grows (`SwingGrows`), watched as the points come: it
/// keeps the peaks of the last whole half-swings only.
class SwingWatch {
public:
    explicit SwingWatch(double target) : target_(target) {}
    /// Adds the angle `value` (rad).
    void Add(float value);
    [[nodiscard]] bool Grows() const;
    /// The peak |error| of the latest whole half-swing, rad (0 before one).
    [[nodiscard]] double LastPeak() const;

private:
    double target_ = 0.0;                            ///< rad
    std::array<double, kGrowingSwings + 1> last_{};  ///< |error| peaks, the newest at `count_ − 1`
    std::size_t count_ = 0;                          ///< whole half-swings so far
    double peak_ = 0.0;                              ///< |error| of the swing under way, rad
    int sign_ = 0;
};

/// The figures of a step measured as its points come, in one pass and
/// bounded memory, once its final value is known (a first pass, or
/// `RestWatch`). The points start at the step: the first one's time is at
/// least `stepTime`.
class StepMeter {
public:
    /// A step at `stepTime` (s) from `initial` to `target` (rad) that comes to
    /// rest at `finalValue` (rad), if it does.
    StepMeter(double stepTime, double initial, double target, std::optional<double> finalValue);
    /// Adds the point `angle` (rad) at `time` (s), with the `voltage` (V) held
    /// after it in `mode`.
    void Add(double time, float angle, float voltage, ControlMode mode);
    /// Adds the point `angle` (rad) at `time` (s), without the effort: a
    /// meter fed only so measures no effort.
    void AddAngle(double time, float angle);
    /// Whether the loop at the run's end is unstable, where known.
    void SetLoopUnstable(std::optional<bool> unstable) { loopUnstable_ = unstable; }
    /// As `MeasureStep` with `MeasureEffort` over the points so far.
    [[nodiscard]] std::optional<StepMetrics> Result() const;

private:
    void Cross(double level, std::optional<double>& at, double time, double y) const;

    StepMetrics m_;
    double towards_ = 0.0;  ///< rad, the end of the way the output is normalised to
    bool way_ = false;      ///< the reference is not where the step began
    SwingWatch swing_;
    std::size_t count_ = 0;
    double lastTime_ = 0.0;
    double lastY_ = 0.0;
    float lastAngle_ = 0.0f;
    float lastVoltage_ = 0.0f;
    ControlMode lastMode_ = ControlMode::OnOff;
    double peakY_ = 0.0;
    std::optional<double> rise10_, rise90_;  ///< s, model time
    std::optional<double> entry_;            ///< s, into the band for the last time so far
    std::optional<bool> loopUnstable_;
};

/// The points of one step: from its first, up to the next change of mode
/// (when `sameMode`) or of gains, loads, motor or a kick.
class StepStretch {
public:
    StepStretch(const TrendSample& first, bool sameMode) : first_(first), sameMode_(sameMode) {}
    /// Whether `sample`, the next, is a point of the step; once one is not,
    /// none after it is.
    bool Takes(const TrendSample& sample);
    [[nodiscard]] const TrendSample& First() const { return first_; }
    /// Model time (s) at which a setup change ended the step, if one did.
    [[nodiscard]] const std::optional<double>& CutAt() const { return cut_; }
    /// Whether a sample was refused: the step ended before the run did.
    [[nodiscard]] bool Ended() const { return ended_; }

private:
    TrendSample first_;
    bool sameMode_ = true;
    bool ended_ = false;
    std::optional<double> last_;  ///< s, the latest point's time
    std::optional<double> cut_;
};

/// Where the latest step of a run lies (as `MeasureLatestStep` defines it)
/// and what it is measured against.
struct StepPlan {
    std::size_t first = 0;             ///< the sample its points start from
    std::optional<TrendSample> start;  ///< its own first point, before sample `first`
    bool sameMode = true;              ///< it ends at the next change of mode
    double stepTime = 0.0;             ///< s, model time of its first point
    double initial = 0.0;              ///< rad
    double target = 0.0;               ///< rad
    std::optional<double> finalValue;  ///< rad, where it came to rest, if it did
    /// Where the continued run must stay for that rest to hold, if it was assumed.
    std::optional<std::pair<double, double>> restWithin;
    /// Whether the loop at the run's end is unstable, where the step lasts to it.
    std::optional<bool> loopUnstable;
    std::size_t end = 0;  ///< the sample after its last point
};

/// Finds a run's latest step as the samples come, in bounded memory: the
/// first of two passes over a deterministic run, the second measuring the
/// step with `PlannedStep`.
class StepFinder {
public:
    /// `start` is the state before the first sample, for a run whose
    /// setpoint never changes: the whole run is then its step. Without
    /// `watchRest` the plan leaves the final value out, for one who keeps
    /// the samples and can look back (as `MeasureRun` does).
    explicit StepFinder(const std::optional<TrendSample>& start, bool watchRest = true);
    /// Adds the next sample.
    void Add(const TrendSample& sample);
    /// The latest step of the samples so far, if there is one; where it
    /// lasts to the latest sample, its rest asked of `judge`, if given.
    [[nodiscard]] std::optional<StepPlan> Plan(const RestJudge* judge = nullptr) const;

private:
    // A step that may turn out to be the latest: its stretch and its rest.
    struct Candidate {
        StepPlan plan;
        StepStretch stretch;
        RestWatch rest;
        std::size_t at = 0;  ///< the sample of its latest change
    };
    void Begin(std::optional<Candidate>& candidate, StepPlan plan, const TrendSample& first);
    void Feed(std::optional<Candidate>& candidate, const TrendSample& sample);

    bool watchRest_ = true;
    std::optional<Candidate> whole_, run_, entry_;
    // What the step's rules read of the sample before.
    struct Before {
        float Setpoint = 0.0f;
        float Angle = 0.0f;
        pidmodel::ControlMode ControlMode = pidmodel::ControlMode::OnOff;
    };
    std::optional<Before> previous_;
    double runLatest_ = 0.0;  ///< s, the time of the run's latest setpoint change
    std::size_t count_ = 0;
};

/// The second pass: the step of `plan` measured as the samples come.
class PlannedStep {
public:
    explicit PlannedStep(const StepPlan& plan);
    /// Adds sample number `index` of the run.
    void Add(std::size_t index, const TrendSample& sample);
    [[nodiscard]] std::optional<StepMetrics> Result() const;

private:
    void Begin(const TrendSample& first, bool sameMode);

    StepPlan plan_;
    std::optional<StepStretch> stretch_;
    std::optional<StepMeter> meter_;
};

/// Measures the response `values` (rad) at `times` (s, increasing) to a step
/// at `stepTime` from `initial` to `target`. Samples before the step are
/// ignored. Returns nothing for a step of zero size or with no sample after
/// it. The final value is the last sample's, when the run after the step
/// lasts at least `kSettledHold`, its last `kSettledHold` stays within
/// `kRestBand` of the step of it, and the motion still to come
/// (`RemainingMotion` of the hold's two halves) does too. Rise time runs from 10 % to 90 % of the
/// way from `initial` to the reference (`StepMetrics::Reference`), the
/// overshoot is the peak beyond it, and settling is the last entry into
/// ±`kSettlingBand` of the way around the final value. A response that rests
/// where it started has no rise time, overshoot or settling time, and one
/// whose swing grows (`SwingGrows`) has no overshoot or settling time.
std::optional<StepMetrics> MeasureStep(std::span<const double> times, std::span<const float> values,
                                       double stepTime, double initial, double target);

/// Adds to `m` the error integrals and the effort over `trace`. The angle is
/// continuous, so the error integrals (error = target − angle) follow the
/// trapezoid rule between the points; the voltage is held over each tick, so
/// the effort integrals are exact sums of the held values: the tick from
/// point i − 1 to point i carries the voltage applied after point i − 1.
void MeasureEffort(StepMetrics& m, const StepTrace& trace);

/// The latest step: a setpoint change made in feedback mode, or the entry
/// into feedback control, which stops the arm and reduces its angle into one
/// turn and so is a step from the reduced angle to the setpoint; since model
/// time last failed to rise, measured up to the latest sample, the next change of mode,
/// or the next change of gains, loads or motor or a kick: the step starts at
/// the first sample with the new setpoint, from the angle of the sample
/// before it. Changes within `kStepMergeWindow` of each other are one step,
/// from the first to the last one's setpoint. With effort. When the recorder has an
/// origin (an experiment opened) and keeps every sample since, and no such
/// change was made since, the whole recording as in `MeasureRun`.
/// Where the step lasts to the recording's last sample, its rest is asked of
/// `judge`, if given: the live run continued unchanged.
std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder,
                                             const RestJudge* judge = nullptr);

/// As `MeasureLatestStep` over `samples`; when the setpoint never changed, the
/// whole run as a step at `start`'s time from `start`'s angle to the setpoint,
/// in either mode. `start` is the simulation before the first of `samples`.
/// Where the step lasts to the last sample, its rest is asked of `judge`.
std::optional<StepMetrics> MeasureRun(std::span<const TrendSample> samples,
                                      const TrendSample& start, const RestJudge* judge = nullptr);

}  // namespace pidmodel
