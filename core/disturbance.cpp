#include "core/disturbance.h"

#include <algorithm>
#include <cmath>

#include "core/stepmetrics.h"

namespace pidmodel {
namespace {

// Standard deviation of the voltage applied over the last `kSettledHold`
// of `samples` before `first`; none for fewer than two samples.
std::optional<double> VoltageSpread(std::span<const TrendSample> samples, std::size_t first,
                                    double at)
{
    double sum = 0.0;
    double squares = 0.0;
    std::size_t count = 0;
    for (std::size_t i = first; i > 0 && samples[i - 1].time >= at - kSettledHold; --i) {
        const double v = samples[i - 1].AppliedVoltage;
        sum += v;
        squares += v * v;
        ++count;
    }
    if (count < 2) {
        return std::nullopt;
    }
    const double mean = sum / double(count);
    return std::sqrt(std::max(0.0, squares / double(count) - mean * mean));
}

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

constexpr DisturbanceField kFields[] = {
    {"peakDeviation_rad", "Peak deviation", "rad", Value<&DisturbanceMetrics::peakDeviation>},
    {"recoveryTime_s", "Recovery time", "s", Optional<&DisturbanceMetrics::recoveryTime>},
    {"disturbanceIae_rad_s", "Disturbance IAE", "rad\u00B7s", Value<&DisturbanceMetrics::iae>},
    {"disturbancePeakVoltage_V", "Disturbance peak voltage", "V",
     Value<&DisturbanceMetrics::peakVoltage>},
    {"voltageNoise_V", "Voltage noise at rest", "V", Optional<&DisturbanceMetrics::voltageNoise>},
};

}  // namespace

Change DisturbanceChange(const Disturbance& disturbance, const Simulation& simulation)
{
    Change change;
    if (disturbance.kind == DisturbanceKind::Kick) {
        change.kick = static_cast<float>(disturbance.size);
    } else {
        change.loop = LoopChange{};
        change.loop->loadTorque =
            static_cast<float>(double{simulation.Options().loadTorque} + disturbance.size);
    }
    return change;
}

DisturbanceMetrics MeasureDisturbance(std::span<const TrendSample> samples, std::size_t first,
                                      const TrendSample& before, bool noise)
{
    DisturbanceMetrics m;
    m.at = before.time;
    m.rest = before.Angle;
    for (std::size_t i = first; i < samples.size(); ++i) {
        m.peakDeviation = std::max(m.peakDeviation, std::abs(double{samples[i].Angle} - m.rest));
    }
    const double band = kRecoveryBandFraction * m.peakDeviation;
    double previousTime = before.time;
    double previousError = 0.0;
    std::optional<double> lastOutside;
    bool outsideAtEnd = false;
    for (std::size_t i = first; i < samples.size(); ++i) {
        const double error = std::abs(double{samples[i].Angle} - m.rest);
        m.peakVoltage = std::max(m.peakVoltage, std::abs(double{samples[i].AppliedVoltage}));
        m.iae += 0.5 * (error + previousError) * (samples[i].time - previousTime);
        outsideAtEnd = error > band;
        if (i > first && std::abs(double{samples[i - 1].Angle} - m.rest) > band && !outsideAtEnd) {
            lastOutside = samples[i].time;
        }
        previousTime = samples[i].time;
        previousError = error;
    }
    if (!outsideAtEnd) {
        m.recoveryTime = lastOutside.value_or(m.at) - m.at;
    }
    if (noise) {
        m.voltageNoise = VoltageSpread(samples, first, m.at);
    }
    return m;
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
