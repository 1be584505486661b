/*
 * Keeps a recording of samples in a vector that becomes a ring once full, with event markers
 * beside it, and turns samples into CSV text. `Record` numbers the samples consecutively and notes
 * where model time last failed to rise; `ForwardFrom` turns that tick into an index, and
 * `FirstAtOrAfter` searches from there. Simulation state enters through the `SampleOf` overloads,
 * which `SampleTicks` calls after each completed tick.
 */
#include "trendrecorder.h"

#include <algorithm>
#include <string>

#include "motorfields.h"
#include "numbertext.h"
#include "simulation.h"

namespace pidmodel {

// A capacity of 0 becomes 1, because the ring's index arithmetic takes remainders by `capacity_`.
TrendRecorder::TrendRecorder(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1))
{
    // Reserved, not filled: the pages are taken as the recording grows.
    samples_.reserve(capacity_);
}

void TrendRecorder::Record(const ModelState& s, double time)
{
    // The tick 0 is a placeholder: the other overload overwrites it with its own count.
    Record(SampleOf(s, time, 0));
}

void TrendRecorder::Record(TrendSample sample)
{
    const double before = time_;
    time_ = sample.time;
    sample.tick = ++ticks_;
    // The negated test also catches a NaN time, which compares false with everything. The very
    // first tick has no predecessor to compare with.
    if (ticks_ > 1 && !(time_ > before)) {
        forwardFromTick_ = ticks_;
    }
    if (count_ < capacity_) {
        samples_.push_back(sample);
        ++count_;
    } else {
        // The oldest sample's slot takes the newest, and the next slot becomes the oldest: with
        // capacity 3 and `first_` 0, slot 0 is overwritten and slot 1 is now sample 0. Markers are
        // dropped only after `first_` has moved, since they are compared with the new sample 0.
        samples_[first_] = sample;
        first_ = (first_ + 1) % capacity_;
        DropOldMarkers();
    }
}

void TrendRecorder::Mark(TrendEvent event, std::string label)
{
    // A merge changes the label but keeps the marker's time and tick, so the window runs from the
    // first event: of like marks at 1.0, 1.3 and 1.6 s, the second merges and the third starts a
    // new marker.
    if (!markers_.empty() && markers_.back().event == event &&
        time_ - markers_.back().time < kMergeWindow) {
        markers_.back().label = std::move(label);
        return;
    }
    markers_.push_back({time_, ticks_, event, std::move(label)});
}

const TrendSample& TrendRecorder::operator[](std::size_t i) const
{
    return samples_[(first_ + i) % capacity_];
}

void TrendRecorder::DropAfter(std::size_t i)
{
    if (i + 1 >= count_) {
        return;
    }
    // Into time order first, so that dropping is cutting the end.
    std::rotate(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(first_),
                samples_.end());
    // With the oldest sample back in slot 0 and the vector shortened, `Record` can append again
    // until the ring is full.
    first_ = 0;
    count_ = i + 1;
    samples_.resize(count_);
    const TrendSample& last = samples_.back();
    time_ = last.time;
    ticks_ = last.tick;
    // If the forward stretch began among the dropped samples, it now starts at the last one kept,
    // as the start of any earlier stretch is not remembered.
    forwardFromTick_ = std::min(forwardFromTick_, ticks_);
    // Compared by tick, since model time may repeat or go back. A marker made between sample `i`
    // and the next carries the tick of `i` and stays.
    const auto later = std::find_if(markers_.begin(), markers_.end(),
                                    [&](const TrendMarker& m) { return m.tick > ticks_; });
    markers_.erase(later, markers_.end());
}

std::size_t TrendRecorder::ForwardFrom() const
{
    if (count_ == 0 || forwardFromTick_ <= (*this)[0].tick) {
        return 0;
    }
    // Ticks of kept samples are consecutive, so a difference of ticks is an index: oldest tick 101
    // and stretch from tick 151 give 50.
    return static_cast<std::size_t>(forwardFromTick_ - (*this)[0].tick);
}

std::size_t TrendRecorder::FirstAtOrAfter(double time) const
{
    // Bisection needs rising times, which only the latest forward stretch guarantees.
    std::size_t low = ForwardFrom();
    std::size_t high = count_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if ((*this)[middle].time < time) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

void TrendRecorder::Restart(const TrendSample& origin)
{
    samples_.clear();
    first_ = 0;
    count_ = 0;
    time_ = origin.time;
    ticks_ = origin.tick;
    // The next sample recorded gets this tick and so opens the forward stretch.
    forwardFromTick_ = ticks_ + 1;
    markers_.clear();
    origin_ = origin;
}

void TrendRecorder::DropOldMarkers()
{
    const double oldest = (*this)[0].time;
    const auto kept = std::find_if(markers_.begin(), markers_.end(),
                                   [oldest](const TrendMarker& m) { return m.time >= oldest; });
    markers_.erase(markers_.begin(), kept);
}

TrendParameters ParametersOf(const Setup& setup)
{
    // `motorHidden` keeps its default of false; a caller that hides the motor sets it afterwards.
    return {setup.motor, setup.gains[0], setup.gains[1], setup.gains[2]};
}

TrendSample SampleOf(const ModelState& s, double time, std::uint64_t tick)
{
    // The values follow the field order of `TrendSample`. The angle and voltage appear twice, as
    // the measured angle and requested voltage of an ideal loop.
    return {time,
            tick,
            s.Setpoint,
            s.Angle,
            s.AngularVelocity,
            s.AppliedVoltage,
            s.ProportionalTerm,
            s.IntegralTerm,
            s.DerivativeTerm,
            s.ControlMode,
            s.Angle,
            s.AppliedVoltage};
}

bool NeedsLoopColumns(const TrendSample& s)
{
    return s.MeasuredAngle != s.Angle || s.RequestedVoltage != s.AppliedVoltage;
}

void WriteTrendCsvHeader(std::ostream& out, const TrendParameters& p, bool loopColumns)
{
    if (p.motorHidden) {
        out << "# motor characteristics hidden";
    } else {
        const char* separator = "# ";
        for (const MotorField& field : MotorFields()) {
            out << separator << field.key << '=' << ExactText(p.motor.*field.property);
            separator = " ";
        }
    }
    out << " ProportionalGain=" << ExactText(p.ProportionalGain)
        << " IntegralGain=" << ExactText(p.IntegralGain)
        << " DerivativeGain=" << ExactText(p.DerivativeGain) << '\n';
    out << "time_s,setpoint_rad,angle_rad,angular_velocity_rad_per_s,applied_voltage_V,"
           "proportional_term_V,integral_term_V,derivative_term_V,control_mode"
        << (loopColumns ? ",measured_angle_rad,requested_voltage_V\n" : "\n");
}

void AppendTrendCsvRow(std::string& text, const TrendSample& s, bool loopColumns)
{
    AppendExactText(text, s.time);
    for (const float value : {s.Setpoint, s.Angle, s.AngularVelocity, s.AppliedVoltage,
                              s.ProportionalTerm, s.IntegralTerm, s.DerivativeTerm}) {
        text += ',';
        AppendExactText(text, value);
    }
    // The columns here must keep the order of `WriteTrendCsvHeader`.
    text += s.ControlMode == ControlMode::Feedback ? ",Feedback" : ",OnOff";
    if (loopColumns) {
        text += ',';
        AppendExactText(text, s.MeasuredAngle);
        text += ',';
        AppendExactText(text, s.RequestedVoltage);
    }
    text += '\n';
}

void WriteTrendCsvRow(std::ostream& out, const TrendSample& s, bool loopColumns)
{
    std::string line;
    AppendTrendCsvRow(line, s, loopColumns);
    out << line;
}

void WriteTrendCsv(std::ostream& out, const TrendRecorder& recorder, std::size_t first,
                   std::size_t last, const TrendParameters& parameters)
{
    last = std::min(last, recorder.size());
    // The header precedes the rows, so the whole range is scanned first to give every row the same
    // columns.
    bool loopColumns = false;
    recorder.ForEach(first, last, [&](const TrendSample& sample) {
        loopColumns = loopColumns || NeedsLoopColumns(sample);
    });
    WriteTrendCsvHeader(out, parameters, loopColumns);
    for (std::size_t i = first; i < last; ++i) {
        WriteTrendCsvRow(out, recorder[i], loopColumns);
    }
}

TrendSample SampleOf(const Simulation& simulation)
{
    TrendSample sample = SampleOf(simulation.State(), simulation.Time(), simulation.Ticks());
    sample.setupChanges = simulation.SetupChanges();
    if (!simulation.Options().Classic() || simulation.Relay()) {
        sample.MeasuredAngle = simulation.Loop().MeasuredAngle;
        sample.RequestedVoltage = simulation.Loop().RequestedVoltage;
    }
    return sample;
}

bool SampleTicks(Simulation& simulation, std::uint64_t ticks, std::vector<TrendSample>& samples,
                 const std::function<bool(const TrendSample&)>& done)
{
    samples.reserve(samples.size() + ticks);
    for (std::uint64_t i = 0; i < ticks; ++i) {
        // A tick that fails leaves no sample, but those of the ticks before it stay in `samples`.
        if (!simulation.Step().Complete()) {
            return false;
        }
        samples.push_back(SampleOf(simulation));
        if (done && done(samples.back())) {
            return true;
        }
    }
    return true;
}

}  // namespace pidmodel
