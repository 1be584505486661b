// The setup a run is in, apart from the state it is in: what the user's
// controls set, with no drawing and no motion in it. Two runs were made in
// the same setup exactly when their setups compare equal.
#pragma once

#include <array>

#include "loop.h"
#include "modelstate.h"

namespace pidmodel {

class Simulation;

struct Setup {
    MotorProperties motor;         ///< the six characteristics (see `MotorFields`)
    bool springLoad = false;       ///< "Spring Load" checked
    bool gravityLoad = false;      ///< "Gravity Load" checked
    std::array<float, 3> gains{};  ///< by `Gain`: Kp V/rad, Ki V/(rad·s), Kd V·s/rad
    int setpointMilliradians = 0;  ///< the setpoint bar's value, mrad
    ControlMode mode = ControlMode::Feedback;
    bool motorSwitch = true;  ///< the on/off motor switch is on
    LoopOptions loop;

    bool operator==(const Setup&) const = default;
};

/// The setup `simulation` is in, read from its record through the field
/// tables.
Setup SetupOf(const Simulation& simulation);

}  // namespace pidmodel
