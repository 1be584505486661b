#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/gainmap.h"
#include "core/motorfields.h"
#include "core/numbertext.h"
#include "scenario/run.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "tests/support/csvrows.h"

namespace pidmodel {
namespace {

std::string GainsText(int kp, int ki, int kd)
{
    return std::to_string(kp) + "," + std::to_string(ki) + "," + std::to_string(kd);
}

// Scenario runs straight through the library, for what the rows show.
std::vector<std::vector<std::string>> RunRows(const char* json, RunLength length = {})
{
    const ScenarioRead read = ReadScenario(json, "test.json");
    EXPECT_TRUE(read.scenario.has_value()) << read.error.toStdString();
    std::ostringstream csv;
    RunScenario(*read.scenario, length, csv);
    return Rows(csv.str());
}

// The CSV's first line describes the setup the first row's tick ran with:
// the file's setup and the events of its first boundary, not what later
// events made of it (those are in the rows).
TEST(ScenarioRun, HeaderDescribesTheSetupTheRunStartsWith)
{
    const char* json = R"({"gains": {"Proportional": 10},
                           "events": [{"tick": 0, "gains": {"Derivative": 4}},
                                      {"tick": 5, "gains": {"Integral": 3},
                                       "motor": {"FrictionConstant": 0.5}}]})";
    std::ostringstream csv;
    RunScenario(*ReadScenario(json, "test.json").scenario, {20, {}}, csv);
    const std::string text = csv.str();
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "# InertialMoment=2 FrictionConstant=1 SpringConstant=2 DcVoltage=9 "
              "IntegrationTime=0.04 MotorConstant=1 ProportionalGain=10 IntegralGain=0 "
              "DerivativeGain=4");
}

// Streamed, a run sends its CSV in blocks of about a megabyte as it goes:
// together they are the whole CSV, and without figures asked none are made.
TEST(ScenarioRun, StreamsItsRowsInBlocks)
{
    const Scenario scenario = *ReadScenario(R"({"setpoint": 1})", "test.json").scenario;
    const RunLength length{30000, {}};
    std::ostringstream whole;
    RunScenario(scenario, length, whole);
    std::string streamed;
    std::vector<std::size_t> blocks;
    const RunResult run = StreamScenario(
        scenario, length,
        [&](std::string_view block) {
            blocks.push_back(block.size());
            streamed += block;
            return true;
        },
        false);
    EXPECT_EQ(streamed, whole.str());
    ASSERT_GE(blocks.size(), 2u);
    for (const std::size_t size : blocks) {
        EXPECT_LE(size, (std::size_t{1} << 20) + 512);
    }
    EXPECT_FALSE(run.metrics.has_value());
    EXPECT_EQ(run.ticks, 30000u);
}

// A run measures in two passes and bounded memory what the figures of its
// stored samples are: the latest step found in the first pass, its final
// value, the cut, the disturbance's peak and the voltage's spread at rest.
TEST(ScenarioRun, FiguresInTwoPassesAreThoseOfTheStoredSamples)
{
    const char* cases[] = {
        R"({"gains": {"Proportional": 20, "Derivative": 5}, "start": {"Angle": -1}})",
        R"({"gains": {"Proportional": 30, "Derivative": 2},
            "events": [{"at": 1, "setpoint": 1}, {"at": 1.2, "setpoint": 1.5},
                       {"at": 1.6, "setpoint": 2}, {"at": 8, "setpoint": 0.5}]})",
        R"({"gains": {"Proportional": 20, "Derivative": 5},
            "events": [{"at": 1, "setpoint": 1}, {"at": 4, "gains": {"Integral": 2}}]})",
        R"({"mode": "onoff", "gains": {"Proportional": 15, "Derivative": 6},
            "events": [{"at": 2, "setpoint": 1}, {"at": 5, "mode": "feedback", "setpoint": 7}]})",
        R"({"gains": {"Proportional": 20, "Derivative": 15},
            "loop": {"noise": {"sigma": 0.01, "seed": 3}}, "setpoint": 1,
            "experiment": "disturbance", "disturbance": {"kind": "loadTorque", "size": 1.5, "at": 6}})",
        R"({"gains": {"Proportional": 20, "Integral": 4, "Derivative": 5}, "setpoint": 1,
            "experiment": "disturbance", "disturbance": {"kind": "kick", "size": 3, "at": 4}})",
        R"({"gains": {"Proportional": 80, "Derivative": 0.2},
            "events": [{"at": 0.5, "setpoint": 1}]})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        const Scenario scenario = *ReadScenario(json, "test.json").scenario;
        const RunLength length{600, {}};
        const RunResult streamed = StreamScenario(
            scenario, length, [](std::string_view) { return true; }, true);

        Session session(Session::Keeping::Bare);
        session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance);
        const TrendSample start = SampleOf(session.simulation());
        std::vector<TrendSample> samples;
        while (samples.size() < 600 && session.Tick().outcome.Complete()) {
            samples.push_back(SampleOf(session.simulation()));
        }
        RunResult stored;
        stored.metrics = MeasureRun(samples, start);
        if (const auto& disturbed = session.disturbed()) {
            stored.disturbance = MeasureDisturbance(samples, disturbed->tick, disturbed->before,
                                                    scenario.setup.loop.has_value());
        }
        ASSERT_TRUE(stored.metrics || stored.disturbance);
        EXPECT_EQ(RunMetricsJson(streamed, true), RunMetricsJson(stored, true));
        if (stored.metrics) {
            EXPECT_EQ(streamed.metrics->cutAt, stored.metrics->cutAt);
        }
    }
}

// A run without rows longer than the samples it may keep is measured as it
// goes, as a streamed run is: the same figures, in bounded memory, with or
// without a watch.
TEST(ScenarioRun, ARunTooLongToKeepHasTheFiguresOfAStreamedOne)
{
    const Scenario scenario = *ReadScenario(R"({"motor": {"IntegrationTime": 0.001},
        "gains": {"Proportional": 20, "Derivative": 5},
        "events": [{"at": 0.5, "setpoint": 1}, {"at": 200, "setpoint": 1.5}]})",
                                            "test.json")
                                   .scenario;
    const RunLength length{kMostKeptSamples + 1000, {}};
    const RunResult streamed = StreamScenario(
        scenario, length, [](std::string_view) { return true; }, true);
    const std::vector<Goal> goals = {{"overshoot_pct", 90.0, false}};
    const GoalMissWatch watch(goals);
    for (const GoalMissWatch* given : {static_cast<const GoalMissWatch*>(nullptr), &watch}) {
        Session session(Session::Keeping::Bare);
        const RunResult kept = RunScenarioIn(session, scenario, length, nullptr, true, given);
        EXPECT_EQ(kept.ticks, kMostKeptSamples + 1000);
        ASSERT_TRUE(kept.metrics);
        EXPECT_EQ(RunMetricsJson(kept, false), RunMetricsJson(streamed, false));
        EXPECT_EQ(session.simulation().Ticks(), kMostKeptSamples + 1000);
    }
}

// A task is about the motor as built: a challenge is read with its DC
// voltage as its voltage limit unless the file sets one, says null, or says
// the voltage is unlimited; a scenario that is no challenge is as written.
TEST(ChallengeReader, ReadsTheMotorAsBuilt)
{
    struct Case {
        const char* json;
        std::optional<float> limit;  // the voltage limit in force once read
    };
    const Case cases[] = {
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}})", 9.0f},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}, "motor": {"DcVoltage": 7.5}})", 7.5f},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}, "loop": {"voltageLimit": 4}})", 4.0f},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}, "loop": {"voltageLimit": null}})",
         std::nullopt},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}, "unlimitedVoltage": true}})",
         std::nullopt},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}, "motor": {"DcVoltage": 0}})",
         std::nullopt},
        {R"({"motor": {"DcVoltage": 7.5}})", std::nullopt},
    };
    for (const Case& c : cases) {
        const ScenarioRead read = ReadScenario(c.json, "test.json");
        ASSERT_TRUE(read.scenario) << read.error.toStdString();
        Simulation simulation;
        ApplyChange(simulation, read.scenario->setup);
        EXPECT_EQ(simulation.Options().voltageLimit, c.limit) << c.json;
    }
}

// A challenge's run that stops where its goals can no longer all be met
// stops only for designs whose whole run misses a goal; any other design's
// run goes to its end and measures what the whole run measures. Over a grid
// of designs, for goal sets of each kind the watch decides, steps up and
// down, loads, and goals it leaves to the whole run.
TEST(ChallengeRun, StopsOnlyWhereTheWholeRunMissesAGoal)
{
    struct Case {
        const char* goals;
        const char* rest;   ///< the scenario beyond the challenge
        bool stops = true;  ///< some design's run stops early
    };
    const Case cases[] = {
        {R"({"overshoot_pct": 10, "settlingTime_s": 2.5})",
         R"("events": [{"at": 1, "setpoint": 1.5}])"},
        {R"({"overshoot_pct": 2})",
         R"("start": {"Angle": 2}, "setpoint": 2, "events": [{"at": 0.5, "setpoint": 0.5}])"},
        {R"({"settlingTime_s": 1.2, "iae_rad_s": 3})",
         R"("gravityLoad": true, "springLoad": true, "events": [{"at": 1, "setpoint": 1}])"},
        {R"({"overshoot_pct": {"min": 5}, "settlingTime_s": 2})",
         R"("setpoint": 0, "events": [{"at": 1, "setpoint": 2}])"},
        {R"({"overshoot_pct": 1, "steadyStateError_rad": 0.2})",
         R"("events": [{"at": 1, "setpoint": 1}])", false},
    };
    for (const Case& c : cases) {
        const std::string json =
            std::string(R"({"challenge": {"title": "t", "task": "t", "goals": )") + c.goals +
            R"(, "allow": "gains", "seconds": 8}, )" + c.rest + "}";
        SCOPED_TRACE(json);
        const ScenarioRead read = ReadScenario(json.c_str(), "test.json");
        ASSERT_TRUE(read.scenario && read.error.isEmpty()) << read.error.toStdString();
        int stopped = 0;
        for (int kp = 0; kp <= 50; kp += 7) {
            for (int ki = 0; ki <= 50; ki += 10) {
                for (int kd = 0; kd <= 50; kd += 7) {
                    const ChallengeAnswer answer{{kp, ki, kd}, std::nullopt};
                    const ChallengeReport early =
                        CheckChallenge(*read.scenario, answer, nullptr, true);
                    const ChallengeReport whole = CheckChallenge(*read.scenario, answer);
                    SCOPED_TRACE(GainsText(kp, ki, kd));
                    ASSERT_FALSE(whole.missed);
                    if (early.missed) {
                        ++stopped;
                        EXPECT_FALSE(whole.AllMet());
                        EXPECT_TRUE(std::any_of(whole.goals.begin(), whole.goals.end(),
                                                [](const GoalResult& goal) { return !goal.met; }));
                    } else {
                        EXPECT_EQ(MetricsJson(early.metrics), MetricsJson(whole.metrics));
                        EXPECT_EQ(early.AllMet(), whole.AllMet());
                    }
                }
            }
        }
        EXPECT_EQ(stopped > 0, c.stops) << stopped;
    }
}

// An event at S seconds, and a run of S seconds, land on the tick boundary
// whose time is S within half a tick: after round(S / step) ticks, however
// far the double clock has drifted from the whole multiple of the float step.
TEST(ScenarioRun, TimesLandOnTheTickTheyName)
{
    struct Case {
        double seconds;
        const char* step;     ///< the integration time, as a file writes it
        std::uint64_t ticks;  ///< S / step, by hand
    };
    const Case cases[] = {
        {0.04, "0.04", 1},     {1.0, "0.04", 25},         {20.0, "0.04", 500},
        {100.0, "0.04", 2500}, {1000.04, "0.04", 25001},  {2000.0, "0.04", 50000},
        {0.5, "0.01", 50},     {1234.56, "0.01", 123456}, {1000.0, "0.005", 200000},
        {0.3, "0.1", 3},
    };
    for (const Case& c : cases) {
        const std::string at = ExactText(c.seconds);
        const std::string json = std::string(R"({"motor": {"IntegrationTime": )") + c.step +
                                 R"(}, "events": [{"at": )" + at + R"(, "setpoint": 1}]})";
        SCOPED_TRACE(json);
        const auto rows = RunRows(json.c_str(), {std::nullopt, c.seconds + 1.0});
        ASSERT_GT(rows.size(), c.ticks + 1);
        EXPECT_EQ(rows[c.ticks - 1][kSetpoint], "0");  // the sample of tick S / step
        EXPECT_EQ(rows[c.ticks][kSetpoint], "1");      // the first tick after it
        const auto length = RunRows(json.c_str(), {std::nullopt, c.seconds});
        EXPECT_EQ(length.size(), c.ticks);
    }
}

// At rest means that the motion has ended: a run of length T called at rest
// has its final value within 0.2 % of the step of where the same run rests
// at 4T, slow creeps (integral action under gravity, a long lag) included.
TEST(ScenarioRun, AResponseAtRestStaysWhereItRests)
{
    struct Case {
        const char* name;
        const char* json;
        std::vector<double> lengths;  ///< T, s
        bool restsAtFirst;            ///< called at rest at the first length
    };
    const Case cases[] = {
        {"IntegralCreepUnderGravity",
         R"({"gravityLoad": true, "gains": {"Proportional": 20, "Integral": 1, "Derivative": 10},
             "start": {"Angle": 0}, "events": [{"at": 1, "setpoint": 1}]})",
         {40, 60, 80, 120},
         false},
        {"SlowIntegralUnderGravity",
         R"({"gravityLoad": true, "gains": {"Proportional": 30, "Integral": 1, "Derivative": 20},
             "start": {"Angle": 0}, "setpoint": 0.5})",
         {20, 40, 60},
         false},
        {"LongLag",
         R"({"motor": {"InertialMoment": 0.1, "FrictionConstant": 40},
             "gains": {"Proportional": 1}, "start": {"Angle": 0}, "setpoint": 1})",
         {20, 60, 120, 200},
         false},
        {"DampedStep",
         R"({"gains": {"Proportional": 10, "Derivative": 10}, "start": {"Angle": 0},
             "setpoint": 1})",
         {10, 20, 40},
         true},
        {"SpringOffset",
         R"({"springLoad": true, "gains": {"Proportional": 10, "Derivative": 5},
             "start": {"Angle": 0}, "setpoint": 1.5})",
         {6, 12},
         true},
    };
    const auto finalAt = [](const Scenario& scenario, double seconds) {
        std::ostringstream csv;
        return RunScenario(scenario, {std::nullopt, seconds}, csv).metrics;
    };
    for (const Case& c : cases) {
        const Scenario scenario = *ReadScenario(c.json, "test.json").scenario;
        for (const double length : c.lengths) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(length) + " s");
            const auto now = finalAt(scenario, length);
            ASSERT_TRUE(now.has_value());
            if (length == c.lengths.front()) {
                EXPECT_EQ(now->finalValue.has_value(), c.restsAtFirst);
            }
            if (!now->finalValue) {
                continue;
            }
            const auto later = finalAt(scenario, 4 * length);
            ASSERT_TRUE(later && later->finalValue);
            EXPECT_LE(std::abs(*now->finalValue - *later->finalValue),
                      0.002 * std::abs(now->target - now->initial));
        }
    }
}

// Recovery is measured against the disturbance's own effect: without
// gravity the loop is linear and the same at every setpoint, and so is the
// time it takes to recover from the same load-torque step (within a tick).
TEST(ScenarioRun, RecoveryDoesNotDependOnTheSetpoint)
{
    std::optional<double> first;
    for (const char* setpoint : {"0", "0.5", "1", "1.5", "3"}) {
        const std::string json =
            std::string(R"({"gains": {"Proportional": 20, "Integral": 10, "Derivative": 5},
                            "experiment": "disturbance",
                            "disturbance": {"kind": "loadTorque", "size": 1.5, "at": 5},
                            "setpoint": )") +
            setpoint + R"(, "start": {"Angle": )" + setpoint + "}}";
        std::ostringstream csv;
        const RunResult run = RunScenario(*ReadScenario(json.c_str(), "test.json").scenario,
                                          {std::nullopt, 20.0}, csv);
        ASSERT_TRUE(run.disturbance && run.disturbance->recoveryTime) << setpoint;
        first = first.value_or(*run.disturbance->recoveryTime);
        EXPECT_NEAR(*run.disturbance->recoveryTime, *first, 0.04) << setpoint;
    }
}

// Switching to feedback control stops the arm and reduces its angle by whole
// turns: the step the student made is from there to the setpoint, and it
// starts a new measurement.
TEST(ScenarioRun, EnteringFeedbackIsAStepFromTheReducedAngle)
{
    const char* json = R"({"mode": "onoff", "motorSwitch": "on", "setpoint": 1,
                           "events": [{"at": 6, "mode": "feedback"}]})";
    const auto rows = RunRows(json, {std::nullopt, 30.0});
    std::size_t entry = 0;
    while (rows[entry][8] != "Feedback") {
        ++entry;
    }
    ASSERT_GT(entry, 0u);
    std::ostringstream csv;
    const RunResult run =
        RunScenario(*ReadScenario(json, "test.json").scenario, {std::nullopt, 30.0}, csv);
    ASSERT_TRUE(run.metrics);
    const double before = std::stod(rows[entry - 1][2]);
    const double turns = (before - run.metrics->initial) / 6.2828;
    EXPECT_GT(before, 6.2828);  // the motor spun the arm round
    EXPECT_NEAR(turns, std::round(turns), 1e-5);
    EXPECT_GE(run.metrics->initial, 0.0);
    EXPECT_LT(run.metrics->initial, 6.2828);
    EXPECT_EQ(run.metrics->stepTime, std::stod(rows[entry][0]));
    EXPECT_EQ(run.metrics->target, 1.0);
}

// A change of a loop option ends the step's measurement, as a change of
// gains does: the figures do not mix two regimes.
TEST(ScenarioRun, ALoopOptionChangeEndsTheStep)
{
    const char* json = R"({"start": {"Angle": 0}, "setpoint": 0,
                           "events": [{"at": 1, "setpoint": 1},
                                      {"at": 3, "loop": {"voltageLimit": 5}}]})";
    std::ostringstream csv;
    const RunResult run =
        RunScenario(*ReadScenario(json, "test.json").scenario, {std::nullopt, 10.0}, csv);
    ASSERT_TRUE(run.metrics && run.metrics->cutAt);
    EXPECT_NEAR(*run.metrics->cutAt, 3.0, 0.021);
}

TEST(ScenarioRun, EventIsAppliedAfterItsTicksHaveRun)
{
    const auto rows = RunRows(R"({"events": [{"tick": 25, "setpoint": 1.571}]})", {30, {}});
    EXPECT_EQ(rows[24][kSetpoint], "0");  // tick 25
    EXPECT_EQ(rows[25][kSetpoint], "1.571");
}

// The clock drifts below the whole multiple, and the event still lands on
// the boundary it names.
TEST(ScenarioRun, AtPlacesAnEventOnTheBoundaryItNamesThoughTheClockFallsShort)
{
    double time = 0.0;
    std::size_t boundary = 0;
    while (time < 1.0) {
        time += double{0.04f};
        ++boundary;
    }
    ASSERT_EQ(boundary, 26u);  // 25 steps of 0.039999999 s fall short of 1 s
    const auto rows = RunRows(R"({"events": [{"at": 1.0, "setpoint": 2}]})", {40, {}});
    EXPECT_EQ(rows[23][kSetpoint], "0");  // tick 24
    EXPECT_EQ(rows[24][kSetpoint], "0");  // tick 25 ends at 0.99999997765 s: the boundary of 1 s
    EXPECT_EQ(rows[25][kSetpoint], "2");
}

std::string RunCsv(const char* json, RunLength length)
{
    const ScenarioRead read = ReadScenario(json, "test.json");
    EXPECT_TRUE(read.scenario.has_value()) << read.error.toStdString();
    std::ostringstream csv;
    RunScenario(*read.scenario, length, csv);
    return csv.str();
}

TEST(ScenarioRun, EmptyLoopOptionsGiveTheClassicCsv)
{
    const char* classic = R"({"gains": {"Integral": 3}, "setpoint": 1.2,
                              "events": [{"tick": 80, "mode": "onoff"}]})";
    const char* withLoop = R"({"gains": {"Integral": 3}, "setpoint": 1.2, "loop": {},
                               "events": [{"tick": 80, "mode": "onoff", "loop": {}},
                                          {"tick": 90, "loop": {"noise": {"sigma": 0}}}]})";
    EXPECT_EQ(RunCsv(classic, {200, {}}), RunCsv(withLoop, {200, {}}));
}

TEST(ScenarioRun, LoopOptionsAddTheMeasuredAngleAndTheRequestedVoltage)
{
    const std::string csv = RunCsv(
        R"({"loop": {"voltageLimit": 5, "noise": {"sigma": 0.01, "seed": 3}},
            "events": [{"tick": 10, "kick": 2}, {"tick": 20, "loop": {"loadTorque": 1.5}}]})",
        {40, {}});
    EXPECT_NE(csv.find("control_mode,measured_angle_rad,requested_voltage_V\n"), std::string::npos);
    const auto rows = Rows(csv);
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(rows[0].size(), 11u);
    EXPECT_EQ(rows[0][kVoltage], "-5");  // limited
    const float measured = std::stof(rows[0][9]);
    EXPECT_NE(measured, 1.0f);  // the angle 1 rad, with noise
    EXPECT_NEAR(measured, 1.0f, 0.05f);
    // Requested: Kp × (setpoint 0 − the measured angle), beyond the limit.
    EXPECT_EQ(std::stof(rows[0][10]), static_cast<float>(20.0 * (0.0 - double{measured})));
}

TEST(ScenarioRun, StartPutsTheArmBeforeTheSetup)
{
    const auto rows = RunRows(R"({"start": {"Angle": 0.5, "AngularVelocity": -1},
                                  "loop": {"sensorDelay": 2}})",
                              {3, {}});
    // The first tick moves from 0.5 rad at -1 rad/s; the delay line holds
    // the start angle, so the first two errors are of 0.5 rad.
    EXPECT_EQ(rows[0][kVoltage], "-10");
    EXPECT_EQ(rows[1][kVoltage], "-10");
}

// A map cell is a scenario: the live setup with the cell's gains, the arm at
// rest at Setpoint − step, run for the horizon's ticks.
TEST(GainMap, CellEqualsTheRunOfItsScenario)
{
    const ScenarioRead read = ReadScenario(
        R"({"gravityLoad": true, "setpoint": 1.2, "gains": {"Integral": 4},
            "loop": {"voltageLimit": 20, "antiWindup": "clamp", "noise": {"sigma": 0.002, "seed": 5}}})",
        "live.json");
    ASSERT_TRUE(read.scenario) << read.error.toStdString();
    Simulation live;
    ApplyChange(live, read.scenario->setup);
    MapSettings settings;
    settings.step = 0.5;
    settings.horizon = 6.0;
    for (const std::array<int, 3> gains : {std::array{0, 4, 0}, std::array{25, 4, 10},
                                           std::array{50, 4, 50}, std::array{7, 4, 33}}) {
        const MapCell cell = RunCell(live, gains, settings);
        Scenario experiment = ScenarioOf(live);
        experiment.start.Angle = static_cast<float>(double{live.State().Setpoint} - settings.step);
        for (int i = 0; i < 3; ++i) {
            experiment.setup.gains[i] = gains[i];
        }
        // Through the file format too, as a user's scenario would be.
        const ScenarioRead written = ReadScenario(ScenarioJson(experiment), "cell.json");
        ASSERT_TRUE(written.scenario) << written.error.toStdString();
        std::ostringstream csv;
        const RunResult run =
            RunScenario(*written.scenario, {HorizonTicks(live, settings.horizon), {}}, csv);
        EXPECT_EQ(MetricsJson(cell.metrics), MetricsJson(run.metrics))
            << gains[0] << "," << gains[2];
        EXPECT_EQ(cell.outcome == CellOutcome::Fault, run.fault.has_value());
    }
}

TEST(GainMap, CoversEveryWholeValueOfTheTwoGains)
{
    Simulation live;
    live.SetGain(Gain::Integral, 2);
    MapSettings settings;
    settings.axes = MapAxes::ProportionalIntegral;
    settings.horizon = 2.0;
    const std::vector<MapCell> cells = ComputeMap(live, settings);
    ASSERT_EQ(cells.size(), 51u * 51u);
    EXPECT_EQ(cells[0].gains, (std::array{0, 0, 0}));
    EXPECT_EQ(cells[51 * 7 + 9].gains, (std::array{7, 9, 0}));
    EXPECT_EQ(cells.back().gains, (std::array{50, 50, 0}));
    // One thread gives the same map.
    const std::vector<MapCell> alone = ComputeMap(live, settings, 1);
    for (std::size_t i = 0; i < cells.size(); i += 97) {
        EXPECT_EQ(MetricsJson(cells[i].metrics), MetricsJson(alone[i].metrics)) << i;
    }
}

TEST(ScenarioRun, SwitchSetInFeedbackSurvivesTheChangeOfMode)
{
    // Off in feedback mode: on/off control then delivers nothing.
    auto rows =
        RunRows(R"({"motorSwitch": "off", "events": [{"tick": 5, "mode": "onoff"}]})", {10, {}});
    EXPECT_EQ(rows[6][kMode], "OnOff");
    EXPECT_EQ(rows[6][kVoltage], "0");
    // On already: setting it again does nothing, so the source keeps its 9 V
    // although the DC voltage changed in feedback mode.
    rows = RunRows(R"({"motor": {"DcVoltage": 5},
                      "events": [{"tick": 5, "mode": "onoff", "motorSwitch": "on"}]})",
                   {10, {}});
    EXPECT_EQ(rows[6][kVoltage], "9");
}

TEST(ScenarioRun, SetupAppliesInTheOrderAUserClicks)
{
    // Motor properties before the loads: the spring takes the new constant;
    // the mode before the switch: the switch flips in on/off mode.
    Simulation simulation;
    const ScenarioRead read = ReadScenario(
        R"({"springLoad": true, "motor": {"SpringConstant": 4, "DcVoltage": 6},
            "motorSwitch": "off", "mode": "onoff", "gains": {"Integral": 7}, "setpoint": 0.0625})",
        "test.json");
    ASSERT_TRUE(read.scenario);
    const AppliedChange applied = ApplyChange(simulation, read.scenario->setup);
    const ModelState& s = simulation.State();
    EXPECT_EQ(s.SpringLoad, 4.0f);
    EXPECT_EQ(s.OnOffVoltage, 0.0f);
    EXPECT_EQ(s.ControlMode, ControlMode::OnOff);
    EXPECT_EQ(s.IntegralGain, 7.0f);
    EXPECT_EQ(s.Setpoint, 0.062f);  // 62.5 mrad rounds to the even 62
    std::vector<std::string> labels;
    for (const Marker& marker : applied.markers) {
        labels.push_back(marker.label);
    }
    const std::vector<std::string> expected = {"Motor properties", "Spring on",      "Ki 7",
                                               "Setpoint 0.062",   "On/off control", "Motor off"};
    EXPECT_EQ(labels, expected);
}

TEST(ScenarioRun, SavedSetupReadsBackToTheSameSetup)
{
    Simulation simulation;
    simulation.ApplyMotorProperties({3.5f, 0.25f, 1.5f, 12.0f, 0.01f, 1.25f});
    simulation.SetSpringLoad(true);
    simulation.SetGain(Gain::Derivative, 9);
    simulation.SetSetpoint(2356);
    simulation.ChooseMode(ControlMode::OnOff);
    simulation.FlipMotorSwitch();
    const QByteArray json = ScenarioJson(ScenarioOf(simulation));
    EXPECT_TRUE(json.contains("\"IntegrationTime\": 0.01")) << json.toStdString();
    const ScenarioRead read = ReadScenario(json, "saved.json");
    ASSERT_TRUE(read.scenario) << read.error.toStdString();
    Simulation replayed;
    ApplyChange(replayed, read.scenario->setup);
    const ModelState& a = simulation.State();
    const ModelState& b = replayed.State();
    EXPECT_EQ(MotorPropertiesOf(a).IntegrationTime, MotorPropertiesOf(b).IntegrationTime);
    EXPECT_EQ(a.SpringLoad, b.SpringLoad);
    EXPECT_EQ(a.DerivativeGain, b.DerivativeGain);
    EXPECT_EQ(a.Setpoint, b.Setpoint);
    EXPECT_EQ(a.ControlMode, b.ControlMode);
    EXPECT_EQ(a.OnOffVoltage, b.OnOffVoltage);
    EXPECT_EQ(replayed.MotorSwitchOn(), simulation.MotorSwitchOn());
}

}  // namespace
}  // namespace pidmodel
