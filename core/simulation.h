// The simulation: the model record with model time and the facts the user's
// controls set, advanced one tick at a time by `Step` and changed only by
// one command per user action. Copies are cheap: no recorder, no drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "arithmeticfault.h"
#include "loop.h"
#include "marker.h"
#include "modelstate.h"

namespace pidmodel {

/// The three gains, in the order of their scroll bars.
enum class Gain { Proportional, Integral, Derivative };

/// A gain, listed once: the files, the window, the markers and the model
/// record read it from here.
struct GainField {
    const char* key;           ///< in the files and on its bar's caption: "Proportional"
    const char* name;          ///< in markers and labels: "Kp"
    float ModelState::*field;  ///< where the record keeps it
    TrendEvent event;          ///< the marker its change leaves
};

/// The three gains, in `Gain` order.
inline constexpr GainField kGainFields[] = {
    {"Proportional", "Kp", &ModelState::ProportionalGain, TrendEvent::ProportionalGain},
    {"Integral", "Ki", &ModelState::IntegralGain, TrendEvent::IntegralGain},
    {"Derivative", "Kd", &ModelState::DerivativeGain, TrendEvent::DerivativeGain},
};

/// Range of a gain, whole numbers.
inline constexpr int kLowestGain = 0;
inline constexpr int kHighestGain = 50;
/// The setpoint's range in whole mrad: 0 to 10 rad.
inline constexpr int kHighestSetpointMilliradians = 10000;
inline constexpr double kMilliradiansPerRadian = 1000.0;
/// The gravity coefficient in force while "Gravity Load" is checked, torque.
inline constexpr float kGravityTorque = 5.0f;

/// How one tick ended.
struct StepOutcome {
    enum class Failure { None, Plant, Control };
    Failure failed = Failure::None;
    std::optional<ArithmeticFault> fault;  ///< what failed, if anything

    /// The arm moved: the tick's picture can be drawn.
    [[nodiscard]] bool Drawable() const { return failed != Failure::Plant; }
    /// Both steps ran: model time advanced.
    [[nodiscard]] bool Complete() const { return failed == Failure::None; }
};

/// The result of choosing a control mode.
struct ModeChange {
    Marker marker;
    /// Set when entering feedback failed; the mode has changed all the same.
    std::optional<ArithmeticFault> fault;
};

class Simulation {
public:
    /// Everything a tick depends on, but for the noise generator's state,
    /// which `Restore` rebuilds from its seed and draws: about 450 bytes.
    struct Snapshot {
        ModelState state;
        double time = 0.0;
        std::uint64_t ticks = 0;
        bool motorSwitchOn = true;
        bool springLoadChecked = false;
        bool gravityLoadChecked = false;
        LoopOptions options;
        LoopMemory loop;
        std::optional<RelayControl> relay;
        float relayDirection = 1.0f;
        std::uint32_t setupChanges = 0;
    };

    /// The start-up state: `StartUp`'s defaults, model time 0, the motor
    /// switch on and both load boxes unchecked.
    Simulation();

    [[nodiscard]] const ModelState& State() const { return state_; }
    /// The setpoint bar's value: the setpoint in whole mrad.
    [[nodiscard]] int SetpointMilliradians() const;

    /// Model time, s: the sum of `IntegrationTime` over the ticks that ran
    /// to their end.
    [[nodiscard]] double Time() const { return time_; }
    /// Ticks that ran to their end.
    [[nodiscard]] std::uint64_t Ticks() const { return ticks_; }
    [[nodiscard]] bool MotorSwitchOn() const { return motorSwitchOn_; }
    /// The switch button's caption: "TURN OFF" while on, "TURN ON" while off.
    [[nodiscard]] std::string_view MotorSwitchCaption() const;
    [[nodiscard]] bool SpringLoadChecked() const { return springLoadChecked_; }
    [[nodiscard]] bool GravityLoadChecked() const { return gravityLoadChecked_; }
    /// How many times a gain, a load, the motor characteristics or the load
    /// torque changed, or a kick came: a step response measured across such
    /// a change would mix two experiments, so its measurement ends there.
    [[nodiscard]] std::uint32_t SetupChanges() const { return setupChanges_; }

    /// The model part of one tick: the plant step, then the control step.
    /// A failing step stops the tick there; after a failing control step the
    /// arm has moved and the tick's picture can still be drawn.
    StepOutcome Step();

    /// Sets a gain to `value`, a whole number clamped to 0 to 50 (V/rad for Kp).
    Marker SetGain(Gain gain, int value);
    /// Sets a gain to `value` rounded once to single, any value from 0 up (a
    /// rule's exact gain, or a search beyond the scroll bars); a value below
    /// 0 or not finite counts as 0. The window's gains are whole (`SetGain`).
    Marker SetExactGain(Gain gain, double value);
    /// Puts the arm at `angle` (rad) moving at `velocity` (rad/s), as a
    /// scenario's start or an experiment places it before its setup.
    void PlaceArm(float angle, float velocity);
    /// Puts the arm at rest at the setpoint with the voltage that holds it
    /// there applied (the load feedforward of the setpoint, 0 without loads
    /// or motor constant), whatever the controller held before: where an
    /// experiment that replaces the controller starts. A holding voltage
    /// beyond the single range leaves 0; the experiment's first tick faults.
    void RestAtSetpoint();
    /// Sets the setpoint to `milliradians` / 1000 rad, clamped to 0 to 10000.
    Marker SetSetpoint(int milliradians);
    /// Checks or unchecks "Spring Load": the spring coefficient in force is
    /// `SpringConstant` (torque per rad) while checked, else 0.
    Marker SetSpringLoad(bool checked);
    /// Checks or unchecks "Gravity Load": 5 torque units while checked, else 0.
    Marker SetGravityLoad(bool checked);
    /// Chooses a control mode; choosing the mode in force does nothing.
    /// Entering feedback stops the arm and takes whole turns off the angle.
    std::optional<ModeChange> ChooseMode(ControlMode mode);
    /// Flips the on/off motor switch (allowed in either mode).
    Marker FlipMotorSwitch();
    /// Sets the motor switch; setting the state it has does nothing.
    std::optional<Marker> SetMotorSwitch(bool on);
    /// The next tick draws a fresh picture on a cleared canvas, erasing
    /// nothing: after the motor dialog opened, an opening or a branch.
    void RequestFreshFrame();
    /// "Accept": stores the six characteristics, then the on/off source (in
    /// on/off mode: the DC voltage while the switch is on, else 0 V) and the
    /// spring coefficient in force.
    Marker ApplyMotorProperties(const MotorProperties& properties);
    /// A pointer press or drag at logical (x, y): the setpoint scroll value
    /// (mrad) the pointer gives inside the arena, else nothing. Throws
    /// `ArithmeticFault` when the conversion fails.
    std::optional<int> PointAt(float x, float y);
    /// Sets the loop options; returns the marker, or nothing when nothing
    /// changed. A new delay starts from the angle now, a new noise seed
    /// restarts the generator, a new filter starts from the D term now.
    std::optional<Marker> SetLoopOptions(const LoopOptions& options);
    /// Closes the loop with a relay instead of the controller (the relay
    /// experiment, played on the arm), or gives it back with nothing.
    Marker SetRelay(std::optional<RelayControl> relay);
    [[nodiscard]] const std::optional<RelayControl>& Relay() const { return relay_; }
    /// The relay's direction after the latest tick: +1 or −1.
    [[nodiscard]] float RelayDirection() const { return relayDirection_; }
    /// A kick: the angular velocity changes at once by `radiansPerSecond`.
    Marker Kick(float radiansPerSecond);
    /// Whether the markers the commands return carry their labels, the text
    /// the trend shows (on by default). Experiments run by the thousand,
    /// whose markers nobody sees, leave them empty and spend no number text.
    void SetMarkerLabels(bool on) { markerLabels_ = on; }
    [[nodiscard]] const LoopOptions& Options() const { return options_; }
    /// What the loop options keep: the measured angle, the requested voltage, ...
    [[nodiscard]] const LoopState& Loop() const { return loop_; }

    /// The simulation as it is now, to come back to.
    [[nodiscard]] Snapshot Save() const;
    /// Goes back to `snapshot` exactly: the model, controller memory, loop
    /// options, the noise generator's place, everything; ticks run from there
    /// as they ran from it before.
    void Restore(const Snapshot& snapshot);

    /// What the scene drew this tick: the arm end and the mark's inner end,
    /// logical units. The next tick erases them, and may erase again.
    void RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark);

private:
    // A marker of `event`, labelled with what `label` gives where labels are kept.
    template <typename Label>
    [[nodiscard]] Marker Named(TrendEvent event, const Label& label) const
    {
        return {event, markerLabels_ ? std::string(label()) : std::string()};
    }

    // Tests set states no command reaches (a run-away angle, say) through
    // this, and only they: the program writes through the commands.
    friend struct SimulationTestAccess;

    ModelState state_;
    double time_ = 0.0;
    std::uint64_t ticks_ = 0;
    bool motorSwitchOn_ = true;
    bool springLoadChecked_ = false;
    bool gravityLoadChecked_ = false;
    LoopOptions options_;
    LoopState loop_;
    std::optional<RelayControl> relay_;
    float relayDirection_ = 1.0f;
    std::uint32_t setupChanges_ = 0;
    bool markerLabels_ = true;
};

}  // namespace pidmodel
