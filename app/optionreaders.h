// Reading the command line's options into a request: each value checked
// whole, each refusal a usage error in the program's own words.
#pragma once

#include <QCommandLineParser>

#include <string>

#include "app/commands.h"

namespace pidmodel {

/// A refusal of the command line, said with the usage hint.
struct UsageError {
    std::string message;
};

/// The parser's words for what it refused, in the program's own.
UsageError ParserError(const QCommandLineParser& parser);

/// Reads the option `name` of the table, if given, through `read`.
template <class Read>
void IfSet(const QCommandLineParser& parser, const char* name, Read read)
{
    if (parser.isSet(name)) {
        read(parser.value(name).toStdString());
    }
}

/// The run's length: --ticks or --seconds.
void ReadLength(const QCommandLineParser& parser, Request& options);
/// The analyses' options: --points, --axes, --metric, --step, --horizon, --amplitude, ...
void ReadAnalysis(const QCommandLineParser& parser, Request& options);
/// --locus's options: --parameter, --from, --to, --crossings.
void ReadLocus(const QCommandLineParser& parser, Request& options);
/// --tune's options: --minimize, --front, --goals, --goals-from.
void ReadTune(const QCommandLineParser& parser, Request& options);

}  // namespace pidmodel
