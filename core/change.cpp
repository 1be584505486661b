#include "change.h"

#include <algorithm>
#include <cmath>

namespace pidmodel {
namespace {

constexpr MotorField kMotorFields[] = {
    {"InertialMoment", "Inertial Moment", "kg\u00B7m\u00B2",
     "J, the moment of inertia of the arm and rotor: the torque it takes to speed the arm "
     "up by 1 rad/s each second.",
     &MotorProperties::InertialMoment, &MotorChange::InertialMoment, &ModelState::InertialMoment},
    {"FrictionConstant", "Friction Constant", "N\u00B7m\u00B7s/rad",
     "b, the viscous friction: the torque that brakes the arm per rad/s of speed.",
     &MotorProperties::FrictionConstant, &MotorChange::FrictionConstant,
     &ModelState::FrictionConstant},
    {"SpringConstant", "Spring Constant", "N\u00B7m/rad",
     "ks, the spring's torque per radian of angle, pulling the arm back towards angle 0, "
     "while \u201CSpring Load\u201D is on.",
     &MotorProperties::SpringConstant, &MotorChange::SpringConstant, &ModelState::SpringConstant},
    {"DcVoltage", "DC Voltage", "V",
     "The supply that \u201COn/Off Control\u201D switches onto the motor: it applies there "
     "only. In feedback control the controller's voltage is not limited by it; a limit is "
     "set in Loop Options.",
     &MotorProperties::DcVoltage, &MotorChange::DcVoltage, &ModelState::DcVoltage},
    {"IntegrationTime", "Integration Time", "s",
     "\u0394t, the model time one tick advances, and the controller's sampling time.",
     &MotorProperties::IntegrationTime, &MotorChange::IntegrationTime,
     &ModelState::IntegrationTime},
    {"MotorConstant", "Motor Constant", "N\u00B7m/V",
     "Km, the motor's torque per volt applied; a positive voltage turns the arm "
     "counter-clockwise, towards larger angles. Angles are measured counter-clockwise from "
     "the hub's right (0 rad points right, \u03C0/2 up), and \u201CGravity Load\u201D adds "
     "the torque \u22125\u00B7cos \u03B8 N\u00B7m, which pulls the arm down.",
     &MotorProperties::MotorConstant, &MotorChange::MotorConstant, &ModelState::MotorConstant},
};

Marker SetGainValue(Simulation& simulation, Gain gain, double value)
{
    const bool whole = value == std::floor(value) && value >= kLowestGain && value <= kHighestGain;
    return whole ? simulation.SetGain(gain, static_cast<int>(value))
                 : simulation.SetExactGain(gain, value);
}

// The pointer's setpoint: the bar's value the point gives, set unless the
// bar holds it already (the bar sends no change then) or the point lies
// outside the arena.
void PointSetpoint(Simulation& simulation, LogicalPoint point, AppliedChange& applied)
{
    try {
        const auto value = simulation.PointAt(point.x, point.y);
        if (value && *value != simulation.SetpointMilliradians()) {
            applied.markers.push_back(simulation.SetSetpoint(*value));
        }
    } catch (const ArithmeticFault& fault) {
        applied.pointerFault = fault;
    }
}

}  // namespace

std::span<const MotorField> MotorFields()
{
    return kMotorFields;
}

MotorProperties MotorChange::AppliedTo(MotorProperties properties) const
{
    for (const MotorField& field : kMotorFields) {
        if (const auto& value = this->*field.change) {
            properties.*field.property = *value;
        }
    }
    return properties;
}

LoopOptions LoopChange::AppliedTo(LoopOptions options) const
{
    VisitLoopFields([&](const char*, const char*, auto option, auto change, const NumberRange*) {
        if (const auto& value = this->*change) {
            options.*option = *value;
        }
    });
    return options;
}

std::string_view LoopFieldName(std::string_view key)
{
    std::string_view name = key;
    VisitLoopFields([&](const char* field, const char* text, auto, auto, const NumberRange*) {
        if (key == field) {
            name = text;
        }
    });
    return name;
}

bool AppliedChange::Made(TrendEvent event) const
{
    return std::any_of(markers.begin(), markers.end(),
                       [event](const Marker& marker) { return marker.event == event; });
}

Change KickChange(float radiansPerSecond)
{
    Change change;
    change.kick = radiansPerSecond;
    return change;
}

Change PointerChange(LogicalPoint point)
{
    Change change;
    change.pointer = point;
    return change;
}

Change VoltageLimitChange(float volts)
{
    Change change;
    change.loop = LoopChange{};
    change.loop->voltageLimit = std::optional<float>(volts);
    return change;
}

LoopChange WholeLoop(const LoopOptions& options)
{
    LoopChange change;
    VisitLoopFields([&](const char*, const char*, auto option, auto member, const NumberRange*) {
        change.*member = options.*option;
    });
    return change;
}

Change SetupChange(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    Change setup;
    setup.motor.emplace();
    const MotorProperties properties = MotorPropertiesOf(s);
    for (const MotorField& field : kMotorFields) {
        (*setup.motor).*field.change = properties.*field.property;
    }
    setup.springLoad = simulation.SpringLoadChecked();
    setup.gravityLoad = simulation.GravityLoadChecked();
    setup.gains = {s.ProportionalGain, s.IntegralGain, s.DerivativeGain};
    setup.setpointMilliradians = simulation.SetpointMilliradians();
    setup.mode = s.ControlMode;
    setup.motorSwitch = simulation.MotorSwitchOn();
    if (!simulation.Options().Classic()) {
        setup.loop = WholeLoop(simulation.Options());
    }
    return setup;
}

Change SetupBesideGains(const Simulation& simulation)
{
    Change setup = SetupChange(simulation);
    setup.gains = {};
    return setup;
}

AppliedChange ApplyChange(Simulation& simulation, const Change& change)
{
    AppliedChange applied;
    auto& markers = applied.markers;
    if (change.motor) {
        simulation.RequestFreshFrame();
        markers.push_back(simulation.ApplyMotorProperties(
            change.motor->AppliedTo(MotorPropertiesOf(simulation.State()))));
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
    if (change.pointer) {
        PointSetpoint(simulation, *change.pointer, applied);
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
        if (auto marker = simulation.SetLoopOptions(change.loop->AppliedTo(simulation.Options()))) {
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
