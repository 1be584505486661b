#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>

#include "analysis/frequency.h"
#include "analysis/poles.h"
#include "analysis/relay.h"
#include "core/controller.h"
#include "core/motorfields.h"
#include "tests/analysis/loopsetups.h"

namespace pidmodel {
namespace {

using Complex = std::complex<double>;

class FrequencyOf : public ::testing::TestWithParam<LoopSetup> {
protected:
    void SetUp() override { GetParam().apply(simulation); }
    Simulation simulation;
};

// The loop gain and the closed loop are one: det(zI − J) = z·det(zI − A)·(1 + L(z))
// at any z, so the closed-loop poles are the zeros of 1 + L and the modes L cannot see.
TEST_P(FrequencyOf, ClosedLoopDeterminantFactorsThroughTheLoopGain)
{
    const auto loop = LoopGain::Of(simulation);
    ASSERT_TRUE(loop.has_value());
    const Eigen::MatrixXcd j = TickJacobian(simulation).cast<Complex>();
    const Eigen::MatrixXcd a = loop->A().cast<Complex>();
    std::mt19937 random(5);
    std::uniform_real_distribution<double> part(-1.6, 1.6);
    for (int i = 0; i < 20; ++i) {
        const Complex z(part(random), part(random));
        const auto identity = [](Eigen::Index n) { return Eigen::MatrixXcd::Identity(n, n); };
        const Complex closed = (z * identity(j.rows()) - j).determinant();
        const Complex factored =
            z * (z * identity(a.rows()) - a).determinant() * (1.0 + loop->AtZ(z));
        EXPECT_LE(std::abs(closed - factored), 1e-9 * std::max(1.0, std::abs(closed)))
            << "at z = " << z << ": " << closed << " against " << factored;
    }
}

// L's factors against the split's dense solve, kept as the reference: one
// within 1e-9 of the other at every frequency of the view, near z = 1 where
// these loops live, and off the unit circle.
void ExpectFactorsAgreeWithTheSplit(const Simulation& simulation)
{
    const auto loop = LoopGain::Of(simulation);
    ASSERT_TRUE(loop.has_value());
    const double dt = loop->TickSeconds();
    std::vector<Complex> points;
    for (double omega = kLowestFrequency; omega < loop->NyquistFrequency(); omega *= 1.07) {
        points.push_back(std::polar(1.0, omega * dt));
    }
    points.push_back(-1.0);
    for (const Complex z : {Complex(1.3, 0.0), Complex(0.5, 0.5), Complex(-2.0, 0.1),
                            Complex(0.0, 0.9), Complex(1.0 + 1e-7, 1e-6)}) {
        points.push_back(z);
    }
    for (const Complex z : points) {
        const Complex reference = loop->SplitAtZ(z);
        EXPECT_LE(std::abs(loop->AtZ(z) - reference), 1e-9 * std::abs(reference))
            << "at z = " << z << ": " << loop->AtZ(z) << " against " << reference;
    }
}

TEST_P(FrequencyOf, FactorsAgreeWithTheSplit)
{
    ExpectFactorsAgreeWithTheSplit(simulation);
}

// The options the table above leaves out: a filter on the error's
// derivative, Ki at the integral threshold and just above it, the longest
// delay with a filter, and the options the linear loop leaves out (the
// voltage limit with anti-windup, noise).
TEST(LoopFactors, AgreeWithTheSplitForEveryLinearOption)
{
    const std::function<void(Simulation&)> setups[] = {
        [](Simulation& s) {
            LoopOptions o;
            o.derivativeFilter = 0.05f;
            s.SetLoopOptions(o);
            s.SetGain(Gain::Derivative, 6);
        },
        [](Simulation& s) { s.SetExactGain(Gain::Integral, double{kIntegralGainThreshold}); },
        [](Simulation& s) {
            s.SetExactGain(Gain::Integral, std::nextafter(kIntegralGainThreshold, 1.0f));
        },
        [](Simulation& s) {
            LoopOptions o;
            o.sensorDelay = kLongestSensorDelay;
            o.derivativeFilter = 0.2f;
            s.SetLoopOptions(o);
            s.SetGain(Gain::Proportional, 3);
            s.SetGain(Gain::Integral, 1);
            s.SetGain(Gain::Derivative, 2);
        },
        [](Simulation& s) {
            LoopOptions o;
            o.voltageLimit = 5.0f;
            o.antiWindup = AntiWindup::BackCalculation;
            o.noise = SensorNoise{0.01f, 3};
            s.SetLoopOptions(o);
            s.SetSpringLoad(true);
            s.SetGravityLoad(true);
            s.SetSetpoint(4000);
            s.SetGain(Gain::Integral, 7);
        },
    };
    for (const auto& setup : setups) {
        Simulation simulation;
        setup(simulation);
        ExpectFactorsAgreeWithTheSplit(simulation);
    }
}

// On the unit circle L is the loop's frequency response: conjugate at −ω,
// real at the Nyquist frequency.
// The plant and the controller written out from the model's tick, apart
// from the loop's factors: ω' = ω + Δt·(Km·u − b·ω − k·θ)/J, θ' = θ + Δt·ω'
// as a state space, and the controller's terms as sums over past errors.
Complex PlantOfTheTick(const Simulation& simulation, Complex z)
{
    const ModelState& s = simulation.State();
    const double dt = s.IntegrationTime;
    const double j = s.InertialMoment;
    const double k = double{s.SpringLoad} - double{s.GravityLoad} * std::sin(double{s.Setpoint});
    Eigen::Matrix2cd f;
    f << 1.0 - dt * dt * k / j, dt * (1.0 - dt * s.FrictionConstant / j),  // θ'
        -dt * k / j, 1.0 - dt * s.FrictionConstant / j;                    // ω'
    const Eigen::Vector2cd g(dt * dt * s.MotorConstant / j, dt * s.MotorConstant / j);
    const Eigen::Vector2cd x = (z * Eigen::Matrix2cd::Identity() - f).inverse() * g;
    return x(0);
}

Complex ControllerOfTheTick(const Simulation& simulation, Complex z)
{
    const ModelState& s = simulation.State();
    const LoopOptions& o = simulation.Options();
    const double dt = s.IntegrationTime;
    const Complex q = 1.0 / z;
    Complex c = s.ProportionalGain;
    if (s.IntegralGain > kIntegralGainThreshold) {
        c += s.IntegralGain * dt / (1.0 - q);  // the sum of every error so far
    }
    Complex d = double{s.DerivativeGain} * (1.0 - q * q) / (dt + dt);  // over two ticks
    if (o.derivativeFilter) {
        const double a = dt / (double{*o.derivativeFilter} + dt);
        d *= a / (1.0 - (1.0 - a) * q);
    }
    return (c + d) * std::pow(q, o.sensorDelay);
}

// The four sensitivities, each from its own input: |S| and |T| from L, |PS|
// from a torque on the arm and |CS| from noise on the sensor through the
// closed loop. With P as voltage to angle (Km times the torque's) they obey
// |PS|·|CS| = |S|·|T| and |PS|/|CS| = |P|/|C|, and P and C agree with the
// tick written out.
TEST_P(FrequencyOf, FourSensitivitiesObeyTheirIdentities)
{
    const auto loop = LoopGain::Of(simulation);
    const auto closed = ClosedLoop::Of(simulation);
    ASSERT_TRUE(loop && closed);
    const double km = closed->MotorConstant();
    for (double omega = kLowestFrequency; omega < loop->NyquistFrequency(); omega *= 1.3) {
        const Complex l = loop->At(omega);
        const double s = 1.0 / std::abs(1.0 + l);
        const double t = std::abs(l) * s;
        const ClosedLoop::Response r = closed->At(omega);
        const double ps = km * std::abs(r.torqueToAngle);
        const double cs = std::abs(r.noiseToVoltage);
        const Complex z = std::polar(1.0, omega * loop->TickSeconds());
        const Complex p = PlantOfTheTick(simulation, z);
        const Complex c = ControllerOfTheTick(simulation, z);
        EXPECT_NEAR(std::abs(*loop->PlantAt(omega)), std::abs(p), 1e-9 * std::abs(p)) << omega;
        EXPECT_NEAR(std::abs(*loop->ControllerAt(omega)), std::abs(c), 1e-9 * std::abs(c)) << omega;
        EXPECT_NEAR(ps * cs, s * t, 1e-9 * s * t) << omega;
        EXPECT_NEAR(ps / cs, std::abs(p) / std::abs(c), 1e-9 * std::abs(p) / std::abs(c)) << omega;
        EXPECT_NEAR(ps, std::abs(p) * s, 1e-9 * std::abs(p) * s) << omega;
    }
}

// The lab's closed loop from the loop's factors against the LU's, the
// reference the command line prints: each response within 1e-9 at every
// frequency of the view, and the peaks and their frequencies too.
TEST_P(FrequencyOf, FactoredClosedLoopAnswersAsTheLu)
{
    const auto loop = LoopGain::Of(simulation);
    const auto lu = ClosedLoop::Of(simulation);
    ASSERT_TRUE(loop && lu);
    const auto factored = ClosedLoop::FromFactors(simulation, *loop);
    ASSERT_TRUE(factored) << "a loop made from a setup has its factors";
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::abs(b); };
    for (double omega = kLowestFrequency; omega < loop->NyquistFrequency(); omega *= 1.13) {
        const ClosedLoop::Response want = lu->At(omega);
        const ClosedLoop::Response got = factored->At(omega);
        EXPECT_PRED2(near, std::abs(got.torqueToAngle), std::abs(want.torqueToAngle)) << omega;
        EXPECT_PRED2(near, std::abs(got.noiseToVoltage), std::abs(want.noiseToVoltage)) << omega;
    }
    const bool stable = Stable(LoopPoles(simulation));
    const DisturbancePeaks want = PeaksOf(*lu, *loop, stable);
    const DisturbancePeaks got = PeaksOf(*factored, *loop, stable);
    ASSERT_EQ(got.torqueToAngle.has_value(), want.torqueToAngle.has_value());
    if (want.torqueToAngle) {
        EXPECT_PRED2(near, *got.torqueToAngle, *want.torqueToAngle);
        EXPECT_NEAR(*got.torqueToAngleFrequency, *want.torqueToAngleFrequency,
                    1e-6 * *want.torqueToAngleFrequency);
        EXPECT_PRED2(near, *got.noiseToVoltage, *want.noiseToVoltage);
    }
}

TEST_P(FrequencyOf, ResponseIsRealAtTheNyquistFrequency)
{
    const auto loop = LoopGain::Of(simulation);
    ASSERT_TRUE(loop.has_value());
    const Complex l = loop->At(loop->NyquistFrequency());
    EXPECT_LE(std::abs(l.imag()), 1e-9 * std::abs(l));
    const Complex below = loop->At(1.3);
    EXPECT_LE(std::abs(loop->At(-1.3) - std::conj(below)), 1e-12 * std::abs(below));
}

// A stable closed loop tolerates the delay margin's whole ticks of extra
// sensor delay and no more.
TEST_P(FrequencyOf, DelayMarginIsTheExtraSensorDelayTheLoopTolerates)
{
    const auto margins = LoopMarginsOf(simulation);
    ASSERT_TRUE(margins.has_value());
    if (!margins->closedLoopStable || !margins->delayMarginTicks ||
        *margins->delayMarginTicks > 30) {
        GTEST_SKIP() << "no delay margin to try";
    }
    const int ticks = static_cast<int>(*margins->delayMarginTicks);
    const auto withDelay = [&](int extra) {
        Simulation delayed = simulation;
        LoopOptions options = delayed.Options();
        options.sensorDelay += extra;
        delayed.SetLoopOptions(options);
        return Stable(LoopPoles(delayed));
    };
    EXPECT_TRUE(withDelay(ticks));
    EXPECT_FALSE(withDelay(ticks + 1));
}

INSTANTIATE_TEST_SUITE_P(Table, FrequencyOf, ::testing::ValuesIn(kLoopSetups),
                         [](const auto& info) { return std::string(info.param.name); });

// For a P controller the gain margin is how far Kp may grow: Kp times it is
// the ultimate gain the poles give.
TEST(Margins, ProportionalGainTimesTheGainMarginIsTheUltimateGain)
{
    const struct {
        const char* name;
        int kp;
        int delay;
        bool spring;
    } cases[] = {{"delay 2", 10, 2, false},
                 {"delay 4", 5, 4, false},
                 {"spring, delay 1", 20, 1, true},
                 {"no delay", 20, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Simulation simulation;
        simulation.SetGain(Gain::Proportional, c.kp);
        simulation.SetSpringLoad(c.spring);
        LoopOptions options;
        options.sensorDelay = c.delay;
        simulation.SetLoopOptions(options);
        const auto margins = LoopMarginsOf(simulation);
        const PolesUltimate ultimate = UltimateFromPoles(simulation);
        ASSERT_TRUE(margins && margins->gainMargin && ultimate.gain);
        EXPECT_NEAR(c.kp * *margins->gainMargin, *ultimate.gain, 1e-6 * *ultimate.gain);
    }
}

// An unstable closed loop earns no margin and no peak; its crossovers stay listed.
TEST(Margins, NoneForAnUnstableClosedLoop)
{
    Simulation simulation;
    simulation.SetGain(Gain::Proportional, 40);
    LoopOptions options;
    options.sensorDelay = 12;
    simulation.SetLoopOptions(options);
    const auto margins = LoopMarginsOf(simulation);
    ASSERT_TRUE(margins.has_value());
    EXPECT_FALSE(margins->closedLoopStable);
    EXPECT_FALSE(margins->gainMargin || margins->phaseMargin || margins->delayMargin ||
                 margins->sensitivityPeak || margins->bandwidth);
    EXPECT_FALSE(margins->crossovers.empty());
}

// With the arm held above the horizontal by P control against gravity the
// open loop itself is unstable: the closed loop is stable all the same, as
// Nyquist's criterion counts it, and the gain margin is a factor below 1.
TEST(Margins, OpenLoopUnstableUnderGravityAboveTheHorizontal)
{
    Simulation simulation;
    simulation.SetGain(Gain::Proportional, 10);
    simulation.SetGain(Gain::Derivative, 5);
    simulation.SetGravityLoad(true);
    simulation.SetSetpoint(1571);
    const auto margins = LoopMarginsOf(simulation);
    ASSERT_TRUE(margins.has_value());
    EXPECT_EQ(margins->openLoopUnstablePoles, 1);
    EXPECT_TRUE(margins->closedLoopStable);
    const bool lowered = std::any_of(
        margins->crossovers.begin(), margins->crossovers.end(),
        [](const Crossover& c) { return c.kind == CrossoverKind::Phase && c.margin < 1.0; });
    EXPECT_TRUE(lowered);
    // Lowered past that factor, the loop fails.
    for (const Crossover& c : margins->crossovers) {
        if (c.kind == CrossoverKind::Phase && c.margin < 1.0) {
            Simulation weaker = simulation;
            weaker.SetExactGain(Gain::Proportional, 10 * c.margin * 0.98);
            weaker.SetExactGain(Gain::Derivative, 5 * c.margin * 0.98);
            EXPECT_FALSE(Stable(LoopPoles(weaker)));
        }
    }
}

// The relay replaces the controller: its point −1/N(a) lies on the plant's
// own curve, at the cycle's frequency, as far as the describing function is
// exact; and the plant's curve is L over the controller.
TEST(PlantCurve, CarriesTheRelaysPointAndIsTheLoopOverTheController)
{
    Simulation simulation;
    LoopOptions options;
    options.sensorDelay = 3;
    simulation.SetLoopOptions(options);
    const RelayResult relay = RunRelay(simulation, {});
    ASSERT_TRUE(relay.pointGain && relay.period && relay.phase);
    const auto plant = PlantGain(simulation);
    ASSERT_TRUE(plant.has_value());
    const Complex point =
        std::polar(1.0 / *relay.pointGain, *relay.phase * std::numbers::pi / 180.0);
    const Complex onCurve = plant->At(2 * std::numbers::pi / *relay.period);
    EXPECT_LT(std::abs(onCurve - point), 0.1 * std::abs(point)) << onCurve << " against " << point;
    const auto loop = LoopGain::Of(simulation);
    ASSERT_TRUE(loop.has_value());
    const double kp = simulation.State().ProportionalGain;  // a P controller: C = Kp
    EXPECT_LE(std::abs(loop->At(2.0) - kp * plant->At(2.0)), 1e-12 * std::abs(loop->At(2.0)));
}

// The map's coarse robustness agrees with the fine margins.
TEST(Margins, MapRobustnessAgreesWithTheFineSearch)
{
    for (const LoopSetup& setup : kLoopSetups) {
        SCOPED_TRACE(setup.name);
        Simulation simulation;
        setup.apply(simulation);
        const auto fine = LoopMarginsOf(simulation);
        const Robustness coarse = RobustnessOf(simulation);
        ASSERT_TRUE(fine.has_value());
        ASSERT_EQ(bool(coarse.sensitivityPeak), bool(fine->sensitivityPeak));
        if (coarse.sensitivityPeak) {
            EXPECT_NEAR(*coarse.sensitivityPeak, *fine->sensitivityPeak,
                        1e-3 * *fine->sensitivityPeak);
        }
        ASSERT_EQ(bool(coarse.phaseMargin), bool(fine->phaseMargin));
        if (coarse.phaseMargin) {
            EXPECT_NEAR(*coarse.phaseMargin, *fine->phaseMargin, 1e-6);
        }
    }
}

// Every row lies where its frequency says, the phase continuous along them.
TEST(Bode, RowsAreLogSpacedWithTheCrossoversAndAContinuousPhase)
{
    Simulation simulation;
    simulation.SetGain(Gain::Derivative, 5);
    const auto loop = LoopGain::Of(simulation);
    ASSERT_TRUE(loop.has_value());
    const LoopMargins margins = MarginsOf(*loop, true);
    const std::vector<BodeRow> rows = BodeRows(*loop, 7, margins.crossovers);
    ASSERT_FALSE(margins.crossovers.empty());
    EXPECT_EQ(rows.front().omega, kLowestFrequency);
    EXPECT_EQ(rows.back().omega, loop->NyquistFrequency());
    for (const Crossover& c : margins.crossovers) {
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const BodeRow& r) { return r.omega == c.omega; }));
    }
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(rows[i - 1].omega, rows[i].omega);
    }
    // Seven rows far apart, and yet the phase reaches the Nyquist frequency on
    // the branch a fine grid follows.
    const std::vector<BodeRow> fine = BodeRows(*loop, 5000);
    EXPECT_NEAR(rows.back().phase, fine.back().phase, 1e-9);
}

// A lossless arm on its spring has open-loop poles on the unit circle at
// its resonance, where L is infinite and flips sign: the phase jumps there
// without passing −180°, and that is no crossover. The answer is the limit
// of small friction: the same setups with friction 1e-9 give the same
// crossovers and margins, and the phase after the jump does not depend on
// the grid.
TEST(Margins, ALosslessResonanceIsNoCrossoverButTheLimitOfSmallFriction)
{
    int compared = 0;
    for (const float inertia : {0.1f, 1.0f, 10.0f, 100.0f, 1000.0f}) {
        for (const float spring : {0.5f, 2.0f, 10.0f}) {
            for (const float step : {0.005f, 0.01f, 0.04f}) {
                const auto setup = [&](float friction) {
                    Simulation simulation;
                    MotorProperties motor = MotorPropertiesOf(simulation.State());
                    motor.FrictionConstant = friction;
                    motor.InertialMoment = inertia;
                    motor.SpringConstant = spring;
                    motor.IntegrationTime = step;
                    simulation.ApplyMotorProperties(motor);
                    simulation.SetSpringLoad(true);
                    simulation.SetGain(Gain::Derivative, 5);
                    return simulation;
                };
                const auto lossless = LoopMarginsOf(setup(0.0f));
                const auto lossy = LoopMarginsOf(setup(1e-9f));
                ASSERT_TRUE(lossless && lossy);
                if (!lossless->closedLoopStable) {
                    continue;
                }
                SCOPED_TRACE(::testing::Message()
                             << "J " << inertia << " k " << spring << " dt " << step);
                ++compared;
                ASSERT_TRUE(lossy->closedLoopStable);
                ASSERT_EQ(lossless->crossovers.size(), lossy->crossovers.size());
                for (std::size_t i = 0; i < lossy->crossovers.size(); ++i) {
                    const Crossover& a = lossless->crossovers[i];
                    const Crossover& b = lossy->crossovers[i];
                    EXPECT_EQ(a.kind, b.kind) << i;
                    EXPECT_NEAR(a.omega, b.omega, 1e-6 * b.omega + 1e-9) << i;
                    EXPECT_NEAR(a.margin, b.margin, 1e-5 * std::abs(b.margin) + 1e-6) << i;
                }
                ASSERT_EQ(lossless->gainMargin.has_value(), lossy->gainMargin.has_value());
                if (lossy->gainMargin) {
                    EXPECT_NEAR(*lossless->gainMargin, *lossy->gainMargin,
                                1e-5 * *lossy->gainMargin);
                }
                const auto loop = LoopGain::Of(setup(0.0f));
                const auto coarse = BodeRows(*loop, 400, lossless->crossovers);
                const auto fine = BodeRows(*loop, 2000, lossless->crossovers);
                EXPECT_NEAR(coarse.back().phase, fine.back().phase, 1e-6);
            }
        }
    }
    EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace pidmodel
