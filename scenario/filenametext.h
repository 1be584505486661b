// File names as text: the program names files in UTF-8 only, and shows a
// name it refuses with its odd bytes written out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pidmodel {

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
/// code points past U+10FFFF).
bool ValidUtf8(std::string_view text);

/// `text` with every byte outside printable ASCII written as \xNN.
std::string Escaped(std::string_view text);

/// Why the first argument that is not valid UTF-8 is refused: Qt names a
/// file in UTF-8 only, so such a name would be read or written as another
/// (its bytes replaced by U+FFFD). Nothing when every argument is valid.
std::optional<std::string> NonUtf8Argument(const std::vector<std::string>& arguments);

}  // namespace pidmodel
