#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/session.h"
#include "core/stepmetrics.h"

namespace pidmodel {
namespace {

Change Setpoint(int milliradians)
{
    Change change;
    change.setpointMilliradians = milliradians;
    return change;
}

ScenarioEvent AtTick(std::uint64_t tick, Change change)
{
    return {tick, std::nullopt, std::move(change)};
}

// Ticks as the window takes them: the tick, then the events due at once.
std::vector<float> TickOn(Session& session, int ticks)
{
    std::vector<float> angles;
    for (int i = 0; i < ticks; ++i) {
        EXPECT_TRUE(session.Tick().outcome.Complete());
        session.PlayDue();
        angles.push_back(session.simulation().State().Angle);
    }
    return angles;
}

class Branching : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenExperiment(session);
        session.PlayDue();
        before = TickOn(session, 120);
    }

    // A setpoint at tick 30, a kick at 60, an integral gain at 3 s and a
    // load-torque step of 1 N·m at 4 s, tick 100, as a scenario's disturbance.
    static void OpenExperiment(Session& into)
    {
        Change gains;
        gains.gains[int(Gain::Derivative)] = 6;
        Change kick;
        kick.kick = 3.0f;
        Change integral;
        integral.gains[int(Gain::Integral)] = 4;
        into.Open({}, gains,
                  {AtTick(30, Setpoint(2000)), AtTick(60, kick),
                   ScenarioEvent{std::nullopt, 3.0, integral}},
                  Disturbance{DisturbanceKind::LoadTorque, 1.0, 4.0});
    }

    // Branches at sample `index` and runs on to the old end.
    std::vector<float> Again(std::size_t index)
    {
        const auto future = session.BranchAt(index);
        EXPECT_TRUE(future.has_value());
        session.PlayDue();
        return TickOn(session, static_cast<int>(before.size() - index - 1));
    }

    Session session;
    std::vector<float> before;
};

// Events after the branch point play again, at their ticks, as they did,
// the disturbance among them: the run goes on bit for bit, whether they had
// played or not.
TEST_F(Branching, EventsAfterTheBranchPlayAgainAsTheyDid)
{
    ASSERT_TRUE(session.disturbed());
    EXPECT_EQ(session.disturbed()->tick, 100u);
    for (const std::size_t index : {10u, 29u, 30u, 59u, 80u, 98u, 99u, 100u, 110u}) {
        SetUp();
        const std::vector<float> after = Again(index);
        ASSERT_EQ(after.size(), before.size() - index - 1);
        for (std::size_t i = 0; i < after.size(); ++i) {
            ASSERT_EQ(after[i], before[index + 1 + i]) << "branch at " << index << ", tick " << i;
        }
        EXPECT_EQ(session.player().Pending(), 0u);
        ASSERT_TRUE(session.disturbed());
        EXPECT_EQ(session.disturbed()->tick, 100u);
    }
}

// The tick plays what is due before it steps: a headless run that only
// ticks meets every event and the disturbance where the window, which plays
// each boundary's changes as soon as it reaches it, meets them, and the
// changes come back with the tick that played them.
TEST_F(Branching, TickingAlonePlaysEveryChangeWhereTheWindowDoes)
{
    Session headless;
    OpenExperiment(headless);
    std::vector<std::uint64_t> playedAt;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const std::uint64_t boundary = headless.simulation().Ticks();
        const TickResult tick = headless.Tick();
        ASSERT_TRUE(tick.outcome.Complete());
        playedAt.insert(playedAt.end(), tick.played.size(), boundary);
        ASSERT_EQ(headless.simulation().State().Angle, before[i]) << "tick " << i;
    }
    // The setpoint at 30, the kick at 60, the integral gain at 3 s (tick 75)
    // and the load torque at 4 s (tick 100).
    EXPECT_EQ(playedAt, (std::vector<std::uint64_t>{30, 60, 75, 100}));
    EXPECT_EQ(headless.recorder().size(), session.recorder().size());
}

// A tick count before the player's start counts as none, not as 2⁶⁴ − n.
TEST(ScenarioPlayer, TicksBeforeItsStartPlayNothing)
{
    Simulation simulation;
    for (int i = 0; i < 100; ++i) {
        simulation.Step();
    }
    ScenarioPlayer player({AtTick(1000, Setpoint(1)), AtTick(2000, Setpoint(2))}, simulation);
    simulation.Restore(Simulation().Save());  // back before the start
    EXPECT_TRUE(player.Due(simulation).empty());
    EXPECT_EQ(player.Pending(), 2u);
}

// Many events in any order: each goes out once, at its moment, and those of
// one boundary in the order of the file.
TEST(ScenarioPlayer, HandsOutEveryEventOnceInFileOrderAtItsMoment)
{
    std::mt19937 random(7);
    std::vector<ScenarioEvent> events;
    for (int i = 0; i < 20000; ++i) {
        const int when = static_cast<int>(random() % 500);
        events.push_back(i % 3 == 0 ? ScenarioEvent{std::nullopt, when * 0.04, Setpoint(i % 10000)}
                                    : AtTick(when, Setpoint(i % 10000)));
    }
    Simulation simulation;
    ScenarioPlayer player(events, simulation);
    std::vector<bool> handedOut(events.size(), false);
    for (int tick = 0; tick <= 510; ++tick) {
        std::vector<int> expected;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const ScenarioEvent& e = events[i];
            const bool due = e.tick ? *e.tick == std::uint64_t(tick)
                                    : !handedOut[i] && std::llround(*e.at / double{0.04f}) <= tick;
            if (due) {
                expected.push_back(int(i));
            }
        }
        std::vector<int> got;
        for (const Change& change : player.Due(simulation)) {
            got.push_back(*change.setpointMilliradians);
        }
        std::vector<int> expectedSetpoints;
        for (const int i : expected) {
            expectedSetpoints.push_back(i % 10000);
            handedOut[i] = true;
        }
        ASSERT_EQ(got, expectedSetpoints) << "tick " << tick;
        simulation.Step();
    }
    EXPECT_EQ(player.Pending(), 0u);
}

// Opening starts from the start-up simulation at model time 0, whatever ran
// before: the same experiment every time.
TEST(SessionOpen, StartsFromStartUpWithTheRecordingAfresh)
{
    Change gravity;
    gravity.gravityLoad = true;
    gravity.motor = MotorChange{};
    gravity.motor->IntegrationTime = 0.0004f;
    Session used;
    used.Apply(gravity);
    TickOn(used, 50);
    Session fresh;
    for (Session* session : {&used, &fresh}) {
        session->Open({0.5f, std::nullopt}, Setpoint(1000), {});
    }
    EXPECT_EQ(used.simulation().Time(), 0.0);
    EXPECT_EQ(used.simulation().Ticks(), 0u);
    EXPECT_EQ(used.recorder().size(), 0u);
    EXPECT_EQ(used.history().size(), 0u);
    EXPECT_FALSE(used.simulation().GravityLoadChecked());
    const std::vector<float> a = TickOn(used, 100);
    const std::vector<float> b = TickOn(fresh, 100);
    EXPECT_EQ(a, b);
    // Without a step since, the latest step is the whole experiment, from its start.
    const auto step = MeasureLatestStep(used.recorder());
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->initial, 0.5);
    EXPECT_EQ(step->stepTime, 0.0);
}

// The first feedback tick beyond the DC voltage is kept, with no limit set;
// a branch to before it forgets it, and an opening starts afresh.
TEST(SessionBeyondSupply, KeepsTheFirstFeedbackVoltageBeyondTheDcVoltage)
{
    Change limit;
    limit.loop = LoopChange{};
    limit.loop->voltageLimit = std::optional(12.0f);
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "limited" : "unlimited");
        Session session;
        session.Open({0.0f, std::nullopt}, limited ? limit : Change{},
                     {AtTick(20, Setpoint(2000))});
        session.PlayDue();
        TickOn(session, 20);
        EXPECT_FALSE(session.FirstBeyondSupply().has_value());  // at rest on its setpoint
        TickOn(session, 40);
        if (limited) {
            EXPECT_FALSE(session.FirstBeyondSupply().has_value());
            continue;
        }
        const auto& recorder = session.recorder();
        std::size_t first = 0;
        while (!(std::abs(recorder[first].AppliedVoltage) > 9.0f)) {
            ++first;
        }
        ASSERT_TRUE(session.FirstBeyondSupply().has_value());
        EXPECT_EQ(session.FirstBeyondSupply()->time, recorder[first].time);
        EXPECT_EQ(session.FirstBeyondSupply()->voltage, recorder[first].AppliedVoltage);
        EXPECT_EQ(session.FirstBeyondSupply()->dcVoltage, 9.0f);
        ASSERT_TRUE(session.BranchAt(first));
        EXPECT_TRUE(session.FirstBeyondSupply().has_value());  // it is still in the past
        ASSERT_TRUE(session.BranchAt(first - 1));
        EXPECT_FALSE(session.FirstBeyondSupply().has_value());
        TickOn(session, 5);
        EXPECT_TRUE(session.FirstBeyondSupply().has_value());  // and comes again
        session.Open({}, {}, {});
        EXPECT_FALSE(session.FirstBeyondSupply().has_value());
    }
}

}  // namespace
}  // namespace pidmodel
