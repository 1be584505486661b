#include "stepmetrics.h"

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

std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder)
{
    // The latest change of setpoint between two feedback samples, while
    // model time ran forward.
    const std::size_t forward = recorder.ForwardFrom();
    std::size_t change = 0;
    for (std::size_t i = recorder.size(); i-- > forward + 1;) {
        const TrendSample& now = recorder[i];
        const TrendSample& before = recorder[i - 1];
        if (now.Setpoint != before.Setpoint && now.ControlMode == ControlMode::Feedback &&
            before.ControlMode == ControlMode::Feedback) {
            change = i;
            break;
        }
    }
    if (change == 0) {
        return std::nullopt;
    }
    std::vector<double> times;
    std::vector<float> angles;
    for (std::size_t i = change; i < recorder.size(); ++i) {
        if (recorder[i].ControlMode != ControlMode::Feedback) {
            break;
        }
        times.push_back(recorder[i].time);
        angles.push_back(recorder[i].Angle);
    }
    return MeasureStep(times, angles, recorder[change].time, recorder[change - 1].Angle,
                       recorder[change].Setpoint);
}

}  // namespace pidmodel
