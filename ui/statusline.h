// The line under the main window's client area: the arm's angle, the
// setpoint and the voltage applied, live, in rad and in degrees.
#pragma once

#include <QString>

namespace pidmodel {

struct ModelState;

/// "Angle 1.234 rad (70.7°)   Setpoint 1.500 rad (85.9°)   Voltage 3.21 V",
/// then "   Paused" while the user's pause holds. An angle is the model's,
/// never wrapped; a value below a microradian reads as 0.
QString StatusText(const ModelState& state, bool paused);

}  // namespace pidmodel
