/*
 * Turns a set of optional edits into calls on a `Simulation` and gathers the markers and faults
 * they give back. The builders fill a `Change` from a single action or from a whole `Setup`, and
 * `ApplyChange` carries out the parts that are set, in a fixed order. A part left empty makes no
 * call. `ApplyStart` stands apart: it places the arm directly and yields no markers.
 */
#include "change.h"

#include <algorithm>
#include <cmath>

namespace pidmodel {
namespace {

Marker SetGainValue(Simulation& simulation, Gain gain, double value)
{
    // The range test must pass before the cast, since converting a double that does not fit an int
    // is undefined. 2.5, a NaN or a value out of range goes to `SetExactGain` unchanged.
    const bool whole = value == std::floor(value) && value >= kLowestGain && value <= kHighestGain;
    return whole ? simulation.SetGain(gain, static_cast<int>(value))
                 : simulation.SetExactGain(gain, value);
}

// The pointer's setpoint: the bar's value the point gives, set unless the
// bar holds it already (the bar sends no change then) or the point lies
// outside the arena.
void PointSetpoint(Simulation& simulation, LogicalPoint point, AppliedChange& applied)
{
    // A fault is kept in `applied` instead of leaving the function, so the later parts of the same
    // change are still carried out.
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

// The pointer and the kick stay empty, as a setup holds settings and not momentary actions.
Change ChangeOf(const Setup& setup)
{
    Change change;
    change.motor.emplace();
    for (const MotorField& field : MotorFields()) {
        (*change.motor).*field.change = setup.motor.*field.property;
    }
    change.springLoad = setup.springLoad;
    change.gravityLoad = setup.gravityLoad;
    for (std::size_t i = 0; i < setup.gains.size(); ++i) {
        change.gains[i] = setup.gains[i];
    }
    change.setpointMilliradians = setup.setpointMilliradians;
    change.mode = setup.mode;
    change.motorSwitch = setup.motorSwitch;
    // With a classic loop `change.loop` stays empty, so applying the change leaves the target's
    // loop options as they are.
    if (!setup.loop.Classic()) {
        change.loop = WholeLoop(setup.loop);
    }
    return change;
}

Change SetupChange(const Simulation& simulation)
{
    return ChangeOf(SetupOf(simulation));
}

Setup SetupBesideGains(const Simulation& simulation)
{
    Setup setup = SetupOf(simulation);
    setup.gains = {};
    return setup;
}

// False when no limit is set; otherwise the two floats must be exactly equal.
bool LimitIsDcVoltage(const Simulation& simulation)
{
    const std::optional<float>& limit = simulation.Options().voltageLimit;
    return limit && *limit == simulation.State().DcVoltage;
}

// Markers are appended in the order of the steps below. Only the pointer and the kick have their
// `ArithmeticFault` caught here; one thrown by another step leaves the function with the earlier
// steps already made.
AppliedChange ApplyChange(Simulation& simulation, const Change& change)
{
    AppliedChange applied;
    auto& markers = applied.markers;
    if (change.motor) {
        simulation.RequestFreshFrame();
        // The edits are laid over the motor's present properties, so the simulation receives a
        // full set.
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
        // Tests whether a gain is present, not its value, so a gain of 0 is still set.
        if (const auto& value = change.gains[int(gain)]) {
            markers.push_back(SetGainValue(simulation, gain, *value));
        }
    }
    if (change.setpointMilliradians) {
        markers.push_back(simulation.SetSetpoint(*change.setpointMilliradians));
    }
    // Runs after the plain setpoint, so the pointer's value is compared with the one just set and
    // wins if both are given.
    if (change.pointer) {
        PointSetpoint(simulation, *change.pointer, applied);
    }
    if (change.mode) {
        if (auto mode = simulation.ChooseMode(*change.mode)) {
            markers.push_back(mode->marker);
            // A mode change can bring a marker and a fault together; if `ChooseMode` returns
            // nothing, neither is recorded.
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
    // Comes last, so the kick acts on the simulation with all the other edits in place.
    if (change.kick) {
        try {
            markers.push_back(simulation.Kick(*change.kick));
        } catch (const ArithmeticFault& fault) {
            applied.kickFault = fault;
        }
    }
    return applied;
}

// A quantity missing from `start` keeps its current value.
void ApplyStart(Simulation& simulation, const ArmStart& start)
{
    const ModelState& s = simulation.State();
    simulation.PlaceArm(start.Angle.value_or(s.Angle),
                        start.AngularVelocity.value_or(s.AngularVelocity));
}

}  // namespace pidmodel
