#include "simulation.h"

#include <algorithm>
#include <string>

#include "controller.h"
#include "numbertext.h"
#include "plant.h"
#include "pointer.h"

namespace pidmodel {
namespace {

struct GainFacts {
    float ModelState::*field;
    TrendEvent event;
    const char* name;
};

constexpr GainFacts kGains[] = {
    {&ModelState::ProportionalGain, TrendEvent::ProportionalGain, "Kp"},
    {&ModelState::IntegralGain, TrendEvent::IntegralGain, "Ki"},
    {&ModelState::DerivativeGain, TrendEvent::DerivativeGain, "Kd"},
};

}  // namespace

MotorProperties MotorPropertiesOf(const ModelState& s)
{
    return {s.InertialMoment, s.FrictionConstant, s.SpringConstant,
            s.DcVoltage,      s.IntegrationTime,  s.MotorConstant};
}

Simulation::Simulation()
{
    StartUp(state_);
}

std::string_view Simulation::MotorSwitchCaption() const
{
    return motorSwitchOn_ ? kSwitchOnCaption : kSwitchOffCaption;
}

StepOutcome Simulation::Step()
{
    try {
        StepPlant(state_);
    } catch (const ArithmeticFault& fault) {
        return {StepOutcome::Failure::Plant, fault};
    }
    try {
        ComputeControl(state_);
    } catch (const ArithmeticFault& fault) {
        return {StepOutcome::Failure::Control, fault};
    }
    time_ += state_.IntegrationTime;
    ++ticks_;
    return {};
}

Marker Simulation::SetGain(Gain gain, int value)
{
    const GainFacts& facts = kGains[static_cast<int>(gain)];
    state_.*facts.field = static_cast<float>(std::clamp(value, kLowestGain, kHighestGain));
    return {facts.event, std::string(facts.name) + " " + FormatNumber(state_.*facts.field)};
}

Marker Simulation::SetSetpoint(int milliradians)
{
    const int value = std::clamp(milliradians, 0, kHighestSetpointMilliradians);
    Store(state_.Setpoint, value / kMilliradiansPerRadian, ModelField::Setpoint);
    return {TrendEvent::Setpoint, "Setpoint " + FormatNumber(state_.Setpoint)};
}

Marker Simulation::SetSpringLoad(bool checked)
{
    springLoadChecked_ = checked;
    state_.SpringLoad = checked ? state_.SpringConstant : 0.0f;
    return {TrendEvent::SpringLoad, checked ? "Spring on" : "Spring off"};
}

Marker Simulation::SetGravityLoad(bool checked)
{
    gravityLoadChecked_ = checked;
    state_.GravityLoad = checked ? kGravityTorque : 0.0f;
    return {TrendEvent::GravityLoad, checked ? "Gravity on" : "Gravity off"};
}

std::optional<ModeChange> Simulation::ChooseMode(ControlMode mode)
{
    if (mode == state_.ControlMode) {
        return std::nullopt;
    }
    if (mode == ControlMode::OnOff) {
        EnterOnOffMode(state_);
        return ModeChange{{TrendEvent::Mode, "On/off control"}, std::nullopt};
    }
    ModeChange change{{TrendEvent::Mode, "Feedback control"}, std::nullopt};
    try {
        EnterFeedbackMode(state_);
    } catch (const ArithmeticFault& fault) {
        change.fault = fault;
    }
    return change;
}

Marker Simulation::FlipMotorSwitch()
{
    motorSwitchOn_ = ToggleMotorSwitch(state_, MotorSwitchCaption()) == kSwitchOnCaption;
    return {TrendEvent::MotorSwitch, motorSwitchOn_ ? "Motor on" : "Motor off"};
}

std::optional<Marker> Simulation::SetMotorSwitch(bool on)
{
    if (on == motorSwitchOn_) {
        return std::nullopt;
    }
    return FlipMotorSwitch();
}

void Simulation::OpenMotorProperties()
{
    state_.FreshFrame = 1;
}

Marker Simulation::ApplyMotorProperties(const MotorProperties& p)
{
    state_.MotorConstant = p.MotorConstant;
    state_.IntegrationTime = p.IntegrationTime;
    state_.DcVoltage = p.DcVoltage;
    state_.SpringConstant = p.SpringConstant;
    state_.FrictionConstant = p.FrictionConstant;
    state_.InertialMoment = p.InertialMoment;
    if (state_.ControlMode == ControlMode::OnOff) {
        state_.OnOffVoltage = motorSwitchOn_ ? state_.DcVoltage : 0.0f;
    }
    state_.SpringLoad = springLoadChecked_ ? state_.SpringConstant : 0.0f;
    return {TrendEvent::MotorProperties, "Motor properties"};
}

std::optional<int> Simulation::PointAt(float x, float y)
{
    return ScrollValueFromPointer(state_, x, y);
}

void Simulation::RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark)
{
    state_.LastArmEnd = armEnd;
    state_.LastSetpointMark = setpointMark;
    state_.FreshFrame = 0;
}

}  // namespace pidmodel
