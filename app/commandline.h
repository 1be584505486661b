// The program's command line: a scenario run with no display, help and
// version. Without options the program opens its window instead.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/exitstatus.h"

namespace pidmodel {

/// Whether `arguments` (without the program name) ask for the command line
/// rather than the window: any of them is an option, "--" and a name. (The
/// toolkit's own options, such as -platform, take one dash.)
bool WantsCommandLine(const std::vector<std::string>& arguments);

/// Runs the command line with `arguments` (without the program name); the
/// CSV goes to `out` unless --csv names a file, messages to `err`. Returns
/// the exit status.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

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
