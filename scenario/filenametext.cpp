/*
 * Checks that names are well-formed UTF-8 and words the refusal of one that is not.
 * NonUtf8Argument runs ValidUtf8 over the arguments in order and passes the first bad one through
 * Escaped, so that the message itself can be shown.
 */
#include "scenario/filenametext.h"

#include <cstdint>
#include <cstdio>

namespace pidmodel {

bool ValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length. A continuation byte in this place
        // (0x80 to 0xBF) matches no pattern and gets 0.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask keeps the lead byte's payload: for C3 A9 it is 0x1F, leaving 3, and the next
        // byte makes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 0x2) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // No overlong form, no surrogate, nothing past U+10FFFF.
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // The length indexes the least code that needs it: C0 80 decodes to 0, below 0x80, and is
        // refused.
        if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Escaped(std::string_view text)
{
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte < 0x20) {
            // Room for the backslash, the x, two digits and the closing NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

std::optional<std::string> NonUtf8Argument(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (!ValidUtf8(argument)) {
            std::string why = "\"";
            why += Escaped(argument);
            why +=
                "\" is not valid UTF-8: this program names files in UTF-8 only, and would "
                "read or write another file than the one given; rename it";
            return why;
        }
    }
    return std::nullopt;
}

}  // namespace pidmodel
