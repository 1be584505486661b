/*
 * Single calls of StepPlant on a ModelState that StartUp has filled are checked against
 * hand-computed results. A step writes the acceleration, then the velocity from it, then the angle
 * from the new velocity, so an error shows in the fields in that order. Ordinary steps are
 * compared field by field, exactly where rounding is the point and within a tolerance where a
 * cosine is involved. Failing steps must throw an ArithmeticFault naming the field being computed,
 * and the state left behind is inspected afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/arithmeticfault.h"
#include "core/plant.h"
#include "tests/support/expectfault.h"
#include "tests/support/rowname.h"

namespace pidmodel {
namespace {

// StartUp must run before a test edits the state: the expected numbers rest on its values, such as
// Km 1, b 1, J 2, a step of 0.04 s and the arm at rest at 1 rad.
class PlantStep : public ::testing::Test {
protected:
    void SetUp() override { StartUp(s); }
    ModelState s{};
};

TEST_F(PlantStep, VelocityProductTiesToEven)
{
    // The torque is −20, so α = −20 / 2 = −10. The single 0.04f is really 0.0399999991, and ten
    // times that lies exactly halfway between two neighbouring singles, −0.399999976 and −0.4f.
    // The tie goes to the one with the even last bit, which is not −0.4f.
    s.AppliedVoltage = -20.0f;
    StepPlant(s);
    EXPECT_EQ(s.AngularAcceleration, -10.0f);
    EXPECT_EQ(s.AngularVelocity, -0.399999976f);
    EXPECT_NE(s.AngularVelocity, -0.4f);
    // 1 − 0.04 · 0.4 = 0.984: the angle moves with the velocity just computed. With the old
    // velocity, 0, it would have stayed at 1.
    EXPECT_EQ(s.Angle, 0.984000027f);
}

// The loads' torques from the arm at rest: J·α = −ks·θ − g·cos θ.
struct Load {
    const char* name;
    float gravity;
    float spring;
    float angle;
    float acceleration;
};

class PlantLoads : public ::testing::TestWithParam<Load> {};

TEST_P(PlantLoads, PullAsTheirTorquesSay)
{
    ModelState s{};
    StartUp(s);
    const Load& load = GetParam();
    s.GravityLoad = load.gravity;
    s.SpringLoad = load.spring;
    s.Angle = load.angle;
    StepPlant(s);
    EXPECT_NEAR(s.AngularAcceleration, load.acceleration, 1e-6f);
    // From rest the new velocity is 0.04 · α and the angle moves by 0.04 times that, hence the
    // squared step. The level arm under gravity 5 has α = −5 · cos 0 / 2 = −2.5 and ends at −0.004
    // rad.
    EXPECT_NEAR(s.Angle, double{load.angle} + 0.04 * 0.04 * load.acceleration, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantLoads,
    ::testing::Values(
        Load{"start-up at rest", 0.0f, 0.0f, 1.0f, 0.0f},
        Load{"gravity on the level arm", 5.0f, 0.0f, 0.0f, -2.5f},
        Load{"gravity on the arm upright", 5.0f, 0.0f, std::numbers::pi_v<float> / 2, 0.0f},
        Load{"gravity on the arm hanging", 5.0f, 0.0f, -std::numbers::pi_v<float> / 2, 0.0f},
        Load{"spring at 1 rad", 0.0f, 2.0f, 1.0f, -1.0f},
        Load{"both at 1 rad", 5.0f, 2.0f, 1.0f,
             static_cast<float>((-2.0 - 5.0 * std::cos(1.0)) / 2)}),
    [](const auto& info) { return RowName(info.param.name, info.index); });

TEST_F(PlantStep, ZeroIntegrationTimeComputesAccelerationOnly)
{
    // The acceleration does not depend on the step length: (4 − 0.5 · 1) / 2 = 1.75. Velocity and
    // angle then gain zero times something and must stay exactly as set.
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
    // Without friction, voltage or loads the torque is zero and the velocity stays 10, so the
    // angle goes from 6.28 to about 6.68, past 2π. The expected value is summed in double from the
    // exact value of 0.04f and rounded to single once.
    s.FrictionConstant = 0.0f;
    StepPlant(s);
    EXPECT_EQ(s.Angle, static_cast<float>(0.039999999105930328 * 10.0 + double{6.28f}));
    EXPECT_GT(s.Angle, 2 * std::numbers::pi_v<float>);
}

// A failing store leaves the failed result in its field and the later fields
// as they were.
struct PlantFault {
    // The name becomes the test's name unchanged, so it must be unique here and hold only letters,
    // digits or underscores.
    const char* name;
    // Edits the started-up state before the step; a plain function pointer, so the lambdas in the
    // table cannot capture anything.
    void (*arrange)(ModelState&);
    FaultKind kind;
    ModelField field;
};

class PlantFaults : public ::testing::TestWithParam<PlantFault> {};

TEST_P(PlantFaults, RaiseAfterTheStoreAndKeepLaterFields)
{
    ModelState s{};
    StartUp(s);
    GetParam().arrange(s);
    // Taken after arrange, so that the comparison below shows what the step changed and not what
    // the case set up.
    const ModelState before = s;
    ExpectFault([&] { StepPlant(s); }, GetParam().kind, GetParam().field);
    const ModelField field = GetParam().field;
    // The acceleration's own value is not checked here, because these cases differ in it: a failed
    // division stores its result, while a numerator that fails earlier stores nothing.
    if (field == ModelField::AngularAcceleration) {
        EXPECT_EQ(s.AngularVelocity, before.AngularVelocity);
        EXPECT_EQ(s.Angle, before.Angle);
    } else if (field == ModelField::AngularVelocity) {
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
                                     // 1 / 0 is a division by zero, whereas the next case, with no
                                     // torque, computes 0 / 0, which is an invalid operation.
                                     s.InertialMoment = 0.0f;
                                     s.AppliedVoltage = 1.0f;
                                 },
                                 FaultKind::DivisionByZero, ModelField::AngularAcceleration},
                      PlantFault{"ZeroInertiaZeroTorque",
                                 [](ModelState& s) { s.InertialMoment = 0.0f; },
                                 FaultKind::InvalidOperation, ModelField::AngularAcceleration},
                      PlantFault{"HugeTorque",
                                 [](ModelState& s) {
                                     // The product is 9e76, and half of it is still far beyond the
                                     // largest single, about 3.4e38.
                                     s.MotorConstant = 3e38f;
                                     s.AppliedVoltage = 3e38f;
                                 },
                                 FaultKind::Overflow, ModelField::AngularAcceleration},
                      PlantFault{"TinyInertia",
                                 [](ModelState& s) {
                                     // The torque of 1e10 fits, but 1e10 / 1e-30 = 1e40 does not.
                                     s.InertialMoment = 1e-30f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, ModelField::AngularAcceleration},
                      PlantFault{"HugeStepOverflowsVelocity",
                                 [](ModelState& s) {
                                     // α = 1e10 / 2 = 5e9 fits in a single; times 1e30 it gives a
                                     // velocity of 5e39, which does not.
                                     s.IntegrationTime = 1e30f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, ModelField::AngularVelocity},
                      PlantFault{"HugeStepOverflowsAngle",
                                 [](ModelState& s) {
                                     // A shorter step lets the velocity through: 5e9 · 1e20 = 5e29
                                     // fits, and the overflow comes one store later, at 5e29 ·
                                     // 1e20 = 5e49.
                                     s.IntegrationTime = 1e20f;
                                     s.AppliedVoltage = 1e10f;
                                 },
                                 FaultKind::Overflow, ModelField::Angle},
                      PlantFault{"InfiniteAngleSpoilsTheNumerator",
                                 [](ModelState& s) { s.Angle = INFINITY; },
                                 FaultKind::InvalidOperation, ModelField::AngularAcceleration}),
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
    // A value that neither start-up nor a failed calculation would give, so finding it again
    // proves that nothing was written.
    s.AngularAcceleration = 0.25f;
    s.Angle = NAN;
    EXPECT_THROW(StepPlant(s), ArithmeticFault);
    EXPECT_EQ(s.AngularAcceleration, 0.25f);
}

// Without gravity the gravity term is a zero: it changes no torque but one
// of −0, which IEEE subtraction of 0·cos θ makes +0 where cos θ < 0 and
// keeps −0 where cos θ > 0. The acceleration keeps that sign either way.
TEST_F(PlantStep, AZeroTorqueKeepsTheSignTheGravityTermGivesIt)
{
    struct Case {
        float angle;
        bool negative;  // the acceleration's sign bit
    };
    for (const Case c : {Case{1.0f, true}, Case{2.0f, false}}) {  // cos 1 > 0, cos 2 < 0
        // Starts over for the second angle, since the step before has changed the state.
        SetUp();
        s.AppliedVoltage = -0.0f;  // Km·V = −0, −ω·b = −0, −ks·θ = −0: the torque is −0
        s.AngularVelocity = 0.0f;
        s.Angle = c.angle;
        StepPlant(s);
        // −0 and +0 compare equal, so this line accepts both and the sign bit needs its own check.
        EXPECT_EQ(s.AngularAcceleration, 0.0f) << c.angle;
        EXPECT_EQ(std::signbit(s.AngularAcceleration), c.negative) << c.angle;
    }
}

}  // namespace
}  // namespace pidmodel
