/*
 * Holds the model's record with its clock, loop options and relay, and advances them one tick at a
 * time. A step moves the plant first and then computes the control from the new state, so the
 * voltage it finds drives the following step. The setters write straight into the record and hand
 * back a marker for the trend; several also count real changes in `setupChanges_`. `Save` and
 * `Restore` carry all of this together, so a restored simulation continues from the same point.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "controller.h"
#include "motorfields.h"
#include "numbertext.h"
#include "plant.h"
#include "pointer.h"

namespace pidmodel {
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
    // The plain plant and controller run only when no loop option and no relay is in force; a
    // relay takes precedence over the loop controller.
    const bool classic = options_.Classic() && !relay_;
    try {
        if (classic) {
            StepPlant(state_);
        } else {
            StepPlantWithLoad(state_, options_.loadTorque);
        }
    } catch (const ArithmeticFault& fault) {
        // Either failure returns before the clock moves, so `time_` and `ticks_` count complete
        // steps only. The record is not rolled back: after a control failure the arm has already
        // moved.
        return {StepOutcome::Failure::Plant, fault};
    }
    try {
        if (classic) {
            ComputeControl(state_);
        } else if (relay_) {
            relayDirection_ =
                ComputeRelayControl(state_, options_, loop_, *relay_, relayDirection_);
        } else {
            ComputeLoopControl(state_, options_, loop_);
        }
    } catch (const ArithmeticFault& fault) {
        return {StepOutcome::Failure::Control, fault};
    }
    time_ += state_.IntegrationTime;
    ++ticks_;
    return {};
}

Marker Simulation::SetGain(Gain gain, int value)
{
    const GainField& facts = kGainFields[static_cast<int>(gain)];
    const auto was = state_.*facts.field;
    state_.*facts.field = static_cast<float>(std::clamp(value, kLowestGain, kHighestGain));
    // The comparison adds 1 only when the stored gain differs, so setting the same value again is
    // not counted as a change.
    setupChanges_ += state_.*facts.field != was;
    return Named(facts.event,
                 [&] { return std::string(facts.name) + " " + FormatNumber(state_.*facts.field); });
}

Marker Simulation::SetExactGain(Gain gain, double value)
{
    const GainField& facts = kGainFields[static_cast<int>(gain)];
    const auto single = static_cast<float>(value);
    const auto was = state_.*facts.field;
    // The test is made on the single-precision value: NaN, infinities and negatives become 0, and
    // so does a positive number too small for a float.
    state_.*facts.field = std::isfinite(single) && single > 0.0f ? single : 0.0f;
    setupChanges_ += state_.*facts.field != was;
    return Named(facts.event,
                 [&] { return std::string(facts.name) + " " + FormatNumber(state_.*facts.field); });
}

void Simulation::PlaceArm(float angle, float velocity)
{
    state_.Angle = angle;
    state_.AngularVelocity = velocity;
}

void Simulation::RestAtSetpoint()
{
    PlaceArm(state_.Setpoint, 0.0f);
    // Zero is the fallback: without a motor constant no voltage can hold the arm, and a
    // feedforward that faults may have no usable result.
    state_.AppliedVoltage = 0.0f;
    if (state_.MotorConstant == 0.0f) {
        return;
    }
    try {
        state_.AppliedVoltage = Feedforward(state_);
    } catch (const ArithmeticFault&) {
        state_.AppliedVoltage = 0.0f;
    }
}

Marker Simulation::SetSetpoint(int milliradians)
{
    const int value = std::clamp(milliradians, 0, kHighestSetpointMilliradians);
    Store(state_.Setpoint, value / kMilliradiansPerRadian, ModelField::Setpoint);
    return Named(TrendEvent::Setpoint, [&] { return "Setpoint " + FormatNumber(state_.Setpoint); });
}

Marker Simulation::SetSpringLoad(bool checked)
{
    setupChanges_ += checked != springLoadChecked_;
    springLoadChecked_ = checked;
    // `SpringConstant` keeps the user's value while the spring is off, so checking it again brings
    // the same load back.
    state_.SpringLoad = checked ? state_.SpringConstant : 0.0f;
    return Named(TrendEvent::SpringLoad, [&] { return checked ? "Spring on" : "Spring off"; });
}

Marker Simulation::SetGravityLoad(bool checked)
{
    setupChanges_ += checked != gravityLoadChecked_;
    gravityLoadChecked_ = checked;
    state_.GravityLoad = checked ? kGravityTorque : 0.0f;
    return Named(TrendEvent::GravityLoad, [&] { return checked ? "Gravity on" : "Gravity off"; });
}

std::optional<ModeChange> Simulation::ChooseMode(ControlMode mode)
{
    if (mode == state_.ControlMode) {
        return std::nullopt;
    }
    if (mode == ControlMode::OnOff) {
        EnterOnOffMode(state_);
        return ModeChange{Named(TrendEvent::Mode, [] { return "On/off control"; }), std::nullopt};
    }
    ModeChange change{Named(TrendEvent::Mode, [] { return "Feedback control"; }), std::nullopt};
    try {
        EnterFeedbackMode(state_);
    } catch (const ArithmeticFault& fault) {
        // A fault is handed back inside the change rather than thrown, so the caller still gets
        // the marker of the mode chosen.
        change.fault = fault;
    }
    return change;
}

Marker Simulation::FlipMotorSwitch()
{
    // The caption now showing goes in, and the one returned decides the new switch position.
    motorSwitchOn_ = ToggleMotorSwitch(state_, MotorSwitchCaption()) == kSwitchOnCaption;
    return Named(TrendEvent::MotorSwitch,
                 [&] { return motorSwitchOn_ ? "Motor on" : "Motor off"; });
}

std::optional<Marker> Simulation::SetMotorSwitch(bool on)
{
    if (on == motorSwitchOn_) {
        return std::nullopt;
    }
    return FlipMotorSwitch();
}

void Simulation::RequestFreshFrame()
{
    state_.FreshFrame = 1;
}

int Simulation::SetpointMilliradians() const
{
    // Rounding undoes the single-precision error: 700 mrad is stored as about 0.69999999 rad,
    // which a bare cast would turn into 699.
    return static_cast<int>(std::nearbyint(double{state_.Setpoint} * kMilliradiansPerRadian));
}

Marker Simulation::ApplyMotorProperties(const MotorProperties& p)
{
    // The comparison has to come before the loop, which overwrites the old properties.
    setupChanges_ += !(p == MotorPropertiesOf(state_));
    for (const MotorField& field : MotorFields()) {
        state_.*field.state = p.*field.property;
    }
    // The on/off voltage and the spring load are derived from the properties, so both are
    // refreshed here; otherwise they would keep the old DC voltage and spring constant.
    if (state_.ControlMode == ControlMode::OnOff) {
        state_.OnOffVoltage = motorSwitchOn_ ? state_.DcVoltage : 0.0f;
    }
    state_.SpringLoad = springLoadChecked_ ? state_.SpringConstant : 0.0f;
    return Named(TrendEvent::MotorProperties, [] { return "Motor properties"; });
}

std::optional<int> Simulation::PointAt(float x, float y)
{
    return ScrollValueFromPointer(state_, x, y);
}

std::optional<Marker> Simulation::SetLoopOptions(const LoopOptions& o)
{
    const LoopOptions& was = options_;
    if (o.sensorDelay != was.sensorDelay) {
        // A changed delay starts from a line filled with the present angle, so the controller
        // reads no samples left from the former delay.
        loop_.FillDelayLine(state_.Angle);
    }
    const auto seed = [](const LoopOptions& options) {
        return options.noise ? std::optional(options.noise->seed) : std::nullopt;
    };
    // The noise is seeded again only for a new seed or when it is switched on; changing its other
    // options leaves the sequence running.
    if (seed(o) && seed(o) != seed(was)) {
        loop_.Seed(*seed(o));
    }
    if (o.derivativeFilter && !was.derivativeFilter) {
        // The filter starts from the present derivative term, so switching it on causes no jump
        // from an old value.
        loop_.FilteredDerivative = state_.DerivativeTerm;
    }
    if (o.derivative == DerivativeSource::Measurement && was.derivative != o.derivative) {
        // Both past measurements get the same value, so the first difference between them is zero
        // instead of a spike.
        loop_.LastMeasurement = loop_.MeasurementBeforeLast = -state_.Angle;
    }
    if (was.Classic() && !o.Classic()) {
        loop_.MeasuredAngle = state_.Angle;
        loop_.RequestedVoltage = state_.AppliedVoltage;
    }
    // `was` refers to `options_` itself, so every comparison with it must be done before the
    // assignment below.
    const bool changed = o != was;
    setupChanges_ += o != was;
    options_ = o;
    if (!changed) {
        return std::nullopt;
    }
    return Named(TrendEvent::LoopOptions,
                 [&] { return o.Classic() ? "Classic loop" : "Loop options"; });
}

Marker Simulation::SetRelay(std::optional<RelayControl> relay)
{
    // Only fitting a relay where there was none resets the delay line and the direction; replacing
    // one keeps the direction it had reached.
    if (relay && !relay_) {
        loop_.FillDelayLine(state_.Angle);
        loop_.MeasuredAngle = state_.Angle;
        relayDirection_ = 1.0f;
    }
    relay_ = relay;
    return Named(TrendEvent::Relay, [&] { return relay ? "Relay test on" : "Relay test off"; });
}

Marker Simulation::Kick(float radiansPerSecond)
{
    Store(state_.AngularVelocity, double{state_.AngularVelocity} + radiansPerSecond,
          ModelField::AngularVelocity);
    // Counted after `Store`, so a kick that throws there is not counted. A kick of 0 still is.
    ++setupChanges_;
    return Named(TrendEvent::Kick, [&] {
        return std::string("Kick ") + (radiansPerSecond >= 0.0f ? "+" : "") +
               FormatNumber(radiansPerSecond) + " rad/s";
    });
}

Simulation::Snapshot Simulation::Save() const
{
    // The values are matched to the snapshot's members by position, so their order matters, and a
    // field added here needs its line in `Restore`.
    return {state_,   time_, ticks_, motorSwitchOn_,  springLoadChecked_, gravityLoadChecked_,
            options_, loop_, relay_, relayDirection_, setupChanges_};
}

void Simulation::Restore(const Snapshot& s)
{
    state_ = s.state;
    time_ = s.time;
    ticks_ = s.ticks;
    motorSwitchOn_ = s.motorSwitchOn;
    springLoadChecked_ = s.springLoadChecked;
    gravityLoadChecked_ = s.gravityLoadChecked;
    options_ = s.options;
    loop_.Restore(s.loop);
    relay_ = s.relay;
    relayDirection_ = s.relayDirection;
    setupChanges_ = s.setupChanges;
}

void Simulation::RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark)
{
    state_.LastArmEnd = armEnd;
    state_.LastSetpointMark = setpointMark;
    // A request for a fresh frame stays up until a drawing is remembered here.
    state_.FreshFrame = 0;
}

}  // namespace pidmodel
