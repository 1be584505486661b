#include "analysis/relay.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/poles.h"

namespace pidmodel {
namespace {

constexpr double kRepeatTolerance = 0.02;  // the last cycles agree to this fraction
constexpr int kCyclesCompared = 3;
constexpr double kLargestUltimateGain = 1e6;

// Peak-to-peak halves and periods of the cycles between up-switches.
struct Cycles {
    std::vector<double> amplitudes;
    std::vector<double> periods;
};

Cycles MeasureCycles(const RelayResult& r, const std::vector<std::size_t>& upIndices)
{
    Cycles cycles;
    for (std::size_t k = 1; k < upIndices.size(); ++k) {
        const auto first = r.angles.begin() + static_cast<std::ptrdiff_t>(upIndices[k - 1]);
        const auto last = r.angles.begin() + static_cast<std::ptrdiff_t>(upIndices[k]);
        const auto [low, high] = std::minmax_element(first, last);
        cycles.amplitudes.push_back((double{*high} - *low) / 2);
        cycles.periods.push_back(r.times[upIndices[k]] - r.times[upIndices[k - 1]]);
    }
    return cycles;
}

bool Repeats(const std::vector<double>& values)
{
    if (values.size() < kCyclesCompared) {
        return false;
    }
    const auto tail = values.end() - kCyclesCompared;
    const auto [low, high] = std::minmax_element(tail, values.end());
    return *high - *low <= kRepeatTolerance * std::abs(*high);
}

}  // namespace

RelayResult RunRelay(const Simulation& live, const RelaySettings& settings)
{
    RelayResult r;
    Simulation copy = live;
    copy.EditState().Angle = live.State().Setpoint;
    copy.EditState().AngularVelocity = 0.0f;
    const double d = settings.amplitude.value_or(live.State().DcVoltage);
    r.relayAmplitude = d;
    copy.SetRelay(RelayControl{static_cast<float>(d), static_cast<float>(settings.hysteresis)});
    std::vector<std::size_t> ups;
    const double dt = live.State().IntegrationTime;
    const auto ticks = dt > 0.0 ? static_cast<std::size_t>(settings.longest / dt) : 0;
    float direction = copy.RelayDirection();
    for (std::size_t i = 0; i < ticks; ++i) {
        const StepOutcome outcome = copy.Step();
        if (!outcome.Complete()) {
            r.note = std::string("the arm ran out of range (") + outcome.fault->what() + ")";
            break;
        }
        r.times.push_back(copy.Time());
        r.angles.push_back(copy.State().Angle);
        if (copy.RelayDirection() == direction) {
            continue;
        }
        direction = copy.RelayDirection();
        r.switchTimes.push_back(copy.Time());
        if (direction > 0.0f) {
            ups.push_back(r.times.size() - 1);
            const Cycles cycles = MeasureCycles(r, ups);
            if (Repeats(cycles.periods) && Repeats(cycles.amplitudes)) {
                r.regular = true;
                break;
            }
        }
    }
    const Cycles cycles = MeasureCycles(r, ups);
    if (!cycles.periods.empty()) {
        r.period = cycles.periods.back();
        r.amplitude = cycles.amplitudes.back();
    }
    if (r.amplitude > settings.hysteresis) {
        r.ultimateGain = 4.0 * d /
                         (std::numbers::pi * std::sqrt(r.amplitude * r.amplitude -
                                                       settings.hysteresis * settings.hysteresis));
    }
    if (r.note.empty() && ups.size() < 2) {
        r.note = "the relay did not switch back and forth: no cycle to measure";
    } else if (r.note.empty() && !r.regular) {
        r.note = "the cycle did not repeat within the time allowed: the estimate is rough";
    }
    if (r.note.empty() && r.period > 0.0 && r.period < 4.5 * dt &&
        live.Options().sensorDelay == 0) {
        r.note =
            "the relay only chatters from tick to tick with a tiny swing: the sampled loop "
            "has almost no lag to make it oscillate, so Ku and Tu say little about it. "
            "Set a sensor delay in Loop Options and run it again";
    }
    return r;
}

PolesUltimate UltimateFromPoles(const Simulation& live)
{
    Simulation copy = live;
    copy.SetGain(Gain::Integral, 0);
    copy.SetGain(Gain::Derivative, 0);
    const auto largest = [&](double kp) {
        copy.EditState().ProportionalGain = static_cast<float>(kp);
        return LoopPoles(copy).front();
    };
    PolesUltimate result;
    double low = 0.0;
    double high = 1.0;
    while (largest(high).magnitude < 1.0 && high < kLargestUltimateGain) {
        low = high;
        high *= 2.0;
    }
    if (largest(high).magnitude < 1.0) {
        return result;
    }
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (largest(middle).magnitude < 1.0 ? low : high) = middle;
    }
    result.gain = high;
    const Pole critical = largest(high);
    const double angle = std::abs(std::arg(critical.z));
    if (angle > 1e-9) {  // a pole crossing at z = −1 flips sign every tick: Tu = 2Δt
        result.period = 2 * std::numbers::pi / (angle / live.State().IntegrationTime);
    }
    return result;
}

std::vector<TuningRow> TuningRules(const Simulation& live, double ku, double tu,
                                   const MapSettings& experiment)
{
    struct Rule {
        const char* name;
        double kp;  // × Ku
        double ti;  // × Tu; 0: no integral
        double td;  // × Tu
    };
    constexpr Rule kRules[] = {
        {"Ziegler-Nichols P", 0.5, 0.0, 0.0},
        {"Ziegler-Nichols PI", 0.45, 1 / 1.2, 0.0},
        {"Ziegler-Nichols PID", 0.6, 0.5, 0.125},
        {"Tyreus-Luyben PI", 1 / 3.2, 2.2, 0.0},
        {"Tyreus-Luyben PID", 1 / 2.2, 2.2, 1 / 6.3},
        {"Ziegler-Nichols some overshoot", 0.33, 0.5, 0.33},
        {"Ziegler-Nichols no overshoot", 0.2, 0.5, 0.33},
        {"Pessen integral", 0.7, 0.4, 0.15},
    };
    std::vector<TuningRow> rows;
    for (const Rule& rule : kRules) {
        TuningRow row;
        row.rule = rule.name;
        row.kp = rule.kp * ku;
        row.ki = rule.ti > 0.0 ? row.kp / (rule.ti * tu) : 0.0;
        row.kd = row.kp * rule.td * tu;
        const double exact[] = {row.kp, row.ki, row.kd};
        for (int i = 0; i < 3; ++i) {
            const double value = std::isfinite(exact[i]) ? std::nearbyint(exact[i]) : kHighestGain;
            row.clipped = row.clipped || value > kHighestGain;
            row.rounded[i] = static_cast<int>(std::clamp(value, 0.0, double{kHighestGain}));
        }
        row.predicted = RunCell(live, row.rounded, experiment);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pidmodel
