/*
 * Reads scenario JSON into a Scenario by descending the object tree, each reader taking a value
 * and the path that names it in a message. Objects have their keys checked against an allowed list
 * before their values are read. A refusal through Fail leaves the descent as a ReadError, which
 * ReadScenario turns into the error text of its result. The setup's keys sit at the top level
 * beside "events", so ReadChange serves both the whole file and each single event. Keys left out
 * stay empty optionals or keep their defaults, so a change touches only what it names.
 */
#include "scenario/jsonread.h"
#include "scenario/scenario.h"
#include "scenario/scenariokeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/numbertext.h"

namespace pidmodel {
namespace {

// A gain must be whole and within the bar's bounds; both are tested on the double, before the
// cast, so that nothing is cut off silently. 2.5 is refused as not whole, while 60 passes that
// test and is refused by the range.
int ReadGain(const QJsonValue& value, const QString& path)
{
    const double gain = ReadNumber(value, path);
    if (gain != std::floor(gain)) {
        Fail(path, AsWritten(value) + " is not a whole number");
    }
    if (gain < kLowestGain || gain > kHighestGain) {
        Fail(path, AsWritten(value) + " is outside 0 to 50");
    }
    return static_cast<int>(gain);
}

// The setpoint bar's value for a setpoint in rad: whole mrad, ties to even.
int ReadSetpoint(const QJsonValue& value, const QString& path)
{
    // Rounding to whole mrad comes before the range test, so a setpoint a fraction of a mrad
    // outside still counts as the end of the bar: -0.0004 rad becomes -0.4 mrad, rounds to zero
    // and is accepted. A tie such as 0.0125 rad, 12.5 mrad, gives 12.
    const double milliradians = std::nearbyint(ReadNumber(value, path) * kMilliradiansPerRadian);
    if (!(milliradians >= 0.0 && milliradians <= kHighestSetpointMilliradians)) {
        Fail(path, AsWritten(value) + " is outside 0 to 10 rad");
    }
    return static_cast<int>(milliradians);
}

// The range is tested on the single, since that is the number the simulation gets, not on the
// double in the file. The message speaks only of 0, so it fits a range whose one limit is to be
// above it.
float ReadPositive(const QJsonValue& value, const QString& path, const NumberRange& range)
{
    const float number = ReadSingle(value, path);
    if (!range.Holds(number)) {
        Fail(path, AsWritten(value) + " must be above 0");
    }
    return number;
}

// A positive single, or null for the option off.
std::optional<float> ReadPositiveOrNull(const QJsonValue& value, const QString& path,
                                        const NumberRange& range)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    return ReadPositive(value, path, range);
}

// Wholeness is not tested here but left to `range`, so a caller must pass a range that holds whole
// numbers only. `described` ends the message, as in "from 0 up". The result stays a double, and
// the caller casts it to its own type once the bounds are known to hold.
double ReadWholeNumber(const QJsonValue& value, const QString& path, const NumberRange& range,
                       const QString& described)
{
    const double number = ReadNumber(value, path);
    if (!range.Holds(number)) {
        Fail(path, AsWritten(value) + " is not a whole number " + described);
    }
    return number;
}

// An object with a required "sigma" and an optional "seed"; without a seed the one SensorNoise
// starts with stays. Zero is a valid sigma, only values below it are refused.
SensorNoise ReadNoise(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path, {"sigma", "seed"});
    SensorNoise noise;
    if (!object.contains("sigma")) {
        Fail(path, "needs \"sigma\" (rad)");
    }
    noise.sigma = ReadSingle(object["sigma"], Join(path, "sigma"));
    if (!kNoiseSigmaRange.Holds(noise.sigma)) {
        Fail(Join(path, "sigma"), AsWritten(object["sigma"]) + " is below 0");
    }
    if (object.contains("seed")) {
        // Casting a double to an unsigned integer is undefined when the value does not fit, so the
        // range check inside ReadWholeNumber has to come first.
        noise.seed = static_cast<std::uint64_t>(
            ReadWholeNumber(object["seed"], Join(path, "seed"), kNoiseSeedRange, "from 0 up"));
    }
    return noise;
}

// Each kind of loop option's value, read into its member of `LoopChange`.
void ReadInto(std::optional<std::optional<float>>& into, const QJsonValue& value,
              const QString& path, const NumberRange* range)
{
    // The outer optional says whether the file names the option, the inner one whether it is on. A
    // null in the file therefore gives a filled outer optional with an empty inner one, which is
    // different from a missing key.
    into = ReadPositiveOrNull(value, path, *range);
}

// `range` is dereferenced without a test here and in the overloads for whole numbers and for
// options that can be off, so a loop field of these types needs a range in its table entry. The
// switch, noise and choice overloads ignore it.
void ReadInto(std::optional<float>& into, const QJsonValue& value, const QString& path,
              const NumberRange* range)
{
    const float number = ReadSingle(value, path);
    if (!range->Holds(number)) {
        Fail(path, AsWritten(value) + " is outside the range of the option");
    }
    into = number;
}

// The field's own bounds are put into the message, and they must lie within int for the cast to be
// defined.
void ReadInto(std::optional<int>& into, const QJsonValue& value, const QString& path,
              const NumberRange* range)
{
    into = static_cast<int>(ReadWholeNumber(
        value, path, *range, QString("from %1 to %2").arg(range->lowest).arg(range->highest)));
}

void ReadInto(std::optional<bool>& into, const QJsonValue& value, const QString& path,
              const NumberRange*)
{
    into = ReadBool(value, path);
}

void ReadInto(std::optional<std::optional<SensorNoise>>& into, const QJsonValue& value,
              const QString& path, const NumberRange*)
{
    // The empty value is spelled as an optional of SensorNoise on purpose: assigning a bare
    // std::nullopt to `into` would empty the outer optional and read as "not named" instead of
    // "off".
    into = value.isNull() ? std::optional<SensorNoise>() : std::optional(ReadNoise(value, path));
}

// A choice among `names`, by its index.
template <class Choice, std::size_t count>
void ReadChoiceInto(std::optional<Choice>& into, const QJsonValue& value, const QString& path,
                    const char* const (&names)[count])
{
    QStringList quoted;
    for (std::size_t i = 0; i < count; ++i) {
        // The comparison is of JSON values, so type, spelling and case must all match; a number is
        // not taken as an index.
        if (value == QJsonValue(names[i])) {
            // The position in `names` becomes the enumerator's value, so the name table must keep
            // the order of the enumerators.
            into = static_cast<Choice>(i);
            return;
        }
        quoted << QString("\"%1\"").arg(names[i]);
    }
    // Reached only when nothing matched, so `quoted` holds all the names. The last is taken off to
    // be joined with "or": two names a and b give: expected "a" or "b".
    const QString last = quoted.takeLast();
    Fail(path, "expected " + quoted.join(", ") + " or " + last + ", got " + AsWritten(value));
}

void ReadInto(std::optional<AntiWindup>& into, const QJsonValue& value, const QString& path,
              const NumberRange*)
{
    ReadChoiceInto(into, value, path, kAntiWindupNames);
}

void ReadInto(std::optional<DerivativeSource>& into, const QJsonValue& value, const QString& path,
              const NumberRange*)
{
    ReadChoiceInto(into, value, path, kDerivativeNames);
}

// Walks the core's field table twice, first to collect the allowed keys and then to read those
// present. The type of each member picks the ReadInto overload at compile time, so a new field in
// the table is read without a change here, provided its type has an overload.
LoopChange ReadLoop(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = ObjectAt(value, path);
    QStringList keys;
    VisitLoopFields(
        [&](const char* key, const char*, auto, auto, const NumberRange*) { keys << key; });
    CheckKeys(object, path, keys);
    LoopChange loop;
    VisitLoopFields([&](const char* key, const char*, auto, auto member, const NumberRange* range) {
        if (object.contains(key)) {
            ReadInto(loop.*member, object[key], Join(path, key), range);
        }
    });
    return loop;
}

// Works from the motor's field table as ReadLoop does from the loop's, each entry holding the
// pointer to the member it fills. An IntegrationTime of exactly 0 is let through, only a negative
// one is refused.
MotorChange ReadMotor(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = ObjectAt(value, path);
    QStringList keys;
    for (const MotorField& field : MotorFields()) {
        keys << QString::fromUtf8(field.key);
    }
    CheckKeys(object, path, keys);
    MotorChange motor;
    for (const MotorField& field : MotorFields()) {
        const QString key = QString::fromUtf8(field.key);
        if (object.contains(key)) {
            motor.*field.change = ReadSingle(object[key], Join(path, key));
        }
    }
    // A tick cannot run model time backwards: no figure could mean anything.
    if (motor.IntegrationTime && *motor.IntegrationTime < 0.0f) {
        Fail(Join(path, "IntegrationTime"),
             QString::fromStdString(FormatNumber(*motor.IntegrationTime)) +
                 " is below 0: a tick cannot run model time backwards");
    }
    return motor;
}

void ReadGains(const QJsonValue& value, const QString& path, Change& change)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path, {kGainFields[0].key, kGainFields[1].key, kGainFields[2].key});
    // The key list above and the loop below are written for three gains; a fourth in the table
    // stops the build here instead of being refused or skipped at run time.
    static_assert(std::size(kGainFields) == 3);
    for (int i = 0; i < 3; ++i) {
        if (object.contains(kGainFields[i].key)) {
            change.gains[i] = ReadGain(object[kGainFields[i].key], Join(path, kGainFields[i].key));
        }
    }
}

// Does not check for unknown keys, because the object may also hold the caller's own, such as
// "tick" or "events"; the caller must have run CheckKeys on it with ChangeKeysAnd.
Change ReadChange(const QJsonObject& object, const QString& path)
{
    Change change;
    const auto has = [&](const char* key) { return object.contains(key); };
    const auto at = [&](const char* key) { return Join(path, key); };
    if (has("motor")) {
        change.motor = ReadMotor(object["motor"], at("motor"));
    }
    if (has("gains")) {
        ReadGains(object["gains"], at("gains"), change);
    }
    if (has("springLoad")) {
        change.springLoad = ReadBool(object["springLoad"], at("springLoad"));
    }
    if (has("gravityLoad")) {
        change.gravityLoad = ReadBool(object["gravityLoad"], at("gravityLoad"));
    }
    if (has("setpoint")) {
        change.setpointMilliradians = ReadSetpoint(object["setpoint"], at("setpoint"));
    }
    if (has("mode")) {
        change.mode = ReadChoice(object["mode"], at("mode"), "feedback", ControlMode::Feedback,
                                 "onoff", ControlMode::OnOff);
    }
    if (has("motorSwitch")) {
        change.motorSwitch =
            ReadChoice(object["motorSwitch"], at("motorSwitch"), "on", true, "off", false);
    }
    if (has("loop")) {
        change.loop = ReadLoop(object["loop"], at("loop"));
    }
    if (has("kick")) {
        change.kick = ReadSingle(object["kick"], at("kick"));
    }
    return change;
}

// A key that ReadChange learns to read must also be added to kChangeKeys, or it will be missing
// from the allowed list built here.
QStringList ChangeKeysAnd(std::initializer_list<const char*> more)
{
    QStringList keys;
    for (const char* key : more) {
        keys << key;
    }
    for (const char* key : kChangeKeys) {
        keys << key;
    }
    return keys;
}

ScenarioEvent ReadEvent(const QJsonValue& value, const QString& path)
{
    const QJsonObject object = ObjectAt(value, path);
    CheckKeys(object, path, ChangeKeysAnd({"tick", "at"}));
    ScenarioEvent event;
    // The two are equal when both keys are present or both are missing. Past this test exactly one
    // is there, which the branches below rely on.
    if (object.contains("tick") == object.contains("at")) {
        Fail(path, object.contains("tick") ? "has both \"tick\" and \"at\": give one"
                                           : "needs \"tick\" (ticks run) or \"at\" (seconds)");
    }
    if (object.contains("tick")) {
        const double tick = ReadNumber(object["tick"], Join(path, "tick"));
        // These tests must stay ahead of the cast to an unsigned tick, which is undefined for a
        // negative double.
        if (tick != std::floor(tick) || tick < 0.0 || tick > kLargestExactWhole) {
            Fail(Join(path, "tick"), AsWritten(object["tick"]) + " is not a whole number of ticks");
        }
        event.tick = static_cast<std::uint64_t>(tick);
    } else {
        const double at = ReadNumber(object["at"], Join(path, "at"));
        if (!(at >= 0.0)) {
            Fail(Join(path, "at"), AsWritten(object["at"]) + " is before the start");
        }
        event.at = at;
    }
    event.change = ReadChange(object, path);
    return event;
}

}  // namespace

namespace {

// "experiment": "step" (the default) or "disturbance", with the disturbance's
// kind, size and moment.
std::optional<Disturbance> ReadExperiment(const QJsonObject& root, const QString& path)
{
    const QString at = Join(path, "disturbance");
    // A missing "experiment" ends the test early and counts as "step".
    const bool disturbed =
        root.contains("experiment") && ReadChoice(root["experiment"], Join(path, "experiment"),
                                                  "step", false, "disturbance", true);
    if (!disturbed) {
        // Refused and not ignored, so that a file cannot describe a disturbance that is never
        // applied.
        if (root.contains("disturbance")) {
            Fail(at, "goes with \"experiment\": \"disturbance\"");
        }
        return std::nullopt;
    }
    Disturbance disturbance;
    // "experiment": "disturbance" alone is enough: kind, size and moment then keep the defaults of
    // Disturbance.
    if (!root.contains("disturbance")) {
        return disturbance;
    }
    const QJsonObject object = ObjectAt(root["disturbance"], at);
    CheckKeys(object, at, {"kind", "size", "at"});
    if (object.contains("kind")) {
        disturbance.kind = ReadChoice(object["kind"], Join(at, "kind"), kDisturbanceKindNames[0],
                                      DisturbanceKind::LoadTorque, kDisturbanceKindNames[1],
                                      DisturbanceKind::Kick);
    }
    if (object.contains("size")) {
        disturbance.size = ReadNumber(object["size"], Join(at, "size"));
        if (!std::isfinite(disturbance.size) || std::abs(disturbance.size) > 1e6) {
            Fail(Join(at, "size"), AsWritten(object["size"]) + " is outside -1e6 to 1e6");
        }
    }
    if (object.contains("at")) {
        disturbance.at = ReadNumber(object["at"], Join(at, "at"));
        if (!(disturbance.at >= 0.0 && disturbance.at <= 1e6)) {
            Fail(Join(at, "at"), AsWritten(object["at"]) + " is outside 0 to 1e6 s");
        }
    }
    return disturbance;
}

}  // namespace

// `path` is the prefix for messages and is empty when the value is a whole file. The challenge's
// digest is not set here but by ReadScenario. Events are kept in the file's order, without sorting
// by moment.
Scenario ReadScenarioAt(const QJsonValue& value, const QString& path)
{
    const QJsonObject root = ObjectAt(value, path);
    CheckKeys(
        root, path,
        ChangeKeysAnd({"events", "start", "challenge", "experiment", "disturbance", "answer"}));
    Scenario scenario;
    if (root.contains("start")) {
        const QString at = Join(path, "start");
        const QJsonObject start = ObjectAt(root["start"], at);
        CheckKeys(start, at, {"Angle", "AngularVelocity"});
        if (start.contains("Angle")) {
            scenario.start.Angle = ReadSingle(start["Angle"], Join(at, "Angle"));
        }
        if (start.contains("AngularVelocity")) {
            scenario.start.AngularVelocity =
                ReadSingle(start["AngularVelocity"], Join(at, "AngularVelocity"));
        }
    }
    scenario.setup = ReadChange(root, path);
    if (root.contains("challenge")) {
        scenario.challenge = ReadChallengeAt(root["challenge"], Join(path, "challenge"));
        // AsBuilt needs the setup and the challenge in place, so it comes after both; the
        // disturbance, the answer and the events are read later and are not yet there for it to
        // see.
        if (!scenario.challenge->unlimitedVoltage) {
            AsBuilt(scenario);
        }
    }
    scenario.disturbance = ReadExperiment(root, path);
    if (root.contains("answer")) {
        const QString at = Join(path, "answer");
        const QJsonObject answer = ObjectAt(root["answer"], at);
        CheckKeys(answer, at, {"student", "challenge", "digest"});
        AnswerTag tag;
        // Pairs each key with the string it fills. An "answer" object with none of them still
        // gives the scenario a tag.
        for (const auto& [key, into] :
             {std::pair{"student", &tag.student}, std::pair{"challenge", &tag.challenge},
              std::pair{"digest", &tag.digest}}) {
            if (answer.contains(key)) {
                *into = ReadText(answer[key], Join(at, key)).toStdString();
            }
        }
        scenario.answer = std::move(tag);
    }
    if (root.contains("events")) {
        const QString at = Join(path, "events");
        // toArray() gives an empty list for anything that is not an array, so without this test a
        // mistyped "events" would vanish silently.
        if (!root["events"].isArray()) {
            Fail(at, "expected a list, got " + AsWritten(root["events"]));
        }
        const QJsonArray events = root["events"].toArray();
        for (qsizetype i = 0; i < events.size(); ++i) {
            scenario.events.push_back(ReadEvent(events[i], QString("%1[%2]").arg(at).arg(i)));
        }
    }
    return scenario;
}

ScenarioRead ReadScenario(const QByteArray& json, const QString& fileName)
{
    QString error;
    const auto root = ParseObject(json, fileName, error);
    if (!root) {
        return {std::nullopt, error};
    }
    try {
        Scenario scenario = ReadScenarioAt(*root, {});
        if (scenario.challenge) {
            // Taken from the JSON as parsed and not from the Scenario, whose values have been
            // rounded, narrowed and possibly passed through AsBuilt by now.
            scenario.challenge->digest = ChallengeDigest(*root);
        }
        return {std::move(scenario), {}};
    } catch (const ReadError& error) {
        return {std::nullopt, fileName + ": " + error.message};  // with two files, which one
    }
}

}  // namespace pidmodel
