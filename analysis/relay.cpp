#include "analysis/relay.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string_view>

#include "analysis/poles.h"
#include "core/controller.h"
#include "core/numbertext.h"
#include "core/relaycycles.h"

namespace pidmodel {
namespace {

constexpr double kRepeatTolerance = 0.02;  // the last cycles agree to this fraction
constexpr int kCyclesCompared = 3;
constexpr double kLargestUltimateGain = 1e6;

// Whether a gain of `value` gives its term: the integral acts above its threshold.
bool Acts(Gain gain, double value)
{
    return gain == Gain::Integral ? value > kIntegralGainThreshold : value > 0.0;
}

// Whether the last cycles agree, in `value`, to within the tolerance.
bool Repeats(const std::vector<RelayCycle>& cycles, double RelayCycle::*value)
{
    if (cycles.size() < kCyclesCompared) {
        return false;
    }
    const auto tail = cycles.end() - kCyclesCompared;
    const auto [low, high] = std::minmax_element(
        tail, cycles.end(), [value](const auto& a, const auto& b) { return a.*value < b.*value; });
    return (*high).*value - (*low).*value <= kRepeatTolerance * std::abs((*high).*value);
}

}  // namespace

namespace {

// Ticks of an experiment of `longest` s at the step `dt`, within the budget.
std::uint64_t RelayTicks(double longest, double dt)
{
    if (!(dt > 0.0) || !(longest > 0.0)) {
        return 0;
    }
    const double ticks = longest / dt;
    return ticks < double(kMostRelayTicks) ? static_cast<std::uint64_t>(ticks) : kMostRelayTicks;
}

// The relay closed around a copy of `live` until its cycles repeat, with the
// cycle's figures, but not yet judged.
struct Trial {
    RelayResult result;
    std::vector<float> directions;        // the relay's sign after each tick
    std::vector<std::size_t> upSwitches;  // the ticks (indices of the samples) it switched up
    std::size_t ups = 0;                  // up-switches
    std::uint64_t ticks = 0;              // the ticks allowed
    bool cut = false;                     // the budget, not the seconds, bounded the ticks
};

Trial RunTrial(const Simulation& live, double d, double epsilon, double longest)
{
    Trial trial;
    RelayResult& r = trial.result;
    r.relayAmplitude = d;
    Simulation copy = live;
    copy.RestAtSetpoint();
    copy.SetRelay(RelayControl{static_cast<float>(d), static_cast<float>(epsilon)});
    const double dt = live.State().IntegrationTime;
    trial.ticks = RelayTicks(longest, dt);
    trial.cut = trial.ticks == kMostRelayTicks && longest / dt > double(kMostRelayTicks);
    RelayCycles watch(copy.RelayDirection());
    for (std::uint64_t i = 0; i < trial.ticks; ++i) {
        const StepOutcome outcome = copy.Step();
        if (!outcome.Complete()) {
            r.issue = RelayIssue::Fault;
            r.note = std::string("the arm ran out of range (") + outcome.fault->what() + ")";
            break;
        }
        r.times.push_back(copy.Time());
        r.angles.push_back(copy.State().Angle);
        trial.directions.push_back(copy.RelayDirection());
        const auto turn = watch.Watch(copy.Time(), copy.State().Angle, copy.RelayDirection());
        if (!turn) {
            continue;
        }
        if (turn->up) {
            trial.upSwitches.push_back(r.angles.size() - 1);
        }
        r.switchTimes.push_back(copy.Time());
        if (turn->cycle && Repeats(watch.Cycles(), &RelayCycle::period) &&
            Repeats(watch.Cycles(), &RelayCycle::amplitude)) {
            r.regular = true;
            break;
        }
    }
    trial.ups = watch.UpSwitches();
    if (!watch.Cycles().empty()) {
        r.period = watch.Cycles().back().period;
        r.amplitude = watch.Cycles().back().amplitude;
    }
    return trial;
}

// The shape of the last `kCyclesCompared` whole cycles, by the discrete
// Fourier coefficients at their own frequency.
std::optional<CycleShape> ShapeOf(const Trial& trial, const Simulation& live)
{
    const auto& ups = trial.upSwitches;
    if (ups.size() < kCyclesCompared + 1) {
        return std::nullopt;
    }
    const std::size_t begin = ups[ups.size() - 1 - kCyclesCompared];
    const std::size_t end = ups.back();
    const std::size_t n = end - begin;
    const std::vector<float>& angles = trial.result.angles;
    double mean = 0.0;
    double high = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        mean += angles[i];
        high += trial.directions[i] > 0.0f;
    }
    mean /= double(n);
    const double omega = 2.0 * std::numbers::pi * kCyclesCompared / double(n);  // per tick
    std::complex<double> y;
    std::complex<double> u;
    double power = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const std::complex<double> turn = std::polar(1.0, -omega * double(i - begin));
        const double swing = double{angles[i]} - mean;
        y += swing * turn;
        u += (double{trial.directions[i]} - (2.0 * high / double(n) - 1.0)) * turn;
        power += swing * swing;
    }
    // The relay sees the angle through the sensor's delay.
    const std::complex<double> measured = y * std::polar(1.0, -omega * live.Options().sensorDelay);
    CycleShape shape;
    double phase = std::arg(measured / u) * 180.0 / std::numbers::pi;
    shape.phase = phase > 0.0 ? phase - 360.0 : phase;
    shape.fundamentalShare = power > 0.0 ? 2.0 * std::norm(y) / (double(n) * power) : 0.0;
    shape.dutyCycle = high / double(n);
    shape.offset = mean - double{live.State().Setpoint};
    shape.ticksPerPeriod = double(n) / kCyclesCompared;
    return shape;
}

// A cycle of a few ticks in a loop without a sensor delay: the relay only
// switches from tick to tick.
bool ChattersByTicks(const RelayResult& r, const Simulation& live)
{
    return r.period && *r.period < 4.5 * live.State().IntegrationTime &&
           live.Options().sensorDelay == 0;
}

std::string CutNote(const Trial& trial)
{
    return trial.cut ? " (the experiment was cut at " + std::to_string(kMostRelayTicks) + " ticks)"
                     : std::string();
}

// Degrees to a tenth, with a true minus sign: "−174.1°", "5°".
std::string Degrees(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g\u00B0", std::abs(value));
    return (value < 0.0 ? "\u2212" : "") + std::string(text);
}

// The point the cycle measured: its phase and gain, and whether it earns
// the name of the ultimate point.
void MeasurePoint(RelayResult& r, double epsilon)
{
    if (!r.amplitude || !(*r.amplitude > epsilon) || !(*r.amplitude > 0.0)) {
        return;
    }
    r.phase = -180.0 + std::asin(epsilon / *r.amplitude) * 180.0 / std::numbers::pi;
    r.pointGain = 4.0 * r.receivedAmplitude / (std::numbers::pi * *r.amplitude);
}

bool AtUltimatePhase(const RelayResult& r)
{
    return r.phase && std::abs(*r.phase + 180.0) <= kUltimatePhaseTolerance;
}

// Why the cycle is too far from a symmetric, finely sampled sine, if it is.
std::optional<std::string> Distortion(const RelayResult& r)
{
    if (!r.shape || !r.amplitude) {
        return "too few whole cycles to measure their shape";
    }
    const CycleShape& c = *r.shape;
    char text[200];
    if (c.ticksPerPeriod < kLeastTicksPerPeriod) {
        std::snprintf(text, sizeof text, "the cycle has %.1f ticks a period, fewer than %g",
                      c.ticksPerPeriod, kLeastTicksPerPeriod);
    } else if (std::abs(c.dutyCycle - 0.5) > kDutyTolerance ||
               std::abs(c.offset) > kMostOffsetShare * *r.amplitude) {
        std::snprintf(text, sizeof text,
                      "the cycle is lopsided: the relay gives +d %.0f %% of the time, and the "
                      "angle swings about %.3g rad from the setpoint",
                      100.0 * c.dutyCycle, c.offset);
    } else if (c.fundamentalShare < kLeastFundamentalShare) {
        std::snprintf(text, sizeof text,
                      "the cycle is far from a sine: %.0f %% of its power lies in the "
                      "fundamental, less than %.0f %%",
                      100.0 * c.fundamentalShare, 100.0 * kLeastFundamentalShare);
    } else if (std::abs(c.phase + 180.0) > kMeasuredPhaseTolerance) {
        std::snprintf(text, sizeof text,
                      "the measured angle's fundamental lies at %.1f\u00B0 of the relay's, more "
                      "than %g\u00B0 from \u2212180\u00B0",
                      c.phase, kMeasuredPhaseTolerance);
    } else {
        return std::nullopt;
    }
    return std::string(text);
}

// Sets the issue and its note, the first that applies.
void Judge(RelayResult& r, const Trial& trial, const Simulation& live, double epsilon)
{
    if (r.issue != RelayIssue::None) {
        return;
    }
    if (trial.ups < 2) {
        r.issue = RelayIssue::NoCycle;
        r.note = "the relay did not switch back and forth: no cycle to measure" + CutNote(trial);
    } else if (r.chatter) {
        r.issue = RelayIssue::Chatter;
        r.note = epsilon > 0.0 && !ChattersByTicks(r, live)
                     ? "the cycle comes from the relay's hysteresis alone: without it the relay "
                       "only chatters from tick to tick, so the loop has almost no lag of its "
                       "own and the measured point says little about it. Set a sensor delay in "
                       "Loop Options and run it again"
                     : "the relay only chatters from tick to tick with a tiny swing: the sampled "
                       "loop has almost no lag to make it oscillate, so Ku and Tu say little "
                       "about it. Set a sensor delay in Loop Options and run it again";
    } else if (r.phase && !AtUltimatePhase(r)) {
        r.issue = RelayIssue::PhaseAway;
        r.note = "with a hysteresis of " + ExactText(epsilon) +
                 " rad the cycle sits at a phase of " + Degrees(*r.phase) +
                 " (\u2212180\u00B0 + arcsin(\u03B5/a)), more than " +
                 Degrees(kUltimatePhaseTolerance) +
                 " from \u2212180\u00B0: the measured point is not the ultimate one, so no rule "
                 "is proposed. Run it with a smaller hysteresis";
    } else if (!r.regular) {
        r.issue = RelayIssue::Irregular;
        r.note =
            "the cycle did not repeat within the time allowed, so it measures no steady "
            "oscillation and no rule is proposed" +
            CutNote(trial);
    } else if (const auto distorted = Distortion(r)) {
        r.issue = RelayIssue::Distorted;
        r.note = *distorted +
                 ", so the describing function's estimate does not hold and no "
                 "rule is proposed";
    } else if (!r.poles.gain) {
        r.issue = RelayIssue::NoUltimate;
        r.note =
            "the linear loop has no ultimate gain at this setpoint (no Kp brings it to "
            "the edge of stability), so the cycle measures no ultimate point and no rule "
            "is proposed";
    } else if (r.polesDifference && std::abs(*r.polesDifference) > kUltimateGainAgreement) {
        r.issue = RelayIssue::FarFromPoles;
        char percent[32];
        std::snprintf(percent, sizeof percent, "%+.0f %%", 100.0 * *r.polesDifference);
        r.note = "the relay's estimate 4d/(\u03C0a) lies " + std::string(percent) +
                 " from the linear loop's Ku, beyond the \u00B1" +
                 std::to_string(int(100 * kUltimateGainAgreement)) +
                 " % the describing function reaches on a cycle close to a sine: the cycle is "
                 "too far from one, so no rule is proposed";
    }
}

}  // namespace

RelayResult RunRelay(const Simulation& live, const RelaySettings& settings)
{
    const double d = settings.amplitude.value_or(live.State().DcVoltage);
    const double epsilon = settings.hysteresis;
    Trial trial = RunTrial(live, d, epsilon, settings.longest);
    RelayResult& r = trial.result;
    r.shape = ShapeOf(trial, live);
    const auto limit = live.Options().voltageLimit;
    r.receivedAmplitude = limit ? std::min(d, double{*limit}) : d;
    MeasurePoint(r, epsilon);
    r.poles = UltimateFromPoles(live);
    if (r.pointGain && r.poles.gain) {
        r.polesDifference = *r.pointGain / *r.poles.gain - 1.0;
    }
    r.chatter = ChattersByTicks(r, live);
    if (!r.chatter && epsilon > 0.0 && r.issue == RelayIssue::None && trial.ups >= 2) {
        // Whether the loop cycles without the hysteresis: if not, it alone makes the cycle.
        const Trial bare = RunTrial(live, d, 0.0, settings.longest);
        r.chatter = bare.ups < 2 || ChattersByTicks(bare.result, live);
    }
    Judge(r, trial, live, epsilon);
    if (r.issue == RelayIssue::None) {
        r.ultimateGain = r.pointGain;  // at the ultimate phase, from the loop's own cycle
    }
    return std::move(r);
}

PolesUltimate UltimateFromPoles(const Simulation& live)
{
    // The relay stands in for the controller, in either mode: the poles are
    // those of the proportional loop it measures.
    Simulation copy = live;
    if (copy.State().ControlMode != ControlMode::Feedback) {
        static_cast<void>(copy.ChooseMode(ControlMode::Feedback));
    }
    copy.SetGain(Gain::Integral, 0);
    copy.SetGain(Gain::Derivative, 0);
    // The largest pole at a Kp; a Kp whose setup has no poles counts as unstable.
    const auto largest = [&](double kp) {
        copy.SetExactGain(Gain::Proportional, kp);
        const auto poles = LoopPoles(copy);
        return poles ? poles->front() : Pole{{}, std::numeric_limits<double>::infinity(), 0, 0};
    };
    PolesUltimate result;
    // The least Kp on a grid of ratio 1.5 from 0.001 up that makes the loop
    // stable: a load that pushes away (gravity above the horizontal) needs
    // some Kp before the loop is stable at all, and Ku is where it stops being so.
    std::optional<double> stable;
    for (double kp = 1e-3; kp < kLargestUltimateGain && !stable; kp *= 1.5) {
        if (largest(kp).magnitude < 1.0) {
            stable = kp;
        }
    }
    if (!stable) {
        return result;
    }
    double low = *stable;
    double high = 2.0 * low;
    while (largest(high).magnitude < 1.0 && high < kLargestUltimateGain) {
        low = high;
        high *= 2.0;
    }
    const Pole edge = largest(high);
    if (edge.magnitude < 1.0 || !std::isfinite(edge.magnitude)) {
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

bool TuningRow::Fragile() const
{
    const auto& ms = predicted.robustness.sensitivityPeak;
    return ms && *ms > kFragileSensitivityPeak;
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
        const std::array<double, 3> exact = {row.kp, row.ki, row.kd};
        for (int i = 0; i < 3; ++i) {
            const double value = std::isfinite(exact[i]) ? std::nearbyint(exact[i]) : kHighestGain;
            row.clipped = row.clipped || value > kHighestGain;
            row.rounded[i] = static_cast<int>(std::clamp(value, 0.0, double{kHighestGain}));
            row.termsChanged =
                row.termsChanged || Acts(static_cast<Gain>(i), exact[i]) !=
                                        Acts(static_cast<Gain>(i), double(row.rounded[i]));
        }
        row.predicted = RunCell(live, row.rounded, experiment);
        row.exactPredicted = RunExperiment(live, exact, experiment);
        const bool unloaded = !live.SpringLoadChecked() && !live.GravityLoadChecked();
        if (std::string_view(rule.name).ends_with("no overshoot") && row.rounded[1] > 0 &&
            unloaded) {
            row.caveat =
                "with integral action the unloaded arm's loop holds two integrators: the "
                "error's integral returns to zero, so the error must change sign and the step "
                "overshoots";
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pidmodel
