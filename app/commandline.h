// The program's command line: a scenario run with no display, help and
// version. Without options the program opens its window instead.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pidmodel {

/// Exit statuses of the command line.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFault = 1;  ///< an arithmetic fault stopped the run; a goal not met
inline constexpr int kExitUsage = 2;  ///< a wrong option, or a file that cannot be read or written

/// Whether `arguments` (without the program name) ask for the command line
/// rather than the window: any of them is an option, "--" and a name. (The
/// toolkit's own options, such as -platform, take one dash.)
bool WantsCommandLine(const std::vector<std::string>& arguments);

/// Runs the command line with `arguments` (without the program name); the
/// CSV goes to `out` unless --csv names a file, messages to `err`. Returns
/// the exit status.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pidmodel
