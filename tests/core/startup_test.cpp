#include <gtest/gtest.h>

#include "core/controller.h"
#include "core/modelstate.h"
#include "core/plant.h"

namespace pidmodel {
namespace {

// The start-up setup as the user meets it: the arm released at rest at 1 rad,
// the P controller of Kp 20 bringing it to the setpoint 0, a voltage only
// from the first control step on, the motor switch on at 9 V.
TEST(StartUp, ReleasesTheArmAtOneRadianTowardsTheSetpoint)
{
    ModelState s{};
    StartUp(s);
    StepPlant(s);
    EXPECT_EQ(s.Angle, 1.0f);  // nothing drives it before the controller has spoken
    ComputeControl(s);
    EXPECT_EQ(s.AppliedVoltage, -20.0f);
    for (int tick = 1; tick < 2000; ++tick) {
        StepPlant(s);
        ComputeControl(s);
    }
    EXPECT_NEAR(s.Angle, 0.0f, 1e-3f);
    EnterOnOffMode(s);
    ComputeControl(s);
    EXPECT_EQ(s.AppliedVoltage, 9.0f);
}

TEST(StartUp, IntegrationTimeIsTheSingleNearestToFourHundredths)
{
    ModelState s{};
    StartUp(s);
    EXPECT_EQ(double{s.IntegrationTime}, 0.039999999105930328);
}

}  // namespace
}  // namespace pidmodel
