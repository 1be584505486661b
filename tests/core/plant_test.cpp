#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/arithmeticfault.h"
#include "core/plant.h"

namespace pidmodel {
namespace {

class PlantStep : public ::testing::Test {
protected:
    void SetUp() override { StartUp(s); }
    ModelState s{};
};

TEST_F(PlantStep, StartUpStateIsAtRest)
{
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, 0.0f);
    EXPECT_EQ(s.AngularVelocity, 0.0f);
    EXPECT_EQ(s.Angle, 1.0f);
}

TEST_F(PlantStep, VelocityProductTiesToEven)
{
    s.AppliedVoltage = -20.0f;
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, -10.0f);
    EXPECT_EQ(s.AngularVelocity, -0.399999976f);
    EXPECT_NE(s.AngularVelocity, -0.4f);
    EXPECT_EQ(s.Angle, 0.984000027f);
}

TEST_F(PlantStep, GravityPullsTheLevelArmDown)
{
    s.GravityLoad = 5.0f;
    s.Angle = 0.0f;
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, -2.5f);
}

TEST_F(PlantStep, GravityHasNoTorqueWithTheArmUpright)
{
    s.GravityLoad = 5.0f;
    for (const float upright : {std::numbers::pi_v<float> / 2, -std::numbers::pi_v<float> / 2}) {
        s.Angle = upright;
        s.AngularVelocity = 0.0f;
        StepPlant(s);
        EXPECT_NEAR(s.AngularAcceleration, 0.0f, 1e-6f);
        EXPECT_NEAR(s.Angle, upright, 1e-6f);
    }
}

TEST_F(PlantStep, SpringPullsTowardsZero)
{
    s.SpringLoad = 2.0f;
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, -1.0f);
}

TEST_F(PlantStep, ZeroIntegrationTimeComputesAccelerationOnly)
{
    s.IntegrationTime = 0.0f;
    s.AppliedVoltage = 4.0f;
    s.AngularVelocity = 0.5f;
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, 1.75f);
    EXPECT_EQ(s.AngularVelocity, 0.5f);
    EXPECT_EQ(s.Angle, 1.0f);
}

TEST_F(PlantStep, AngleIsNeverWrapped)
{
    s.Angle = 6.28f;
    s.AngularVelocity = 10.0f;
    s.FrictionConstant = 0.0f;
    StepPlant(s);
    EXPECT_EQ(s.Angle, static_cast<float>(0.039999999105930328 * 10.0 + double{6.28f}));
    EXPECT_GT(s.Angle, 2 * std::numbers::pi_v<float>);
}

// A failing store leaves the failed result in its field and the later fields
// as they were.
struct PlantFault {
    const char* name;
    void (*arrange)(ModelState&);
    FaultKind kind;
    const char* field;
};

class PlantFaults : public ::testing::TestWithParam<PlantFault> {};

TEST_P(PlantFaults, RaiseAfterTheStoreAndKeepLaterFields)
{
    ModelState s{};
    StartUp(s);
    GetParam().arrange(s);
    const ModelState before = s;
    try {
        StepPlant(s);
        FAIL() << "no fault";
    } catch (const ArithmeticFault& fault) {
        EXPECT_EQ(fault.kind(), GetParam().kind);
        EXPECT_EQ(FieldName(fault.field()), GetParam().field);
    }
    const std::string field = GetParam().field;
    if (field == "AngularAcceleration") {
        EXPECT_EQ(s.AngularVelocity, before.AngularVelocity);
        EXPECT_EQ(s.Angle, before.Angle);
    } else if (field == "AngularVelocity") {
        EXPECT_TRUE(std::isinf(s.AngularVelocity));
        EXPECT_EQ(s.Angle, before.Angle);
    } else {
        EXPECT_TRUE(std::isinf(s.Angle));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plant, PlantFaults,
    ::testing::Values(PlantFault{"ZeroInertia",
                                 [](ModelState& s) {
                                     s.InertialMoment = 0.0f;
                                     s.AppliedVoltage = 1.0f;
                                 },
                                 FaultKind::DivisionByZero, "AngularAcceleration"},
                      PlantFault{"ZeroInertiaZeroTorque",
                                 [](ModelState& s) { s.InertialMoment = 0.0f; },
                                 FaultKind::InvalidOperation, "AngularAcceleration"},
                      PlantFault{"HugeTorque",
                                 [](ModelState& s) {
                                     s.MotorConstant = 3e38f;
                                     s.AppliedVoltage = 3e38f;
                                 },
                                 FaultKind::Overflow, "AngularAcceleration"},
                      PlantFault{"TinyInertia",
                                 [](ModelState& s) {
                                     s.InertialMoment = 1e-30f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, "AngularAcceleration"},
                      PlantFault{"HugeStepOverflowsVelocity",
                                 [](ModelState& s) {
                                     s.IntegrationTime = 1e30f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, "AngularVelocity"},
                      PlantFault{"HugeStepOverflowsAngle",
                                 [](ModelState& s) {
                                     s.IntegrationTime = 1e20f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, "Angle"},
                      PlantFault{"InfiniteAngleSpoilsTheNumerator",
                                 [](ModelState& s) { s.Angle = INFINITY; },
                                 FaultKind::InvalidOperation, "AngularAcceleration"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlantFaultStore, ZeroInertiaLeavesTheInfinityInTheAcceleration)
{
    ModelState s{};
    StartUp(s);
    s.InertialMoment = 0.0f;
    s.AppliedVoltage = -1.0f;
    EXPECT_THROW(StepPlant(s), ArithmeticFault);
    EXPECT_EQ(s.AngularAcceleration, -INFINITY);
}

TEST(PlantFaultStore, PartialNumeratorFailureStoresNothing)
{
    ModelState s{};
    StartUp(s);
    s.AngularAcceleration = 0.25f;
    s.Angle = NAN;
    EXPECT_THROW(StepPlant(s), ArithmeticFault);
    EXPECT_EQ(s.AngularAcceleration, 0.25f);
}

}  // namespace
}  // namespace pidmodel
