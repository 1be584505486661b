#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/change.h"
#include "core/controller.h"
#include "core/loop.h"
#include "core/modelstate.h"
#include "core/simulation.h"
#include "core/stepmetrics.h"
#include "tests/support/testaccess.h"

namespace pidmodel {
namespace {

// A run of the simulation, with what each tick left.
struct Trace {
    std::vector<ModelState> states;
    std::vector<LoopState> loops;
    std::vector<double> times;
};

Trace Ticks(Simulation& simulation, int count)
{
    Trace run;
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(simulation.Step().Complete()) << "tick " << i + 1;
        run.states.push_back(simulation.State());
        run.loops.push_back(simulation.Loop());
        run.times.push_back(simulation.Time());
    }
    return run;
}

// The classic start with gains set and the arm at rest at 0, to step from.
Simulation AtRest(int kp, int ki, int kd)
{
    Simulation simulation;
    simulation.SetGain(Gain::Proportional, kp);
    simulation.SetGain(Gain::Integral, ki);
    simulation.SetGain(Gain::Derivative, kd);
    SimulationTestAccess::State(simulation).Angle = 0.0f;
    return simulation;
}

double Overshoot(const Trace& run, double target)
{
    std::vector<float> angles;
    for (const ModelState& s : run.states) {
        angles.push_back(s.Angle);
    }
    const auto m = MeasureStep(run.times, angles, 0.0, 0.0, target);
    EXPECT_TRUE(m.has_value());
    return m ? m->overshoot.value_or(0.0) : 0.0;
}

TEST(LoopOptions, AllOffIsTheClassicModelBitForBit)
{
    Simulation classic = AtRest(30, 5, 8);
    Simulation optioned = AtRest(30, 5, 8);
    LoopOptions off;
    off.noise = SensorNoise{0.0f, 7};  // sigma 0 is no noise
    EXPECT_TRUE(off.Classic());
    optioned.SetLoopOptions(off);
    classic.SetSetpoint(2000);
    optioned.SetSetpoint(2000);
    const Trace a = Ticks(classic, 300);
    const Trace b = Ticks(optioned, 300);
    for (std::size_t i = 0; i < a.states.size(); ++i) {
        ASSERT_EQ(a.states[i].Angle, b.states[i].Angle) << i;
        ASSERT_EQ(a.states[i].AppliedVoltage, b.states[i].AppliedVoltage) << i;
    }
}

// A float of any size a stored field can hold, of either sign.
float AnyFinite(std::mt19937_64& random)
{
    const double exponent = std::uniform_real_distribution<double>(-12.0, 38.0)(random);
    const double sign = random() % 2 == 0 ? 1.0 : -1.0;
    return static_cast<float>(sign * std::pow(10.0, exponent));
}

// The loop's control law with every option off is the classic law: over
// random states, every gain on both sides of the integral threshold, and
// states whose step faults, each field holds the same bits and each fault
// is the same fault of the same field.
TEST(LoopOptions, TheLoopLawWithEveryOptionOffIsTheClassicLaw)
{
    std::mt19937_64 random(11);
    const float gains[] = {
        0.0f, kIntegralGainThreshold, std::nextafter(kIntegralGainThreshold, 1.0f), 1.0f, 20.0f,
        50.0f};
    float ModelState::*const fields[] = {&ModelState::ControlError,   &ModelState::ProportionalTerm,
                                         &ModelState::IntegralTerm,   &ModelState::DerivativeTerm,
                                         &ModelState::AppliedVoltage, &ModelState::LastError,
                                         &ModelState::ErrorBeforeLast};
    int faults = 0;
    for (int i = 0; i < 20000; ++i) {
        ModelState s;
        StartUp(s);
        s.ControlMode = random() % 8 == 0 ? ControlMode::OnOff : ControlMode::Feedback;
        s.Setpoint = static_cast<float>(random() % 10001) / 1000.0f;
        s.Angle = random() % 4 == 0 ? AnyFinite(random) : s.Setpoint - AnyFinite(random);
        s.ProportionalGain = gains[random() % std::size(gains)];
        s.IntegralGain = gains[random() % std::size(gains)];
        s.DerivativeGain = gains[random() % std::size(gains)];
        s.IntegralTerm = AnyFinite(random);
        s.LastError = AnyFinite(random);
        s.ErrorBeforeLast = AnyFinite(random);
        s.IntegrationTime = random() % 16 == 0 ? 0.0f : std::fabs(AnyFinite(random));
        s.OnOffVoltage = AnyFinite(random);
        if (!std::isfinite(s.Angle)) {
            continue;  // a stored angle is finite: the plant faults otherwise
        }
        ModelState classic = s;
        ModelState looped = s;
        LoopState loop;
        std::optional<ArithmeticFault> classicFault;
        std::optional<ArithmeticFault> loopFault;
        try {
            ComputeControl(classic);
        } catch (const ArithmeticFault& fault) {
            classicFault = fault;
        }
        try {
            ComputeLoopControl(looped, LoopOptions{}, loop);
        } catch (const ArithmeticFault& fault) {
            loopFault = fault;
        }
        ASSERT_EQ(classicFault.has_value(), loopFault.has_value()) << i;
        if (classicFault) {
            ++faults;
            EXPECT_EQ(classicFault->kind(), loopFault->kind()) << i;
            EXPECT_EQ(classicFault->field(), loopFault->field()) << i;
        }
        for (float ModelState::*field : fields) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(classic.*field),
                      std::bit_cast<std::uint32_t>(looped.*field))
                << "state " << i << ": " << classic.*field << " and " << looped.*field;
        }
    }
    EXPECT_GT(faults, 100);  // the faulting states were reached
}

TEST(LoopOptions, LimitBoundsTheAppliedVoltageNotTheRequest)
{
    Simulation simulation = AtRest(50, 0, 0);
    LoopOptions limited;
    limited.voltageLimit = 3.0f;
    simulation.SetLoopOptions(limited);
    simulation.SetSetpoint(3000);
    const Trace run = Ticks(simulation, 400);
    float largestRequest = 0.0f;
    for (std::size_t i = 0; i < run.states.size(); ++i) {
        ASSERT_LE(std::abs(run.states[i].AppliedVoltage), 3.0f) << i;
        largestRequest = std::max(largestRequest, std::abs(run.loops[i].RequestedVoltage));
    }
    EXPECT_EQ(largestRequest, 150.0f);  // Kp × the 3 rad step
}

// A saturated motor with a strong integral: without anti-windup the
// integral winds up and the swing grows; holding it (clamp) or pulling it
// back keeps the loop from growing and cuts the peak.
TEST(LoopOptions, AntiWindupCutsTheOvershootOfASaturatedStep)
{
    const auto run = [](AntiWindup antiWindup) {
        Simulation simulation = AtRest(10, 10, 0);
        LoopOptions options;
        options.voltageLimit = 4.0f;
        options.antiWindup = antiWindup;
        simulation.SetLoopOptions(options);
        simulation.SetSetpoint(2000);
        return Ticks(simulation, 1500);
    };
    const Trace wound = run(AntiWindup::None);
    double none = 0.0;  // the peak beyond the 2 rad target, percent
    std::vector<float> angles;
    for (const ModelState& s : wound.states) {
        none = std::max(none, (double{s.Angle} - 2.0) / 2.0 * 100.0);
        angles.push_back(s.Angle);
    }
    EXPECT_TRUE(SwingGrows(angles, 2.0));
    const double clamp = Overshoot(run(AntiWindup::Clamp), 2.0);
    const double back = Overshoot(run(AntiWindup::BackCalculation), 2.0);
    EXPECT_GT(none, 20.0);
    EXPECT_GT(clamp, 0.0);
    EXPECT_GT(back, 0.0);
    EXPECT_LT(clamp, none / 2);
    EXPECT_LT(back, none / 2);
    RecordProperty("overshoot_none_pct", std::to_string(none));
    RecordProperty("overshoot_clamp_pct", std::to_string(clamp));
    RecordProperty("overshoot_back_calculation_pct", std::to_string(back));
}

// Tracking times from far below the tick to far above it: each tick moves
// the integral at most to the value that brings the request to the limit,
// so it stays within the reach of P (at most 20 V here) and the limit, where
// Δt/Tt beyond 2 once made it alternate and grow until it overflowed.
TEST(LoopOptions, BackCalculationStaysBoundedForEveryTrackingTime)
{
    for (const float tracking : {0.0001f, 0.01f, 0.02f, 0.04f, 1.0f, 100.0f}) {
        Simulation simulation = AtRest(10, 3, 0);
        LoopOptions options;
        options.voltageLimit = 4.0f;
        options.antiWindup = AntiWindup::BackCalculation;
        options.backCalculationTime = tracking;
        simulation.SetLoopOptions(options);
        simulation.SetSetpoint(2000);
        const Trace run = Ticks(simulation, 1000);
        for (std::size_t i = 0; i < run.states.size(); ++i) {
            const float integral = run.states[i].IntegralTerm;
            ASSERT_LE(std::fabs(integral), 24.0f) << tracking << " s, tick " << i;
        }
    }
}

TEST(LoopOptions, MeasurementDerivativeGivesNoKickAtTheSetpointStep)
{
    const auto kick = [](DerivativeSource source) {
        Simulation simulation = AtRest(20, 0, 10);
        LoopOptions options;
        options.derivative = source;
        options.loadTorque = 1e-30f;  // keeps the loop options in force for the error source too
        simulation.SetLoopOptions(options);
        Ticks(simulation, 50);
        simulation.SetSetpoint(1000);
        return Ticks(simulation, 1).states.back().DerivativeTerm;
    };
    // (1 rad − 0) × Kd 10 / (2 × 0.04 s): the error jumps by the step.
    EXPECT_NEAR(kick(DerivativeSource::Error), 125.0f, 1.0f);
    EXPECT_NEAR(kick(DerivativeSource::Measurement), 0.0f, 1e-3f);
}

TEST(LoopOptions, NoiseIsReproducibleForASeed)
{
    const auto run = [](std::uint64_t seed) {
        Simulation simulation = AtRest(20, 2, 5);
        LoopOptions options;
        options.noise = SensorNoise{0.01f, seed};
        simulation.SetLoopOptions(options);
        return Ticks(simulation, 200);
    };
    const Trace a = run(42);
    const Trace b = run(42);
    const Trace c = run(43);
    bool differs = false;
    for (std::size_t i = 0; i < a.states.size(); ++i) {
        ASSERT_EQ(a.loops[i].MeasuredAngle, b.loops[i].MeasuredAngle) << i;
        ASSERT_EQ(a.states[i].Angle, b.states[i].Angle) << i;
        differs = differs || a.loops[i].MeasuredAngle != c.loops[i].MeasuredAngle;
    }
    EXPECT_TRUE(differs);
}

TEST(LoopOptions, StandardNormalHasMeanZeroAndDeviationOne)
{
    std::mt19937_64 generator(1);
    double sum = 0.0;
    double squares = 0.0;
    constexpr int kDraws = 200000;
    for (int i = 0; i < kDraws; ++i) {
        const double z = StandardNormal(generator);
        sum += z;
        squares += z * z;
    }
    EXPECT_NEAR(sum / kDraws, 0.0, 0.01);
    EXPECT_NEAR(std::sqrt(squares / kDraws), 1.0, 0.01);
}

// White sensor noise of σ reaches the voltage through the P term and the
// two-tick difference of the D term: before the plant responds its
// deviation is σ·√((Kp + Kd/(2Δt))² + (Kd/(2Δt))²). An arm too heavy to
// answer in the run shows exactly that.
TEST(LoopOptions, NoiseReachesTheVoltageThroughThePAndDTerms)
{
    constexpr double kSigma = 0.002;  // rad
    constexpr int kTicks = 20000;
    for (const int kd : {0, 18}) {
        Simulation simulation = AtRest(20, 0, kd);
        Change heavy;
        heavy.motor = MotorChange{};
        heavy.motor->InertialMoment = 1e6f;  // kg·m²: the arm hardly moves
        ApplyChange(simulation, heavy);
        LoopOptions options;
        options.noise = SensorNoise{static_cast<float>(kSigma), 7};
        simulation.SetLoopOptions(options);
        const Trace run = Ticks(simulation, kTicks);
        double sum = 0.0;
        double squares = 0.0;
        for (const ModelState& s : run.states) {
            sum += s.AppliedVoltage;
            squares += double{s.AppliedVoltage} * s.AppliedVoltage;
        }
        const double mean = sum / kTicks;
        const double deviation = std::sqrt(squares / kTicks - mean * mean);
        const double dt = simulation.State().IntegrationTime;
        const double d = kd / (2.0 * dt);
        const double expected = kSigma * std::sqrt((20.0 + d) * (20.0 + d) + d * d);
        // The deviation of a sample of 20 000 is within 1 % of the true one
        // nineteen times in twenty; 3 % leaves room for the arm's own answer.
        EXPECT_NEAR(deviation, expected, 0.03 * expected) << "Kd " << kd;
        EXPECT_LT(std::abs(run.states.back().Angle), 1e-3f) << "Kd " << kd;
    }
}

TEST(LoopOptions, DelayedErrorLagsTheAngleByTheDelay)
{
    for (const int delay : {1, 7, 50}) {
        Simulation simulation = AtRest(15, 0, 0);
        simulation.SetSetpoint(1500);
        LoopOptions options;
        options.sensorDelay = delay;
        simulation.SetLoopOptions(options);
        const Trace run = Ticks(simulation, 120);
        for (std::size_t k = 0; k < run.states.size(); ++k) {
            const float then = k >= std::size_t(delay) ? run.states[k - delay].Angle : 0.0f;
            ASSERT_EQ(run.states[k].ControlError, static_cast<float>(1.5 - double{then}))
                << "delay " << delay << ", tick " << k + 1;
        }
    }
}

// A P controller holding the arm level against gravity leaves the error
// g·cos 0 / (Km·Kp) = 5 / 20 rad; feedforward supplies that torque.
TEST(LoopOptions, FeedforwardRemovesTheSteadyErrorAgainstGravity)
{
    const auto error = [](bool feedforward) {
        Simulation simulation = AtRest(20, 0, 0);
        simulation.SetGravityLoad(true);
        LoopOptions options;
        options.feedforward = feedforward;
        options.loadTorque = feedforward ? 0.0f : 1e-30f;  // both through the loop controller
        simulation.SetLoopOptions(options);
        return Ticks(simulation, 1500).states.back().ControlError;
    };
    EXPECT_NEAR(error(false), 0.25f, 0.01f);
    EXPECT_NEAR(error(true), 0.0f, 1e-5f);
}

TEST(LoopOptions, LoadTorqueAndKickPushTheArm)
{
    Simulation simulation = AtRest(20, 0, 0);
    LoopOptions options;
    options.loadTorque = 2.0f;
    simulation.SetLoopOptions(options);
    const Trace run = Ticks(simulation, 1500);
    // Held by Kp alone: the torque's share of the gain, 2 / 20 rad.
    EXPECT_NEAR(run.states.back().Angle, 0.1f, 1e-3f);
    const float before = simulation.State().AngularVelocity;
    EXPECT_EQ(simulation.Kick(-2.0f).label, "Kick -2 rad/s");
    EXPECT_EQ(simulation.State().AngularVelocity, static_cast<float>(double{before} - 2.0));
}

}  // namespace
}  // namespace pidmodel
