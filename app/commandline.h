// The program's command line: a scenario run with no display, help and
// version. Without options the program opens its window instead.
#pragma once

#include <ostream>
#include <string>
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

}  // namespace pidmodel
