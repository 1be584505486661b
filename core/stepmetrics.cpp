#include "stepmetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pidmodel {
namespace {

// Time at which the normalised output first reaches `level`, interpolated
// linearly between samples.
std::optional<double> FirstCrossing(std::span<const double> t, const std::vector<double>& y,
                                    double level)
{
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (y[i] >= level) {
            if (i == 0 || y[i] == y[i - 1]) {
                return t[i];
            }
            return t[i - 1] + (level - y[i - 1]) * (t[i] - t[i - 1]) / (y[i] - y[i - 1]);
        }
    }
    return std::nullopt;
}

bool InBand(double y)
{
    return std::fabs(y - 1.0) <= kSettlingBand;
}

}  // namespace

std::optional<StepMetrics> MeasureStep(std::span<const double> times, std::span<const float> values,
                                       double stepTime, double initial, double target)
{
    const double step = target - initial;
    std::size_t begin = 0;
    while (begin < times.size() && times[begin] < stepTime) {
        ++begin;
    }
    if (step == 0.0 || begin == times.size()) {
        return std::nullopt;
    }
    const auto t = times.subspan(begin);
    std::vector<double> y(t.size());  // the output as a fraction of the step
    for (std::size_t i = 0; i < y.size(); ++i) {
        y[i] = (double{values[begin + i]} - initial) / step;
    }

    StepMetrics m;
    m.stepTime = stepTime;
    m.initial = initial;
    m.target = target;
    const auto rise10 = FirstCrossing(t, y, 0.1);
    const auto rise90 = FirstCrossing(t, y, 0.9);
    if (rise10 && rise90) {
        m.riseTime = *rise90 - *rise10;
    }
    std::size_t peak = 0;
    for (std::size_t i = 1; i < y.size(); ++i) {
        peak = y[i] > y[peak] ? i : peak;
    }
    m.overshoot = std::max(0.0, (y[peak] - 1.0) * 100.0);
    m.peakTime = t[peak] - stepTime;
    m.peakValue = values[begin + peak];

    std::size_t entry = y.size();  // start of the final stretch inside the band
    while (entry > 0 && InBand(y[entry - 1])) {
        --entry;
    }
    if (entry < y.size() && t.back() - t[entry] >= kSettledHold) {
        m.settlingTime = t[entry] - stepTime;
        m.steadyStateError = target - double{values.back()};
    }
    return m;
}

void MeasureEffort(StepMetrics& m, const StepTrace& trace)
{
    const std::size_t count = trace.times.size();
    for (std::size_t i = 1; i < count; ++i) {
        const double dt = trace.times[i] - trace.times[i - 1];
        const double error = std::fabs(m.target - double{trace.angles[i]});
        const double voltage = trace.voltages[i - 1];
        m.iae += error * dt;
        m.itae += (trace.times[i] - m.stepTime) * error * dt;
        m.effortAbs += std::fabs(voltage) * dt;
        m.effortSquared += voltage * voltage * dt;
    }
    for (std::size_t i = 0; i < count; ++i) {
        m.peakVoltage = std::max(m.peakVoltage, std::fabs(double{trace.voltages[i]}));
        const bool onOff = i > 0 && trace.modes[i] == ControlMode::OnOff &&
                           trace.modes[i - 1] == ControlMode::OnOff;
        m.switchings += onOff && trace.voltages[i] != trace.voltages[i - 1];
    }
}

namespace {

// The step from sample `change` (whose setpoint is the target) on, up to the
// next change of mode when `sameMode`, measured with its effort.
template <class At>
std::optional<StepMetrics> MeasureFrom(std::size_t change, std::size_t count, At at,
                                       double stepTime, double initial, bool sameMode)
{
    std::vector<double> times;
    std::vector<float> angles;
    std::vector<float> voltages;
    std::vector<ControlMode> modes;
    for (std::size_t i = change; i < count; ++i) {
        const TrendSample& sample = at(i);
        if (sameMode && sample.ControlMode != at(change).ControlMode) {
            break;
        }
        times.push_back(sample.time);
        angles.push_back(sample.Angle);
        voltages.push_back(sample.AppliedVoltage);
        modes.push_back(sample.ControlMode);
    }
    auto m = MeasureStep(times, angles, stepTime, initial, at(change).Setpoint);
    if (m) {
        MeasureEffort(*m, {times, angles, voltages, modes});
    }
    return m;
}

// The index of the latest setpoint change between two feedback samples at or
// after `from`, or 0.
template <class At>
std::size_t LatestChange(std::size_t from, std::size_t count, At at)
{
    for (std::size_t i = count; i-- > from + 1;) {
        const TrendSample& now = at(i);
        const TrendSample& before = at(i - 1);
        if (now.Setpoint != before.Setpoint && now.ControlMode == ControlMode::Feedback &&
            before.ControlMode == ControlMode::Feedback) {
            return i;
        }
    }
    return 0;
}

}  // namespace

std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return recorder[i]; };
    const std::size_t change = LatestChange(recorder.ForwardFrom(), recorder.size(), at);
    if (change == 0) {
        return std::nullopt;
    }
    return MeasureFrom(change, recorder.size(), at, recorder[change].time,
                       recorder[change - 1].Angle, true);
}

std::optional<StepMetrics> MeasureRun(std::span<const TrendSample> samples, float startAngle)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return samples[i]; };
    if (samples.empty()) {
        return std::nullopt;
    }
    const std::size_t change = LatestChange(0, samples.size(), at);
    if (change == 0) {
        return MeasureFrom(0, samples.size(), at, 0.0, startAngle, false);
    }
    return MeasureFrom(change, samples.size(), at, samples[change].time, samples[change - 1].Angle,
                       true);
}

}  // namespace pidmodel
