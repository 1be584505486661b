/*
 * Turns a disturbance into a setup change and measures from trend samples how the arm answers it.
 * The meter carries state across two passes that must run in order: Survey settles the peak
 * deviation and with it the band, then Add judges samples against that finished band and sums the
 * rest. Result derives the last figures from a copy, leaving the meter as it was.
 */
#include "core/disturbance.h"

#include <algorithm>
#include <cmath>

#include "core/stepmetrics.h"

namespace pidmodel {
namespace {

template <double DisturbanceMetrics::*field>
std::optional<double> Value(const DisturbanceMetrics& m)
{
    return m.*field;
}

template <std::optional<double> DisturbanceMetrics::*field>
std::optional<double> Optional(const DisturbanceMetrics& m)
{
    return m.*field;
}

// The inner braces fill the FigureEntry base. A key must be spelled as in the figures table, or
// its name and unit come back empty.
constexpr DisturbanceField kFields[] = {
    {{"peakDeviation_rad"}, Value<&DisturbanceMetrics::peakDeviation>},
    {{"recoveryTime_s"}, Optional<&DisturbanceMetrics::recoveryTime>},
    {{"disturbanceIae_rad_s"}, Value<&DisturbanceMetrics::iae>},
    {{"disturbancePeakVoltage_V"}, Value<&DisturbanceMetrics::peakVoltage>},
    {{"voltageNoise_V"}, Optional<&DisturbanceMetrics::voltageNoise>},
};

}  // namespace

Change DisturbanceChange(const Disturbance& disturbance, const Simulation& simulation)
{
    Change change;
    if (disturbance.kind == DisturbanceKind::Kick) {
        change.kick = static_cast<float>(disturbance.size);
    } else {
        // The optional must hold a LoopChange before a field is written through it. The size adds
        // to the torque in force: 0.5 N·m disturbed by 1 gives 1.5 N·m.
        change.loop = LoopChange{};
        change.loop->loadTorque =
            static_cast<float>(double{simulation.Options().loadTorque} + disturbance.size);
    }
    return change;
}

DisturbanceMeter::DisturbanceMeter(std::size_t first, const TrendSample& before) : first_(first)
{
    m_.at = before.time;
    m_.rest = before.Angle;
}

void DisturbanceMeter::Survey(std::size_t index, const TrendSample& sample)
{
    if (index >= first_) {
        m_.peakDeviation = std::max(m_.peakDeviation, std::abs(double{sample.Angle} - m_.rest));
        band_ = kRecoveryBandFraction * m_.peakDeviation;
    }
}

void DisturbanceMeter::Add(std::size_t index, const TrendSample& sample)
{
    if (index < first_) {
        if (sample.time >= m_.at - kSettledHold) {
            rest_.push_back(sample.AppliedVoltage);
        }
        return;
    }
    const double error = std::abs(double{sample.Angle} - m_.rest);
    m_.peakVoltage = std::max(m_.peakVoltage, std::abs(double{sample.AppliedVoltage}));
    // Trapezoid rule. The first sample is joined to the disturbance's own time with error 0, so an
    // error of 0.2 rad 0.01 s later adds 0.001 rad·s.
    m_.iae += 0.5 * (error + previousError_) * (sample.time - previousTime_.value_or(m_.at));
    // Overwritten by each sample, so after the pass it tells how the run ended.
    outsideAtEnd_ = error > band_;
    if (previousTime_ && previousError_ > band_ && !outsideAtEnd_) {
        lastOutside_ = sample.time;
    }
    previousTime_ = sample.time;
    previousError_ = error;
}

DisturbanceMetrics DisturbanceMeter::Result(bool noise) const
{
    DisturbanceMetrics m = m_;
    if (!outsideAtEnd_) {
        // A response that never left the band has no return time, and the fallback makes this 0 s.
        m.recoveryTime = lastOutside_.value_or(m.at) - m.at;
    }
    if (noise && rest_.size() >= 2) {
        // The standard deviation of the voltage at rest, summed from the latest back.
        double sum = 0.0;
        double squares = 0.0;
        for (auto v = rest_.rbegin(); v != rest_.rend(); ++v) {
            sum += double{*v};
            squares += double{*v} * double{*v};
        }
        const auto count = double(rest_.size());
        const double mean = sum / count;
        // Rounding can push the variance of a steady voltage just below 0, where the root would be
        // NaN. Voltages 1 and 3 give 5 - 4 = 1, so 1 V.
        m.voltageNoise = std::sqrt(std::max(0.0, squares / count - mean * mean));
    }
    return m;
}

DisturbanceMetrics MeasureDisturbance(std::span<const TrendSample> samples, std::size_t first,
                                      const TrendSample& before, bool noise)
{
    DisturbanceMeter meter(first, before);
    for (std::size_t i = first; i < samples.size(); ++i) {
        meter.Survey(i, samples[i]);
    }
    // Starts at 0, unlike the survey, because the samples before `first` supply the voltages at
    // rest.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        meter.Add(i, samples[i]);
    }
    return meter.Result(noise);
}

std::span<const DisturbanceField> DisturbanceFields()
{
    return kFields;
}

const DisturbanceField* FindDisturbanceField(std::string_view key)
{
    for (const DisturbanceField& field : kFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

}  // namespace pidmodel
