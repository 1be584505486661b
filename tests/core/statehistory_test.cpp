/*
 * Runs a simulation while storing its states in one history and its samples in a recorder, then
 * goes back to an earlier point and goes on from there. Both containers count from 0 while ticks
 * count from 1, so entry i of an unwrapped run belongs to tick i + 1. The other tests fix the size
 * limit of the history and how a recorder is cut back.
 */
#include <gtest/gtest.h>

#include "core/simulation.h"
#include "core/statehistory.h"
#include "core/trendrecorder.h"

namespace pidmodel {
namespace {

// Back to a kept state, the run goes on exactly as it went, noise and all.
TEST(StateHistory, BranchingBackReproducesTheRunBitForBit)
{
    Simulation simulation;
    simulation.SetGain(Gain::Integral, 4);
    simulation.SetGain(Gain::Derivative, 9);
    LoopOptions options;
    options.noise = SensorNoise{0.02f, 77};
    options.sensorDelay = 4;
    options.derivativeFilter = 0.1f;
    options.voltageLimit = 15.0f;
    options.antiWindup = AntiWindup::BackCalculation;
    simulation.SetLoopOptions(options);
    simulation.SetSetpoint(2500);
    StateHistory history;
    TrendRecorder recorder;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(simulation.Step().Complete());
        history.Keep(simulation);
        recorder.Record(SampleOf(simulation));
    }
    constexpr std::size_t kBranch = 119;  // after the 120th tick
    // Restoring leaves the recorder untouched, so its samples 120 to 299 still hold the first run
    // and serve as the reference for the second.
    simulation.Restore(history[kBranch]);
    EXPECT_EQ(simulation.Ticks(), 120u);
    for (std::size_t i = kBranch + 1; i < 300; ++i) {
        ASSERT_TRUE(simulation.Step().Complete());
        const TrendSample again = SampleOf(simulation);
        ASSERT_EQ(again.Angle, recorder[i].Angle) << i;
        ASSERT_EQ(again.MeasuredAngle, recorder[i].MeasuredAngle) << i;
        ASSERT_EQ(again.AppliedVoltage, recorder[i].AppliedVoltage) << i;
        ASSERT_EQ(again.time, recorder[i].time) << i;
    }
}

TEST(StateHistory, TenMinutesOfStatesTakeLessThanTenMegabytes)
{
    StateHistory history;
    Simulation simulation;
    for (std::size_t i = 0; i < TrendRecorder::kDefaultCapacity + 10; ++i) {
        simulation.Step();
        history.Keep(simulation);
    }
    EXPECT_EQ(history.size(), TrendRecorder::kDefaultCapacity);
    // With 15000 states kept, the limit allows about 666 bytes for each.
    EXPECT_LT(history.Bytes(), 10u * 1000 * 1000);
    RecordProperty("bytes", std::to_string(history.Bytes()));
    history.DropAfter(99);
    EXPECT_EQ(history.size(), 100u);
}

TEST(StateHistory, RecorderDropsWhatCameAfterTheBranch)
{
    TrendRecorder recorder(50);
    ModelState s{};
    StartUp(s);
    for (int i = 0; i < 80; ++i) {  // past a full ring
        recorder.Record(s);
        if (i == 60) {
            recorder.Mark(TrendEvent::Setpoint, "late");
        }
    }
    recorder.Mark(TrendEvent::Mode, "latest");
    // Record number 61 carries "late" and number 80 "latest", so both markers lie after tick 40
    // and must go with the samples. Tick count and time fall back too, which lets the next sample
    // become tick 41.
    recorder.DropAfter(9);  // keeps samples 0 to 9: ticks 31 to 40, before both markers
    EXPECT_EQ(recorder.size(), 10u);
    EXPECT_EQ(recorder.Ticks(), 40u);
    EXPECT_EQ(recorder[9].tick, 40u);
    EXPECT_EQ(recorder.Time(), recorder[9].time);
    EXPECT_TRUE(recorder.markers().empty());
    recorder.Record(s);
    EXPECT_EQ(recorder[10].tick, 41u);
}

}  // namespace
}  // namespace pidmodel
