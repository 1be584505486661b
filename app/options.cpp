/*
 * Holds the one table of command-line options and makes from it both the text of --help and the
 * man page's sections. HelpText wraps the table's texts into plain columns through Wrapped, while
 * ManPageSynopsis and ManPageOptions pass the same texts through Roff and leave the line breaking
 * to the man page's formatter. The usage lines, the limits and the exit statuses are shared in the
 * same way, so a change to one of them reaches both outputs. The data is constant and the
 * functions keep no state, so they can be called in any order.
 */
#include "app/options.h"

#include <sstream>
#include <string_view>

#include "analysis/gainmap.h"
#include "analysis/relay.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

// An entry is the long name, the one-letter name or nullptr, the word that stands for the value,
// the help text and, for some, the commands the option goes with. A nullptr for the value marks a
// plain switch such as --metrics. The order here is the order of both the help and the man page.
// The options of --locus and --tune that have no last field, such as --from and --goals, are
// refused without their command by ReadLocus and ReadTune. Defaults and ranges are spelt out in
// the words, so a constant changed elsewhere needs its sentence here changed too.
constexpr CommandLineOption kOptions[] = {
    {"run", nullptr, "FILE", "the scenario to run: a starting setup and timed events"},
    {"ticks", nullptr, "N", "run N ticks (default 250, 10 s at the default step)", "run report"},
    {"seconds", nullptr, "S", "run until model time reaches S seconds", "run report"},
    {"csv", nullptr, "OUT",
     "write the CSV to the file OUT instead of standard output; OUT may not be the scenario "
     "file itself",
     "run grade gradebook"},
    {"metrics", nullptr, nullptr,
     "print the latest setpoint step's figures as JSON on standard output, after the CSV (or "
     "alone with --csv OUT); a run whose setpoint never changes is a step from the starting "
     "angle. A response is at rest, with a final value and a settling time, where the run, "
     "continued unchanged from its end, stays within 0.1 % of the step (see --check). A scenario "
     "with \"experiment\": \"disturbance\" adds peakDeviation_rad, "
     "recoveryTime_s, disturbanceIae_rad_s, disturbancePeakVoltage_V and voltageNoise_V",
     "run"},
    {"poles", nullptr, "FILE",
     "print the poles of the sampled loop for the scenario's starting setup, one a line as "
     "re,im,abs,damping,natural_frequency_rad_per_s, largest |z| first (the damping empty "
     "at z = 1, which has none), then stable,yes, stable,marginal (a pole on the unit circle, "
     "within 1e-6, none outside) or stable,no; a setup whose tick faults has none (exit "
     "status 1); in on/off control no "
     "controller acts, and there is no loop (exit status 2)"},
    {"margins", nullptr, "FILE",
     "print the margins of the scenario's starting setup as JSON: the loop broken at the "
     "plant's input, with its gain, phase and delay margins, their crossover frequencies, "
     "the sensitivity peak Ms, the complementary peak Mt, the bandwidth, the peaks of the "
     "closed loop's torque-to-angle |PS|/Km (rad per N*m) and noise-to-voltage |CS| (V per "
     "rad) responses, and every crossover; "
     "null where a figure is undefined, and every margin null when the closed loop is "
     "unstable; openLoopUnstablePoles and openLoopPolesOnCircle count the open loop's poles "
     "outside and on the unit circle. Mt is the complementary sensitivity's peak (noise to "
     "output); the delay margin in ticks is rounded down. Exit status 1 for a setup without "
     "poles, 2 in on/off control"},
    {"bode", nullptr, "FILE",
     "print the frequency response of the scenario's starting setup as CSV: "
     "omega_rad_per_s,magnitude_dB,phase_deg,re,im,sensitivity_dB,complementary_dB,"
     "torqueToAngle_dB,noiseToVoltage_dB, the loop gain L, |S|, |T|, and the closed loop's "
     "|PS|/Km (a torque on the arm to its angle, rad per N*m) and |CS| (noise on the sensor "
     "to the voltage, V per rad) at log-spaced frequencies from 0.001 rad/s (or a thousandth "
     "of the Nyquist frequency, where a tick over pi s puts that lower) to the Nyquist "
     "frequency pi/dt, with one more row at each crossover; the phase unwrapped"},
    {"points", nullptr, "N",
     "the frequencies --bode gives, 2 to 100000 (default 400); the grid holds both ends and, "
     "beyond the count, a row at each crossover. With --locus, the parameter's values, evenly "
     "spread over the range (default 200; the sensor delay takes each whole value)",
     "bode locus"},
    {"locus", nullptr, "FILE",
     "print the root locus of the scenario's starting setup over one parameter as CSV: "
     "value,index,re,im,magnitude, one row a pole (index 0 the largest |z|) at each value. "
     "In on/off control it refuses, as --poles does"},
    {"parameter", nullptr, "P",
     "what --locus runs over: Kp, Ki, Kd (0 to 50 by default), Tf (the derivative filter, "
     "0.001 to 1 s), J, b, k, Km (motor characteristics) or delay (the sensor delay, 0 to 10 "
     "ticks)"},
    {"from", nullptr, "A", "where --locus starts, instead of the parameter's default"},
    {"to", nullptr, "B", "where --locus ends, above --from"},
    {"crossings", nullptr, nullptr,
     "with --locus, print JSON instead of the CSV: every value where the loop's stability "
     "changes (a branch crosses the unit circle), with whether it becomes stable or unstable "
     "there and its poles, and the stable stretches of the range"},
    {"map", nullptr, "FILE",
     "print the gain map of the scenario's starting setup as CSV, one row a cell: Kp,Ki,Kd, "
     "the --metrics figures, outcome (settled, unsettled or fault), then the linear loop's "
     "sensitivityPeak and phaseMargin_deg (empty where the closed loop is unstable). Each "
     "cell is a step experiment: the arm at rest at Setpoint - step, run for the horizon. "
     "Refused in on/off control, where the gains do nothing (exit status 2)"},
    {"axes", nullptr, "A,B",
     "the two gains the map spans: kp,kd (default), kp,ki or ki,kd; for --tune, the gains it "
     "varies: free (default, all three) or some of kp, ki and kd joined by commas, the others "
     "as the file sets them",
     "map tune"},
    {"metric", nullptr, "M",
     "what colours the lab's map: settling (default), overshoot, iae, itae, effort, ms (the "
     "sensitivity peak) or phasemargin; the CSV holds every figure",
     "map"},
    {"step", nullptr, "S", "the step of each experiment, rad above 0 (default 1)", "map tune"},
    {"horizon", nullptr, "H", "how long each experiment runs, s of model time above 0 (default 10)",
     "map tune"},
    {"relay", nullptr, "FILE",
     "run the relay experiment from the scenario's starting setup and print JSON: the "
     "amplitude and period of its cycle, the phase and gain of the point it measures, the "
     "ultimate gain where that point lies within 5 degrees of -180, whether the cycle repeats "
     "or only chatters, the ultimate gain and period of the poles, and the tuning rules with "
     "the metrics of their rounded and exact gains, each with stable, sensitivityPeak, "
     "phaseMargin_deg, fragile (Ms above 2) and caveat. Ku and rules come only from a cycle "
     "that repeats, where the poles give an ultimate gain at the setpoint and the relay's "
     "lies within 15 % of it (polesDifference); the amplitude is what the plant receives, "
     "min(d, the voltage limit) (receivedAmplitude_V). The experiment starts from rest at "
     "the setpoint, whatever the scenario's start angle, and the relay stands in for the "
     "controller, so it runs in on/off control too"},
    {"amplitude", nullptr, "d", "the relay's amplitude, V above 0 (default the DC voltage)",
     "relay"},
    {"hysteresis", nullptr, "e", "the relay's hysteresis, rad from 0 up (default 0)", "relay"},
    {"tune", nullptr, "FILE",
     "search every whole gain triple 0 to 50 (51^3 = 132651 designs) for the best under the "
     "goals and print JSON: best (its gains and every figure), feasible (how many designs "
     "meet the goals), total, the Pareto front of two figures and the search's seconds. "
     "Each design is the map's step experiment (--step, --horizon); for a challenge, the "
     "challenge's own experiment, and a design is feasible exactly when --check passes it. "
     "Beside the goals, every design must reach its target (its steady-state error within "
     "2 % of the step, unless a goal limits that error itself) and have an asymptotically "
     "stable linear loop; impliedGoals lists them. Exit status 1 when no design is "
     "feasible, 2 in on/off control"},
    {"goals", nullptr, "GOALS.json",
     "the limits --tune must meet: a JSON object of figure keys, each an upper limit or "
     "{\"min\": x} (also {\"max\": x}), e.g. {\"overshoot_pct\": 10, \"phaseMargin_deg\": "
     "{\"min\": 45}}; keys of --metrics and --margins"},
    {"goals-from", nullptr, "CHALLENGE", "take --tune's goals from a challenge file"},
    {"minimize", nullptr, "KEY", "the figure --tune minimises (default iae_rad_s)"},
    {"front", nullptr, "A,B",
     "the two figures of --tune's Pareto front (default settlingTime_s,effortAbs_Vs); a margin "
     "counts larger as better"},
    {"check", nullptr, "FILE",
     "grade a challenge: run its experiment with the student's gains and print one line a "
     "goal with the measured value and the limit, with a line for the goal every task on a "
     "step implies: the response reaches its target (at rest, its steady-state error within "
     "2 % of the step) unless the goals limit that error themselves. At rest means the run, "
     "continued unchanged from its end until its motion dies away (at most 120 s), stays "
     "within 0.1 % of the step, with its last second. A design whose linear loop is not "
     "asymptotically stable at the end passes no task. A challenge is about the motor as "
     "built: where its setup sets no voltage limit, it runs with one at its DC voltage, unless "
     "it says \"unlimitedVoltage\": true"},
    {"gains", nullptr, "P,I,D", "the gains to grade, three whole numbers 0 to 50", "check report"},
    {"answer", nullptr, "FILE",
     "an answer (\"Save Answer...\") or a saved setup to grade: its gains, and its loop options "
     "where the challenge allows them. An answer to another challenge (its digest differs), a "
     "challenge file and a file with no gains are refused (exit status 2); an answer that names "
     "no challenge is graded with a note",
     "check report"},
    {"report", nullptr, "FILE",
     "write the lab report of a run of FILE with the given gains (--gains or --answer; with "
     "neither, the file's own, and the report says so) to "
     "--out as one HTML page: the setup, the trend as SVG, the latest step's figures with "
     "their definitions, the poles and margins, and for a challenge each goal with its "
     "verdict. A challenge runs its own length, another scenario as --run runs it; no "
     "display is needed"},
    {"out", nullptr, "OUT",
     "where --report writes its HTML (OUT may not be an input file); with --grade, the folder "
     "where each graded answer's lab report goes, named by its student (made safe as a file "
     "name, and unique)"},
    {"grade", nullptr, "CHALLENGE",
     "grade a class: every ANSWER given after it (files, or folders of *.json answers) as "
     "--check grades it, in parallel, into one CSV (RFC 4180, UTF-8) on standard output or in "
     "--csv OUT: a row an answer, by student then file, with the columns student, file, "
     "passed, graded, refused (why a file was not graded, or why its run was not), then for "
     "each goal its figure and whether it was met (KEY and KEY_met; the implied target as "
     "reachesTarget_steadyStateError_rad). A file that is no answer to the challenge has a row "
     "that says why. A cell beginning with =, +, - or @ is quoted with a leading ' so that a "
     "spreadsheet does not run it. The last columns are peakVoltage_V and notes (what --check "
     "prints beside the goals). Exit status 0 when every file was graded, whatever its "
     "verdict; 1 when some were refused; 2 when the challenge cannot be read or graded, or an "
     "output cannot be written"},
    {"gradebook", nullptr, "FILE",
     "with --grade, keep the grading in the gradebook FILE (SQLite, made where it is missing): "
     "the challenge, each answer (its student, file, the digest of its content and its time) "
     "and each figure and verdict; grading again adds what is new and changes nothing there. "
     "With --export, write every student against every challenge as CSV (to standard output "
     "or --csv OUT): passed, and the best attempt's figures. A file that is not a gradebook is "
     "refused with exit status 2"},
    {"export", nullptr, nullptr,
     "with --gradebook FILE: write it as CSV, a row a student, and for each challenge (by "
     "title) \"TITLE: passed\" and \"TITLE: KEY\" for each goal's figure of the best attempt "
     "(a passed attempt before one that did not pass, then more goals met, then the latest)",
     "gradebook"},
    {"lesson", nullptr, "FILE",
     "check a lesson (*.pidlesson.json) without a display: run every page's setup for its "
     "length (a search page: the search) and print JSON with, for each page, the figures its "
     "predictions, claims and texts name, the right answer to its prediction, computed from "
     "the run, and its try-it task's goals graded with the gains the page sets, with how many "
     "designs pass it (designsPassing, as --tune counts them). Exits 2 for a file the reader "
     "refuses, 1 when a page is unsound (a run faults, a figure it names is undefined, a "
     "prediction has no right answer, a claim does not hold, no design passes its try-it), "
     "saying which page and why"},
    {"help", "h", nullptr, "show this text and exit"},
    {"version", nullptr, nullptr, "show the version and exit"},
};

// One entry is one printed line, and no line is wrapped, neither in the help nor on the man page.
// Two literals with no comma between them are one entry, as for --locus, so a comma lost between
// two commands would compile and quietly join them. The first entry is the one that HelpText puts
// after "Usage: ".
constexpr const char* kUsage[] = {
    "pid-controller-model                 opens the window",
    "pid-controller-model --run FILE [--ticks N | --seconds S] [--csv OUT] [--metrics]",
    "pid-controller-model --poles FILE",
    "pid-controller-model --margins FILE",
    "pid-controller-model --bode FILE [--points 400]",
    "pid-controller-model --locus FILE --parameter Kp [--from A --to B] [--points 200] "
    "[--crossings]",
    "pid-controller-model --map FILE [--axes kp,kd] [--metric settling] [--step 1] "
    "[--horizon 10]",
    "pid-controller-model --relay FILE [--amplitude d] [--hysteresis e]",
    "pid-controller-model --tune FILE [--goals GOALS.json | --goals-from CHALLENGE] "
    "[--minimize iae_rad_s] [--front A,B] [--axes free] [--step 1] [--horizon 10]",
    "pid-controller-model --check CHALLENGE (--gains Kp,Ki,Kd | --answer ANSWER.json)",
    "pid-controller-model --report FILE [--gains Kp,Ki,Kd | --answer ANSWER.json] "
    "[--ticks N | --seconds S] --out report.html",
    "pid-controller-model --grade CHALLENGE ANSWER... [--csv OUT] [--out FOLDER] "
    "[--gradebook FILE]",
    "pid-controller-model --gradebook FILE --export [--csv OUT]",
    "pid-controller-model --lesson FILE",
    "pid-controller-model --help | --version",
};

// Shown by HelpText alone, between the usage and the options. The man page functions leave it out,
// so a description on that page has to come from the template.
constexpr std::string_view kWhat =
    "Runs the scenario FILE (JSON) without a window and writes the trend's CSV, one row a "
    "tick, to standard output or to OUT; or analyses its starting setup.";

// The figures come from the constants that hold the limits, so the text follows when one changes.
// It is a function because the text is put together at run time.
std::string Budgets()
{
    // Shifting right by 20 divides by 1048576, the bytes in a MiB, and drops any remainder:
    // 16777216 bytes would be written as 16, but one and a half MiB as 1.
    return "A scenario file is read up to " + std::to_string(kMostScenarioBytes >> 20) +
           " MiB, from a file or a pipe (not a device or a folder). A run takes at most " +
           std::to_string(kMostRunTicks) + " ticks; each map cell and rule prediction at most " +
           std::to_string(kMostExperimentTicks) + " ticks (a longer --horizon is refused); " +
           "the relay experiment at most " + std::to_string(kMostRelayTicks) + " ticks.";
}

// The statuses are typed here as digits, so this text has to be kept in step with the exit
// constants by hand. Both HelpText and ManPageOptions print it.
constexpr std::string_view kExitStatus =
    "Exit status: 0 after a full run and when every goal is met; 1 when an arithmetic fault "
    "stopped the run (the rows up to the last tick that ran are written), when a goal is not "
    "met, when --tune finds no design that meets its goals, or when the setup has no poles; 2 for "
    "--margins and --bode in on/off control, a wrong "
    "option, a file that cannot be read or "
    "written, or a challenge whose experiment could not be graded.";

// `text` in lines of at most `width` characters, each after `indent`.
std::string Wrapped(std::string_view text, std::size_t indent, std::size_t width,
                    std::string first = {})
{
    // Fills lines greedily: a word joins the current line while it fits and otherwise starts a new
    // one. With indent 0 and width 11, "one two three" gives "one two" (7 characters; "three"
    // would make 13) and then "three". The result ends with a newline, and an empty text still
    // gives one line.
    std::string out;
    // `first` replaces the indent of the first line, which lets an option's name stand to the left
    // of its help.
    std::string line = first.empty() ? std::string(indent, ' ') : first;
    // Padding brings a short `first` up to the indent; the max keeps a longer one from being cut
    // off. The first word follows with no space of its own, so a caller that wants a gap must pass
    // a `first` shorter than the indent.
    line.resize(std::max(line.size(), indent), ' ');
    // Reading word by word treats any run of spaces or line breaks in the text as a single gap.
    std::istringstream words{std::string(text)};
    bool empty = true;
    for (std::string word; words >> word;) {
        // The 1 counts the space before the word. Without the test of `empty`, a word too long for
        // the width would first push out a line holding nothing but the indent; as it is, such a
        // word gets a line of its own, unbroken and over the width.
        if (!empty && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line = std::string(indent, ' ');
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    return out + line + '\n';
}

std::string OptionName(const CommandLineOption& option)
{
    // Gives "--run FILE" for an option with a value and "--metrics" for a switch. The one-letter
    // name is not included, so -h does not show up in the listings.
    std::string name = std::string("--") + option.name;
    // Needed before the string is built, as making a std::string from a null pointer is undefined.
    if (option.value != nullptr) {
        name += std::string(" ") + option.value;
    }
    return name;
}

// roff's escapes for a text: backslashes and leading dots, and dashes as minus signs.
std::string Roff(std::string_view text)
{
    // The text is copied character by character into a new string, so the backslashes added here
    // are not escaped a second time, as they would be by replacing in place one kind after the
    // other. "--csv" comes out as "\-\-csv".
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            // A bare backslash would start a roff escape and swallow what follows it; \e prints
            // one.
            out += "\\e";
        } else if (c == '-') {
            // roff may set a plain dash as a typographic hyphen, and an option copied from the
            // page or searched for in it would then not match what is typed.
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::span<const CommandLineOption> CommandLineOptions()
{
    // The span views a constant array that lasts as long as the program, so callers may keep it
    // and its names without copying.
    return kOptions;
}

std::span<const char* const> CommandLineUsage()
{
    return kUsage;
}

std::string HelpText()
{
    // One less than the usual 80 columns of a terminal, so a full line does not touch the edge.
    constexpr std::size_t kWidth = 79;
    // Where the help texts begin, counted in characters from the left. A larger value lets longer
    // names share a line with their help but leaves less width for the help itself.
    constexpr std::size_t kColumn = 17;
    std::string text;
    for (std::size_t i = 0; i < std::size(kUsage); ++i) {
        // The seven spaces are as wide as "Usage: ", so the commands line up below each other.
        text += (i == 0 ? "Usage: " : "       ") + std::string(kUsage[i]) + '\n';
    }
    // Wrapped ends with a newline already, so the one before "Options:" makes an empty line, as
    // the '\n' before each later paragraph does.
    text += '\n' + Wrapped(kWhat, 0, kWidth) + "\nOptions:\n";
    for (const CommandLineOption& option : kOptions) {
        std::string name = "  " + OptionName(option);
        // The name shares a line with its help if at least one space is left before the column. "
        // --hysteresis e" has 16 characters, 17 with the space, and just fits. "  --goals-from
        // CHALLENGE" has 24 and goes on a line of its own.
        if (name.size() + 1 > kColumn) {
            text += name + '\n';
            // With an empty name Wrapped starts from a blank indent, so the help begins at the
            // same column one line further down.
            name.clear();
        }
        text += Wrapped(option.help, kColumn, kWidth, name);
    }
    text += '\n' + Wrapped(Budgets(), 0, kWidth);
    text += '\n' + Wrapped(kExitStatus, 0, kWidth);
    return text;
}

std::string ManPageSynopsis()
{
    // .nf stops roff from filling lines, so each command keeps its own line. The .fi at the end
    // must stay: without it the sections that follow on the page would be left unfilled too.
    std::string roff = ".SH SYNOPSIS\n.nf\n";
    for (const char* usage : kUsage) {
        roff += Roff(usage) + "\n";
    }
    // The text ends with a newline because the marker it replaces in the template, "@SYNOPSIS@"
    // with its line end, includes one.
    return roff + ".fi\n";
}

std::string ManPageOptions()
{
    // Besides the options this writes the sections LIMITS and EXIT STATUS, so the one @OPTIONS@
    // marker brings in three sections, and a template with its own section of either name would
    // show it twice.
    std::string roff = ".SH OPTIONS\n";
    for (const CommandLineOption& option : kOptions) {
        // The order of the lines matters: .TP takes the next line as the label, here the name in
        // bold through .B, and what follows as the indented text beside or below it. The help goes
        // in as one long line, since the formatter fills it to the reader's width; Wrapped would
        // only fix a width too early. The name and the help are escaped separately from the
        // requests, whose own dots and letters must reach roff unchanged.
        roff += ".TP\n.B " + Roff(OptionName(option)) + "\n" + Roff(option.help) + "\n";
    }
    roff += ".SH LIMITS\n" + Roff(Budgets()) + "\n";
    roff += ".SH EXIT STATUS\n" + Roff(kExitStatus) + "\n";
    return roff;
}

}  // namespace pidmodel
