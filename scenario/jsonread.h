// Reading JSON values with messages that name their path: the scenario
// reader's pieces that know nothing of scenarios.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pidmodel {

/// A wrong key or value: the message names its path.
struct ReadError {
    QString message;
};

/// `path`.`key`, or `key` at the top.
QString Join(const QString& path, const QString& key);
/// A value as the file has it, for messages: 1.5, "text", true, a list, ...
QString AsWritten(const QJsonValue& value);
/// Throws the `ReadError` "PATH: WHAT".
[[noreturn]] void Fail(const QString& path, const QString& what);
/// Refuses the first key of `object` not in `allowed`, naming the ones that are.
void CheckKeys(const QJsonObject& object, const QString& path, const QStringList& allowed);
QJsonObject ObjectAt(const QJsonValue& value, const QString& path);
bool ReadBool(const QJsonValue& value, const QString& path);
double ReadNumber(const QJsonValue& value, const QString& path);
/// A number that a single holds: finite once rounded.
float ReadSingle(const QJsonValue& value, const QString& path);
QString ReadText(const QJsonValue& value, const QString& path);

/// One of two choices, by their names in the file.
template <class Choice>
Choice ReadChoice(const QJsonValue& value, const QString& path, const char* first, Choice ifFirst,
                  const char* second, Choice ifSecond)
{
    if (value == QJsonValue(first)) {
        return ifFirst;
    }
    if (value == QJsonValue(second)) {
        return ifSecond;
    }
    Fail(path, QString("expected \"%1\" or \"%2\", got %3").arg(first, second, AsWritten(value)));
}

/// The one JSON object `json` holds, or nothing with `error` saying why:
/// "FILE:LINE:COLUMN: …" for its syntax, "FILE: the file must hold one
/// JSON object" followed by `what` (" of goals"), or "FILE: PATH: …" for a
/// key given twice in one object or a text holding a NUL or half a
/// surrogate pair.
std::optional<QJsonObject> ParseObject(const QByteArray& json, const QString& fileName,
                                       QString& error, const char* what = "");

/// Line and column (from 1) of byte `offset` of UTF-8 `text`.
std::pair<int, int> LineAndColumn(const QByteArray& text, qsizetype offset);

}  // namespace pidmodel
