// Scenario files: a starting setup and a timeline of changes, each stated as
// the user's controls would make it, in JSON.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/arithmeticfault.h"
#include "core/marker.h"
#include "core/simulation.h"

namespace pidmodel {

/// Motor characteristics a scenario sets; the absent ones stay as they are.
struct MotorChange {
    std::optional<float> InertialMoment;
    std::optional<float> FrictionConstant;
    std::optional<float> SpringConstant;
    std::optional<float> DcVoltage;
    std::optional<float> IntegrationTime;
    std::optional<float> MotorConstant;

    /// `properties` with the characteristics this change sets.
    [[nodiscard]] MotorProperties Over(MotorProperties properties) const;
};

/// Loop options a scenario sets; the absent ones stay as they are, and a
/// `null` limit, filter, tracking time or noise turns that option off.
struct LoopChange {
    std::optional<std::optional<float>> voltageLimit;
    std::optional<AntiWindup> antiWindup;
    std::optional<std::optional<float>> backCalculationTime;
    std::optional<DerivativeSource> derivative;
    std::optional<std::optional<float>> derivativeFilter;
    std::optional<bool> feedforward;
    std::optional<std::optional<SensorNoise>> noise;
    std::optional<int> sensorDelay;
    std::optional<float> loadTorque;

    /// `options` with the options this change sets.
    [[nodiscard]] LoopOptions Over(LoopOptions options) const;
};

/// What a scenario changes at one moment: each part as one user action.
struct ScenarioChange {
    std::optional<MotorChange> motor;         ///< "Accept" with the others unchanged
    std::optional<bool> springLoad;           ///< "Spring Load" checked
    std::optional<bool> gravityLoad;          ///< "Gravity Load" checked
    std::optional<int> gains[3];              ///< by `Gain`, whole numbers 0 to 50
    std::optional<int> setpointMilliradians;  ///< the setpoint bar's value, 0 to 10000
    std::optional<ControlMode> mode;
    std::optional<bool> motorSwitch;  ///< on; setting the state it has does nothing
    std::optional<LoopChange> loop;   ///< loop options
    std::optional<float> kick;        ///< rad/s added to the angular velocity at once

    [[nodiscard]] bool SetsGain(Gain gain) const { return gains[int(gain)].has_value(); }
};

/// A change placed after a number of ticks or at a model time.
struct ScenarioEvent {
    std::optional<std::uint64_t> tick;  ///< applied after this many ticks have run
    std::optional<double> at;  ///< s: at the first tick boundary at or past this model time
    ScenarioChange change;
};

/// Where the arm starts, applied to the start-up state before the setup.
struct ScenarioStart {
    std::optional<float> Angle;            ///< rad
    std::optional<float> AngularVelocity;  ///< rad/s
};

/// What a challenge lets the student change.
enum class ChallengeAllows { Gains, GainsAndLoop };

/// An exercise: a task, the goals its step response must meet, and what the
/// student may change. The scenario around it is the experiment.
struct Challenge {
    std::string title;
    std::string task;
    /// Upper limits under the `--metrics` key names, in the file's order;
    /// the steady-state error is limited in magnitude.
    std::vector<std::pair<std::string, double>> goals;
    ChallengeAllows allows = ChallengeAllows::Gains;
    bool hideMotor = false;  ///< the dialog and the CSV do not show the motor properties
    double seconds = 10.0;   ///< how long the experiment runs, s of model time
};

/// The goal keys a challenge may limit: the `--metrics` figures.
const std::vector<std::string>& ChallengeGoalKeys();

struct Scenario {
    ScenarioStart start;
    ScenarioChange setup;
    std::vector<ScenarioEvent> events;  ///< in the order of the file
    std::optional<Challenge> challenge;
};

/// A scenario, or why it could not be read.
struct ScenarioRead {
    std::optional<Scenario> scenario;
    QString error;  ///< "FILE:LINE:COLUMN: ..." or "PATH: ...", when there is no scenario
};

/// Reads scenario JSON text; `fileName` names it in syntax errors. Every key
/// is optional; unknown keys and wrong values are errors naming their path.
ScenarioRead ReadScenario(const QByteArray& json, const QString& fileName);
/// The largest scenario file read, bytes: 16 MiB.
inline constexpr qint64 kMostScenarioBytes = qint64{16} << 20;

/// Reads the scenario file at `path`: a regular file or a pipe (so that
/// /dev/stdin and a shell's <(...) work) of at most `kMostScenarioBytes`.
/// A device, a folder or a larger file is refused with its reason.
ScenarioRead ReadScenarioFile(const QString& path);

/// The setup `simulation` is in, as a scenario with no events: the motor
/// characteristics, loads, gains, setpoint, mode and motor switch.
Scenario SetupOf(const Simulation& simulation);
/// The scenario as JSON text that `ReadScenario` reads back.
QByteArray ScenarioJson(const Scenario& scenario);

/// What applying a change did.
struct AppliedChange {
    std::vector<Marker> markers;               ///< one for each action taken
    std::optional<ArithmeticFault> fault;      ///< choosing feedback failed (the mode changed)
    std::optional<ArithmeticFault> kickFault;  ///< the kick overflowed the angular velocity
};

/// Puts the arm where `start` says, at rest unless a velocity is given.
void ApplyStart(Simulation& simulation, const ScenarioStart& start);

/// Applies `change` in the order a user would click it: motor
/// characteristics ("Accept"), loads, gains, setpoint, mode, motor switch,
/// then the loop options and the kick.
AppliedChange ApplyChange(Simulation& simulation, const ScenarioChange& change);

/// Hands out a scenario's events as their moments come, counting ticks and
/// model time from the moment it starts.
class ScenarioPlayer {
public:
    ScenarioPlayer() = default;
    /// Starts `events` at the simulation's current tick and model time.
    ScenarioPlayer(std::vector<ScenarioEvent> events, const Simulation& simulation);

    /// The changes due at the tick boundary `simulation` is at, in file
    /// order; each event is handed out once.
    std::vector<ScenarioChange> Due(const Simulation& simulation);
    /// Events not yet handed out.
    [[nodiscard]] std::size_t Pending() const;

private:
    std::vector<ScenarioEvent> events_;
    std::vector<bool> played_;
    std::uint64_t startTick_ = 0;
    double startTime_ = 0.0;
};

}  // namespace pidmodel
