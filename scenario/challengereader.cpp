// Reading a challenge and its goals: every key and limit checked, each error
// naming its place from the file's top.
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "core/figures.h"
#include "core/numbertext.h"
#include "scenario/boundedread.h"
#include "scenario/jsonread.h"
#include "scenario/jsonscan.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

// One limit: a number from 0 up for "max" (or a bare number), any finite
// number for "min".
double ReadLimit(const QJsonValue& value, const QString& path, bool atLeast)
{
    // ReadNumber has already refused anything but a number, so only the range is left to check. A
    // limit of -5 is refused as a "max" but accepted as a "min".
    const double limit = ReadNumber(value, path);
    if (!std::isfinite(limit) || (!atLeast && !(limit >= 0.0))) {
        Fail(path,
             AsWritten(value) + (atLeast ? " is not a finite limit" : " is not a limit from 0 up"));
    }
    return limit;
}

}  // namespace

// Turns each key present into one Goal, or into two where it has both bounds, the "max" before the
// "min". Any fault in the file leaves as a ReadError, so a caller gets the full list or none.
std::vector<Goal> ReadGoalsAt(const QJsonValue& value, const QString& path,
                              const std::vector<std::string>& keys)
{
    const QJsonObject goals = ObjectAt(value, path);
    QStringList names;
    for (const std::string& key : keys) {
        names << QString::fromStdString(key);
    }
    // Unknown keys must be refused here, because the loop below looks up just the allowed names
    // and would pass over a misspelt one in silence.
    CheckKeys(goals, path, names);
    if (goals.isEmpty()) {
        Fail(path, "names no goal");
    }
    std::vector<Goal> read;
    // Walking the allowed names, not the object, gives the goals the order of `keys`, whatever
    // order the file has.
    for (const QString& key : names) {
        if (!goals.contains(key)) {
            continue;
        }
        const QString at = Join(path, key);
        if (!goals[key].isObject()) {
            // A bare number is a "max". A text, a list or null also lands here, and ReadNumber
            // refuses it.
            read.push_back({key.toStdString(), ReadLimit(goals[key], at, false), false});
            continue;
        }
        const QJsonObject bounds = goals[key].toObject();
        CheckKeys(bounds, at, {"max", "min"});
        if (bounds.isEmpty()) {
            Fail(at, "names neither \"max\" nor \"min\"");
        }
        std::optional<double> limits[2];  // max, min
        // The flag doubles as the index: false reads "max" into limits[0], true reads "min" into
        // limits[1].
        for (const bool atLeast : {false, true}) {
            const QString bound = atLeast ? "min" : "max";
            if (bounds.contains(bound)) {
                limits[atLeast] = ReadLimit(bounds[bound], Join(at, bound), atLeast);
                read.push_back({key.toStdString(), *limits[atLeast], atLeast});
            }
        }
        // Equal bounds pass, so a max of 10 with a min of 10 is accepted, while a min of 12 over a
        // max of 10 is refused.
        if (limits[0] && limits[1] && *limits[1] > *limits[0]) {
            Fail(at, QString::fromStdString("min " + ExactText(*limits[1]) + " is above max " +
                                            ExactText(*limits[0])));
        }
    }
    return read;
}

// An optional key that is absent leaves the default of its Challenge member in place. The goals
// are the one required key.
Challenge ReadChallengeAt(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path,
              {"title", "task", "goals", "allow", "hideMotor", "seconds", "unlimitedVoltage"});
    Challenge challenge;
    if (object.contains("title")) {
        challenge.title = ReadText(object["title"], Join(path, "title")).toStdString();
    }
    if (object.contains("task")) {
        challenge.task = ReadText(object["task"], Join(path, "task")).toStdString();
    }
    if (object.contains("allow")) {
        challenge.allows =
            ReadChoice(object["allow"], Join(path, "allow"), "gains", ChallengeAllows::Gains,
                       "gainsAndLoop", ChallengeAllows::GainsAndLoop);
    }
    if (object.contains("hideMotor")) {
        challenge.hideMotor = ReadBool(object["hideMotor"], Join(path, "hideMotor"));
    }
    if (object.contains("unlimitedVoltage")) {
        challenge.unlimitedVoltage =
            ReadBool(object["unlimitedVoltage"], Join(path, "unlimitedVoltage"));
    }
    if (object.contains("seconds")) {
        challenge.seconds = ReadNumber(object["seconds"], Join(path, "seconds"));
        // Written as a negated range so that a NaN would fail too. 3600 is accepted, 0 is not.
        if (!(challenge.seconds > 0.0 && challenge.seconds <= 3600.0)) {
            Fail(Join(path, "seconds"),
                 AsWritten(object["seconds"]) + " is not a length above 0, at most 3600 s");
        }
    }
    // With no "goals" key the lookup gives an undefined value, which ObjectAt refuses with
    // "expected an object, got nothing".
    challenge.goals = ReadGoalsAt(object["goals"], Join(path, "goals"), ChallengeGoalKeys());
    return challenge;
}

// Gives the loop a voltage limit equal to the motor's DC voltage, or to kStartDcVoltage where the
// scenario sets none. A limit the file states itself is kept.
void AsBuilt(Scenario& scenario)
{
    Change& setup = scenario.setup;
    if (setup.loop && setup.loop->voltageLimit) {
        return;  // the file's own, a limit or null for none
    }
    const float dc =
        setup.motor && setup.motor->DcVoltage ? *setup.motor->DcVoltage : kStartDcVoltage;
    // A zero, negative or NaN voltage cannot serve as a limit, so the scenario stays as it was.
    if (!(dc > 0.0f)) {
        return;
    }
    // The loop settings may be absent, and must exist before the limit is stored in them.
    if (!setup.loop) {
        setup.loop.emplace();
    }
    setup.loop->voltageLimit = std::optional<float>(dc);
}

// The list is built on the first call and kept for the program's life, so the reference stays
// valid.
const std::vector<std::string>& ChallengeGoalKeys()
{
    static const std::vector<std::string> keys = FigureKeys(&Figure::goal);
    return keys;
}

// Here the exceptions of the readers end: the caller gets either the goals or a message, and no
// ReadError passes through.
GoalsRead ReadGoalsFile(const QString& path, const std::vector<std::string>& keys)
{
    QByteArray bytes;
    if (const auto error = ReadScenarioBytes(path, bytes)) {
        return {std::nullopt, *error};
    }
    QString error;
    const auto root = ParseObject(bytes, path, error, " of goals");
    if (!root) {
        return {std::nullopt, error};
    }
    try {
        // The empty path makes messages start at the goal's key, to which the handler below adds
        // the file's name.
        return {ReadGoalsAt(*root, {}, keys), {}};
    } catch (const ReadError& error) {
        return {std::nullopt, path + ": " + error.message};
    }
}

}  // namespace pidmodel
