// JSON output with its keys in the order they are given: the command line's
// documented key order is a contract that scripts read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pidmodel {

/// A JSON value: null, true or false, a number, a text, a list, or an object
/// whose keys keep the order they were added in.
class JsonValue {
public:
    using List = std::vector<JsonValue>;
    using Object = std::vector<std::pair<std::string, JsonValue>>;

    /// null.
    JsonValue() = default;
    JsonValue(bool value) : value_(value) {}
    /// A number in its shortest exact text; null when not finite (JSON has no infinity).
    JsonValue(double value);
    JsonValue(int value) : JsonValue(static_cast<double>(value)) {}
    /// A number, or null when there is none.
    JsonValue(const std::optional<double>& value);
    JsonValue(std::string_view text) : value_(Chars{std::string(text)}) {}
    JsonValue(const char* text) : JsonValue(std::string_view(text)) {}
    JsonValue(const std::string& text) : JsonValue(std::string_view(text)) {}
    JsonValue(List list) : value_(std::move(list)) {}
    JsonValue(Object object) : value_(std::move(object)) {}

    /// The value as text: objects and lists one entry a line, indented by two
    /// blanks a level; empty ones as {} and []. No newline at the end.
    [[nodiscard]] std::string Text(int indent = 0) const;

private:
    struct Number {
        std::string text;
    };
    struct Chars {
        std::string text;
    };
    std::variant<std::monostate, bool, Number, Chars, List, Object> value_;
};

/// `text` as a JSON string, quoted, with the characters JSON needs escaped.
std::string JsonString(std::string_view text);

}  // namespace pidmodel
