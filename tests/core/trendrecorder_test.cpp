/*
 * Feeds a hand-set model state into trend recorders and checks what they give back: samples,
 * stretches of rising time, markers and CSV text. No plant or controller step runs on that state,
 * so angles and voltages stay as the tests set them and the recorded time advances by
 * IntegrationTime alone. A full recorder drops its oldest sample, which shifts the indexes of the
 * rest and can take markers with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/simulation.h"
#include "core/stepmetrics.h"
#include "core/trendrecorder.h"

namespace pidmodel {
namespace {

class Recorder : public ::testing::Test {
protected:
    // Each test gets a fresh state in the start-up setup, which it then changes field by field.
    void SetUp() override { StartUp(state); }
    ModelState state{};
};

TEST_F(Recorder, AppendsOneSampleATickAtTheModelTime)
{
    TrendRecorder recorder;
    EXPECT_EQ(recorder.capacity(), 15000u);  // 10 min at 0.04 s
    state.Angle = 0.75f;
    state.AppliedVoltage = -3.0f;
    recorder.Record(state);
    state.IntegrationTime = 0.5f;
    recorder.Record(state);
    ASSERT_EQ(recorder.size(), 2u);
    // Time is a running sum in double of the single-precision step, so the expected value is 0.04f
    // widened, not 0.04. The second sample adds the step in force at its own tick, 0.5 s.
    EXPECT_EQ(recorder[0].time, double{0.04f});
    EXPECT_EQ(recorder[1].time, double{0.04f} + 0.5);
    EXPECT_EQ(recorder[0].Angle, 0.75f);
    EXPECT_EQ(recorder[0].AppliedVoltage, -3.0f);
    EXPECT_EQ(recorder[0].ControlMode, ControlMode::Feedback);
}

// Before the first sample (the window's trend may paint then), and after a
// restart, every reader answers without touching a sample.
TEST_F(Recorder, EveryReaderOfAnEmptyRecordingAnswers)
{
    TrendRecorder fresh;
    TrendRecorder restarted;
    restarted.Restart(SampleOf(state, 3.0, 7));
    for (TrendRecorder* recorder : {&fresh, &restarted}) {
        int visited = 0;
        recorder->ForEach(0, 0, [&](const TrendSample&) { ++visited; });
        // The range reaches past the empty recording on purpose: the end index has to be cut to
        // what is there.
        recorder->ForEach(0, 10, [&](const TrendSample&) { ++visited; });
        EXPECT_EQ(visited, 0);
        EXPECT_EQ(recorder->ForwardFrom(), 0u);
        EXPECT_EQ(recorder->FirstAtOrAfter(1.0), 0u);
        EXPECT_FALSE(MeasureLatestStep(*recorder).has_value());
        std::ostringstream csv;
        WriteTrendCsv(csv, *recorder, 0, 10, ParametersOf(SetupOf(Simulation())));
        const std::string text = csv.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // the header lines
        recorder->DropAfter(0);
        EXPECT_EQ(recorder->size(), 0u);
        recorder->Mark(TrendEvent::Kick, "Kick");
        EXPECT_EQ(recorder->markers().size(), 1u);
    }
    // The origin given to Restart is no sample, but it sets the time and the tick count. Cutting
    // the empty recording above must leave both in place, so the next record is tick 8.
    EXPECT_EQ(restarted.Time(), 3.0);
    EXPECT_EQ(restarted.Ticks(), 7u);
    restarted.Record(state);
    EXPECT_EQ(restarted[0].tick, 8u);
}

TEST_F(Recorder, KeepsTheLatestSamplesOnceFull)
{
    TrendRecorder recorder(4);
    for (int i = 0; i < 10; ++i) {
        state.Angle = static_cast<float>(i);
        recorder.Record(state);
    }
    ASSERT_EQ(recorder.size(), 4u);
    EXPECT_EQ(recorder[0].Angle, 6.0f);
    EXPECT_EQ(recorder[3].Angle, 9.0f);
    EXPECT_EQ(recorder.FirstAtOrAfter(0.0), 0u);
    EXPECT_EQ(recorder.FirstAtOrAfter(recorder[2].time), 2u);
    EXPECT_EQ(recorder.FirstAtOrAfter(recorder[2].time - 0.01), 2u);
    // A time later than the newest sample gives the size, 4, which is one past the last valid
    // index.
    EXPECT_EQ(recorder.FirstAtOrAfter(100.0), 4u);
}

// Each stretch of rising time starts at the sample whose time did not rise.
TEST_F(Recorder, ForwardStretchStartsWhereModelTimeLastFailedToRise)
{
    TrendRecorder recorder(8);
    struct Step {
        float integrationTime;
        std::size_t forwardFrom;  // after the tick
    };
    // The times run 0.04, 0.08, 0.04, 0.08, 0.08, 0.12, 0.12, 0.16 and so on. Adding 1e-30 to 0.12
    // is lost in double rounding, so that tick starts a new stretch just as a zero step does. The
    // last two ticks each push out the oldest of eight samples, so the same start moves from index
    // 6 to 5 and then 4.
    const Step steps[] = {{0.04f, 0}, {0.04f, 0},  {-0.04f, 2}, {0.04f, 2}, {0.0f, 4},
                          {0.04f, 4}, {1e-30f, 6}, {0.04f, 6},  {0.04f, 5}, {0.04f, 4}};
    for (const Step& step : steps) {
        state.IntegrationTime = step.integrationTime;
        recorder.Record(state);
        EXPECT_EQ(recorder.ForwardFrom(), step.forwardFrom) << recorder.Ticks();
    }
    // Ten ticks into a buffer of eight: the stretch began at the 7th tick.
    EXPECT_EQ(recorder[recorder.ForwardFrom()].tick, 7u);
    // The search by time covers the latest forward stretch alone, because times before it may
    // repeat. Even a time far in the past therefore gives index 4, not 0.
    EXPECT_EQ(recorder.FirstAtOrAfter(-1e9), recorder.ForwardFrom());
    recorder.Mark(TrendEvent::Setpoint, "Setpoint 1");
    EXPECT_EQ(recorder.markers().back().tick, 10u);
}

TEST_F(Recorder, MarkersOfOneKindCloseTogetherMerge)
{
    // Setpoint markers at ticks 1 and 2 lie 0.04 s apart and merge: the first one's time stays,
    // the later label replaces the old. The two Kp markers are 20 ticks or 0.8 s apart and stay
    // separate.
    TrendRecorder recorder;
    recorder.Record(state);
    recorder.Mark(TrendEvent::Setpoint, "Setpoint 1");
    recorder.Record(state);
    recorder.Mark(TrendEvent::Setpoint, "Setpoint 2");
    recorder.Mark(TrendEvent::ProportionalGain, "Kp 21");
    for (int i = 0; i < 20; ++i) {
        recorder.Record(state);
    }
    recorder.Mark(TrendEvent::ProportionalGain, "Kp 22");
    ASSERT_EQ(recorder.markers().size(), 3u);
    EXPECT_EQ(recorder.markers()[0].label, "Setpoint 2");
    EXPECT_EQ(recorder.markers()[0].time, double{0.04f});
    EXPECT_EQ(recorder.markers()[1].label, "Kp 21");
    EXPECT_EQ(recorder.markers()[2].label, "Kp 22");
}

TEST_F(Recorder, MarkersOlderThanTheOldestSampleGo)
{
    TrendRecorder recorder(5);
    recorder.Record(state);
    recorder.Mark(TrendEvent::GravityLoad, "Gravity on");
    for (int i = 0; i < 4; ++i) {
        recorder.Record(state);
    }
    // Five records fill the buffer and the marker's tick 1 is still the oldest sample. Two more
    // make tick 3 the oldest, and the marker goes.
    EXPECT_EQ(recorder.markers().size(), 1u);
    recorder.Record(state);
    recorder.Record(state);
    EXPECT_TRUE(recorder.markers().empty());
}

TEST_F(Recorder, CsvHasTheParametersTheColumnsAndExactValues)
{
    TrendRecorder recorder;
    state.Angle = 0.1f;
    state.AngularVelocity = -2.5f;
    recorder.Record(state);
    state.ControlMode = ControlMode::OnOff;
    state.Setpoint = 1.571f;
    recorder.Record(state);
    recorder.Record(state);
    std::ostringstream out;
    // The end index is exclusive: three samples are recorded, but the range 0 to 2 writes two
    // rows.
    WriteTrendCsv(out, recorder, 0, 2, ParametersOf(SetupOf(Simulation())));
    std::istringstream lines(out.str());
    std::string comment, header, first, second, extra;
    std::getline(lines, comment);
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, extra));
    EXPECT_EQ(comment,
              "# InertialMoment=2 FrictionConstant=1 SpringConstant=2 DcVoltage=9 "
              "IntegrationTime=0.04 MotorConstant=1 ProportionalGain=20 IntegralGain=0 "
              "DerivativeGain=0");
    EXPECT_EQ(header,
              "time_s,setpoint_rad,angle_rad,angular_velocity_rad_per_s,applied_voltage_V,"
              "proportional_term_V,integral_term_V,derivative_term_V,control_mode");
    // Time is printed with the digits of a double, the angle with the shortest that identify a
    // single: 0.1f appears as 0.1, not 0.10000000149.
    EXPECT_EQ(first, "0.03999999910593033,0,0.1,-2.5,0,0,0,0,Feedback");
    EXPECT_EQ(second, "0.07999999821186066,1.571,0.1,-2.5,0,0,0,0,OnOff");
}

}  // namespace
}  // namespace pidmodel
