#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "core/stepmetrics.h"
#include "tests/support/rowname.h"

namespace pidmodel {
namespace {

constexpr double kDt = 0.001;

// A response sampled every kDt from `start` for `duration` seconds.
struct Trace {
    std::vector<double> times;
    std::vector<float> values;
};

Trace Sample(const std::function<double(double)>& response, double start, double duration)
{
    Trace trace;
    for (double t = 0.0; t <= duration; t += kDt) {
        trace.times.push_back(start + t);
        trace.values.push_back(static_cast<float>(response(t)));
    }
    return trace;
}

// The unit step response of a second-order system.
double SecondOrder(double zeta, double omega, double t)
{
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) / std::sqrt(1 - zeta * zeta) *
                   std::sin(damped * t + std::acos(zeta));
}

// First t in [low, high] where f crosses `level` upwards, by bisection.
double Solve(const std::function<double(double)>& f, double level, double low, double high)
{
    for (int i = 0; i < 100; ++i) {
        const double middle = (low + high) / 2;
        (f(middle) < level ? low : high) = middle;
    }
    return low;
}

struct SecondOrderCase {
    double zeta;
    double omega;
    double initial;
    double target;
};

class SecondOrderStep : public ::testing::TestWithParam<SecondOrderCase> {};

TEST_P(SecondOrderStep, MatchesTheAnalyticFigures)
{
    const auto [zeta, omega, initial, target] = GetParam();
    const auto unit = [=](double t) { return SecondOrder(zeta, omega, t); };
    const Trace trace =
        Sample([&](double t) { return initial + (target - initial) * unit(t); }, 10.0, 30.0);
    const auto m = MeasureStep(trace.times, trace.values, 10.0, initial, target);
    ASSERT_TRUE(m.has_value());

    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double peakTime = std::numbers::pi / damped;
    const double overshoot = 100 * std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta));
    EXPECT_NEAR(m->overshoot, overshoot, 0.01);
    EXPECT_NEAR(m->peakTime, peakTime, 2 * kDt);
    const double rise = Solve(unit, 0.9, 0, peakTime) - Solve(unit, 0.1, 0, peakTime);
    ASSERT_TRUE(m->riseTime.has_value());
    EXPECT_NEAR(*m->riseTime, rise, 2 * kDt);

    // The last time the output is outside the band, on a grid 100 times finer.
    double settling = 0;
    for (double t = 0; t < 30.0; t += kDt / 100) {
        if (std::fabs(unit(t) - 1) > kSettlingBand) {
            settling = t;
        }
    }
    ASSERT_TRUE(m->settlingTime.has_value());
    EXPECT_NEAR(*m->settlingTime, settling, 2 * kDt);
    ASSERT_TRUE(m->steadyStateError.has_value());
    EXPECT_NEAR(*m->steadyStateError, 0.0, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Damped, SecondOrderStep,
                         ::testing::Values(SecondOrderCase{0.5, 2.0, 0.0, 1.0},
                                           SecondOrderCase{0.2, 3.0, 1.0, 3.0},
                                           SecondOrderCase{0.7, 1.0, 3.0, 1.0}),
                         [](const auto& info) {
                             return NumbersRowName(info.index, info.param.zeta, info.param.omega);
                         });

TEST(StepMetrics, PureRampHasNoOvershootAndSettlesAtNinetyEightPercent)
{
    const double duration = 2.0;
    const Trace trace = Sample([&](double t) { return std::min(t / duration, 1.0); }, 5.0, 12.0);
    const auto m = MeasureStep(trace.times, trace.values, 5.0, 0.0, 1.0);
    ASSERT_TRUE(m.has_value());
    ASSERT_TRUE(m->riseTime.has_value());
    EXPECT_NEAR(*m->riseTime, 0.8 * duration, 2 * kDt);
    EXPECT_EQ(m->overshoot, 0.0);
    ASSERT_TRUE(m->settlingTime.has_value());
    EXPECT_NEAR(*m->settlingTime, 0.98 * duration, 2 * kDt);
    ASSERT_TRUE(m->steadyStateError.has_value());
    EXPECT_NEAR(*m->steadyStateError, 0.0, 1e-6);
}

TEST(StepMetrics, SustainedOscillationNeverSettles)
{
    const Trace trace =
        Sample([](double t) { return 1.0 + 0.5 * std::sin(2 * std::numbers::pi * t); }, 0.0, 20.0);
    const auto m = MeasureStep(trace.times, trace.values, 0.0, 0.0, 1.0);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(m->settlingTime.has_value());
    EXPECT_FALSE(m->steadyStateError.has_value());
    EXPECT_NEAR(m->overshoot, 50.0, 0.01);
}

TEST(StepMetrics, ResponseThatStopsShortHasNoRiseTimeAndKeepsItsError)
{
    const Trace trace = Sample([](double t) { return 0.85 * (1 - std::exp(-4 * t)); }, 0.0, 10.0);
    const auto m = MeasureStep(trace.times, trace.values, 0.0, 0.0, 1.0);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(m->riseTime.has_value());
    EXPECT_FALSE(m->settlingTime.has_value());  // 15 % off: never in the 2 % band
}

TEST(StepMetrics, StepOfZeroSizeOrWithoutSamplesHasNoFigures)
{
    const Trace trace = Sample([](double) { return 1.0; }, 0.0, 2.0);
    EXPECT_FALSE(MeasureStep(trace.times, trace.values, 0.0, 1.0, 1.0).has_value());
    EXPECT_FALSE(MeasureStep(trace.times, trace.values, 5.0, 0.0, 1.0).has_value());
}

TEST(StepMetrics, SettledOffsetGivesTheSteadyStateError)
{
    const Trace trace = Sample([](double t) { return 0.99 * (1 - std::exp(-5 * t)); }, 0.0, 10.0);
    const auto m = MeasureStep(trace.times, trace.values, 0.0, 0.0, 2.0);
    ASSERT_TRUE(m.has_value());
    EXPECT_FALSE(m->settlingTime.has_value());  // 0.99 of 2 is 50 % of the step
    const Trace close = Sample([](double t) { return 1.99 * (1 - std::exp(-5 * t)); }, 0.0, 10.0);
    const auto settled = MeasureStep(close.times, close.values, 0.0, 0.0, 2.0);
    ASSERT_TRUE(settled->steadyStateError.has_value());
    EXPECT_NEAR(*settled->steadyStateError, 0.01, 1e-5);
}

TEST(LatestStep, IsTheLastSetpointChangeInFeedbackMode)
{
    TrendRecorder recorder;
    ModelState s{};
    s.IntegrationTime = 0.04f;
    s.ControlMode = ControlMode::Feedback;
    const auto run = [&](int ticks, float setpoint, float angle) {
        for (int i = 0; i < ticks; ++i) {
            s.Setpoint = setpoint;
            s.Angle = angle;
            recorder.Record(s);
        }
    };
    run(10, 0.0f, 0.0f);
    run(10, 1.0f, 0.5f);  // the first step
    run(50, 2.0f, 1.0f);  // the latest: from 0.5 rad (the sample before) to 2 rad
    s.ControlMode = ControlMode::OnOff;
    run(10, 3.0f, 1.0f);  // a change in on/off mode does not count
    const auto m = MeasureLatestStep(recorder);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->target, 2.0);
    EXPECT_EQ(m->initial, 0.5);
    EXPECT_NEAR(m->stepTime, 21 * double{0.04f}, 1e-9);
    EXPECT_NEAR(m->peakValue, 1.0, 1e-9);
}

// A constant 0.5 rad short of the target under 2 V for 1 s: the integrals
// are the rectangles, ITAE weighting each tick by its end time.
TEST(StepMetrics, EffortAndErrorIntegralsAreTheRectanglesOfTheTicks)
{
    std::vector<double> times;
    for (int i = 0; i <= 10; ++i) {
        times.push_back(i / 10.0);
    }
    const std::vector<float> angles(11, 0.5f);
    const std::vector<float> voltages = {2, -2, 2, -2, 2, -2, 2, -2, 2, -2, 2};
    std::vector<ControlMode> modes(11, ControlMode::OnOff);
    modes[0] = ControlMode::Feedback;  // the first change does not count as a switching
    StepMetrics m;
    m.target = 1.0;
    MeasureEffort(m, {times, angles, voltages, modes});
    EXPECT_NEAR(m.iae, 0.5, 1e-12);
    EXPECT_NEAR(m.itae, 0.5 * 0.1 * 5.5, 1e-12);
    EXPECT_NEAR(m.effortAbs, 2.0, 1e-12);
    EXPECT_NEAR(m.effortSquared, 4.0, 1e-12);
    EXPECT_EQ(m.peakVoltage, 2.0);
    EXPECT_EQ(m.switchings, 9);
}

TEST(LatestStep, RunWithoutASetpointChangeIsAStepFromTheStartAngle)
{
    ModelState s{};
    StartUp(s);
    std::vector<TrendSample> samples;
    for (int i = 1; i <= 100; ++i) {
        s.Angle = static_cast<float>(1.0 - i / 100.0);  // towards the setpoint 0
        samples.push_back(SampleOf(s, i * 0.04, i));
    }
    const auto m = MeasureRun(samples, 1.0f);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->initial, 1.0);
    EXPECT_EQ(m->target, 0.0);
    EXPECT_EQ(m->stepTime, 0.0);
    ASSERT_TRUE(m->riseTime.has_value());
    EXPECT_NEAR(*m->riseTime, 80 * 0.04, 1e-6);  // the angles are singles
}

TEST(LatestStep, OnlyWhileModelTimeRunsForward)
{
    TrendRecorder recorder;
    ModelState s{};
    StartUp(s);
    for (int i = 0; i < 40; ++i) {
        s.Setpoint = i < 10 ? 0.0f : 2.0f;  // a step at the 11th tick, from the angle 1
        recorder.Record(s);
    }
    ASSERT_TRUE(MeasureLatestStep(recorder).has_value());
    s.IntegrationTime = -0.04f;  // time runs back past the step: no time to measure it by
    recorder.Record(s);
    EXPECT_FALSE(MeasureLatestStep(recorder).has_value());
}

TEST(LatestStep, NoneWithoutASetpointChange)
{
    TrendRecorder recorder;
    ModelState s{};
    StartUp(s);
    for (int i = 0; i < 20; ++i) {
        recorder.Record(s);
    }
    EXPECT_FALSE(MeasureLatestStep(recorder).has_value());
}

}  // namespace
}  // namespace pidmodel
