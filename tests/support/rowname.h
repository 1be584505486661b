// Names for the rows of table tests, made from what the row holds.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace pidmodel {

/// `text` as a test name: letters and digits kept, "-" as "Minus", "." as
/// "_", anything else left out; the row's index follows, keeping names apart.
inline std::string RowName(std::string_view text, std::size_t index)
{
    std::string name;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        } else if (c == '-') {
            name += "Minus";
        } else if (c == '.') {
            name += '_';
        }
    }
    if (name.empty()) {
        name = "Row";
    }
    name += '_';
    name += std::to_string(index);
    return name;
}

/// The same for a row of numbers: each written as the stream writes it, joined by "x".
template <class... Numbers>
std::string NumbersRowName(std::size_t index, Numbers... numbers)
{
    std::string text;
    const auto add = [&text](auto number) {
        if (!text.empty()) {
            text += 'x';
        }
        text += std::to_string(number);
    };
    (add(numbers), ...);
    return RowName(text, index);
}

}  // namespace pidmodel
