#include "app/commandline.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <sstream>

#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "analysis/relay.h"
#include "core/numbertext.h"
#include "scenario/challenge.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

constexpr const char* kProgram = "pid-controller-model";

const char* const kHelp =
    "Usage: pid-controller-model                 opens the window\n"
    "       pid-controller-model --run FILE [--ticks N | --seconds S] [--csv OUT] [--metrics]\n"
    "       pid-controller-model --poles FILE\n"
    "       pid-controller-model --map FILE [--axes kp,kd] [--metric settling] [--step 1]\n"
    "                            [--horizon 10]\n"
    "       pid-controller-model --relay FILE [--amplitude d] [--hysteresis e]\n"
    "       pid-controller-model --check CHALLENGE (--gains Kp,Ki,Kd | --answer ANSWER.json)\n"
    "       pid-controller-model --help | --version\n"
    "\n"
    "Runs the scenario FILE (JSON) without a window and writes the trend's CSV,\n"
    "one row a tick, to standard output or to OUT.\n"
    "\n"
    "Options:\n"
    "  --run FILE     the scenario to run: a starting setup and timed events\n"
    "  --ticks N      run N ticks (default 250, 10 s at the default step)\n"
    "  --seconds S    run until model time reaches S seconds\n"
    "  --csv OUT      write the CSV to the file OUT instead of standard output\n"
    "  --metrics      print the latest setpoint step's figures as JSON on standard\n"
    "                 output, after the CSV (or alone with --csv OUT); a run whose\n"
    "                 setpoint never changes is a step from the starting angle\n"
    "  --poles FILE   print the poles of the sampled loop for the scenario's starting\n"
    "                 setup, one a line as re,im,abs,damping,natural_frequency_rad_per_s,\n"
    "                 largest |z| first, then stable,yes or stable,no\n"
    "  --map FILE     print the gain map of the scenario's starting setup as CSV, one\n"
    "                 row a cell: Kp,Ki,Kd, the --metrics figures, then outcome\n"
    "                 (settled, unsettled or fault). Each cell is a step experiment:\n"
    "                 the arm at rest at Setpoint - step, run for the horizon\n"
    "  --axes A,B     the two gains the map spans: kp,kd (default), kp,ki or ki,kd\n"
    "  --metric M     what colours the lab's map: settling (default), overshoot, iae,\n"
    "                 itae or effort; the CSV holds every figure\n"
    "  --step S       the step of each experiment, rad (default 1)\n"
    "  --horizon H    how long each experiment runs, s of model time (default 10)\n"
    "  --relay FILE   run the relay experiment from the scenario's starting setup and\n"
    "                 print JSON: the amplitude, period and ultimate gain it measures,\n"
    "                 whether the cycle repeats, the ultimate gain and period of the\n"
    "                 poles, and the tuning rules with their predicted metrics\n"
    "  --amplitude d  the relay's amplitude, V (default the DC voltage)\n"
    "  --hysteresis e the relay's hysteresis, rad (default 0)\n"
    "  --check FILE   grade a challenge: run its experiment with the student's gains\n"
    "                 and print one line a goal with the measured value and the limit;\n"
    "                 exit status 0 when every goal is met, 1 when one is not\n"
    "  --gains P,I,D  the gains to grade, whole numbers 0 to 50\n"
    "  --answer FILE  a saved setup (Ctrl+S) to grade: its gains, and its loop\n"
    "                 options where the challenge allows them\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 after a full run, 1 when an arithmetic fault stopped the run\n"
    "(the rows up to the last tick that ran are written), 2 for a wrong option or\n"
    "a file that cannot be read or written.\n";

struct Options {
    std::optional<std::string> scenario;
    std::optional<std::string> poles;
    std::optional<std::string> map;
    MapSettings mapSettings;
    std::optional<std::string> relay;
    RelaySettings relaySettings;
    std::optional<std::string> check;
    std::optional<std::array<int, 3>> gains;
    std::optional<std::string> answer;
    RunLength length;
    std::optional<std::string> csv;
    bool metrics = false;
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;
};

template <class Number>
Number ParseValue(const std::string& option, const std::string& text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw UsageError{option + " needs a number, not \"" + text + "\""};
    }
    return value;
}

Options Parse(const std::vector<std::string>& arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw UsageError{option + " needs a value"};
            }
            return arguments[++i];
        };
        if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else if (option == "--run") {
            options.scenario = value();
        } else if (option == "--poles") {
            options.poles = value();
        } else if (option == "--map") {
            options.map = value();
        } else if (option == "--relay") {
            options.relay = value();
        } else if (option == "--check") {
            options.check = value();
        } else if (option == "--answer") {
            options.answer = value();
        } else if (option == "--gains") {
            std::array<int, 3> gains{};
            std::istringstream parts(value());
            std::string part;
            for (int i = 0; i < 3; ++i) {
                if (!std::getline(parts, part, ',')) {
                    throw UsageError{"--gains needs three whole numbers: Kp,Ki,Kd"};
                }
                gains[i] = ParseValue<int>(option, part);
                if (gains[i] < kLowestGain || gains[i] > kHighestGain) {
                    throw UsageError{"--gains are whole numbers from 0 to 50"};
                }
            }
            if (std::getline(parts, part)) {
                throw UsageError{"--gains needs three whole numbers: Kp,Ki,Kd"};
            }
            options.gains = gains;
        } else if (option == "--amplitude") {
            options.relaySettings.amplitude = ParseValue<double>(option, value());
        } else if (option == "--hysteresis") {
            options.relaySettings.hysteresis = ParseValue<double>(option, value());
            if (!(options.relaySettings.hysteresis >= 0.0)) {
                throw UsageError{"--hysteresis needs a number of rad from 0 up"};
            }
        } else if (option == "--axes") {
            const std::string axes = value();
            if (axes == "kp,kd") {
                options.mapSettings.axes = MapAxes::ProportionalDerivative;
            } else if (axes == "kp,ki") {
                options.mapSettings.axes = MapAxes::ProportionalIntegral;
            } else if (axes == "ki,kd") {
                options.mapSettings.axes = MapAxes::IntegralDerivative;
            } else {
                throw UsageError{"--axes is kp,kd, kp,ki or ki,kd, not \"" + axes + "\""};
            }
        } else if (option == "--metric") {
            const std::string metric = value();
            const std::pair<const char*, MapMetric> metrics[] = {
                {"settling", MapMetric::SettlingTime},
                {"overshoot", MapMetric::Overshoot},
                {"iae", MapMetric::Iae},
                {"itae", MapMetric::Itae},
                {"effort", MapMetric::Effort}};
            const auto found = std::find_if(std::begin(metrics), std::end(metrics),
                                            [&](const auto& m) { return metric == m.first; });
            if (found == std::end(metrics)) {
                throw UsageError{"--metric is settling, overshoot, iae, itae or effort"};
            }
            options.mapSettings.metric = found->second;
        } else if (option == "--step") {
            options.mapSettings.step = ParseValue<double>(option, value());
        } else if (option == "--horizon") {
            options.mapSettings.horizon = ParseValue<double>(option, value());
            if (!(options.mapSettings.horizon > 0.0)) {
                throw UsageError{"--horizon needs a number of seconds above 0"};
            }
        } else if (option == "--ticks") {
            options.length.ticks = ParseValue<std::uint64_t>(option, value());
        } else if (option == "--seconds") {
            const double seconds = ParseValue<double>(option, value());
            if (!std::isfinite(seconds) || seconds < 0.0) {
                throw UsageError{"--seconds needs a number of seconds from 0 up"};
            }
            options.length.seconds = seconds;
        } else if (option == "--csv") {
            options.csv = value();
        } else if (option == "--metrics") {
            options.metrics = true;
        } else {
            throw UsageError{"unknown option \"" + option + "\""};
        }
    }
    if (options.length.ticks && options.length.seconds) {
        throw UsageError{"give --ticks or --seconds, not both"};
    }
    if (options.length.ticks && *options.length.ticks > kMostRunTicks) {
        throw UsageError{"--ticks is at most " + std::to_string(kMostRunTicks)};
    }
    const int commands = bool(options.scenario) + bool(options.poles) + bool(options.map) +
                         bool(options.relay) + bool(options.check);
    if (options.check && bool(options.gains) == bool(options.answer)) {
        throw UsageError{"--check needs --gains Kp,Ki,Kd or --answer FILE"};
    }
    if (!options.help && !options.version && commands == 0) {
        throw UsageError{"--run, --poles, --map, --relay or --check is missing"};
    }
    if (commands > 1) {
        throw UsageError{"give one of --run, --poles, --map, --relay and --check"};
    }
    return options;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush() ||
        !file.commit()) {
        err << kProgram << ": cannot write " << path << ": " << file.errorString().toStdString()
            << '\n';
        return false;
    }
    return true;
}

// The live setup a scenario file starts from, or the message why not.
std::optional<Simulation> StartingSetup(const std::string& path, std::ostream& err)
{
    const ScenarioRead read = ReadScenarioFile(QString::fromStdString(path));
    if (!read.scenario) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
        return std::nullopt;
    }
    Simulation simulation;
    ApplyStart(simulation, read.scenario->start);
    ApplyChange(simulation, read.scenario->setup);
    return simulation;
}

int PrintPoles(const std::string& path, std::ostream& out, std::ostream& err)
{
    const auto simulation = StartingSetup(path, err);
    if (!simulation) {
        return kExitUsage;
    }
    const std::vector<Pole> poles = LoopPoles(*simulation);
    for (const Pole& pole : poles) {
        out << ExactText(pole.z.real()) << ',' << ExactText(pole.z.imag()) << ','
            << ExactText(pole.magnitude) << ',' << ExactText(pole.damping) << ','
            << ExactText(pole.naturalFrequency) << '\n';
    }
    out << "stable," << (Stable(poles) ? "yes" : "no") << '\n';
    return kExitDone;
}

int PrintMap(const std::string& path, const MapSettings& settings, std::ostream& out,
             std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    out << "Kp,Ki,Kd," << MetricsCsvHeader() << ",outcome\n";
    const char* const outcomes[] = {"settled", "unsettled", "fault"};
    for (const MapCell& cell : ComputeMap(*live, settings)) {
        out << cell.gains[0] << ',' << cell.gains[1] << ',' << cell.gains[2] << ','
            << MetricsCsv(cell.metrics) << ',' << outcomes[static_cast<int>(cell.outcome)] << '\n';
    }
    return kExitDone;
}

int PrintRelay(const std::string& path, const RelaySettings& settings, std::ostream& out,
               std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    const RelayResult relay = RunRelay(*live, settings);
    const PolesUltimate poles = UltimateFromPoles(*live);
    if (!relay.note.empty()) {
        err << kProgram << ": " << relay.note << '\n';
    }
    out << "{\n  \"amplitude_rad\": " << JsonNumber(relay.amplitude)
        << ",\n  \"period_s\": " << JsonNumber(relay.period)
        << ",\n  \"ultimateGain\": " << JsonNumber(relay.ultimateGain)
        << ",\n  \"regular\": " << (relay.regular ? "true" : "false")
        << ",\n  \"polesUltimateGain\": " << JsonNumber(poles.gain)
        << ",\n  \"polesPeriod_s\": " << JsonNumber(poles.period) << ",\n  \"rules\": [";
    const std::vector<TuningRow> rows = relay.ultimateGain > 0.0 && relay.period > 0.0
                                            ? TuningRules(*live, relay.ultimateGain, relay.period)
                                            : std::vector<TuningRow>{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TuningRow& row = rows[i];
        std::string predicted = MetricsJson(row.predicted.metrics);
        for (std::size_t at = predicted.find('\n'); at != std::string::npos;
             at = predicted.find('\n', at + 5)) {
            predicted.replace(at, 1, "\n      ");
        }
        predicted.erase(predicted.find_last_not_of(" \n") + 1);
        out << (i == 0 ? "\n" : ",\n") << "    {\"rule\": \"" << row.rule
            << "\", \"Kp\": " << JsonNumber(row.kp) << ", \"Ki\": " << JsonNumber(row.ki)
            << ", \"Kd\": " << JsonNumber(row.kd)
            << ",\n     \"rounded\": {\"Kp\": " << row.rounded[0] << ", \"Ki\": " << row.rounded[1]
            << ", \"Kd\": " << row.rounded[2]
            << "}, \"clipped\": " << (row.clipped ? "true" : "false")
            << ",\n     \"predicted\": " << predicted << "}";
    }
    out << (rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return kExitDone;
}

int PrintCheck(const Options& options, std::ostream& out, std::ostream& err)
{
    const ScenarioRead read = ReadScenarioFile(QString::fromStdString(*options.check));
    if (!read.scenario) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
        return kExitUsage;
    }
    if (!read.scenario->challenge) {
        err << kProgram << ": " << *options.check << " holds no \"challenge\"\n";
        return kExitUsage;
    }
    ChallengeAnswer answer;
    if (options.answer) {
        const ScenarioRead saved = ReadScenarioFile(QString::fromStdString(*options.answer));
        if (!saved.scenario) {
            err << kProgram << ": " << saved.error.toStdString() << '\n';
            return kExitUsage;
        }
        answer = AnswerOf(*read.scenario, *saved.scenario);
    } else {
        answer.gains = *options.gains;
    }
    const ChallengeReport report = CheckChallenge(*read.scenario, answer);
    out << "Kp " << answer.gains[0] << ", Ki " << answer.gains[1] << ", Kd " << answer.gains[2]
        << '\n'
        << ReportText(report);
    return report.AllMet() ? kExitDone : kExitFault;
}

int Run(const Options& options, std::ostream& out, std::ostream& err)
{
    const ScenarioRead read = ReadScenarioFile(QString::fromStdString(*options.scenario));
    if (!read.scenario) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
        return kExitUsage;
    }
    std::ostringstream csv;
    const RunResult result = RunScenario(*read.scenario, options.length, csv);
    if (options.csv) {
        if (!WriteFile(*options.csv, csv.str(), err)) {
            return kExitUsage;
        }
    } else {
        out << csv.str();
    }
    if (options.metrics) {
        out << MetricsJson(result.metrics);
    }
    for (const std::string& note : result.notes) {
        err << kProgram << ": " << note << '\n';
    }
    if (result.eventsLeft > 0) {
        err << kProgram << ": " << result.eventsLeft
            << " event(s) lie beyond the end of the run and were not applied\n";
    }
    if (result.fault) {
        err << kProgram << ": arithmetic fault at tick " << result.ticks + 1 << ": "
            << result.fault->what() << "; the run stopped after tick " << result.ticks << '\n';
        return kExitFault;
    }
    if (result.timeStalled) {
        err << kProgram << ": model time stopped at " << result.ticks
            << " ticks before reaching --seconds; use --ticks\n";
        return kExitUsage;
    }
    return kExitDone;
}

}  // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument.rfind("--", 0) == 0) {
            return true;
        }
    }
    return false;
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    Options options;
    try {
        options = Parse(arguments);
    } catch (const UsageError& error) {
        err << kProgram << ": " << error.message << "\nTry \"" << kProgram << " --help\".\n";
        return kExitUsage;
    }
    if (options.help) {
        out << kHelp;
        return kExitDone;
    }
    if (options.version) {
        out << kProgram << ' ' << PIDMODEL_VERSION << '\n';
        return kExitDone;
    }
    if (options.poles) {
        return PrintPoles(*options.poles, out, err);
    }
    if (options.map) {
        return PrintMap(*options.map, options.mapSettings, out, err);
    }
    if (options.relay) {
        return PrintRelay(*options.relay, options.relaySettings, out, err);
    }
    if (options.check) {
        return PrintCheck(options, out, err);
    }
    return Run(options, out, err);
}

}  // namespace pidmodel
