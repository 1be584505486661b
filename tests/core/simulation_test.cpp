#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/controller.h"
#include "core/motorfields.h"
#include "core/plant.h"
#include "core/setup.h"
#include "core/simulation.h"
#include "tests/support/testaccess.h"

namespace pidmodel {
namespace {

// Analysis runs thousands of copies: a copy is a plain copy of bytes.
static_assert(std::is_trivially_copyable_v<Simulation>);
// The noise generator's state is most of it.
static_assert(sizeof(Simulation) <= 4096);

// Every field of the two records, bit for bit (padding left out).
bool SameRecord(const ModelState& a, const ModelState& b)
{
    constexpr float ModelState::*kReals[] = {
        &ModelState::Angle,          &ModelState::AngularVelocity, &ModelState::AngularAcceleration,
        &ModelState::AppliedVoltage, &ModelState::MotorConstant,   &ModelState::FrictionConstant,
        &ModelState::InertialMoment, &ModelState::SpringConstant,  &ModelState::SpringLoad,
        &ModelState::GravityLoad,    &ModelState::IntegrationTime, &ModelState::DcVoltage,
        &ModelState::OnOffVoltage,   &ModelState::Setpoint,        &ModelState::ProportionalGain,
        &ModelState::IntegralGain,   &ModelState::DerivativeGain,  &ModelState::ControlError,
        &ModelState::LastError,      &ModelState::ErrorBeforeLast, &ModelState::ProportionalTerm,
        &ModelState::IntegralTerm,   &ModelState::DerivativeTerm,  &ModelState::PointerAngle};
    for (const auto field : kReals) {
        if (std::memcmp(&(a.*field), &(b.*field), sizeof(float)) != 0) {
            return false;
        }
    }
    return a.ControlMode == b.ControlMode && a.FreshFrame == b.FreshFrame &&
           a.LastArmEnd.x == b.LastArmEnd.x && a.LastArmEnd.y == b.LastArmEnd.y &&
           a.LastSetpointMark.x == b.LastSetpointMark.x &&
           a.LastSetpointMark.y == b.LastSetpointMark.y;
}

// The start-up defaults, written out: the motor of 2 kg·m², 1 N·m·s/rad,
// 2 N·m/rad, 9 V, 0.04 s and 1 N·m/V, Kp 20, the arm at 1 rad and the
// switch on; everything else starts at zero.
TEST(Simulation, StartsAtTheStartUpDefaults)
{
    const Simulation simulation;
    ModelState expected{};
    expected.OnOffVoltage = 9.0f;
    expected.ControlMode = ControlMode::Feedback;
    expected.ProportionalGain = 20.0f;
    expected.MotorConstant = 1.0f;
    expected.FrictionConstant = 1.0f;
    expected.InertialMoment = 2.0f;
    expected.IntegrationTime = 0.04f;
    expected.DcVoltage = 9.0f;
    expected.SpringConstant = 2.0f;
    expected.Angle = 1.0f;
    EXPECT_TRUE(SameRecord(simulation.State(), expected));
    EXPECT_EQ(simulation.Time(), 0.0);
    EXPECT_EQ(simulation.Ticks(), 0u);
    EXPECT_TRUE(simulation.MotorSwitchOn());
    EXPECT_EQ(simulation.MotorSwitchCaption(), "TURN OFF");
    EXPECT_FALSE(simulation.SpringLoadChecked());
    EXPECT_FALSE(simulation.GravityLoadChecked());
}

TEST(Simulation, FailingStepsSayWhereTheTickStopped)
{
    Simulation plant;
    SimulationTestAccess::State(plant).InertialMoment = 0.0f;
    const StepOutcome stopped = plant.Step();
    EXPECT_EQ(stopped.failed, StepOutcome::Failure::Plant);
    EXPECT_FALSE(stopped.Drawable());
    ASSERT_TRUE(stopped.fault.has_value());
    EXPECT_EQ(stopped.fault->field(), ModelField::AngularAcceleration);
    EXPECT_EQ(plant.Ticks(), 0u);

    Simulation control;
    control.Step();
    SimulationTestAccess::State(control).IntegrationTime = 0.0f;  // the derivative divides by it
    const StepOutcome drawn = control.Step();
    EXPECT_EQ(drawn.failed, StepOutcome::Failure::Control);
    EXPECT_TRUE(drawn.Drawable());
    EXPECT_EQ(drawn.fault->field(), ModelField::DerivativeTerm);
    EXPECT_EQ(control.Ticks(), 1u);  // only ticks that ran to their end count
}

TEST(Simulation, CommandsChangeTheModelAndNameTheirMarker)
{
    Simulation s;
    struct Case {
        const char* name;
        Marker (*command)(Simulation&);
        const char* label;
    };
    const Case cases[] = {
        {"gain", [](Simulation& s) { return s.SetGain(Gain::Proportional, 16); }, "Kp 16"},
        {"gain clamped", [](Simulation& s) { return s.SetGain(Gain::Derivative, 70); }, "Kd 50"},
        {"setpoint", [](Simulation& s) { return s.SetSetpoint(1571); }, "Setpoint 1.571"},
        {"setpoint clamped", [](Simulation& s) { return s.SetSetpoint(12000); }, "Setpoint 10"},
        {"spring", [](Simulation& s) { return s.SetSpringLoad(true); }, "Spring on"},
        {"gravity", [](Simulation& s) { return s.SetGravityLoad(true); }, "Gravity on"},
        {"switch", [](Simulation& s) { return s.FlipMotorSwitch(); }, "Motor off"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command(s).label, c.label) << c.name;
    }
    // Labels off, the same commands change the model alike and mark the
    // same events, naming nothing.
    Simulation quiet;
    quiet.SetMarkerLabels(false);
    Simulation named;
    for (const Case& c : cases) {
        const Marker marker = c.command(quiet);
        EXPECT_EQ(marker.event, c.command(named).event) << c.name;
        EXPECT_EQ(marker.label, "") << c.name;
    }
    EXPECT_EQ(SetupOf(quiet), SetupOf(named));
    EXPECT_EQ(quiet.Kick(-0.5f).label, "");
    EXPECT_EQ(named.Kick(-0.5f).label, "Kick -0.5 rad/s");
    EXPECT_EQ(quiet.State().AngularVelocity, named.State().AngularVelocity);
    EXPECT_EQ(s.State().ProportionalGain, 16.0f);
    EXPECT_EQ(s.State().DerivativeGain, 50.0f);
    EXPECT_EQ(s.State().Setpoint, 10.0f);
    EXPECT_EQ(s.State().SpringLoad, 2.0f);
    EXPECT_EQ(s.State().GravityLoad, 5.0f);
    EXPECT_EQ(s.State().OnOffVoltage, 0.0f);
    EXPECT_EQ(s.MotorSwitchCaption(), "TURN ON");
    EXPECT_FALSE(s.SetMotorSwitch(false).has_value());  // already off
    EXPECT_EQ(s.SetMotorSwitch(true)->label, "Motor on");
    EXPECT_EQ(s.State().OnOffVoltage, 9.0f);
}

TEST(Simulation, ChoosingTheModeInForceDoesNothing)
{
    Simulation s;
    SimulationTestAccess::State(s).AngularVelocity = 1.0f;
    EXPECT_FALSE(s.ChooseMode(ControlMode::Feedback).has_value());
    EXPECT_EQ(s.State().AngularVelocity, 1.0f);  // not stopped again
    EXPECT_EQ(s.ChooseMode(ControlMode::OnOff)->marker.label, "On/off control");
    SimulationTestAccess::State(s).Angle = 3e9f;  // beyond a 32-bit turn count
    const auto entry = s.ChooseMode(ControlMode::Feedback);
    ASSERT_TRUE(entry && entry->fault);
    EXPECT_EQ(entry->marker.label, "Feedback control");
    EXPECT_EQ(s.State().ControlMode, ControlMode::Feedback);
    EXPECT_EQ(s.State().AngularVelocity, 1.0f);  // only the mode changed
}

TEST(Simulation, AcceptTakesTheSwitchAndTheSpringBoxIntoAccount)
{
    Simulation s;
    MotorProperties p = MotorPropertiesOf(s.State());
    p.DcVoltage = 6.0f;
    p.SpringConstant = 3.0f;
    s.ApplyMotorProperties(p);
    EXPECT_EQ(s.State().OnOffVoltage, 9.0f);  // feedback mode leaves the source
    EXPECT_EQ(s.State().SpringLoad, 0.0f);    // the box is unchecked

    s.ChooseMode(ControlMode::OnOff);
    s.SetSpringLoad(true);
    s.ApplyMotorProperties(p);
    EXPECT_EQ(s.State().OnOffVoltage, 6.0f);
    EXPECT_EQ(s.State().SpringLoad, 3.0f);
    s.FlipMotorSwitch();
    EXPECT_EQ(s.ApplyMotorProperties(p).label, "Motor properties");
    EXPECT_EQ(s.State().OnOffVoltage, 0.0f);  // switched off
}

// A press at (1, 1) in the arena points at π/4 rad, the setpoint bar's 785
// mrad; one outside the arena points at nothing.
TEST(Simulation, PointerAtAPlaceGivesTheSetpointThere)
{
    Simulation s;
    EXPECT_EQ(s.PointAt(1.0f, 1.0f), 785);
    EXPECT_EQ(s.PointAt(0.0f, 1.0f), 1571);
    EXPECT_FALSE(s.PointAt(4.0f, 0.0f).has_value());
}

}  // namespace
}  // namespace pidmodel
