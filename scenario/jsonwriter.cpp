/*
 * Builds JSON text from a tree of values. A number becomes text as soon as its JsonValue is
 * constructed, while lists and objects keep their children until Text walks the tree, handing each
 * child a deeper indent and sending texts and keys through JsonString.
 */
#include "scenario/jsonwriter.h"

#include <cmath>
#include <cstdio>

#include "core/numbertext.h"

namespace pidmodel {

JsonValue::JsonValue(double value)
{
    // A NaN or an infinity leaves value_ in its empty first state, which Text writes as null.
    if (std::isfinite(value)) {
        value_ = Number{ExactText(value)};
    }
}

JsonValue::JsonValue(const std::optional<double>& value)
{
    if (value && std::isfinite(*value)) {
        value_ = Number{ExactText(*value)};
    }
}

std::string JsonString(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is
                // signed and be escaped as a control character. Cast, it passes through unchanged,
                // and only bytes below 32 take the six-character form.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

std::string JsonValue::Text(int indent) const
{
    // The first line carries no indent, because the caller has already placed it after a key or a
    // margin. Entries get `inner`, and the closing bracket gets `outer` to line up with the
    // opening line.
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    if (std::holds_alternative<bool>(value_)) {
        return std::get<bool>(value_) ? "true" : "false";
    }
    if (const auto* number = std::get_if<Number>(&value_)) {
        return number->text;
    }
    if (const auto* text = std::get_if<Chars>(&value_)) {
        return JsonString(text->text);
    }
    if (const auto* list = std::get_if<List>(&value_)) {
        if (list->empty()) {
            return "[]";
        }
        std::string out = "[";
        for (std::size_t i = 0; i < list->size(); ++i) {
            out += (i == 0 ? "\n" : ",\n") + inner + (*list)[i].Text(indent + 2);
        }
        return out + "\n" + outer + "]";
    }
    if (const auto* object = std::get_if<Object>(&value_)) {
        if (object->empty()) {
            return "{}";
        }
        std::string out = "{";
        // Keys come out in stored order, and a key added twice is written twice.
        for (std::size_t i = 0; i < object->size(); ++i) {
            const auto& [key, value] = (*object)[i];
            out +=
                (i == 0 ? "\n" : ",\n") + inner + JsonString(key) + ": " + value.Text(indent + 2);
        }
        return out + "\n" + outer + "}";
    }
    return "null";
}

}  // namespace pidmodel
