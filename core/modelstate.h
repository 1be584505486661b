// The one record the simulator shares between all its parts, and the start-up
// routine that fills it with the built-in defaults.
#pragma once

#include <cstdint>

namespace pidmodel {

/// Which controller chooses the motor voltage.
enum class ControlMode : std::uint8_t { OnOff = 0, Feedback = 1 };

/// A point in the canvas's logical coordinates.
struct LogicalPoint {
    float x = 0.0f;
    float y = 0.0f;

    bool operator==(const LogicalPoint&) const = default;
};

/// Everything the simulator knows. Every real is a single; `ModelState{}` is
/// the zero-filled record. Angles are in rad, counter-clockwise from +x.
struct ModelState {
    float Angle = 0.0f;                ///< arm angle θ, rad, never wrapped here
    float AngularVelocity = 0.0f;      ///< ω, rad/s
    float AngularAcceleration = 0.0f;  ///< α of the latest plant step, rad/s²
    float AppliedVoltage = 0.0f;       ///< V the next plant step applies
    float MotorConstant = 0.0f;        ///< Km, N·m/V
    float FrictionConstant = 0.0f;     ///< b, N·m·s/rad
    float InertialMoment = 0.0f;       ///< J, kg·m²
    float SpringConstant = 0.0f;       ///< N·m/rad, dialog value
    float SpringLoad = 0.0f;           ///< spring coefficient in force, N·m/rad
    float GravityLoad = 0.0f;          ///< gravity torque in force (0 or 5), N·m
    float IntegrationTime = 0.0f;      ///< Δt of one tick, s
    float DcVoltage = 0.0f;            ///< supply of the on/off controller, V
    float OnOffVoltage = 0.0f;         ///< what the on/off source delivers now, V
    pidmodel::ControlMode ControlMode = pidmodel::ControlMode::OnOff;
    float Setpoint = 0.0f;          ///< target angle, rad
    float ProportionalGain = 0.0f;  ///< Kp, V/rad
    float IntegralGain = 0.0f;      ///< Ki
    float DerivativeGain = 0.0f;    ///< Kd
    float ControlError = 0.0f;      ///< error of the latest feedback tick, rad
    float LastError = 0.0f;         ///< error of the feedback tick before, rad
    float ErrorBeforeLast = 0.0f;   ///< error of the feedback tick before that, rad
    float ProportionalTerm = 0.0f;  ///< P term of the latest feedback tick, V
    float IntegralTerm = 0.0f;      ///< accumulated I term, V
    float DerivativeTerm = 0.0f;    ///< D term of the latest feedback tick, V
    int FreshFrame = 0;             ///< 1: canvas just cleared, the next tick must not erase
    LogicalPoint LastArmEnd;        ///< arm end drawn on the previous tick
    LogicalPoint LastSetpointMark;  ///< inner end of the mark drawn on the previous tick
    float PointerAngle = 0.0f;      ///< result of the latest pointer conversion, rad
};

/// Start-up values that other parts name too: the integration time (the
/// single nearest to 0.04 s), Kp (V/rad) and the DC voltage (V).
inline constexpr float kStartIntegrationTime = 0.04f;
inline constexpr float kStartProportionalGain = 20.0f;
inline constexpr float kStartDcVoltage = 9.0f;

/// Writes the start-up defaults: the arm at rest at 1 rad, setpoint 0,
/// feedback control with Kp = 20, no loads, the on/off source at 9 V.
void StartUp(ModelState& state);

/// The six motor characteristics that "Change Motor Properties" edits, SI
/// units throughout.
struct MotorProperties {
    float InertialMoment = 0.0f;    ///< J, kg·m²
    float FrictionConstant = 0.0f;  ///< b, N·m·s/rad
    float SpringConstant = 0.0f;    ///< N·m/rad
    float DcVoltage = 0.0f;         ///< V
    float IntegrationTime = 0.0f;   ///< s
    float MotorConstant = 0.0f;     ///< Km, N·m/V

    bool operator==(const MotorProperties&) const = default;
};

}  // namespace pidmodel
