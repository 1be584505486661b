/*
 * Ties each motor characteristic's texts to its member in three different records, and copies
 * values between those records by walking that table. The loops name no characteristic, so a new
 * one needs its members and a row, not a change to them. Values are copied unchecked, and no model
 * record is written here.
 */
#include "motorfields.h"

namespace pidmodel {
namespace {

// The three pointers of a row must name the same characteristic: all rows share the same types, so
// a mix-up would compile and swap values silently. Row order is what callers of `MotorFields` see.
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

}  // namespace

std::span<const MotorField> MotorFields()
{
    // The table has static storage, so the span stays valid for the whole run.
    return kMotorFields;
}

MotorProperties MotorChange::AppliedTo(MotorProperties properties) const
{
    for (const MotorField& field : kMotorFields) {
        // Tests presence, not value: a change holding 0 overwrites 2 with 0, while an absent one
        // leaves the 2.
        if (const auto& value = this->*field.change) {
            properties.*field.property = *value;
        }
    }
    return properties;
}

MotorProperties MotorPropertiesOf(const ModelState& state)
{
    // Starts at zero, so a characteristic without a row would read as 0.
    MotorProperties properties;
    for (const MotorField& field : kMotorFields) {
        properties.*field.property = state.*field.state;
    }
    return properties;
}

}  // namespace pidmodel
