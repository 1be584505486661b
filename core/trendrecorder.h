// A record of the response: one sample per tick that ran, over the last ten
// minutes of model time, and markers for the events that changed it. The
// recorder reads the model and never writes it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "marker.h"
#include "modelstate.h"
#include "setup.h"

namespace pidmodel {

class Simulation;

/// The model as one tick left it.
struct TrendSample {
    double time = 0.0;              ///< model time, s, after the tick's plant step
    std::uint64_t tick = 0;         ///< ticks recorded since start-up, this one included
    float Setpoint = 0.0f;          ///< rad
    float Angle = 0.0f;             ///< rad, as the model holds it (not wrapped)
    float AngularVelocity = 0.0f;   ///< rad/s
    float AppliedVoltage = 0.0f;    ///< V chosen for the next step
    float ProportionalTerm = 0.0f;  ///< V
    float IntegralTerm = 0.0f;      ///< V
    float DerivativeTerm = 0.0f;    ///< V
    pidmodel::ControlMode ControlMode = pidmodel::ControlMode::OnOff;
    float MeasuredAngle = 0.0f;     ///< rad, what the controller measured (loop options)
    float RequestedVoltage = 0.0f;  ///< V, the controller's output before any limit
    /// The simulation's count of setup changes (`Simulation::SetupChanges`).
    std::uint32_t setupChanges = 0;
};

/// An event that changed the response, at a model time.
struct TrendMarker {
    double time = 0.0;       ///< model time, s
    std::uint64_t tick = 0;  ///< ticks recorded before the marker
    TrendEvent event = TrendEvent::Setpoint;
    std::string label;  ///< short, e.g. "Kp 16" or "Gravity on"
};

class TrendRecorder {
public:
    /// Ten minutes at the default step of 0.04 s.
    static constexpr std::size_t kDefaultCapacity = 15000;
    /// Markers of one kind closer together than this (s) merge into one.
    static constexpr double kMergeWindow = 0.5;

    explicit TrendRecorder(std::size_t capacity = kDefaultCapacity);

    /// Appends a sample of `state` at model time `time` (s); the oldest
    /// sample goes once the buffer is full.
    void Record(const ModelState& state, double time);
    /// Appends `sample`, taking its time and counting its tick.
    void Record(TrendSample sample);
    /// As `Record(state, time)`, one `IntegrationTime` after the latest sample.
    void Record(const ModelState& state) { Record(state, time_ + state.IntegrationTime); }
    /// Adds a marker at the current model time. The latest marker, if it is
    /// of the same kind and less than `kMergeWindow` old, is replaced instead:
    /// a drag or a run of arrow clicks gives one marker.
    void Mark(TrendEvent event, std::string label);
    void Mark(Marker marker) { Mark(marker.event, std::move(marker.label)); }

    /// Model time of the latest sample, s (0 before the first).
    [[nodiscard]] double Time() const { return time_; }
    /// Ticks recorded since start-up, including those no longer kept.
    [[nodiscard]] std::uint64_t Ticks() const { return ticks_; }
    /// Index of the first sample of the latest stretch over which model time
    /// rose at every tick: a zero or negative integration time, or one too
    /// small to change the time, ends a stretch.
    [[nodiscard]] std::size_t ForwardFrom() const;
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    /// Sample `i`, the oldest first.
    [[nodiscard]] const TrendSample& operator[](std::size_t i) const;
    /// The markers no older than the oldest sample, the oldest first.
    [[nodiscard]] const std::vector<TrendMarker>& markers() const { return markers_; }
    /// Calls `visit` with samples [first, last), the oldest first; nothing
    /// for an empty range.
    template <class Visit>
    void ForEach(std::size_t first, std::size_t last, Visit&& visit) const
    {
        last = std::min(last, count_);
        for (std::size_t i = first, at = (first_ + first) % capacity_; i < last; ++i) {
            visit(samples_[at]);
            at = at + 1 == capacity_ ? 0 : at + 1;
        }
    }
    /// Drops the samples after index `i` and the markers made after it: time
    /// and the tick count go back to those of sample `i` (a branch).
    void DropAfter(std::size_t i);
    /// Index of the first sample at or after `time` (size() if none), among
    /// the samples from `ForwardFrom()` on, whose times increase.
    [[nodiscard]] std::size_t FirstAtOrAfter(double time) const;
    /// Starts the recording afresh from `origin`, the simulation as an
    /// experiment opens: no sample, no marker, model time and ticks those of
    /// `origin`, which the latest step may then be measured from.
    void Restart(const TrendSample& origin);
    /// The sample the recording started from, if it was restarted.
    [[nodiscard]] const std::optional<TrendSample>& Origin() const { return origin_; }

private:
    void DropOldMarkers();

    std::size_t capacity_;
    std::vector<TrendSample> samples_;  // in time order until full, then a ring from first_
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    double time_ = 0.0;
    std::uint64_t ticks_ = 0;
    std::uint64_t forwardFromTick_ = 1;  // tick of the first sample of the forward stretch
    std::vector<TrendMarker> markers_;
    std::optional<TrendSample> origin_;
};

/// The parameters written into an exported trend's comment line.
struct TrendParameters {
    MotorProperties motor;
    float ProportionalGain = 0.0f;
    float IntegralGain = 0.0f;
    float DerivativeGain = 0.0f;
    bool motorHidden = false;  ///< a challenge hides the motor characteristics
};

/// The motor characteristics and gains of `setup`.
TrendParameters ParametersOf(const Setup& setup);

/// The sample of `state` after the tick numbered `tick`, at model time `time`
/// (s), with the controller measuring the true angle and no voltage limit.
TrendSample SampleOf(const ModelState& state, double time, std::uint64_t tick);
/// The trend sample of the latest tick of `simulation`, with what the
/// controller measured and requested.
TrendSample SampleOf(const Simulation& simulation);

/// Runs `ticks` ticks of `simulation`, appending the sample of each to
/// `samples`; false at the first tick that does not run to its end. After
/// each sample, `done` (when given) may end the run early by returning true.
bool SampleTicks(Simulation& simulation, std::uint64_t ticks, std::vector<TrendSample>& samples,
                 const std::function<bool(const TrendSample&)>& done = nullptr);

/// Whether `sample` needs the loop options' columns: the controller measured
/// other than the true angle, or the plant got other than was requested.
bool NeedsLoopColumns(const TrendSample& sample);

/// The CSV's first two lines: a comment line with the parameters, then the
/// header naming the columns; with `loopColumns`, two more at the end:
/// measured_angle_rad and requested_voltage_V.
void WriteTrendCsvHeader(std::ostream& out, const TrendParameters& parameters, bool loopColumns);
/// One CSV line for `sample`, each single in its shortest exact text.
void WriteTrendCsvRow(std::ostream& out, const TrendSample& sample, bool loopColumns);
/// The same line, appended to `text`: the numbers go straight into it, with
/// no stream between.
void AppendTrendCsvRow(std::string& text, const TrendSample& sample, bool loopColumns);

/// Writes samples [first, last) of `recorder` as CSV: the header lines, then
/// one line a sample; the loop columns when any of these samples needs them.
void WriteTrendCsv(std::ostream& out, const TrendRecorder& recorder, std::size_t first,
                   std::size_t last, const TrendParameters& parameters);

}  // namespace pidmodel
