#include <gtest/gtest.h>

#include "core/modelstate.h"

namespace pidmodel {
namespace {

TEST(StartUp, WritesTheDefaultsAndLeavesTheRestZero)
{
    ModelState s{};
    s.Setpoint = 0.0f;
    StartUp(s);
    EXPECT_EQ(s.OnOffVoltage, 9.0f);
    EXPECT_EQ(s.ControlMode, ControlMode::Feedback);
    EXPECT_EQ(s.ProportionalGain, 20.0f);
    EXPECT_EQ(s.IntegralGain, 0.0f);
    EXPECT_EQ(s.DerivativeGain, 0.0f);
    EXPECT_EQ(s.MotorConstant, 1.0f);
    EXPECT_EQ(s.FrictionConstant, 1.0f);
    EXPECT_EQ(s.InertialMoment, 2.0f);
    EXPECT_EQ(s.DcVoltage, 9.0f);
    EXPECT_EQ(s.SpringConstant, 2.0f);
    EXPECT_EQ(s.Angle, 1.0f);
    EXPECT_EQ(s.SpringLoad, 0.0f);
    EXPECT_EQ(s.GravityLoad, 0.0f);
    EXPECT_EQ(s.FreshFrame, 0);
    EXPECT_EQ(s.AngularVelocity, 0.0f);
    EXPECT_EQ(s.AppliedVoltage, 0.0f);
    EXPECT_EQ(s.LastArmEnd.x, 0.0f);
    EXPECT_EQ(s.LastSetpointMark.y, 0.0f);
}

TEST(StartUp, IntegrationTimeIsTheSingleNearestToFourHundredths)
{
    ModelState s{};
    StartUp(s);
    EXPECT_EQ(double{s.IntegrationTime}, 0.039999999105930328);
}

TEST(ModelState, ValueInitialisedRecordIsZeroFilled)
{
    const ModelState s{};
    EXPECT_EQ(s.ControlMode, ControlMode::OnOff);
    EXPECT_EQ(s.Angle, 0.0f);
    EXPECT_EQ(s.IntegrationTime, 0.0f);
    EXPECT_EQ(s.FreshFrame, 0);
    EXPECT_EQ(s.PointerAngle, 0.0f);
}

}  // namespace
}  // namespace pidmodel
