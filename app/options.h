// The command line's options, listed once: the parser, `--help` and the man
// page are made from this table.
#pragma once

#include <span>
#include <string>

namespace pidmodel {

struct CommandLineOption {
    const char* name;       ///< without the dashes: "ticks"
    const char* shortName;  ///< one letter, or null
    const char* value;      ///< the value's name in the help ("N"), or null for a flag
    const char* help;       ///< what it does, in sentences; wrapped where it is shown
    /// The commands it goes with, without dashes and space-separated
    /// ("run report"), where it serves only some; given to another, it is refused.
    const char* commands = nullptr;
};

/// Every option, in the order `--help` lists them.
std::span<const CommandLineOption> CommandLineOptions();

/// The usage lines, one a command, without the "Usage:" heading.
std::span<const char* const> CommandLineUsage();

/// The text `--help` prints: usage, what the program does, the options, the
/// budgets and the exit statuses.
std::string HelpText();

/// The man page's SYNOPSIS section, as roff.
std::string ManPageSynopsis();
/// The man page's OPTIONS, LIMITS and EXIT STATUS sections, as roff.
std::string ManPageOptions();

}  // namespace pidmodel
