/*
 * Turns the program's arguments into a Request, refuses combinations that do not fit together, and
 * runs the command asked for. RunCommandLine is the way in: it checks the encoding, has Parse fill
 * and check the Request, then hands it to RunCommand. The table kCommands ties these steps
 * together, since it links an option's name to the Request field holding its file and to the
 * function that runs it. Refusals travel as a UsageError, which RunCommandLine turns into a
 * message and the usage exit status.
 */
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <sstream>

#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "analysis/relay.h"
#include "app/commandfiles.h"
#include "app/commands.h"
#include "app/optionreaders.h"
#include "app/options.h"
#include "core/numbertext.h"
#include "scenario/filenametext.h"
#include "scenario/jsonwriter.h"
#include "scenario/run.h"
#include "scenario/savefile.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"

namespace pidmodel {
namespace {

// A command: its option, the file it names, and what it runs.
struct Command {
    // Without dashes: the same text is the option's name for the parser and the word looked for in
    // an option's list of commands.
    const char* name;
    // A field that holds a value is also the sign that its command was given.
    std::optional<std::string> Request::*file;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    int (*run)(const Request& options, std::ostream& out, std::ostream& err);
};

// Every command, in the order messages name them; the window opens without one.
constexpr Command kCommands[] = {
    {"run", &Request::scenario, Run},
    {"poles", &Request::poles,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         // The dereference holds because CommandOf picks an entry only when its field is set.
         return PrintPoles(*o.poles, out, err);
     }},
    {"margins", &Request::margins,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         return PrintMargins(*o.margins, out, err);
     }},
    {"bode", &Request::bode,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         return PrintBode(*o.bode, o.bodePoints, out, err);
     }},
    {"locus", &Request::locus, PrintLocus},
    {"map", &Request::map,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         return PrintMap(*o.map, o.mapSettings, out, err);
     }},
    {"relay", &Request::relay,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         return PrintRelay(*o.relay, o.relaySettings, out, err);
     }},
    {"tune", &Request::tune, PrintTune},
    {"check", &Request::check, PrintCheck},
    {"report", &Request::report, PrintReport},
    {"grade", &Request::grade, PrintGrade},
    {"gradebook", &Request::gradebook, PrintGradebook},
    {"lesson", &Request::lesson,
     [](const Request& o, std::ostream& out, std::ostream& err) {
         return PrintLesson(*o.lesson, out, err);
     }},
};

// The files the other options name.
constexpr std::pair<const char*, std::optional<std::string> Request::*> kFileOptions[] = {
    {"out", &Request::out},     {"answer", &Request::answer},        {"csv", &Request::csv},
    {"goals", &Request::goals}, {"goals-from", &Request::goalsFrom},
};

// Every command's option, "--run, --poles, ... `last` --lesson".
std::string CommandList(const char* last)
{
    std::string list;
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        // The first name gets no separator and the last gets the word instead of a comma, so the
        // list ends in "--gradebook or --lesson".
        list += i == 0 ? "" : i + 1 == std::size(kCommands) ? std::string(" ") + last + " " : ", ";
        list += std::string("--") + kCommands[i].name;
    }
    return list;
}

// The command `options` asks for (the first, where it names more), or
// null for help and the version.
const Command* CommandOf(const Request& options)
{
    // Table order decides: with both --grade and --gradebook given, "grade" stands first and is
    // the one that runs. Moving the entries would change that.
    const auto* found =
        std::find_if(std::begin(kCommands), std::end(kCommands),
                     [&](const Command& command) { return bool(options.*command.file); });
    return found == std::end(kCommands) ? nullptr : found;
}

void CheckCommands(const Request& options)
{
    // The count is used only at the end. The specific checks come first, so a lone --out is told
    // what it goes with instead of that a command is missing.
    const auto commands =
        std::count_if(std::begin(kCommands), std::end(kCommands),
                      [&](const Command& command) { return bool(options.*command.file); });
    if (options.check && options.gains && options.answer) {
        throw UsageError{"--check takes --gains Kp,Ki,Kd or --answer FILE, not both"};
    }
    if (options.check && !options.gains && !options.answer) {
        throw UsageError{"--check needs --gains Kp,Ki,Kd or --answer FILE"};
    }
    if (options.report && options.gains && options.answer) {
        throw UsageError{"--report takes --gains Kp,Ki,Kd or --answer FILE, not both"};
    }
    if (options.report && !options.out) {
        throw UsageError{"--report needs --out OUT, where it writes the HTML"};
    }
    if (options.out && !options.report && !options.grade) {
        throw UsageError{"--out goes with --report or --grade"};
    }
    if (options.exportGradebook && (!options.gradebook || options.grade)) {
        throw UsageError{"--export writes a gradebook: give it with --gradebook FILE alone"};
    }
    // A gradebook alone has nothing to do; it needs either a grading to keep or an export.
    if (options.gradebook && !options.grade && !options.exportGradebook) {
        throw UsageError{
            "--gradebook FILE keeps a --grade CHALLENGE ANSWER... grading, or is written out "
            "with --export"};
    }
    // Help and version are the only requests that pass without a command, which RunCommand relies
    // on.
    if (!options.help && !options.version && commands == 0) {
        throw UsageError{CommandList("or") + " is missing"};
    }
    // --gradebook beside --grade keeps that grading: one command.
    if (commands - int(options.grade && options.gradebook) > 1) {
        // --grade with --gradebook counts 2 - 1 = 1 and passes; --run with --map counts 2 and is
        // refused here.
        throw UsageError{"give one of " + CommandList("and")};
    }
}

// Refuses an option given twice, and one the command given does not use.
void CheckOptionsApply(const QCommandLineParser& parser)
{
    for (const QString& name : parser.optionNames()) {
        // The parser lists a name once for each time it was given, so a count above one means a
        // repeat.
        if (parser.optionNames().count(name) > 1) {
            throw UsageError{"--" + name.toStdString() + " is given twice: give it once"};
        }
    }
    const Command* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                          [&](const Command& c) { return parser.isSet(c.name); });
    if (command == std::end(kCommands)) {
        return;  // no command, or help: refused or answered elsewhere
    }
    for (const CommandLineOption& option : CommandLineOptions()) {
        // An option with no list of commands goes with all of them.
        if (option.commands == nullptr) {
            continue;
        }
        std::istringstream words{std::string(option.commands)};
        std::string serves;
        bool applies = false;
        // One pass finds whether the command is listed and builds the text for the refusal: a list
        // "map tune" becomes "--map or --tune".
        for (std::string word; words >> word;) {
            applies = applies || word == command->name;
            serves += (serves.empty() ? "--" : " or --") + word;
        }
        if (parser.isSet(option.name) && !applies) {
            throw UsageError{std::string("--") + option.name + " does not apply to --" +
                             command->name + ": it goes with " + serves};
        }
    }
}

Request Parse(const std::vector<std::string>& arguments)
{
    QCommandLineParser parser;
    // Options may follow the answers of --grade: in "--grade C A --out R" the last two are still
    // an option and its value.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    for (const CommandLineOption& option : CommandLineOptions()) {
        QStringList names = {QString(option.name)};
        if (option.shortName != nullptr) {
            names.prepend(option.shortName);
        }
        parser.addOption(option.value != nullptr
                             ? QCommandLineOption(names, option.help, option.value)
                             : QCommandLineOption(names, option.help));
    }
    // The parser takes the first entry for the program's name and skips it, so without this the
    // first real argument would be lost.
    QStringList list = {kProgram};
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    // Unlike process(), parse() only reports a failure and does not end the program, so the
    // message can go out on `err`.
    if (!parser.parse(list)) {
        throw ParserError(parser);
    }
    // Only --grade takes loose arguments, the answers to grade; elsewhere one is most likely a
    // value that lost its option.
    if (!parser.positionalArguments().isEmpty() && !parser.isSet("grade")) {
        throw UsageError{"unexpected \"" + parser.positionalArguments().front().toStdString() +
                         "\": every value follows its option"};
    }
    // Comes before the values are read, so an option that does not belong is named as such even
    // when its value is bad too.
    CheckOptionsApply(parser);
    Request options;
    for (const QString& answer : parser.positionalArguments()) {
        options.gradeAnswers.push_back(answer.toStdString());
    }
    options.help = parser.isSet("help");
    options.version = parser.isSet("version");
    options.metrics = parser.isSet("metrics");
    options.exportGradebook = parser.isSet("export");
    for (const Command& command : kCommands) {
        IfSet(parser, command.name,
              [&](const std::string& value) { options.*command.file = value; });
    }
    for (const auto& [name, file] : kFileOptions) {
        IfSet(parser, name, [&](const std::string& value) { options.*file = value; });
    }
    ReadLength(parser, options);
    ReadAnalysis(parser, options);
    ReadTune(parser, options);
    ReadLocus(parser, options);
    // Has to come last: it looks at fields such as `gains`, which the readers above fill in.
    CheckCommands(options);
    return options;
}

int RunCommand(const Request& options, std::ostream& out, std::ostream& err)
{
    // Help wins over version, and both win over a command given beside them.
    if (options.help) {
        out << HelpText();
        return kExitDone;
    }
    if (options.version) {
        out << kProgram << ' ' << PIDMODEL_VERSION << '\n';
        return kExitDone;
    }
    // CommandOf cannot give null here: CheckCommands has refused a request without a command
    // unless it asks for help or the version.
    return CommandOf(options)->run(options, out, err);
}

}  // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        // Searching backwards from position 0 tests the start of the argument only. A short option
        // such as "-h" does not count by itself.
        if (argument.rfind("--", 0) == 0) {
            return true;
        }
    }
    return false;
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    // Checked before parsing, because the conversion to QString expects UTF-8 and would replace
    // other bytes, so a path could come to name a different file.
    if (const auto refused = NonUtf8Argument(arguments)) {
        err << kProgram << ": " << *refused << '\n';
        return kExitUsage;
    }
    // Declared outside the try block, which covers parsing alone: a UsageError thrown while a
    // command runs is not caught here.
    Request options;
    try {
        options = Parse(arguments);
    } catch (const UsageError& error) {
        err << kProgram << ": " << error.message << "\nTry \"" << kProgram << " --help\".\n";
        return kExitUsage;
    }
    const int status = RunCommand(options, out, err);
    // Output is buffered, so a failed write, to a full disk for example, may show only at this
    // flush. The failure then replaces the command's own status, and errno is read before anything
    // else can change it.
    if (!out.flush()) {
        err << kProgram
            << ": cannot write the output: " << DescribeStreamFailure(errno).toStdString() << '\n';
        return kExitUsage;
    }
    return status;
}

}  // namespace pidmodel
