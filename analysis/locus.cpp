/*
 * Runs one parameter over a range, collects the loop's poles at each value and finds where its
 * stability flips. A table row supplies the function that turns a number into a change, and
 * PolesAt applies that to a copy, leaving the caller's simulation as it was. LocusOf samples in
 * parallel, then walks the samples in order and bisects between neighbours that disagree.
 * StableStretches turns the crossings back into intervals and relies on them rising in value.
 */
#include "analysis/locus.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "analysis/poles.h"
#include "core/controller.h"
#include "core/loop.h"

namespace pidmodel {
namespace {

template <int kGain>
Change GainChange(double value)
{
    Change change;
    change.gains[kGain] = value;
    return change;
}

// The member pointer is a template argument rather than a captured value, so each instance is a
// plain function that fits the table's function pointer.
template <std::optional<float> MotorChange::*kField>
Change MotorFieldChange(double value)
{
    Change change;
    change.motor = MotorChange{};
    (*change.motor).*kField = static_cast<float>(value);  // the ranges keep it a single
    return change;
}

Change FilterChange(double value)
{
    Change change;
    change.loop = LoopChange{};
    change.loop->derivativeFilter = std::optional<float>(static_cast<float>(value));
    return change;
}

Change DelayChange(double value)
{
    Change change;
    change.loop = LoopChange{};
    // The cast drops any fraction, so 2.7 would set 2 ticks; LocusOf passes whole values here.
    change.loop->sensorDelay = static_cast<int>(value);  // a whole number of ticks in range
    return change;
}

constexpr LocusParameter kParameters[] = {
    {"Kp", "Kp", "V/rad", 0.0, 50.0, false, false, GainChange<0>},
    {"Ki", "Ki", "V/(rad\u00B7s)", 0.0, 50.0, false, false, GainChange<1>},
    {"Kd", "Kd", "V\u00B7s/rad", 0.0, 50.0, false, false, GainChange<2>},
    {"Tf", "Derivative filter Tf", "s", 0.001, 1.0, false, false, FilterChange},
    {"J", "Inertial moment J", "kg\u00B7m\u00B2", 0.5, 5.0, false, true,
     MotorFieldChange<&MotorChange::InertialMoment>},
    {"b", "Friction constant b", "N\u00B7m\u00B7s/rad", 0.0, 5.0, false, true,
     MotorFieldChange<&MotorChange::FrictionConstant>},
    {"k", "Spring constant k", "N\u00B7m/rad", 0.0, 10.0, false, true,
     MotorFieldChange<&MotorChange::SpringConstant>},
    {"Km", "Motor constant Km", "N\u00B7m/V", 0.1, 5.0, false, true,
     MotorFieldChange<&MotorChange::MotorConstant>},
    {"delay", "Sensor delay", "ticks", 0.0, 10.0, true, false, DelayChange},
};

// The loop at `value`, and how far its largest pole lies outside the unit
// circle (negative inside); none where it has no poles.
struct Sample {
    std::vector<std::complex<double>> poles;
    std::optional<double> beyond;
};

Sample SampleAt(const Simulation& simulation, const LocusParameter& parameter, double value)
{
    Sample sample;
    const std::vector<Pole> poles = PolesAt(simulation, parameter, value);
    if (poles.empty()) {
        return sample;
    }
    for (const Pole& pole : poles) {
        sample.poles.push_back(pole.z);
    }
    // LoopPoles sorts by falling magnitude, so the front pole decides: 1.02 gives 0.02, 0.95 gives
    // -0.05.
    sample.beyond = poles.front().magnitude - 1.0;
    return sample;
}

enum class State { None, Stable, OnCircle, Unstable };

State StateOf(const Sample& sample)
{
    if (!sample.beyond) {
        return State::None;
    }
    // The band is tested before the sign, so a pole a rounding error away from the circle counts
    // as neither stable nor unstable.
    if (std::abs(*sample.beyond) <= kMarginalMagnitude) {
        return State::OnCircle;
    }
    return *sample.beyond < 0.0 ? State::Stable : State::Unstable;
}

// The value in (lo, hi] where the stability of `lo`'s side ends, bisected.
double Bisect(const Simulation& simulation, const LocusParameter& parameter, double lo, double hi,
              bool stableBelow, double tolerance)
{
    // Each pass halves the bracket while `lo` keeps the stability that `stableBelow` gives. With
    // 200 points over 0 to 50 the bracket starts near 0.25 and the tolerance is 5e-11, so about 33
    // passes are enough.
    for (int i = 0; i < 200 && hi - lo > tolerance; ++i) {
        const double mid = lo + (hi - lo) / 2.0;
        // Between adjacent doubles the midpoint rounds onto an end, and no progress is left.
        if (mid <= lo || mid >= hi) {
            break;
        }
        const Sample sample = SampleAt(simulation, parameter, mid);
        // The sign alone counts here, without the marginal band, so the search closes in on the
        // circle itself; a value without poles counts as not stable.
        const bool stable = sample.beyond && *sample.beyond < 0.0;
        (stable == stableBelow ? lo : hi) = mid;
    }
    // The end whose largest pole lies nearer the circle.
    const auto distance = [&](double v) {
        const Sample s = SampleAt(simulation, parameter, v);
        return s.beyond ? std::abs(*s.beyond) : 1e300;
    };
    return distance(lo) <= distance(hi) ? lo : hi;
}

}  // namespace

std::span<const LocusParameter> LocusParameters()
{
    return kParameters;
}

// The match is exact, and the pointer leads into the static table, so the caller does not own it.
const LocusParameter* FindLocusParameter(std::string_view key)
{
    for (const LocusParameter& parameter : kParameters) {
        if (parameter.key == key) {
            return &parameter;
        }
    }
    return nullptr;
}

double IntegralThreshold()
{
    return kIntegralGainThreshold;
}

Locus LocusOf(const Simulation& simulation, const LocusParameter& parameter, double from, double to,
              int points)
{
    std::vector<double> values;
    if (parameter.whole) {
        // From 0.5 to 3 this takes 1, 2 and 3; a range with no whole number in it gives an empty
        // locus.
        for (double v = std::ceil(from); v <= to && int(values.size()) < kMostLocusPoints; ++v) {
            values.push_back(v);
        }
    } else {
        // At least two points keep the divisor `count - 1` above zero and both ends in the locus.
        const int count = std::clamp(points, 2, kMostLocusPoints);
        for (int i = 0; i < count; ++i) {
            values.push_back(from + (to - from) * double(i) / double(count - 1));
        }
    }
    // Sized beforehand so that each parallel iteration writes only its own slot and needs no lock.
    std::vector<Sample> samples(values.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, values.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            samples[i] = SampleAt(simulation, parameter, values[i]);
        }
    });
    Locus locus;
    const double tolerance = kCrossingTolerance * std::max(std::abs(to - from), 1.0);
    const bool integral = parameter.key == "Ki";
    std::optional<std::size_t> last;  // the last sample off the circle, with poles
    for (std::size_t i = 0; i < values.size(); ++i) {
        locus.points.push_back({values[i], samples[i].poles});
        const State state = StateOf(samples[i]);
        // Samples on the circle or without poles are still listed as points but leave `last`
        // alone, so stable, on the circle, unstable gives one crossing, searched for between the
        // outer two.
        if (state != State::Stable && state != State::Unstable) {
            continue;
        }
        // The integrator's pole appears above the threshold: a jump, not a crossing.
        const bool jump = integral && last && values[*last] <= IntegralThreshold() &&
                          values[i] > IntegralThreshold();
        // A flip across the integral threshold is left out of the crossings, yet `last` still
        // moves on, so later samples compare with the new side.
        if (last && StateOf(samples[*last]) != state && !jump) {
            const bool stableBelow = StateOf(samples[*last]) == State::Stable;
            const double value = parameter.whole ? values[i]
                                                 : Bisect(simulation, parameter, values[*last],
                                                          values[i], stableBelow, tolerance);
            locus.crossings.push_back({value, !stableBelow});
        }
        last = i;
    }
    return locus;
}

std::vector<Pole> PolesAt(const Simulation& simulation, const LocusParameter& parameter,
                          double value)
{
    Simulation copy = simulation;
    ApplyChange(copy, parameter.change(value));
    return LoopPoles(copy).value_or(std::vector<Pole>{});
}

std::vector<StableStretch> StableStretches(const Locus& locus, double from, double to)
{
    bool stable = false;
    for (const LocusPoint& point : locus.points) {
        // The first point clear of the circle settles whether the range begins stable.
        if (!point.poles.empty() && std::abs(point.poles.front()) < 1.0 - kMarginalMagnitude) {
            stable = locus.crossings.empty() || point.value < locus.crossings.front().value;
            break;
        }
        if (!point.poles.empty() && std::abs(point.poles.front()) > 1.0 + kMarginalMagnitude) {
            break;
        }
    }
    std::vector<StableStretch> stretches;
    double start = from;
    for (const LocusCrossing& crossing : locus.crossings) {
        // Over 0 to 50, crossings at 3 (becoming stable) and 20 (becoming unstable) give the one
        // stretch 3 to 20.
        if (crossing.becomesStable) {
            start = crossing.value;
            stable = true;
        } else if (stable) {
            stretches.push_back({start, crossing.value});
            stable = false;
        }
    }
    if (stable) {
        stretches.push_back({start, to});
    }
    return stretches;
}

}  // namespace pidmodel
