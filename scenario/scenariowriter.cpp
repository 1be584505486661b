/*
 * Writes a Scenario as the JSON that the reader takes, and moves settings between a Scenario and a
 * Simulation. ChangeJson serves the setup at the top level and every event alike, and an empty
 * optional leaves its key out, so what was not named stays not named when read back.
 * ChallengeDigest works on parsed JSON instead, to give a challenge an identity that ignores its
 * wording.
 */
#include "scenario/scenario.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <charconv>

#include "core/numbertext.h"
#include "scenario/scenariokeys.h"

namespace pidmodel {
namespace {

// A single as the shortest decimal that reads back as it, held in a double.
double ShortestDouble(float value)
{
    // Widening 0.1f directly would put 0.10000000149011612 in the file; going through its text
    // gives 0.1. from_chars leaves its target alone when it fails, so the plain widened value is
    // the fallback.
    const std::string text = ExactText(value);
    double shortest = value;
    std::from_chars(text.data(), text.data() + text.size(), shortest);
    return shortest;
}

// Each kind of loop option's value as the file writes it.
QJsonValue ValueOf(const std::optional<float>& value)
{
    // Null is how an option that is named but off is written, the counterpart of
    // ReadPositiveOrNull.
    return value ? QJsonValue(ShortestDouble(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue ValueOf(float value)
{
    return ShortestDouble(value);
}

QJsonValue ValueOf(int value)
{
    return value;
}

QJsonValue ValueOf(bool value)
{
    return value;
}

QJsonValue ValueOf(AntiWindup value)
{
    // The enumerator indexes the name table, the reverse of ReadChoiceInto, so both rest on the
    // same order.
    return kAntiWindupNames[static_cast<int>(value)];
}

QJsonValue ValueOf(DerivativeSource value)
{
    return kDerivativeNames[static_cast<int>(value)];
}

QJsonValue ValueOf(const std::optional<SensorNoise>& noise)
{
    if (!noise) {
        return QJsonValue(QJsonValue::Null);
    }
    // The seed goes out as a double, which holds whole numbers exactly up to 2^53.
    return QJsonObject{{"sigma", ShortestDouble(noise->sigma)}, {"seed", double(noise->seed)}};
}

QJsonObject LoopJson(const LoopChange& loop)
{
    QJsonObject object;
    VisitLoopFields([&](const char* key, const char*, auto, auto member, const NumberRange*) {
        // Tests the outer optional only. For an option that can be off, `*value` is itself an
        // optional and ValueOf writes null when it is empty; a field never named gets no key.
        if (const auto& value = loop.*member) {
            object[key] = ValueOf(*value);
        }
    });
    return object;
}

QJsonObject ChangeJson(const Change& change)
{
    QJsonObject object;
    if (change.motor) {
        QJsonObject motor;
        for (const MotorField& field : MotorFields()) {
            if (const auto& value = *change.motor.*field.change) {
                motor[QString::fromUtf8(field.key)] = ShortestDouble(*value);
            }
        }
        object["motor"] = motor;
    }
    QJsonObject gains;
    for (int i = 0; i < 3; ++i) {
        if (change.gains[i]) {
            gains[kGainFields[i].key] = *change.gains[i];
        }
    }
    // Gains have no optional around them as the motor has, so an empty object is what shows that
    // none was set.
    if (!gains.isEmpty()) {
        object["gains"] = gains;
    }
    if (change.springLoad) {
        object["springLoad"] = *change.springLoad;
    }
    if (change.gravityLoad) {
        object["gravityLoad"] = *change.gravityLoad;
    }
    if (change.setpointMilliradians) {
        // 500 mrad is written as 0.5 rad. Any tiny error of the division is lost again when
        // ReadSetpoint rounds to whole mrad.
        object["setpoint"] = *change.setpointMilliradians / kMilliradiansPerRadian;
    }
    if (change.mode) {
        object["mode"] = *change.mode == ControlMode::Feedback ? "feedback" : "onoff";
    }
    if (change.motorSwitch) {
        object["motorSwitch"] = *change.motorSwitch ? "on" : "off";
    }
    if (change.loop) {
        object["loop"] = LoopJson(*change.loop);
    }
    if (change.kick) {
        object["kick"] = ShortestDouble(*change.kick);
    }
    return object;
}

}  // namespace

// The start is applied before the setup, so the setup has the last word wherever both touch the
// same state.
Simulation StartOf(const Scenario& scenario)
{
    Simulation simulation;
    ApplyStart(simulation, scenario.start);
    ApplyChange(simulation, scenario.setup);
    return simulation;
}

// Keeps the simulation's settings only, with no start state and no events. The members are filled
// by position, so this must follow the order in which Scenario declares them.
Scenario ScenarioOf(const Simulation& simulation)
{
    return {{}, SetupChange(simulation), {}, std::nullopt, std::nullopt, std::nullopt};
}

// Writes the setup, the start, the events and the answer; the challenge and the disturbance are
// not part of the output.
QByteArray ScenarioJson(const Scenario& scenario)
{
    QJsonObject root = ChangeJson(scenario.setup);
    QJsonObject start;
    if (scenario.start.Angle) {
        start["Angle"] = ShortestDouble(*scenario.start.Angle);
    }
    if (scenario.start.AngularVelocity) {
        start["AngularVelocity"] = ShortestDouble(*scenario.start.AngularVelocity);
    }
    if (!start.isEmpty()) {
        root["start"] = start;
    }
    if (!scenario.events.empty()) {
        QJsonArray events;
        for (const ScenarioEvent& event : scenario.events) {
            QJsonObject object = ChangeJson(event.change);
            if (event.tick) {
                object["tick"] = static_cast<double>(*event.tick);
            } else {
                // The reader demands exactly one of "tick" and "at", so an event with neither is
                // written as one at 0 s.
                object["at"] = event.at.value_or(0.0);
            }
            events.append(object);
        }
        root["events"] = events;
    }
    if (scenario.answer) {
        root["answer"] =
            QJsonObject{{"student", QString::fromStdString(scenario.answer->student)},
                        {"challenge", QString::fromStdString(scenario.answer->challenge)},
                        {"digest", QString::fromStdString(scenario.answer->digest)}};
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Taken by value because it is edited before hashing. Title and task are dropped, so rewording
// them keeps the digest, while a change to any other value in the file alters it. Compact output
// and QJsonObject's sorted keys make spacing and key order irrelevant.
std::string ChallengeDigest(QJsonObject root)
{
    if (root.contains("challenge") && root["challenge"].isObject()) {
        QJsonObject challenge = root["challenge"].toObject();
        challenge.remove("title");
        challenge.remove("task");
        // toObject() gave a copy, so the shortened challenge has to be put back.
        root["challenge"] = challenge;
    }
    const QByteArray canonical = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace pidmodel
