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
    ASSERT_TRUE(m->overshoot.has_value());
    EXPECT_NEAR(*m->overshoot, overshoot, 0.01);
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

// Responses with known answers, each measured as a step from `initial` to
// `target` over `duration` seconds. Times in s from the step; a missing
// figure is NaN.
struct KnownResponse {
    const char* name;
    std::function<double(double)> response;  // rad at t s from the step
    double initial;
    double target;
    double duration;
    double finalValue;
    double riseTime;
    double overshoot;
    double settlingTime;
};

const double kNone = std::nan("");

// ln 9 / 4: 10 % to 90 % of a first-order lag of rate 4; ln 50 / 4: into 2 %.
const double kLagRise = std::log(9.0) / 4;
const double kLagSettling = std::log(50.0) / 4;

const KnownResponse kResponses[] = {
    {"ramp to the target", [](double t) { return std::min(t / 2, 1.0); }, 0.0, 1.0, 12.0, 1.0,
     0.8 * 2, 0.0, 0.98 * 2},
    {"lag to an offset", [](double t) { return 0.85 * (1 - std::exp(-4 * t)); }, 0.0, 1.0, 10.0,
     0.85, kLagRise, 0.0, kLagSettling},
    {"downward lag to an offset", [](double t) { return 3 - 1.5 * (1 - std::exp(-4 * t)); }, 3.0,
     1.0, 10.0, 1.5, kLagRise, 0.0, kLagSettling},
    {"lag past the target", [](double t) { return 2.4 * (1 - std::exp(-4 * t)); }, 0.0, 2.0, 10.0,
     2.4, kLagRise, 0.0, kLagSettling},
    {"oscillation that never rests",
     [](double t) { return 1.0 + 0.5 * std::sin(2 * std::numbers::pi * t); }, 0.0, 1.0, 20.0, kNone,
     0.0, 50.0, kNone},
    {"lag too short to come to rest", [](double t) { return 1 - std::exp(-4 * t); }, 0.0, 1.0, 0.9,
     kNone, kLagRise, 0.0, kNone},
    {"rest where it started", [](double) { return 0.25; }, 0.25, 1.0, 5.0, 0.25, kNone, kNone,
     kNone},
};

void ExpectFigure(const std::optional<double>& measured, double expected, double tolerance,
                  const char* what)
{
    if (std::isnan(expected)) {
        EXPECT_FALSE(measured.has_value()) << what << " " << measured.value_or(0.0);
    } else {
        ASSERT_TRUE(measured.has_value()) << what;
        EXPECT_NEAR(*measured, expected, tolerance) << what;
    }
}

class KnownStep : public ::testing::TestWithParam<KnownResponse> {};

TEST_P(KnownStep, GivesTheFiguresOfTheDefinitions)
{
    const KnownResponse& r = GetParam();
    const Trace trace = Sample(r.response, 4.0, r.duration);
    const auto m = MeasureStep(trace.times, trace.values, 4.0, r.initial, r.target);
    ASSERT_TRUE(m.has_value());
    ExpectFigure(m->finalValue, r.finalValue, 1e-5, "final value");
    ExpectFigure(m->riseTime, r.riseTime, 2 * kDt, "rise time");
    ExpectFigure(m->overshoot, r.overshoot, 0.01, "overshoot");
    ExpectFigure(m->settlingTime, r.settlingTime, 2 * kDt, "settling time");
    ExpectFigure(m->steadyStateError, std::isnan(r.finalValue) ? kNone : r.target - r.finalValue,
                 1e-5, "steady-state error");
}

INSTANTIATE_TEST_SUITE_P(Table, KnownStep, ::testing::ValuesIn(kResponses),
                         [](const auto& info) { return RowName(info.param.name, info.index); });

TEST(StepMetrics, StepOfZeroSizeOrWithoutSamplesHasNoFigures)
{
    const Trace trace = Sample([](double) { return 1.0; }, 0.0, 2.0);
    EXPECT_FALSE(MeasureStep(trace.times, trace.values, 0.0, 1.0, 1.0).has_value());
    EXPECT_FALSE(MeasureStep(trace.times, trace.values, 5.0, 0.0, 1.0).has_value());
}

// Rest is judged within 0.1 % of the step of the last sample, over the last second.
TEST(StepMetrics, RestsOnlyWhenTheLastSecondStaysWithinTheRestBand)
{
    const auto wobble = [](double amplitude) {
        return [amplitude](double t) { return 1.0 + amplitude * std::sin(5 * t); };
    };
    const Trace still = Sample(wobble(0.4 * kRestBand), 0.0, 20.0);
    const Trace moving = Sample(wobble(1.5 * kRestBand), 0.0, 20.0);
    EXPECT_TRUE(MeasureStep(still.times, still.values, 0.0, 0.0, 1.0)->finalValue.has_value());
    EXPECT_FALSE(MeasureStep(moving.times, moving.values, 0.0, 0.0, 1.0)->finalValue.has_value());
}

// The swing grows when the error's half-swings grow by the stated ratio:
// an oscillation e(t) = e^(σt)·sin(ωt) about the target has half-swings
// whose peaks grow by e^(σπ/ω) each, so it grows exactly where that ratio
// reaches kSwingGrowth.
TEST(StepMetrics, SwingGrowsOnlyWhereEachHalfSwingOutgrowsTheLast)
{
    struct Case {
        const char* name;
        double ratio;  ///< of one half-swing's peak to the one before
        bool grows;
    };
    const Case cases[] = {
        {"Decaying", 0.8, false},   {"Steady", 1.0, false}, {"SlowGrowth", 1.05, false},
        {"AtTheRatio", 1.12, true}, {"Runaway", 2.0, true},
    };
    constexpr double omega = 4.0;
    for (const Case& c : cases) {
        const double sigma = std::log(c.ratio) * omega / std::numbers::pi;
        const Trace trace =
            Sample([&](double t) { return 1.0 - 0.01 * std::exp(sigma * t) * std::sin(omega * t); },
                   0.0, 8.0);
        EXPECT_EQ(SwingGrows(trace.values, 1.0), c.grows) << c.name;
        const auto m = MeasureStep(trace.times, trace.values, 0.0, 0.0, 1.0);
        EXPECT_EQ(m->growing, c.grows) << c.name;
        if (c.grows) {
            EXPECT_FALSE(m->overshoot) << c.name;
            EXPECT_FALSE(m->settlingTime) << c.name;
        }
    }
    // A runaway that never turns back has no swing to grow.
    const Trace away = Sample([](double t) { return std::exp(t); }, 0.0, 5.0);
    EXPECT_FALSE(SwingGrows(away.values, 0.5));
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
    run(20, 1.0f, 0.5f);  // the first step
    run(50, 2.0f, 1.0f);  // the latest: from 0.5 rad (the sample before) to 2 rad
    s.ControlMode = ControlMode::OnOff;
    run(10, 3.0f, 1.0f);  // a change in on/off mode does not count
    const auto m = MeasureLatestStep(recorder);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->target, 2.0);
    EXPECT_EQ(m->initial, 0.5);
    EXPECT_NEAR(m->stepTime, 31 * double{0.04f}, 1e-9);
    EXPECT_NEAR(m->peakValue, 1.0, 1e-9);
}

// A drag or a run of presses is one step, from where the first change began;
// a change of the setup during a step ends its measurement there.
TEST(LatestStep, ChangesCloseTogetherAreOneStepAndASetupChangeEndsIt)
{
    TrendRecorder recorder;
    ModelState s{};
    StartUp(s);
    TrendSample sample = SampleOf(s, 0.0, 0);
    const auto run = [&](int ticks, float setpoint, float angle, std::uint32_t changes) {
        for (int i = 0; i < ticks; ++i) {
            sample.time += 0.04;
            sample.Setpoint = setpoint;
            sample.Angle = angle;
            sample.setupChanges = changes;
            recorder.Record(sample);
        }
    };
    run(50, 0.0f, 0.0f, 0);
    run(5, 0.3f, 0.0f, 0);  // a drag: 0.3, 1, 2 rad, 0.2 s apart
    run(5, 1.0f, 0.2f, 0);
    run(60, 2.0f, 1.9f, 0);
    run(40, 2.0f, 2.0f, 1);  // a kick
    const auto m = MeasureLatestStep(recorder);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->initial, 0.0);  // from where the drag began
    EXPECT_EQ(m->target, 2.0);
    EXPECT_NEAR(m->stepTime, 51 * 0.04, 1e-9);
    ASSERT_TRUE(m->cutAt.has_value());
    EXPECT_NEAR(*m->cutAt, 120 * 0.04, 1e-9);  // after the last sample of the old setup
    EXPECT_NEAR(m->peakValue, 1.9, 1e-6);      // the kick's 2 rad lies beyond the measurement
}

// A ramp of the error from 1 to 0.5 rad under alternating 2 V for 1 s: the
// error integrals are exact for a straight line by the trapezoid rule, and
// the effort is the sum of the held voltages.
TEST(StepMetrics, ErrorIntegralsByTheTrapezoidRuleAndEffortOfTheHeldVoltages)
{
    std::vector<double> times;
    std::vector<float> angles;
    for (int i = 0; i <= 10; ++i) {
        times.push_back(i / 10.0);
        angles.push_back(static_cast<float>(0.05 * i));  // error 1 − 0.05 t·10
    }
    const std::vector<float> voltages = {2, -2, 2, -2, 2, -2, 2, -2, 2, -2, 7};
    std::vector<ControlMode> modes(11, ControlMode::OnOff);
    modes[0] = ControlMode::Feedback;  // the first change does not count as a switching
    StepMetrics m;
    m.target = 1.0;
    MeasureEffort(m, {times, angles, voltages, modes});
    // ∫(1 − t/2) dt = 0.75 and ∫t(1 − t/2) dt = 1/2 − 1/6 over 0 to 1 s; the
    // trapezoid rule is exact for the first and falls h²/12 short of the second.
    EXPECT_NEAR(m.iae, 0.75, 1e-6);
    EXPECT_NEAR(m.itae, 1.0 / 3 - 0.01 / 12, 1e-6);
    EXPECT_NEAR(m.effortAbs, 2.0, 1e-12);  // the last voltage is held after the run
    EXPECT_NEAR(m.effortSquared, 4.0, 1e-12);
    EXPECT_EQ(m.peakVoltage, 7.0);
    EXPECT_EQ(m.switchings, 9);
}

// The start point is the step's own: the error integral runs from it, and
// the first tick's voltage is the one the start held.
TEST(LatestStep, RunWithoutASetpointChangeIsAStepFromTheStart)
{
    ModelState s{};
    StartUp(s);
    s.AppliedVoltage = -4.0f;
    const TrendSample start = SampleOf(s, 0.0, 0);
    std::vector<TrendSample> samples;
    for (int i = 1; i <= 100; ++i) {
        s.Angle = static_cast<float>(1.0 - i / 100.0);  // towards the setpoint 0
        s.AppliedVoltage = 0.0f;
        samples.push_back(SampleOf(s, i * 0.04, i));
    }
    const auto m = MeasureRun(samples, start);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->initial, 1.0);
    EXPECT_EQ(m->target, 0.0);
    EXPECT_EQ(m->stepTime, 0.0);
    ASSERT_TRUE(m->riseTime.has_value());
    EXPECT_NEAR(*m->riseTime, 80 * 0.04, 1e-6);  // the angles are singles
    EXPECT_NEAR(m->iae, 0.5 * 4.0, 1e-6);        // the triangle under the error
    EXPECT_NEAR(m->effortAbs, 4.0 * 0.04, 1e-9);
}

TEST(LatestStep, FromTheOriginOfARestartedRecordingWhenNoStepWasMade)
{
    TrendRecorder recorder;
    ModelState s{};
    StartUp(s);
    s.Angle = 0.5f;
    recorder.Restart(SampleOf(s, 0.0, 0));
    for (int i = 0; i < 100; ++i) {
        s.Angle = 0.0f;
        recorder.Record(s);
    }
    const auto m = MeasureLatestStep(recorder);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->initial, 0.5);
    EXPECT_EQ(m->stepTime, 0.0);
    ASSERT_TRUE(m->finalValue.has_value());

    TrendRecorder dropped(50);  // the origin's run is no longer whole
    dropped.Restart(SampleOf(s, 0.0, 0));
    for (int i = 0; i < 100; ++i) {
        dropped.Record(s);
    }
    EXPECT_FALSE(MeasureLatestStep(dropped).has_value());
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
