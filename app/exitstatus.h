// The command line's exit statuses, as `--help` and the man page give them.
#pragma once

namespace pidmodel {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFault = 1;  ///< an arithmetic fault stopped the run; a goal not met
inline constexpr int kExitUsage = 2;  ///< a wrong option, or a file that cannot be read or written

}  // namespace pidmodel
