// What QtCore's JSON reader lets pass silently: a key given twice in one
// object (it keeps the last), and texts holding a NUL or half of a
// surrogate pair. A file means one thing, so both are refused.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pidmodel {

/// Where JSON text that already parses says something twice or holds a text
/// no reader should take.
struct JsonFlaw {
    QString path;  ///< "challenge.hideMotor", "pages[2].title", as the readers name places
    QString what;
};

/// The first flaw of `json`, which must be valid JSON: a repeated key of an
/// object (keys compared as the reader decodes them), or a text, key or
/// value, that holds U+0000 or an unpaired surrogate escape (\ud800).
std::optional<JsonFlaw> FirstJsonFlaw(const QByteArray& json);

}  // namespace pidmodel
