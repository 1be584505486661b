/*
 * Turns JSON text into checked values, with errors that say where they arose. ParseObject comes
 * first and reports through its return value and `error`. The readers then take single values out
 * of the object and report by throwing a ReadError through Fail, so code that calls them needs a
 * handler further up.
 */
#include "scenario/jsonread.h"

#include <QJsonDocument>

#include <algorithm>

#include "core/numbertext.h"
#include "scenario/jsonscan.h"

namespace pidmodel {

QString Join(const QString& path, const QString& key)
{
    return path.isEmpty() ? key : path + "." + key;
}

QString AsWritten(const QJsonValue& value)
{
    switch (value.type()) {
        case QJsonValue::Double:
            return QString::fromStdString(ExactText(value.toDouble()));
        case QJsonValue::String:
            return "\"" + value.toString() + "\"";
        case QJsonValue::Bool:
            return value.toBool() ? "true" : "false";
        case QJsonValue::Null:
            return "null";
        case QJsonValue::Array:
            return "a list";
        case QJsonValue::Object:
            return "an object";
        // The value QJsonObject gives for an absent key, so a required key left out is reported as
        // "got nothing".
        case QJsonValue::Undefined:
            break;
    }
    return "nothing";
}

// Being noreturn, it lets a reader end in a call to it without a return value.
[[noreturn]] void Fail(const QString& path, const QString& what)
{
    throw ReadError{path + ": " + what};
}

void CheckKeys(const QJsonObject& object, const QString& path, const QStringList& allowed)
{
    // QJsonObject keeps its keys sorted, so the key refused is the first by name, not by place in
    // the file.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!allowed.contains(it.key())) {
            Fail(Join(path, it.key()), "unknown key (expected one of: " + allowed.join(", ") + ")");
        }
    }
}

QJsonObject ObjectAt(const QJsonValue& value, const QString& path)
{
    if (!value.isObject()) {
        Fail(path, "expected an object, got " + AsWritten(value));
    }
    return value.toObject();
}

bool ReadBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool()) {
        Fail(path, "expected true or false, got " + AsWritten(value));
    }
    return value.toBool();
}

double ReadNumber(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble()) {
        Fail(path, "expected a number, got " + AsWritten(value));
    }
    return value.toDouble();
}

float ReadSingle(const QJsonValue& value, const QString& path)
{
    // The check follows the rounding because 1e39 is finite as a double but infinite as a float. A
    // tiny number such as 1e-50 rounds to 0 and passes.
    const auto single = static_cast<float>(ReadNumber(value, path));
    if (!std::isfinite(single)) {
        Fail(path, AsWritten(value) + " is beyond the range of a single (about ±3.4E+38)");
    }
    return single;
}

QString ReadText(const QJsonValue& value, const QString& path)
{
    if (!value.isString()) {
        Fail(path, "expected a text, got " + AsWritten(value));
    }
    return value.toString();
}

std::pair<int, int> LineAndColumn(const QByteArray& text, qsizetype offset)
{
    int line = 1;
    int column = 1;
    // An offset beyond the text counts as its end.
    for (qsizetype i = 0; i < std::min(offset, text.size()); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {  // not a continuation byte
            ++column;
        }
    }
    return {line, column};
}

// The checks run from syntax to shape to flaws, and the first that fails sets `error`. On success
// `error` is left untouched.
std::optional<QJsonObject> ParseObject(const QByteArray& json, const QString& fileName,
                                       QString& error, const char* what)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) {
        const auto [line, column] = LineAndColumn(json, parse.offset);
        error =
            QString("%1:%2:%3: %4").arg(fileName).arg(line).arg(column).arg(parse.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = fileName + ": the file must hold one JSON object" + what;
        return std::nullopt;
    }
    // Must come after the parse, since the scan relies on valid JSON and reports no syntax errors
    // of its own.
    if (const auto flaw = FirstJsonFlaw(json)) {
        // The path is empty when the flaw sits in a key of the outermost object.
        error = fileName + ": " + (flaw->path.isEmpty() ? QString("the file") : flaw->path) + ": " +
                flaw->what;
        return std::nullopt;
    }
    return document.object();
}

}  // namespace pidmodel
