// The one edit API of the simulation: a setup change (motor, loads, gains,
// setpoint, mode, switch, loop options, kick) applied by one function in the
// order a user would click it. The window, a scenario, a map cell, the relay
// and a grader all change the setup through it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "arithmeticfault.h"
#include "loop.h"
#include "marker.h"
#include "motorfields.h"
#include "setup.h"
#include "simulation.h"

namespace pidmodel {

/// The change that sets every option to what `options` holds.
LoopChange WholeLoop(const LoopOptions& options);

/// What changes at one moment: each part as one user action.
struct Change {
    std::optional<MotorChange> motor;  ///< "Accept" with the others unchanged
    std::optional<bool> springLoad;    ///< "Spring Load" checked
    std::optional<bool> gravityLoad;   ///< "Gravity Load" checked
    /// By `Gain`: V/rad for Kp. The window and the files give whole numbers
    /// 0 to 50 (`SetGain`); the analysis may give any value from 0 up.
    std::array<std::optional<double>, 3> gains;
    std::optional<int> setpointMilliradians;  ///< the setpoint bar's value, 0 to 10000
    /// A pointer press or drag at this logical point: inside the arena, the
    /// setpoint it points at (see `Simulation::PointAt`); outside, nothing.
    std::optional<LogicalPoint> pointer;
    std::optional<ControlMode> mode;
    std::optional<bool> motorSwitch;  ///< on; setting the state it has does nothing
    std::optional<LoopChange> loop;   ///< loop options
    std::optional<float> kick;        ///< rad/s added to the angular velocity at once

    [[nodiscard]] bool SetsGain(Gain gain) const { return gains[int(gain)].has_value(); }
    bool operator==(const Change&) const = default;
};

/// What applying a change did.
struct AppliedChange {
    std::vector<Marker> markers;                  ///< one for each action taken
    std::optional<ArithmeticFault> fault;         ///< choosing feedback failed (the mode changed)
    std::optional<ArithmeticFault> kickFault;     ///< the kick overflowed the angular velocity
    std::optional<ArithmeticFault> pointerFault;  ///< the pointer's angle could not be stored

    /// Whether one of the actions taken is of kind `event`.
    [[nodiscard]] bool Made(TrendEvent event) const;
    /// Nothing was done and nothing failed.
    [[nodiscard]] bool Empty() const
    {
        return markers.empty() && !fault && !kickFault && !pointerFault;
    }
};

/// The change that sets the loop's voltage limit to `volts` (V), the rest as it is.
Change VoltageLimitChange(float volts);

/// The change that kicks the arm by `radiansPerSecond` (rad/s), the rest as it is.
Change KickChange(float radiansPerSecond);

/// The change a pointer press or drag at logical `point` makes.
Change PointerChange(LogicalPoint point);

/// The change that gives `setup` from the start-up state: the motor
/// characteristics, loads, gains (exact), setpoint, mode, motor switch and,
/// unless classic, the loop options.
Change ChangeOf(const Setup& setup);

/// The change that gives the setup `simulation` is in: `ChangeOf(SetupOf(simulation))`.
Change SetupChange(const Simulation& simulation);

/// The setup with the gains left out (0): the plant and loop that a search
/// over every gain, or the relay test, depends on.
Setup SetupBesideGains(const Simulation& simulation);

/// Whether the voltage limit in force (V) is the motor's DC voltage itself,
/// as the Tune tab's "Limit the voltage to the DC voltage" sets it: where a
/// challenge hides the motor, the texts name it without its value.
bool LimitIsDcVoltage(const Simulation& simulation);

/// Applies `change` to `simulation` in the order a user would click it:
/// motor characteristics ("Accept"), loads, gains, setpoint (the bar's, then
/// the pointer's), mode, motor switch, then the loop options and the kick. A whole gain goes
/// through `SetGain`, any other through `SetExactGain`.
AppliedChange ApplyChange(Simulation& simulation, const Change& change);

/// Where the arm starts, applied to the start-up state before the setup.
struct ArmStart {
    std::optional<float> Angle;            ///< rad
    std::optional<float> AngularVelocity;  ///< rad/s
};

/// Puts the arm where `start` says; what it leaves out stays as it is.
void ApplyStart(Simulation& simulation, const ArmStart& start);

}  // namespace pidmodel
