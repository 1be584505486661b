// Scenario files: a starting setup and a timeline of changes, each stated as
// the user's controls would make it, in JSON.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/change.h"
#include "core/disturbance.h"
#include "core/goal.h"
#include "core/scenarioplayer.h"
#include "core/simulation.h"
#include "scenario/boundedread.h"

namespace pidmodel {

/// What a challenge lets the student change.
enum class ChallengeAllows { Gains, GainsAndLoop };

/// An exercise: a task, the goals its step response must meet, and what the
/// student may change. The scenario around it is the experiment.
struct Challenge {
    std::string title;
    std::string task;
    /// Limits under the `--metrics` key names, in the order of those keys;
    /// the steady-state error is limited in magnitude.
    std::vector<Goal> goals;
    ChallengeAllows allows = ChallengeAllows::Gains;
    bool hideMotor = false;  ///< the dialog and the CSV do not show the motor properties
    /// `"unlimitedVoltage": true`: the task is about the model, which applies
    /// any voltage, and not about the motor as built (see `AsBuilt`).
    bool unlimitedVoltage = false;
    double seconds = 10.0;  ///< how long the experiment runs, s of model time
    /// Of the file's experiment (see `ChallengeDigest`): what an answer to
    /// it names, to be told apart from an answer to another experiment.
    std::string digest;
};

/// Who handed an answer in, and which challenge it answers.
struct AnswerTag {
    std::string student;
    std::string challenge;  ///< the challenge's title, as the student saw it
    std::string digest;     ///< its experiment's `ChallengeDigest`
};

/// The goal keys a challenge may limit: the `--metrics` figures.
const std::vector<std::string>& ChallengeGoalKeys();

struct Scenario {
    ArmStart start;
    Change setup;
    std::vector<ScenarioEvent> events;  ///< in the order of the file
    std::optional<Challenge> challenge;
    /// `"experiment": "disturbance"`: the run is disturbed, and measured for it too.
    std::optional<Disturbance> disturbance;
    /// An answer's tag (`"answer"`): nothing for the run, what grading checks.
    std::optional<AnswerTag> answer;
};

/// The digest of a challenge file's experiment: the SHA-256, in hex, of its
/// JSON in a canonical form (compact, keys sorted) without the challenge's
/// "title" and "task", so that a changed experiment is told apart from the
/// one handed out and a corrected typo in the task is not.
std::string ChallengeDigest(QJsonObject root);

/// The motor as built: `scenario`'s setup with a voltage limit at its DC
/// voltage (the file's, or the start-up 9 V), exactly the limit the Tune
/// tab's "Limit the voltage to the DC voltage" sets, where the setup sets no
/// limit of its own and the DC voltage is above 0. A task is about the motor
/// its setup describes: a challenge is read so, unless it says
/// `"unlimitedVoltage": true`, and so are a lesson's try-it and search pages.
void AsBuilt(Scenario& scenario);

/// A scenario, or why it could not be read.
struct ScenarioRead {
    std::optional<Scenario> scenario;
    QString error;  ///< "FILE:LINE:COLUMN: ..." or "FILE: PATH: ...", when there is no scenario
};

/// Reads scenario JSON text; `fileName` begins every error, so that a message
/// about one of two files says which. Every key is optional; unknown keys and
/// wrong values are errors naming their path: "FILE: gains.Proportional: …".
ScenarioRead ReadScenario(const QByteArray& json, const QString& fileName);
/// The scenario object `value` at `path` of a larger file (a lesson's page):
/// read as `ReadScenario` reads a file's, each error a `ReadError` naming
/// its path from the file's top ("pages[1].scenario.gains.Proportional: …").
Scenario ReadScenarioAt(const QJsonValue& value, const QString& path);
/// The challenge object `value` at `path`, as a scenario's "challenge" is
/// read; errors as for `ReadScenarioAt`.
Challenge ReadChallengeAt(const QJsonValue& value, const QString& path);
/// The goals of the object `value` at `path`, in the order of `keys`: under
/// each key an upper limit, or an object with "max", "min" or both; errors
/// as for `ReadScenarioAt`.
std::vector<Goal> ReadGoalsAt(const QJsonValue& value, const QString& path,
                              const std::vector<std::string>& keys);
/// The largest scenario file read, bytes: 16 MiB.
inline constexpr qint64 kMostScenarioBytes = qint64{16} << 20;

/// The ending the desktop knows scenario files by (the MIME type
/// application/x-pid-scenario+json); any other name opens as well.
inline constexpr const char* kScenarioSuffix = ".pidscenario.json";

/// Reads the scenario file at `path`: a regular file or a pipe (so that
/// /dev/stdin and a shell's <(...) work) of at most `kMostScenarioBytes`.
/// A device, a folder, a larger file or one that waits for data instead of
/// giving it (/proc/kmsg) is refused with its reason.
ScenarioRead ReadScenarioFile(const QString& path);
/// The bytes of the file at `path`, read as a scenario file is (a regular
/// file or, where `kinds` allows, a pipe, at most `kMostScenarioBytes`), or
/// why not, naming the path.
std::optional<QString> ReadScenarioBytes(const QString& path, QByteArray& bytes,
                                         FileKinds kinds = FileKinds::RegularOrPipe);

/// Goals, or why they could not be read.
struct GoalsRead {
    std::optional<std::vector<Goal>> goals;
    QString error;
};

/// Reads a goals file as a scenario file is read: one JSON object whose keys,
/// among `keys`, each hold an upper limit from 0 up, or an object with
/// "max" (an upper limit) and "min" (a lower one, any finite number). The
/// goals come in the order of `keys`.
GoalsRead ReadGoalsFile(const QString& path, const std::vector<std::string>& keys);

/// The simulation `scenario` starts in: the start-up setup, then its start
/// and its setup, as `--run` and the window open it (its events not played).
Simulation StartOf(const Scenario& scenario);

/// The setup `simulation` is in, as a scenario with no events: the motor
/// characteristics, loads, gains, setpoint, mode and motor switch.
Scenario ScenarioOf(const Simulation& simulation);
/// The scenario as JSON text that `ReadScenario` reads back.
QByteArray ScenarioJson(const Scenario& scenario);

}  // namespace pidmodel
