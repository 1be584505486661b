// What "at rest" promises, checked against the run itself continued far
// beyond the verdict: a response called at rest stays within the band of its
// final value (sound), one that stays well inside it is called at rest
// (complete), and the verdict holds as the run grows longer (lasting).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/poles.h"
#include "core/change.h"
#include "core/continuedrest.h"
#include "core/session.h"
#include "core/stepmetrics.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

struct Case {
    const char* name;
    const char* json;  // a setpoint step at 0.5 s
};

// The run of `json` sampled every tick for `seconds`, with the simulation kept
// at every whole number of `every` ticks.
struct LongRun {
    TrendSample start;
    std::vector<TrendSample> samples;
    std::vector<Simulation> ends;  // ends[k]: after (k + 1) * every ticks
    std::size_t every = 0;
};

LongRun RunLong(const char* json, double seconds, std::size_t every)
{
    const Scenario scenario = *ReadScenario(json, "rest.json").scenario;
    Session session(Session::Keeping::Bare);
    session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance);
    LongRun run;
    run.every = every;
    run.start = SampleOf(session.simulation());
    const auto ticks = std::size_t(seconds / session.simulation().State().IntegrationTime);
    while (run.samples.size() < ticks && session.Tick().outcome.Complete()) {
        run.samples.push_back(SampleOf(session.simulation()));
        if (run.samples.size() % every == 0) {
            run.ends.push_back(session.simulation());
        }
    }
    return run;
}

TEST(RestRule, IsSoundCompleteAndLasting)
{
    const Case cases[] = {
        {"quick step 3, 1, 23 (a slow swing's top at 10 s)",
         R"({"start": {"Angle": 0}, "setpoint": 0, "motor": {"InertialMoment": 1,
             "FrictionConstant": 0.5}, "gains": {"Proportional": 3, "Integral": 1,
             "Derivative": 23}, "events": [{"at": 0.5, "setpoint": 1.5}]})"},
        {"heavy arm under P alone",
         R"({"start": {"Angle": 0}, "setpoint": 0, "motor": {"InertialMoment": 5,
             "FrictionConstant": 0.875}, "gains": {"Proportional": 1, "Integral": 0,
             "Derivative": 0}, "events": [{"at": 0.5, "setpoint": 1}]})"},
        {"spring and a little integral (a creep)",
         R"({"start": {"Angle": 0}, "setpoint": 0, "springLoad": true, "gains":
             {"Proportional": 50, "Integral": 1, "Derivative": 10},
             "events": [{"at": 0.5, "setpoint": 1}]})"},
        {"gravity and a little integral",
         R"({"start": {"Angle": 0}, "setpoint": 0, "gravityLoad": true, "gains":
             {"Proportional": 20, "Integral": 1, "Derivative": 10},
             "events": [{"at": 0.5, "setpoint": 1}]})"},
        {"a delay's ripple",
         R"({"start": {"Angle": 0}, "setpoint": 0, "motor": {"InertialMoment": 1.93,
             "FrictionConstant": 1.85}, "loop": {"sensorDelay": 5},
             "gains": {"Proportional": 4}, "events": [{"at": 0.5, "setpoint": 1.1}]})"},
        {"a light swing",
         R"({"start": {"Angle": 0}, "setpoint": 0, "motor": {"FrictionConstant": 0.2},
             "gains": {"Proportional": 3, "Integral": 0, "Derivative": 0},
             "events": [{"at": 0.5, "setpoint": 1}]})"},
        {"integral action with a delay",
         R"({"start": {"Angle": 0}, "setpoint": 0, "loop": {"sensorDelay": 2}, "gains":
             {"Proportional": 10, "Integral": 5, "Derivative": 3},
             "events": [{"at": 0.5, "setpoint": 1}]})"},
        {"well damped",
         R"({"start": {"Angle": 0}, "setpoint": 0, "gains": {"Proportional": 20,
             "Integral": 0, "Derivative": 10}, "events": [{"at": 0.5, "setpoint": 1}]})"},
    };
    constexpr double kLongest = 200.0;  // s, the latest verdict asked for
    constexpr double kBeyond = 300.0;   // s the run goes on after it, to see where it ends
    constexpr std::size_t kEvery = 25;  // ticks between verdicts: 1 s at the default tick
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LongRun run = RunLong(c.json, kLongest + kBeyond, kEvery);
        ASSERT_GT(run.ends.size(), std::size_t(kLongest));
        const double settled = run.samples.back().Angle;
        const bool stable = Stable(LoopPoles(run.ends.back()));
        bool restSeen = false;
        int rests = 0;
        for (std::size_t k = 4; k < std::size_t(kLongest); ++k) {
            const std::size_t n = (k + 1) * kEvery;
            const ContinuedRest continued = LoopRest(run.ends[k]);
            const auto metrics = MeasureRun(std::span(run.samples).first(n), run.start, &continued);
            ASSERT_TRUE(metrics);
            const double band = kRestBand * std::fabs(metrics->target - metrics->initial);
            const bool rest = metrics->finalValue.has_value();
            SCOPED_TRACE("at " + std::to_string(run.samples[n - 1].time) + " s");
            if (rest) {
                for (std::size_t i = n; i < run.samples.size(); ++i) {
                    ASSERT_LE(std::fabs(run.samples[i].Angle - *metrics->finalValue), band)
                        << "sound: the sample at " << run.samples[i].time << " s leaves the band";
                }
            }
            EXPECT_TRUE(rest || !restSeen) << "lasting: at rest before, not now";
            restSeen = restSeen || rest;
            rests += rest;
            bool within = true;
            for (std::size_t i = n - kEvery; i < run.samples.size() && within; ++i) {
                within = std::fabs(run.samples[i].Angle - settled) <= band / 4;
            }
            if (stable && within) {
                EXPECT_TRUE(rest) << "complete: within a quarter of the band from here on";
            }
        }
        EXPECT_GT(rests, 0) << "each case comes to rest within " << kLongest << " s";
    }
}

// A continuation is bounded whatever the tick: a tick of 1e-38 s moves the
// arm by nothing within the lookahead (and asks no more ticks than an
// integer holds), a tick of 0 runs no model time and so cannot rest.
TEST(RestRule, TheContinuationIsBoundedWhateverTheTick)
{
    struct Case {
        float tick;
        bool stays;
    };
    for (const Case c : {Case{1e-38f, true}, Case{0.0f, false}}) {
        Simulation simulation;
        Change motor;
        motor.motor = MotorChange{};
        motor.motor->IntegrationTime = c.tick;
        ApplyChange(simulation, motor);
        const double angle = simulation.State().Angle;
        EXPECT_EQ(LoopRest(simulation).Stays(angle - 1.0, angle + 1.0), c.stays) << c.tick;
    }
}

// The trend asks frame after frame and remembers a rest once found: each
// frame's figures are those of a fresh look at the same recording, through a
// slow swing, a creep and a step that comes when the first has come to rest.
TEST(RestRule, ALiveRunRemembersOnlyWhatWouldBeFoundAgain)
{
    for (const char* json :
         {R"({"start": {"Angle": 0}, "setpoint": 0, "motor": {"InertialMoment": 1,
              "FrictionConstant": 0.5}, "gains": {"Proportional": 3, "Integral": 1,
              "Derivative": 23}, "events": [{"at": 0.5, "setpoint": 1.5},
              {"at": 90, "setpoint": 0.5}]})",
          R"({"start": {"Angle": 0}, "setpoint": 0, "gravityLoad": true, "gains":
              {"Proportional": 20, "Integral": 1, "Derivative": 10},
              "events": [{"at": 0.5, "setpoint": 1}, {"at": 100, "gains": {"Integral": 2}}]})"}) {
        SCOPED_TRACE(json);
        const Scenario scenario = *ReadScenario(json, "live.json").scenario;
        Session session;
        session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance);
        LiveRest live;
        int rests = 0;
        for (int frame = 0; frame < 150 * 25; ++frame) {
            session.Tick();
            const auto remembered = live.LatestStep(session.recorder(), session.simulation());
            if (frame % 25 == 0) {
                const auto fresh = LatestStep(session.recorder(), session.simulation());
                ASSERT_EQ(MetricsJson(remembered), MetricsJson(fresh))
                    << "at " << session.simulation().Time() << " s";
                rests += fresh && fresh->finalValue;
            }
        }
        EXPECT_GT(rests, 0);
    }
}

// The figures of a step from 0 to 1 rad at 0.5 s on `setup`, run `seconds`,
// as the program measures a run: its rest and growth judged at its end.
// `kp`, where given, is set exactly, beyond the bars' whole values.
std::optional<StepMetrics> StepOf(const Change& setup, double seconds,
                                  std::optional<double> kp = std::nullopt)
{
    Simulation simulation;
    simulation.PlaceArm(0.0f, 0.0f);
    ApplyChange(simulation, setup);
    if (kp) {
        simulation.SetExactGain(Gain::Proportional, *kp);
    }
    Change step;
    step.setpointMilliradians = 1000;
    const TrendSample start = SampleOf(simulation);
    std::vector<TrendSample> samples;
    while (simulation.Time() < seconds && simulation.Step().Complete()) {
        samples.push_back(SampleOf(simulation));
        if (samples.size() == 12) {
            ApplyChange(simulation, step);
        }
    }
    const ContinuedRest rest = LoopRest(simulation);
    return MeasureRun(samples, start, &rest);
}

// P control alone (its gain set apart) with a sensor delay of `delay` ticks.
Change DelayedP(int delay)
{
    Change setup;
    setup.setpointMilliradians = 0;
    setup.gains = {0, 0, 0};
    setup.loop = LoopChange{};
    setup.loop->sensorDelay = delay;
    return setup;
}

// The swing grows where the loop is unstable, and only there: just above
// each delay's ultimate gain (from the poles) the response is unstable,
// however slowly it grows; just below it is not, however slowly it decays.
TEST(GrowthRule, FollowsTheLoopsPolesAcrossTheUltimateGain)
{
    for (int delay = 1; delay <= 10; ++delay) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        const auto unstable = [&](double kp) {
            Simulation simulation;
            ApplyChange(simulation, DelayedP(delay));
            simulation.SetExactGain(Gain::Proportional, kp);
            const auto poles = LoopPoles(simulation);
            return poles && StabilityOf(*poles) == Stability::Unstable;
        };
        double low = 0.01;
        double high = 200.0;
        ASSERT_FALSE(unstable(low));
        ASSERT_TRUE(unstable(high));
        for (int i = 0; i < 60; ++i) {
            const double middle = (low + high) / 2;
            (unstable(middle) ? high : low) = middle;
        }
        for (const double share : {0.97, 1.03}) {
            const double kp = high * share;
            const auto step = StepOf(DelayedP(delay), 60.0, kp);
            ASSERT_TRUE(step);
            EXPECT_EQ(step->growing, share > 1.0) << "Kp " << kp << ", Ku " << high;
        }
    }
}

// Noise is not growth: a stable loop whose noisy swings stay within a few
// mrad of the target is never called unstable, whatever the seed.
TEST(GrowthRule, NoiseOnAStableLoopIsNotGrowth)
{
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        Change setup;
        setup.setpointMilliradians = 0;
        setup.gains = {20, 0, 10};
        setup.loop = LoopChange{};
        setup.loop->derivative = DerivativeSource::Measurement;
        setup.loop->noise = SensorNoise{0.01f, seed};
        const auto step = StepOf(setup, 10.0);
        ASSERT_TRUE(step);
        EXPECT_FALSE(step->growing) << "seed " << seed;
    }
}

// Noise is not motion: a noisy run is at rest where its noise-free twin is,
// measured against the twin's final value, whatever the seed, by a run kept
// whole and by a run streamed alike.
TEST(NoiseRule, ANoisyRunRestsWhereItsNoiseFreeTwinDoes)
{
    const auto json = [](double sigma, int seed) {
        return "{\"start\": {\"Angle\": 0}, \"setpoint\": 0, \"gains\": {\"Proportional\": 20, "
               "\"Derivative\": 10}, \"loop\": {\"derivative\": \"measurement\", "
               "\"derivativeFilter\": 0.1, \"noise\": {\"sigma\": " +
               std::to_string(sigma) + ", \"seed\": " + std::to_string(seed) +
               "}}, \"events\": [{\"at\": 0.5, \"setpoint\": 1}]}";
    };
    const RunLength length{std::nullopt, 20.0};
    const auto measured = [&](const std::string& text) {
        const Scenario scenario = *ReadScenario(QByteArray::fromStdString(text), "n.json").scenario;
        Session session(Session::Keeping::Bare);
        const RunResult kept = RunScenarioIn(session, scenario, length, nullptr);
        const RunResult streamed = StreamScenario(
            scenario, length, [](std::string_view) { return true; }, true);
        EXPECT_EQ(RunMetricsJson(kept, false), RunMetricsJson(streamed, false));
        return kept.metrics;
    };
    const auto twin = measured(json(0.0, 1));
    ASSERT_TRUE(twin && twin->finalValue);
    for (int seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const auto noisy = measured(json(0.01, seed));
        ASSERT_TRUE(noisy);
        EXPECT_EQ(noisy->finalValue, twin->finalValue);
        EXPECT_TRUE(noisy->settlingTime);
    }
}

// A noisy disturbance recovers when its noise-free twin does: the jitter of
// the noise is not a recovery still to come. Its noise figure stays its own.
TEST(NoiseRule, ANoisyDisturbanceRecoversAsItsTwinDoes)
{
    const auto json = [](const std::string& noise) {
        return R"({"start": {"Angle": 1}, "setpoint": 1, "gains": {"Proportional": 20,
            "Integral": 10, "Derivative": 5}, "experiment": "disturbance",
            "disturbance": {"kind": "loadTorque", "size": 1.5, "at": 5})" +
               noise + "}";
    };
    const auto run = [](const std::string& text) {
        const Scenario scenario = *ReadScenario(QByteArray::fromStdString(text), "d.json").scenario;
        Session session(Session::Keeping::Bare);
        return RunScenarioIn(session, scenario, {std::nullopt, 20.0}, nullptr).disturbance;
    };
    const auto quiet = run(json(""));
    ASSERT_TRUE(quiet && quiet->recoveryTime);
    for (int seed = 1; seed <= 5; ++seed) {
        const auto noisy = run(
            json(R"(, "loop": {"noise": {"sigma": 0.005, "seed": )" + std::to_string(seed) + "}}"));
        ASSERT_TRUE(noisy) << seed;
        EXPECT_EQ(noisy->recoveryTime, quiet->recoveryTime) << seed;
        EXPECT_TRUE(noisy->voltageNoise) << seed;
    }
}

}  // namespace
}  // namespace pidmodel
