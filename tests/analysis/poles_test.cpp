#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "core/motorfields.h"
#include "tests/analysis/loopsetups.h"

namespace pidmodel {
namespace {

using Complex = std::complex<double>;

// One feedback tick written out again from the description of the model, in
// complex arithmetic, over the state in the order of `JacobianStateNames`.
std::vector<Complex> Tick(const ModelState& p, const LoopOptions& o, std::vector<Complex> x)
{
    const double dt = p.IntegrationTime;
    const int d = o.sensorDelay;
    const bool ofMeasurement = o.derivative == DerivativeSource::Measurement;
    const bool filtered = o.derivativeFilter.has_value();
    std::size_t at = 6;
    const std::size_t line = at;
    at += d;
    const std::size_t history = at;
    at += ofMeasurement ? 2 : 0;
    const std::size_t filter = at;

    const Complex theta = x[0], omega = x[1], voltage = x[2], integral = x[3];
    const Complex alpha = (double{p.MotorConstant} * voltage - omega * double{p.FrictionConstant} -
                           double{p.SpringLoad} * theta - double{p.GravityLoad} * std::cos(theta)) /
                          double{p.InertialMoment};
    const Complex omega1 = omega + dt * alpha;
    const Complex theta1 = theta + dt * omega1;
    const Complex measured = d > 0 ? x[line + d - 1] : theta1;
    const Complex error = double{p.Setpoint} - measured;
    const Complex newIntegral =
        p.IntegralGain > 0.01f ? integral + double{p.IntegralGain} * error * dt : Complex(0.0);
    const Complex now = ofMeasurement ? -measured : error;
    const Complex before = ofMeasurement ? x[history + 1] : x[5];
    const Complex raw = (now - before) * double{p.DerivativeGain} / (dt + dt);
    const Complex derivative = filtered ? (double{*o.derivativeFilter} * x[filter] + dt * raw) /
                                              (double{*o.derivativeFilter} + dt)
                                        : raw;

    std::vector<Complex> next(x.size());
    next[0] = theta1;
    next[1] = omega1;
    next[2] = newIntegral + double{p.ProportionalGain} * error + derivative;
    next[3] = newIntegral;
    next[4] = error;
    next[5] = x[4];
    for (int i = 0; i < d; ++i) {
        next[line + i] = i == 0 ? theta1 : x[line + i - 1];
    }
    if (ofMeasurement) {
        next[history] = -measured;
        next[history + 1] = x[history];
    }
    if (filtered) {
        next[filter] = derivative;
    }
    return next;
}

// The Jacobian by complex steps: exact to rounding, with no difference taken.
Eigen::MatrixXd ComplexStepJacobian(const Simulation& simulation)
{
    const std::size_t n = JacobianStateNames(simulation.Options()).size();
    std::vector<Complex> x(n, Complex(0.3));
    x[0] = simulation.State().Setpoint;
    x[1] = 0.0;
    constexpr double h = 1e-30;
    Eigen::MatrixXd j(n, n);
    for (std::size_t k = 0; k < n; ++k) {
        std::vector<Complex> stepped = x;
        stepped[k] += Complex(0.0, h);
        const std::vector<Complex> next = Tick(simulation.State(), simulation.Options(), stepped);
        for (std::size_t i = 0; i < n; ++i) {
            j(i, k) = next[i].imag() / h;
        }
    }
    return j;
}

class PolesOf : public ::testing::TestWithParam<LoopSetup> {};

TEST_P(PolesOf, JacobianMatchesAnIndependentComputation)
{
    Simulation simulation;
    GetParam().apply(simulation);
    const Eigen::MatrixXd exact = TickJacobian(simulation);
    const Eigen::MatrixXd independent = ComplexStepJacobian(simulation);
    ASSERT_EQ(exact.rows(), independent.rows());
    EXPECT_LE((exact - independent).cwiseAbs().maxCoeff(), 1e-9) << "exact\n"
                                                                 << exact << "\nindependent\n"
                                                                 << independent;
}

// A setup the poles call stable comes to rest (where gravity lets a loop
// without integral action settle off the setpoint); one they call unstable
// runs away.
TEST_P(PolesOf, StabilityIsWhatTheSimulationDoes)
{
    Simulation simulation;
    GetParam().apply(simulation);
    const bool stable = Stable(LoopPoles(simulation));
    ASSERT_TRUE(LoopPoles(simulation).has_value());
    const float setpoint = simulation.State().Setpoint;
    simulation.PlaceArm(setpoint + 0.01f, 0.0f);
    bool faulted = false;
    for (int i = 0; i < 20000 && !faulted; ++i) {
        faulted = !simulation.Step().Complete();
    }
    const float before = simulation.State().Angle;
    for (int i = 0; i < 100 && !faulted; ++i) {
        faulted = !simulation.Step().Complete();
    }
    const double moved = std::abs(double{simulation.State().Angle} - before);
    const double off = std::abs(double{simulation.State().Angle} - setpoint);
    if (stable) {
        EXPECT_FALSE(faulted);
        EXPECT_LT(moved, 1e-5);
        EXPECT_LT(std::abs(simulation.State().AngularVelocity), 1e-4f);
    } else {
        EXPECT_TRUE(faulted || off > 1.0) << off;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PolesOf, ::testing::ValuesIn(kLoopSetups),
                         [](const auto& info) { return std::string(info.param.name); });

// Past errors and an idle integral are states the loop keeps without their
// own dynamics: their poles are exactly 0, not a pair split by rounding.
TEST_P(PolesOf, StructuralZerosAreExactlyZero)
{
    Simulation simulation;
    GetParam().apply(simulation);
    const auto poles = LoopPoles(simulation);
    ASSERT_TRUE(poles.has_value());
    for (const Pole& pole : *poles) {
        EXPECT_TRUE(pole.magnitude == 0.0 || pole.magnitude > 1e-6) << pole.z;
    }
}

// For a linear plant the model's own step response is the linear view's:
// the prediction with every pole and zero matches the experiment.
TEST_P(PolesOf, PredictedStepIsTheLinearLoopsOwn)
{
    Simulation simulation;
    GetParam().apply(simulation);
    if (simulation.GravityLoadChecked() || !Stable(LoopPoles(simulation))) {
        GTEST_SKIP() << "gravity is not linear; an unstable loop predicts nothing";
    }
    const MapSettings settings{MapAxes::ProportionalDerivative, "overshoot_pct", 0.5, 20.0};
    const auto predicted = PredictStep(simulation, HorizonTicks(simulation, settings.horizon));
    const MapCell cell =
        RunCell(simulation,
                {int(simulation.State().ProportionalGain), int(simulation.State().IntegralGain),
                 int(simulation.State().DerivativeGain)},
                settings);
    ASSERT_TRUE(predicted && cell.metrics);
    ASSERT_EQ(predicted->overshoot.has_value(), cell.metrics->overshoot.has_value());
    if (predicted->overshoot) {
        EXPECT_NEAR(*predicted->overshoot, *cell.metrics->overshoot, 0.05);
    }
    ASSERT_EQ(predicted->settlingTime.has_value(), cell.metrics->settlingTime.has_value());
    if (predicted->settlingTime) {
        EXPECT_NEAR(*predicted->settlingTime, *cell.metrics->settlingTime,
                    1.5 * simulation.State().IntegrationTime);
    }
}

// The dominant pole sets how fast the response dies away: in an overdamped
// loop, 100 ticks take the angle down by |z|¹⁰⁰; and its damping is that of
// s = ln z / Δt.
TEST(Poles, TheDominantPoleIsHowFastTheArmComesToRest)
{
    Simulation simulation;
    simulation.SetGain(Gain::Proportional, 2);
    simulation.SetGain(Gain::Derivative, 30);
    const auto poles = LoopPoles(simulation);
    ASSERT_TRUE(poles.has_value());
    const Pole& dominant = poles->front();
    ASSERT_EQ(dominant.z.imag(), 0.0);
    const auto angleAfter = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            EXPECT_TRUE(simulation.Step().Complete());
        }
        return double{simulation.State().Angle};
    };
    const double early = angleAfter(200);  // the faster modes have died out
    const double late = angleAfter(100);
    EXPECT_NEAR(late / early, std::pow(dominant.magnitude, 100), 1e-3 * late / early);
    EXPECT_EQ(dominant.damping, 1.0);
}

// A setup whose tick divides by zero has no poles, rather than whatever
// the eigen solver makes of infinities.
TEST(Poles, NoneWhereTheTickFaults)
{
    for (const auto field : {&MotorProperties::InertialMoment, &MotorProperties::IntegrationTime}) {
        Simulation simulation;
        MotorProperties p = MotorPropertiesOf(simulation.State());
        p.*field = 0.0f;
        simulation.ApplyMotorProperties(p);
        EXPECT_FALSE(LoopPoles(simulation).has_value());
        const auto why = PolesMissingReason(simulation);
        ASSERT_TRUE(why.has_value());
        EXPECT_NE(why->find("faults"), std::string::npos) << *why;
        EXPECT_FALSE(Stable(LoopPoles(simulation)));
    }
}

// A negative integration time runs model time backwards: the window's motor
// dialog accepts it, as the model does, but the analysis has no figure of it.
TEST(Poles, NoneForANegativeIntegrationTime)
{
    Simulation simulation;
    MotorProperties motor = MotorPropertiesOf(simulation.State());
    motor.IntegrationTime = -0.04f;
    simulation.ApplyMotorProperties(motor);
    EXPECT_FALSE(LoopPoles(simulation));
    EXPECT_NE(PolesMissingReason(simulation).value_or("").find("negative"), std::string::npos);
}

}  // namespace
}  // namespace pidmodel
