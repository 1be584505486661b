// The two controllers that choose the motor voltage, and the operations that
// switch between them or flip the on/off motor switch.
#pragma once

#include <string>
#include <string_view>

#include "modelstate.h"

namespace pidmodel {

/// Caption of the motor switch while it is on (it offers to turn it off).
inline constexpr std::string_view kSwitchOnCaption = "TURN OFF";
/// Caption of the motor switch while it is off.
inline constexpr std::string_view kSwitchOffCaption = "TURN ON";

/// Chooses `AppliedVoltage` (V) for the next plant step: the discrete PID law
/// on `Setpoint − Angle` in feedback mode, `OnOffVoltage` in on/off mode.
/// Throws `ArithmeticFault` at the first store that fails (feedback only).
void ComputeControl(ModelState& state);

/// Switches to feedback control: stops the arm dead and takes whole turns of
/// 6.2828 rad off `Angle`, counted as floor(Angle) / 6. Throws
/// `ArithmeticFault` with only `ControlMode` changed when floor(Angle) is not
/// a 32-bit integer.
void EnterFeedbackMode(ModelState& state);

/// Switches to on/off control; nothing else changes.
void EnterOnOffMode(ModelState& state);

/// Flips the motor switch whose state is the button caption: "TURN OFF" sets
/// `OnOffVoltage` to 0 V and gives "TURN ON"; any other caption sets it to
/// `DcVoltage` and gives "TURN OFF". Returns the new caption.
std::string ToggleMotorSwitch(ModelState& state, std::string_view caption);

}  // namespace pidmodel
