#include "analysis/tune.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>

#include "analysis/poles.h"
#include "core/change.h"

namespace pidmodel {
namespace {

DesignPoint Point(int id, std::optional<double> a, std::optional<double> b)
{
    return {{id, 0, 0}, std::nullopt, {a, b}, std::nullopt};
}

struct FrontCase {
    const char* name;
    std::vector<DesignPoint> designs;
    std::array<bool, 2> larger;
    std::vector<int> front;  ///< the ids (Kp) on the front, in its order
};

class Front : public ::testing::TestWithParam<FrontCase> {};

// The front holds exactly the designs no other beats in one figure without
// losing in the other, by the first figure; of equal ones the first.
TEST_P(Front, HoldsTheDesignsNoneBeats)
{
    std::vector<int> ids;
    for (const DesignPoint& point : ParetoFront(GetParam().designs, GetParam().larger)) {
        ids.push_back(point.gains[0]);
    }
    EXPECT_EQ(ids, GetParam().front);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Front,
    ::testing::Values(
        FrontCase{"Empty", {}, {false, false}, {}},
        FrontCase{"OneDominatesAll",
                  {Point(1, 2, 2), Point(2, 1, 1), Point(3, 3, 1)},
                  {false, false},
                  {2}},
        FrontCase{"TradeOff",
                  {Point(1, 3, 1), Point(2, 1, 3), Point(3, 2, 2), Point(4, 2.5, 2.5)},
                  {false, false},
                  {2, 3, 1}},
        FrontCase{"EqualFiguresKeepTheFirst",
                  {Point(1, 1, 2), Point(2, 1, 2), Point(3, 2, 1)},
                  {false, false},
                  {1, 3}},
        FrontCase{"SameFirstFigureKeepsTheLowerSecond",
                  {Point(1, 1, 3), Point(2, 1, 2)},
                  {false, false},
                  {2}},
        FrontCase{"MissingFiguresAreLeftOut",
                  {Point(1, std::nullopt, 0), Point(2, 5, std::nullopt), Point(3, 9, 9)},
                  {false, false},
                  {3}},
        FrontCase{"LargerMarginIsBetter",
                  {Point(1, 1, 30), Point(2, 2, 60), Point(3, 3, 45)},
                  {false, true},
                  {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesignSpace, VariesTheFreeGainsAndHoldsTheOthers)
{
    Simulation live;
    live.SetGain(Gain::Proportional, 12);
    live.SetGain(Gain::Integral, 3);
    live.SetGain(Gain::Derivative, 7);
    const auto all = DesignSpace(live, {true, true, true});
    ASSERT_EQ(all.size(), 51u * 51u * 51u);
    EXPECT_EQ(all.front(), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(all[1], (std::array<int, 3>{0, 0, 1}));
    EXPECT_EQ(all.back(), (std::array<int, 3>{50, 50, 50}));
    const auto kpKd = DesignSpace(live, {true, false, true});
    ASSERT_EQ(kpKd.size(), 51u * 51u);
    for (const auto& gains : kpKd) {
        ASSERT_EQ(gains[1], 3);
    }
    const auto ki = DesignSpace(live, {false, true, false});
    ASSERT_EQ(ki.size(), 51u);
    EXPECT_EQ(ki[20], (std::array<int, 3>{12, 20, 7}));
}

// A setup the search has not been tuned on: random loads, motor and target.
Simulation RandomSetup(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Change change;
    change.gravityLoad = unit(random) < 0.5;
    change.springLoad = unit(random) < 0.5;
    change.setpointMilliradians = static_cast<int>(300 + 2000 * unit(random));
    MotorChange motor;
    motor.InertialMoment = static_cast<float>(0.5 + 2.0 * unit(random));
    motor.FrictionConstant = static_cast<float>(0.05 + 0.5 * unit(random));
    change.motor = motor;
    Simulation live;
    ApplyChange(live, change);
    return live;
}

// Over Kp and Kd of random setups, the search's count and best are those a
// plain loop over the same experiments finds, judged by hand.
TEST(Tune, CountAndBestAreThoseOfEveryExperimentJudgedOneByOne)
{
    std::mt19937 random(20261224);
    for (int setup = 0; setup < 3; ++setup) {
        const Simulation live = RandomSetup(random);
        TuneSettings settings;
        settings.free = {true, false, true};
        settings.goals = {{"overshoot_pct", 15.0, false}, {"settlingTime_s", 4.0, false}};
        const TuneResult result = Tune(live, settings);
        std::size_t feasible = 0;
        std::optional<std::pair<double, std::array<int, 3>>> best;
        const MapSettings map{MapAxes::ProportionalDerivative, "iae_rad_s", 1.0, 10.0};
        for (const auto& gains : DesignSpace(live, settings.free)) {
            const MapCell cell = RunStepExperiment(
                live, {double(gains[0]), double(gains[1]), double(gains[2])}, map);
            if (cell.outcome == CellOutcome::Fault || !cell.metrics || !cell.metrics->overshoot ||
                !cell.metrics->settlingTime) {
                continue;
            }
            // The goals imply that the response reaches its target (within 2 % of
            // the 1 rad step) and that the linear loop is asymptotically stable.
            const auto error = cell.metrics->steadyStateError;
            const bool reaches = error && std::abs(*error) <= 0.02;
            const bool stable = Stable(LoopPoles(PrepareExperiment(
                live, {double(gains[0]), double(gains[1]), double(gains[2])}, 1.0)));
            if (*cell.metrics->overshoot <= 15.0 && *cell.metrics->settlingTime <= 4.0 && reaches &&
                stable) {
                ++feasible;
                if (!best || cell.metrics->iae < best->first) {
                    best = {cell.metrics->iae, gains};
                }
            }
        }
        SCOPED_TRACE(setup);
        EXPECT_EQ(result.total, 51u * 51u);
        EXPECT_EQ(result.feasible, feasible);
        ASSERT_EQ(result.best.has_value(), best.has_value());
        if (best) {
            EXPECT_EQ(*result.best, best->second);
            EXPECT_EQ(FigureOf(result.bestFigures, "iae_rad_s"), best->first);
            ASSERT_TRUE(result.bestFigures.margins);
        }
        for (const DesignPoint& point : result.front) {
            for (const DesignPoint& other : result.designs) {
                ASSERT_FALSE(other.front[0] && other.front[1] &&
                             *other.front[0] < *point.front[0] && *other.front[1] < *point.front[1])
                    << "a design beats the front in both figures";
            }
        }
    }
}

// A design's step stops where its goals can no longer all be met, and the
// search still finds what the whole runs give: the same count, best, its
// figures, the feasible designs with their figures, and the front, over
// setups and goal sets of each kind the watch decides and one it leaves alone.
TEST(Tune, StoppingWhereAGoalIsMissedChangesNothingFound)
{
    struct Case {
        const char* name;
        std::vector<Goal> goals;
        bool gravity = false;
        int integral = 0;
    };
    const std::vector<Case> cases = {
        {"overshoot and settling",
         {{"overshoot_pct", 10.0, false}, {"settlingTime_s", 2.5, false}}},
        {"overshoot alone, gravity", {{"overshoot_pct", 3.0, false}}, true},
        {"settling with an IAE limit",
         {{"settlingTime_s", 1.5, false}, {"iae_rad_s", 0.6, false}},
         false,
         3},
        {"a steady-state goal of its own",
         {{"overshoot_pct", 5.0, false}, {"steadyStateError_rad", 0.05, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Simulation live;
        live.SetGravityLoad(c.gravity);
        live.SetGain(Gain::Integral, c.integral);
        TuneSettings settings;
        settings.free = {true, false, true};
        settings.goals = c.goals;
        const TuneResult stopped = Tune(live, settings);
        settings.stopWhenMissed = false;
        const TuneResult whole = Tune(live, settings);
        EXPECT_EQ(stopped.feasible, whole.feasible);
        EXPECT_EQ(stopped.best, whole.best);
        EXPECT_EQ(FigureOf(stopped.bestFigures, "iae_rad_s"),
                  FigureOf(whole.bestFigures, "iae_rad_s"));
        ASSERT_EQ(stopped.designs.size(), whole.designs.size());
        for (std::size_t i = 0; i < whole.designs.size(); ++i) {
            EXPECT_EQ(stopped.designs[i].gains, whole.designs[i].gains);
            EXPECT_EQ(stopped.designs[i].objective, whole.designs[i].objective);
            EXPECT_EQ(stopped.designs[i].front, whole.designs[i].front);
        }
        ASSERT_EQ(stopped.front.size(), whole.front.size());
        for (std::size_t i = 0; i < whole.front.size(); ++i) {
            EXPECT_EQ(stopped.front[i].gains, whole.front[i].gains);
        }
    }
}

// The watch never stops the step of a design the whole runs find feasible,
// and it does stop some of the others.
TEST(Tune, AStepStopsOnlyWhereItsGoalsCanNoLongerBeMet)
{
    const Simulation live;
    TuneSettings settings;
    settings.free = {true, false, true};
    settings.goals = {{"overshoot_pct", 10.0, false}, {"settlingTime_s", 3.0, false}};
    settings.stopWhenMissed = false;
    const TuneResult whole = Tune(live, settings);
    ASSERT_GT(whole.feasible, 0u);
    const MapSettings map{MapAxes::ProportionalDerivative, "iae_rad_s", 1.0, 10.0};
    const Simulation base = ExperimentBase(live, 1.0);
    const GoalMissWatch watch(settings.goals);
    const auto run = [&](const std::array<int, 3>& gains) {
        return RunStepExperimentFrom(base, {double(gains[0]), double(gains[1]), double(gains[2])},
                                     map, &watch);
    };
    for (const DesignPoint& design : whole.designs) {
        EXPECT_FALSE(run(design.gains).missed);
    }
    int stopped = 0;
    for (int kp = 0; kp <= 50; kp += 5) {
        for (int kd = 0; kd <= 50; kd += 5) {
            stopped += run({kp, 0, kd}).missed;
        }
    }
    EXPECT_GT(stopped, 0);
}

// A lower limit on a margin keeps only the designs whose loop has it.
TEST(Tune, MarginGoalsJudgeEachFeasibleDesignsLoop)
{
    Simulation live;
    live.SetGain(Gain::Derivative, 10);
    TuneSettings settings;
    settings.free = {true, false, false};
    settings.goals = {{"phaseMargin_deg", 60.0, true}, {"overshoot_pct", 5.0, false}};
    settings.front = {"iae_rad_s", "phaseMargin_deg"};
    const TuneResult result = Tune(live, settings);
    ASSERT_GT(result.feasible, 0u);
    ASSERT_LT(result.feasible, result.total);
    for (const DesignPoint& point : result.designs) {
        ASSERT_TRUE(point.front[1]);
        EXPECT_GE(*point.front[1], 60.0);
    }
    const auto margins = LoopMarginsOf(PrepareExperiment(
        live, {double((*result.best)[0]), double((*result.best)[1]), double((*result.best)[2])},
        1.0));
    ASSERT_TRUE(margins && margins->phaseMargin);
    EXPECT_EQ(FigureOf(result.bestFigures, "phaseMargin_deg"), margins->phaseMargin);
}

// What a derivative gain costs: with sensor noise on, the loop's voltage at
// rest shakes more the larger Kd, while the disturbance pushes the arm less.
TEST(Tune, NoiseAtRestGrowsWithTheDerivativeGain)
{
    Simulation live;
    Change setup;
    setup.setpointMilliradians = 1000;
    setup.loop = LoopChange{};
    setup.loop->noise = SensorNoise{0.002f, 7};
    ApplyChange(live, setup);
    TuneSettings settings;
    settings.free = {false, false, true};
    settings.goals = {{"voltageNoise_V", 1e6, false}};
    const TuneResult result = Tune(live, settings);
    // Feasible: the disturbance experiment measured the noise, the noisy
    // step reached its target and the linear loop is stable.
    const MapSettings map{MapAxes::ProportionalDerivative, "iae_rad_s", 1.0, 10.0};
    std::size_t feasible = 0;
    for (int kd = 0; kd <= 50; ++kd) {
        const std::array<double, 3> gains = {20.0, 0.0, double(kd)};
        const auto error = RunStepExperiment(live, gains, map).metrics->steadyStateError;
        const auto noise = RunDisturbanceExperiment(live, gains, {}, 10.0);
        feasible += error && std::abs(*error) <= 0.02 && noise && noise->voltageNoise &&
                    Stable(LoopPoles(PrepareExperiment(live, gains, 1.0)));
    }
    EXPECT_EQ(result.feasible, feasible);
    EXPECT_GT(feasible, 0u);
    std::optional<double> before;
    for (int kd = 0; kd <= 10; ++kd) {
        const auto noise = RunDisturbanceExperiment(live, {20.0, 0.0, double(kd)}, {}, 10.0);
        ASSERT_TRUE(noise && noise->voltageNoise) << kd;
        if (before) {
            EXPECT_GT(*noise->voltageNoise, *before) << kd;
        }
        before = noise->voltageNoise;
    }
}

TEST(Tune, CancelledSearchSaysSoAndKeepsNothing)
{
    const std::atomic<bool> cancel = true;
    TuneSettings settings;
    settings.free = {true, false, false};
    const TuneResult result = Tune(Simulation{}, settings, 0, &cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.feasible, 0u);
    EXPECT_FALSE(result.best);
}

}  // namespace
}  // namespace pidmodel
