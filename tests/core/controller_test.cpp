/*
 * Checks one control tick of the arm model, the change between on-off and feedback mode, and the
 * motor switch. Each test builds its own ModelState, bends single fields where its case needs it,
 * and compares what the calls left behind. Most expected singles are matched exactly, so a change
 * in the order of the arithmetic, or in where it rounds, can fail them. The fault cases also look
 * at the state after the throw, because what was written before it stays there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/arithmeticfault.h"
#include "core/controller.h"
#include "core/plant.h"
#include "tests/support/expectfault.h"
#include "tests/support/rowname.h"

namespace pidmodel {
namespace {

class Feedback : public ::testing::Test {
protected:
    void SetUp() override { StartUp(s); }
    // The plant moves first, on the voltage the previous tick left, and the controller then
    // answers the new angle. Swapping the calls would pair each voltage with the angle before the
    // step.
    void Tick()
    {
        StepPlant(s);
        ComputeControl(s);
    }
    ModelState s{};
};

TEST_F(Feedback, FirstTickAfterStartUp)
{
    Tick();
    EXPECT_EQ(s.ControlError, -1.0f);
    EXPECT_EQ(s.ProportionalTerm, -20.0f);
    EXPECT_EQ(s.IntegralTerm, 0.0f);
    EXPECT_EQ(s.DerivativeTerm, 0.0f);
    EXPECT_EQ(s.AppliedVoltage, -20.0f);
    EXPECT_EQ(s.LastError, -1.0f);
    // The shift puts the old LastError here, still 0 from the start; the −1 arrives one tick
    // later.
    EXPECT_EQ(s.ErrorBeforeLast, 0.0f);
}

TEST_F(Feedback, FiveTicksFromStartUp)
{
    struct Expected {
        float angle;
        float voltage;
    };
    // Each voltage is −20 × the angle beside it and acts on the row below: the −20 V of the first
    // tick brings the arm from 1 to 0.984 rad.
    const Expected ticks[] = {{1.0f, -20.0f},
                              {0.984000027f, -19.6800003f},
                              {0.952576041f, -19.0515213f},
                              {0.906539321f, -18.1307869f},
                              {0.846918702f, -16.9383736f}};
    for (const auto& expected : ticks) {
        Tick();
        EXPECT_EQ(s.Angle, expected.angle);
        EXPECT_EQ(s.AppliedVoltage, expected.voltage);
    }
}

TEST_F(Feedback, DerivativeSpansTwoTicksFromTheZeroStartErrors)
{
    s.DerivativeGain = 1.0f;
    ComputeControl(s);  // error −1 against the start value 0
    // The long constant is the single 0.04 widened to double. The expected value is worked in
    // double and rounded once, here to about −1 / 0.08 = −12.5.
    EXPECT_EQ(s.DerivativeTerm, static_cast<float>(-1.0 / (2 * 0.039999999105930328)));
    s.Angle = 0.5f;
    ComputeControl(s);  // error −0.5 against ErrorBeforeLast, still 0
    EXPECT_EQ(s.DerivativeTerm, static_cast<float>(-0.5 / (2 * 0.039999999105930328)));
    s.Angle = 0.25f;
    ComputeControl(s);  // error −0.25 against the first tick's −1
    EXPECT_EQ(s.DerivativeTerm, static_cast<float>(0.75 / (2 * 0.039999999105930328)));
}

TEST_F(Feedback, IntegralAccumulatesAboveThresholdAndEmptiesBelow)
{
    // Ki 2, error −1 (the arm at 1 rad, the setpoint 0), Δt 0.04 s: −0.08 V
    // a tick, rounded once to single.
    s.IntegralGain = 2.0f;
    ComputeControl(s);
    EXPECT_EQ(s.IntegralTerm, -0.08f);
    ComputeControl(s);
    EXPECT_EQ(s.IntegralTerm, -0.16f);
    s.IntegralGain = 0.01f;  // not above the threshold
    ComputeControl(s);
    EXPECT_EQ(s.IntegralTerm, 0.0f);
    // The comparison with the threshold is strict: one single above 0.01 the term builds up again,
    // from the 0 the tick before left to about −0.0004.
    s.IntegralGain = std::nextafter(0.01f, 1.0f);
    ComputeControl(s);
    EXPECT_NE(s.IntegralTerm, 0.0f);
}

TEST_F(Feedback, VoltageIsUnlimited)
{
    s.ProportionalGain = 50.0f;
    s.Setpoint = 10.0f;
    s.Angle = -1000.0f;
    ComputeControl(s);
    // The error is 10 − (−1000) = 1010 rad, so Kp 50 asks for 50 500 V, and that is applied uncut.
    EXPECT_EQ(s.AppliedVoltage, 50.0f * 1010.0f);
}

TEST_F(Feedback, ZeroIntegrationTimeFailsInTheDerivativeTerm)
{
    s.AppliedVoltage = 3.0f;
    s.LastError = 0.5f;
    s.IntegrationTime = 0.0f;
    // Kd = 0: 0 / 0.
    ExpectFault([&] { ComputeControl(s); }, FaultKind::InvalidOperation,
                ModelField::DerivativeTerm);
    // The NaN is stored although the call throws, while the voltage and the error history keep
    // their old values.
    EXPECT_TRUE(std::isnan(s.DerivativeTerm));
    EXPECT_EQ(s.AppliedVoltage, 3.0f);
    EXPECT_EQ(s.LastError, 0.5f);
    EXPECT_EQ(s.ErrorBeforeLast, 0.0f);

    // The failed call did not shift the history, so the numerator is now 1 × (−1 − 0) = −1, and
    // dividing it by zero gives −∞ instead of NaN.
    s.DerivativeGain = 1.0f;
    ExpectFault([&] { ComputeControl(s); }, FaultKind::DivisionByZero);
    EXPECT_EQ(s.DerivativeTerm, -INFINITY);
}

TEST_F(Feedback, OverflowingVoltageHoldsTheSumAndDoesNotShiftHistory)
{
    s.ProportionalGain = 1.0f;
    s.IntegralGain = 2.0f;
    s.Angle = -3e38f;
    s.IntegralTerm = 3e38f;
    // Equal to the new error, which makes the derivative's difference 0.
    s.ErrorBeforeLast = 3e38f;
    s.LastError = 7.0f;
    ExpectFault([&] { ComputeControl(s); }, FaultKind::Overflow, ModelField::AppliedVoltage);
    EXPECT_EQ(s.AppliedVoltage, INFINITY);
    EXPECT_EQ(s.LastError, 7.0f);
    EXPECT_EQ(s.ErrorBeforeLast, 3e38f);
}

TEST_F(Feedback, OnOffModePassesTheSourceAndKeepsTheMemory)
{
    ComputeControl(s);
    const ModelState before = s;
    EnterOnOffMode(s);
    // A feedback tick at this angle would set the error to −0.3 and shift −1 into ErrorBeforeLast,
    // so the comparisons below show that the control law did not run.
    s.Angle = 0.3f;
    ComputeControl(s);
    EXPECT_EQ(s.AppliedVoltage, 9.0f);
    EXPECT_EQ(s.ControlError, before.ControlError);
    EXPECT_EQ(s.LastError, before.LastError);
    EXPECT_EQ(s.ErrorBeforeLast, before.ErrorBeforeLast);
    EXPECT_EQ(s.IntegralTerm, before.IntegralTerm);
}

// Whole turns of 6.2828 rad, counted as floor(angle) / 6 truncated: the
// single nearest to angle - turns × 6.2828, and the value as printed to four
// decimals in the description of the controller.
struct Reduction {
    const char* name;
    float angle;
    float reduced;
    double printed;
};

class FeedbackEntry : public ::testing::TestWithParam<Reduction> {};

TEST_P(FeedbackEntry, TakesWholeTurnsOffAndStopsTheArm)
{
    ModelState s{};
    StartUp(s);
    EnterOnOffMode(s);
    s.Angle = GetParam().angle;
    s.AngularVelocity = 3.0f;
    s.AngularAcceleration = -2.0f;
    s.AppliedVoltage = 9.0f;
    EnterFeedbackMode(s);
    EXPECT_EQ(s.ControlMode, ControlMode::Feedback);
    EXPECT_EQ(s.Angle, GetParam().reduced);
    // Half a unit of the fourth decimal, the rounding of the printed figure.
    EXPECT_NEAR(s.Angle, GetParam().printed, 5e-5);
    EXPECT_EQ(s.AngularVelocity, 0.0f);
    EXPECT_EQ(s.AngularAcceleration, 0.0f);
    // The voltage is left for the next control tick to replace.
    EXPECT_EQ(s.AppliedVoltage, 9.0f);
}

// 6.2 rad already counts as a turn, since 6 / 6 = 1, and leaves −0.0828. −1.5 floors to −2, and −2
// / 6 truncates to 0 turns. In the last row neighbouring singles lie 8 apart, hence the whole
// number.
INSTANTIATE_TEST_SUITE_P(
    Table, FeedbackEntry,
    ::testing::Values(Reduction{"TwoTurns", 13.0f, 0.434399992f, 0.4344},
                      Reduction{"OneTurnUnderTwoPi", 6.2f, -0.0828001872f, -0.0828},
                      Reduction{"OneTurnAtSix", 6.0f, -0.282799989f, -0.2828},
                      Reduction{"MinusSeven", -7.0f, -0.717199981f, -0.7172},
                      Reduction{"MinusSix", -6.0f, 0.282799989f, 0.2828},
                      Reduction{"NoTurnBelow", -1.5f, -1.5f, -1.5},
                      Reduction{"NoTurnAbove", 0.5f, 0.5f, 0.5},
                      Reduction{"FiftyTwoTurns", 314.2f, -12.5055876f, -12.5056},
                      Reduction{"LowestTurnCount", -2147483648.0f, 101218064.0f, 101218064.0}),
    [](const auto& info) { return std::string(info.param.name); });

class FeedbackEntryFault : public ::testing::TestWithParam<std::pair<float, FaultKind>> {};

// The mode changes before the angle is reduced, so a fault leaves feedback mode set and the arm
// still moving.
TEST_P(FeedbackEntryFault, ChangesOnlyTheMode)
{
    ModelState s{};
    StartUp(s);
    EnterOnOffMode(s);
    s.Angle = GetParam().first;
    s.AngularVelocity = 3.0f;
    s.AngularAcceleration = -2.0f;
    ExpectFault([&] { EnterFeedbackMode(s); }, GetParam().second);
    EXPECT_EQ(s.ControlMode, ControlMode::Feedback);
    EXPECT_EQ(s.AngularVelocity, 3.0f);
    EXPECT_EQ(s.AngularAcceleration, -2.0f);
    // NaN never equals itself, so its row needs the second condition.
    EXPECT_TRUE(s.Angle == GetParam().first || std::isnan(GetParam().first));
}

// The finite rows lie outside a signed 32-bit integer: 2147483648 is 2³¹, one past the top, and
// −2147483904 is the next single below −2³¹, which itself still passes in the table above.
INSTANTIATE_TEST_SUITE_P(Table, FeedbackEntryFault,
                         ::testing::Values(std::pair{INFINITY, FaultKind::Overflow},
                                           std::pair{-INFINITY, FaultKind::Overflow},
                                           std::pair{NAN, FaultKind::InvalidOperation},
                                           std::pair{2147483648.0f, FaultKind::Overflow},
                                           std::pair{-2147483904.0f, FaultKind::Overflow},
                                           std::pair{3e38f, FaultKind::Overflow}),
                         [](const auto& info) {
                             return NumbersRowName(info.index, info.param.first);
                         });

// The caption names what the next press does, so it carries the switch's state: "TURN OFF" means
// the motor is on. Switching on copies DcVoltage as it stands at the press, here 12 V.
TEST(MotorSwitch, TogglesCaptionAndSource)
{
    ModelState s{};
    StartUp(s);
    s.DcVoltage = 12.0f;
    std::string caption = ToggleMotorSwitch(s, "TURN OFF");
    EXPECT_EQ(caption, "TURN ON");
    EXPECT_EQ(s.OnOffVoltage, 0.0f);
    caption = ToggleMotorSwitch(s, caption);
    EXPECT_EQ(caption, "TURN OFF");
    EXPECT_EQ(s.OnOffVoltage, 12.0f);
}

// The match is case-sensitive, so the lowercase text takes the branch that switches on.
TEST(MotorSwitch, AnyOtherCaptionSwitchesOn)
{
    ModelState s{};
    s.DcVoltage = 5.0f;
    EXPECT_EQ(ToggleMotorSwitch(s, "turn off"), "TURN OFF");
    EXPECT_EQ(s.OnOffVoltage, 5.0f);
}

// The caller holds the caption and the state holds the source; if a mode change reset the 0 V, the
// two would disagree.
TEST(MotorSwitch, SurvivesAModeChange)
{
    ModelState s{};
    StartUp(s);
    EnterOnOffMode(s);
    const std::string caption = ToggleMotorSwitch(s, "TURN OFF");
    EnterFeedbackMode(s);
    EXPECT_EQ(caption, "TURN ON");
    EXPECT_EQ(s.OnOffVoltage, 0.0f);
}

}  // namespace
}  // namespace pidmodel
