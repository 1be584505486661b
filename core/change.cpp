#include "change.h"

#include <cmath>

namespace pidmodel {
namespace {

struct MotorField {
    std::optional<float> MotorChange::*change;
    float MotorProperties::*property;
};

constexpr MotorField kMotorFields[] = {
    {&MotorChange::InertialMoment, &MotorProperties::InertialMoment},
    {&MotorChange::FrictionConstant, &MotorProperties::FrictionConstant},
    {&MotorChange::SpringConstant, &MotorProperties::SpringConstant},
    {&MotorChange::DcVoltage, &MotorProperties::DcVoltage},
    {&MotorChange::IntegrationTime, &MotorProperties::IntegrationTime},
    {&MotorChange::MotorConstant, &MotorProperties::MotorConstant},
};

template <class Value>
void SetIf(const std::optional<Value>& change, Value& option)
{
    if (change) {
        option = *change;
    }
}

Marker SetGainValue(Simulation& simulation, Gain gain, double value)
{
    const bool whole = value == std::floor(value) && value >= kLowestGain && value <= kHighestGain;
    return whole ? simulation.SetGain(gain, static_cast<int>(value))
                 : simulation.SetExactGain(gain, value);
}

}  // namespace

MotorProperties MotorChange::Over(MotorProperties properties) const
{
    for (const MotorField& field : kMotorFields) {
        if (const auto& value = this->*field.change) {
            properties.*field.property = *value;
        }
    }
    return properties;
}

LoopOptions LoopChange::Over(LoopOptions o) const
{
    SetIf(voltageLimit, o.voltageLimit);
    SetIf(antiWindup, o.antiWindup);
    SetIf(backCalculationTime, o.backCalculationTime);
    SetIf(derivative, o.derivative);
    SetIf(derivativeFilter, o.derivativeFilter);
    SetIf(feedforward, o.feedforward);
    SetIf(noise, o.noise);
    SetIf(sensorDelay, o.sensorDelay);
    SetIf(loadTorque, o.loadTorque);
    return o;
}

LoopChange WholeLoop(const LoopOptions& o)
{
    return {o.voltageLimit, o.antiWindup, o.backCalculationTime, o.derivative, o.derivativeFilter,
            o.feedforward,  o.noise,      o.sensorDelay,         o.loadTorque};
}

AppliedChange ApplyChange(Simulation& simulation, const Change& change)
{
    AppliedChange applied;
    auto& markers = applied.markers;
    if (change.motor) {
        simulation.OpenMotorProperties();
        markers.push_back(simulation.ApplyMotorProperties(
            change.motor->Over(MotorPropertiesOf(simulation.State()))));
    }
    if (change.springLoad) {
        markers.push_back(simulation.SetSpringLoad(*change.springLoad));
    }
    if (change.gravityLoad) {
        markers.push_back(simulation.SetGravityLoad(*change.gravityLoad));
    }
    for (const Gain gain : {Gain::Proportional, Gain::Integral, Gain::Derivative}) {
        if (const auto& value = change.gains[int(gain)]) {
            markers.push_back(SetGainValue(simulation, gain, *value));
        }
    }
    if (change.setpointMilliradians) {
        markers.push_back(simulation.SetSetpoint(*change.setpointMilliradians));
    }
    if (change.mode) {
        if (auto mode = simulation.ChooseMode(*change.mode)) {
            markers.push_back(mode->marker);
            applied.fault = mode->fault;
        }
    }
    if (change.motorSwitch) {
        if (auto flipped = simulation.SetMotorSwitch(*change.motorSwitch)) {
            markers.push_back(*flipped);
        }
    }
    if (change.loop) {
        if (auto marker = simulation.SetLoopOptions(change.loop->Over(simulation.Options()))) {
            markers.push_back(*marker);
        }
    }
    if (change.kick) {
        try {
            markers.push_back(simulation.Kick(*change.kick));
        } catch (const ArithmeticFault& fault) {
            applied.kickFault = fault;
        }
    }
    return applied;
}

void ApplyStart(Simulation& simulation, const ArmStart& start)
{
    const ModelState& s = simulation.State();
    simulation.PlaceArm(start.Angle.value_or(s.Angle),
                        start.AngularVelocity.value_or(s.AngularVelocity));
}

}  // namespace pidmodel
