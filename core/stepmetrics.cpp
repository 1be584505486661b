#include "stepmetrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "arithmeticfault.h"
#include "controller.h"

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

}  // namespace

double RemainingMotion(double earlier, double later, double last)
{
    const double floor =
        kRestResolutionUlps *
        (double{std::nextafter(std::fabs(float(last)), INFINITY)} - double{std::fabs(float(last))});
    if (std::fabs(later) <= floor || earlier * later <= 0.0) {
        return 0.0;  // no drift to speak of, or turning back
    }
    const double steady = later * (kRestHorizon / (kSettledHold / 2));
    if (std::fabs(later) >= std::fabs(earlier)) {
        return steady;  // one way and not slowing
    }
    const double ratio = later / earlier;
    const double decay = later * ratio / (1.0 - ratio);
    return std::fabs(decay) < std::fabs(steady) ? decay : steady;
}

namespace {

// The last value, when the response is at rest by the rule of `MeasureStep`.
std::optional<double> FinalValue(std::span<const double> t, std::span<const float> values,
                                 double step)
{
    if (t.back() - t.front() < kSettledHold) {
        return std::nullopt;
    }
    const double last = values.back();
    const double band = kRestBand * std::fabs(step);
    const double from = t.back() - kSettledHold;
    for (std::size_t i = t.size(); i-- > 0 && t[i] >= from;) {
        if (std::fabs(double{values[i]} - last) > band) {
            return std::nullopt;
        }
    }
    // The hold in two halves of as many ticks each.
    const std::size_t end = t.size() - 1;
    auto begin = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), from) - t.begin());
    begin += (end - begin) % 2;
    const std::size_t middle = (begin + end) / 2;
    const auto remaining = RemainingMotion(double{values[middle]} - double{values[begin]},
                                           last - double{values[middle]}, last);
    if (std::fabs(remaining) > band) {
        return std::nullopt;
    }
    return last;
}

// The output as a fraction of the way from `initial` to `towards`.
std::vector<double> Normalised(std::span<const float> values, double initial, double towards)
{
    std::vector<double> y(values.size());
    for (std::size_t i = 0; i < y.size(); ++i) {
        y[i] = (double{values[i]} - initial) / (towards - initial);
    }
    return y;
}

// Rise, overshoot and settling relative to the reference, the way to which
// is not 0.
void MeasureWay(StepMetrics& m, std::span<const double> t, const std::vector<double>& y)
{
    const auto rise10 = FirstCrossing(t, y, 0.1);
    const auto rise90 = FirstCrossing(t, y, 0.9);
    if (rise10 && rise90) {
        m.riseStart = *rise10 - m.stepTime;
        m.riseTime = *rise90 - *rise10;
    }
    const auto peak = std::max_element(y.begin(), y.end());
    m.overshoot = std::max(0.0, (*peak - 1.0) * 100.0);
    if (!m.finalValue) {
        return;
    }
    std::size_t entry = y.size();  // start of the final stretch inside the band
    while (entry > 0 && std::fabs(y[entry - 1] - 1.0) <= kSettlingBand) {
        --entry;
    }
    if (entry < y.size()) {
        m.settlingTime = t[entry] - m.stepTime;
    }
}

}  // namespace

bool SwingGrows(std::span<const float> values, double target)
{
    std::vector<double> peaks;  // of each whole half-swing, |error|
    double peak = 0.0;
    int sign = 0;
    for (const float value : values) {
        const double error = target - double{value};
        const int now = (error > 0.0) - (error < 0.0);
        if (now != 0 && sign != 0 && now != sign) {
            peaks.push_back(peak);
            peak = 0.0;
        }
        sign = now != 0 ? now : sign;
        peak = std::max(peak, std::fabs(error));
    }
    if (peaks.size() < kGrowingSwings + 1) {
        return false;
    }
    for (std::size_t i = peaks.size() - kGrowingSwings; i < peaks.size(); ++i) {
        if (!(peaks[i] >= kSwingGrowth * peaks[i - 1])) {
            return false;
        }
    }
    return true;
}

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
    const auto v = values.subspan(begin, t.size());

    StepMetrics m;
    m.stepTime = stepTime;
    m.initial = initial;
    m.target = target;
    m.finalValue = FinalValue(t, v, step);
    if (m.finalValue) {
        m.steadyStateError = target - *m.finalValue;
    }
    const double reference = m.Reference();
    // The peak is sought in the direction of the way, or of the step when
    // the response rests where it started.
    const std::vector<double> y = Normalised(v, initial, reference != initial ? reference : target);
    const auto peak = static_cast<std::size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    m.peakTime = t[peak] - stepTime;
    m.peakValue = v[peak];
    if (reference != initial) {
        MeasureWay(m, t, y);
    }
    m.growing = SwingGrows(v, target);
    if (m.growing) {
        m.overshoot.reset();
        m.settlingTime.reset();
    }
    return m;
}

void MeasureEffort(StepMetrics& m, const StepTrace& trace)
{
    const std::size_t count = trace.times.size();
    const auto error = [&](std::size_t i) { return std::fabs(m.target - double{trace.angles[i]}); };
    for (std::size_t i = 1; i < count; ++i) {
        const double t0 = trace.times[i - 1];
        const double t1 = trace.times[i];
        const double dt = t1 - t0;
        const double voltage = trace.voltages[i - 1];
        m.iae += (error(i - 1) + error(i)) / 2 * dt;
        m.itae += ((t0 - m.stepTime) * error(i - 1) + (t1 - m.stepTime) * error(i)) / 2 * dt;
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

// The points of a step: its own, then the samples that follow.
struct StepPoints {
    std::vector<double> times;
    std::vector<float> angles;
    std::vector<float> voltages;
    std::vector<ControlMode> modes;

    void Add(const TrendSample& sample, double time)
    {
        times.push_back(time);
        angles.push_back(sample.Angle);
        voltages.push_back(sample.AppliedVoltage);
        modes.push_back(sample.ControlMode);
    }
};

// The step whose first point is `start` (a sample of its own, or sample
// `change` when null), with the samples from `change` on, up to the next
// change of mode when `sameMode`, and up to the next change of gains, loads,
// motor or a kick in any case; towards the setpoint of sample `latest`;
// measured with its effort.
template <class At>
std::optional<StepMetrics> MeasureFrom(const TrendSample* start, std::size_t change,
                                       std::size_t latest, std::size_t count, At at, double initial,
                                       bool sameMode)
{
    StepPoints points;
    const TrendSample& first = start != nullptr ? *start : at(change);
    if (start != nullptr) {
        points.Add(*start, start->time);
    }
    std::optional<double> cut;
    for (std::size_t i = change; i < count; ++i) {
        const TrendSample& sample = at(i);
        if (sameMode && sample.ControlMode != first.ControlMode) {
            break;
        }
        if (sample.setupChanges != first.setupChanges) {
            // The change came after the last sample that still had the old setup.
            cut = points.times.empty() ? first.time : points.times.back();
            break;
        }
        points.Add(sample, sample.time);
    }
    const double target = count > latest ? at(latest).Setpoint : first.Setpoint;
    auto m = MeasureStep(points.times, points.angles, first.time, initial, target);
    if (m) {
        m->cutAt = cut;
        MeasureEffort(*m, {points.times, points.angles, points.voltages, points.modes});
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

// The first of the changes that lead up to `change`, each within
// `kStepMergeWindow` of the next: a drag or a run of arrow presses is one step.
template <class At>
std::size_t FirstOfRun(std::size_t from, std::size_t change, At at)
{
    std::size_t first = change;
    for (std::size_t earlier = LatestChange(from, first, at);
         earlier > 0 && at(first).time - at(earlier).time <= kStepMergeWindow;
         earlier = LatestChange(from, first, at)) {
        first = earlier;
    }
    return first;
}

// The index of the latest entry into feedback control after `from`, or 0.
template <class At>
std::size_t LatestEntry(std::size_t from, std::size_t count, At at)
{
    for (std::size_t i = count; i-- > from + 1;) {
        if (at(i).ControlMode == ControlMode::Feedback &&
            at(i - 1).ControlMode != ControlMode::Feedback) {
            return i;
        }
    }
    return 0;
}

// Where entering feedback control puts an arm at `angle`: reduced into one turn.
double ReducedAngle(float angle)
{
    ModelState s{};
    s.Angle = angle;
    try {
        EnterFeedbackMode(s);
    } catch (const ArithmeticFault&) {
        return angle;  // the reduction failed, and the angle stayed as it was
    }
    return s.Angle;
}

// The step of `count` samples read by `at`: the latest setpoint change or
// entry into feedback from `from` on, else, with a `start` before the first
// sample, the whole run.
template <class At>
std::optional<StepMetrics> MeasureSamples(std::size_t from, std::size_t count, At at,
                                          const TrendSample* start)
{
    if (count == 0) {
        return std::nullopt;
    }
    const std::size_t change = LatestChange(from, count, at);
    const std::size_t entry = LatestEntry(from, count, at);
    if (entry > change) {
        return MeasureFrom(nullptr, entry, entry, count, at, ReducedAngle(at(entry - 1).Angle),
                           true);
    }
    if (change > 0) {
        const std::size_t first = FirstOfRun(from, change, at);
        return MeasureFrom(nullptr, first, change, count, at, at(first - 1).Angle, true);
    }
    if (start == nullptr) {
        return std::nullopt;
    }
    return MeasureFrom(start, 0, 0, count, at, start->Angle, false);
}

}  // namespace

std::optional<StepMetrics> MeasureLatestStep(const TrendRecorder& recorder)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return recorder[i]; };
    const std::size_t from = recorder.ForwardFrom();
    const auto& origin = recorder.Origin();
    const bool whole =
        origin && from == 0 && recorder.size() > 0 && recorder[0].tick == origin->tick + 1;
    return MeasureSamples(from, recorder.size(), at, whole ? &*origin : nullptr);
}

std::optional<StepMetrics> MeasureRun(std::span<const TrendSample> samples,
                                      const TrendSample& start)
{
    const auto at = [&](std::size_t i) -> const TrendSample& { return samples[i]; };
    return MeasureSamples(0, samples.size(), at, &start);
}

namespace {

template <double StepMetrics::*field>
std::optional<double> Plain(const StepMetrics& m)
{
    return m.*field;
}

template <std::optional<double> StepMetrics::*field>
std::optional<double> Optional(const StepMetrics& m)
{
    return m.*field;
}

std::optional<double> Switchings(const StepMetrics& m)
{
    return m.switchings;
}

constexpr MetricField kMetricFields[] = {
    {"stepFrom_rad", "Step from", "rad", Plain<&StepMetrics::initial>, false},
    {"stepTo_rad", "Step to", "rad", Plain<&StepMetrics::target>, false},
    {"stepAt_s", "Step at", "s", Plain<&StepMetrics::stepTime>, false},
    {"riseTime_s", "Rise time", "s", Optional<&StepMetrics::riseTime>},
    {"overshoot_pct", "Overshoot", "%", Optional<&StepMetrics::overshoot>},
    {"settlingTime_s", "Settling time", "s", Optional<&StepMetrics::settlingTime>},
    {"steadyStateError_rad", "Steady-state error", "rad", Optional<&StepMetrics::steadyStateError>},
    {"iae_rad_s", "IAE", "rad\u00B7s", Plain<&StepMetrics::iae>},
    {"itae_rad_s2", "ITAE", "rad\u00B7s\u00B2", Plain<&StepMetrics::itae>},
    {"effortAbs_Vs", "Effort \u222B|V| dt", "V\u00B7s", Plain<&StepMetrics::effortAbs>},
    {"effortSquared_V2s", "Effort \u222BV\u00B2 dt", "V\u00B2\u00B7s",
     Plain<&StepMetrics::effortSquared>},
    {"peakVoltage_V", "Peak voltage", "V", Plain<&StepMetrics::peakVoltage>},
    {"switchings", "Switchings", "", Switchings, false},
};

}  // namespace

std::span<const MetricField> MetricFields()
{
    return kMetricFields;
}

const MetricField* FindMetric(std::string_view key)
{
    for (const MetricField& field : kMetricFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

std::optional<double> MetricValue(const std::optional<StepMetrics>& metrics, std::string_view key)
{
    const MetricField* field = FindMetric(key);
    if (!metrics || field == nullptr) {
        return std::nullopt;
    }
    return field->read(*metrics);
}

}  // namespace pidmodel
