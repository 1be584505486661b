/*
 * Drives the program's command line in process and checks what a user would meet: the exit status
 * that Run returns, the text left in out and err, and the files written. A test usually writes a
 * small JSON scenario with File into the fixture's temporary folder, passes its path to Run and
 * parses the CSV, JSON or HTML that comes back. Several tests run two commands on one scenario and
 * require the same figures from both, so that --report, --grade and --check cannot drift apart.
 * The checks count on out holding the latest run's text, so it must be read before the next Run. A
 * few tests call the library directly, to get an independent figure or to reach text and digest
 * rules without a command.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/gainmap.h"
#include "app/commandline.h"
#include "core/numbertext.h"
#include "scenario/run.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "tests/support/commandlinefixture.h"
#include "tests/support/csvrows.h"

namespace pidmodel {
namespace {

// One refused scenario: the text of the file and a fragment of the complaint it must cause. Adding
// a row to the table below is enough to add a test.
struct BadFile {
    // Becomes the last part of the test's name, so it must be unique within the table and hold
    // nothing but letters and digits, as GoogleTest requires.
    const char* name;
    const char* json;
    // Searched for anywhere in the error output, so a row can leave out the folder and any wording
    // it does not care about.
    const char* message;
};

// CommandLine already is a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadScenario : public CommandLine, public ::testing::WithParamInterface<BadFile> {};

// Nothing runs: no CSV, exit status 2, and the message names the place.
TEST_P(BadScenario, IsRefusedWithItsPathAndNothingRuns)
{
    // Written under the default name. The rows that expect "scenario.json:" in the message depend
    // on that name staying as it is.
    const std::string path = File(GetParam().json);
    EXPECT_EQ(Run({"--run", path}), kExitUsage);
    // Rows are written to standard output when no --csv is given, so an empty out shows that the
    // file was refused before a first tick was recorded.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadScenario,
    ::testing::Values(
        BadFile{"SyntaxErrorNamesLineAndColumn", "{\n  \"gains\": {\"Proportional\": 20,}\n}",
                "scenario.json:2:"},
        BadFile{"NotAnObject", "[1, 2]", "must hold one JSON object"},
        BadFile{"NegativeIntegrationTime", R"({"motor": {"IntegrationTime": -0.04}})",
                "motor.IntegrationTime: -0.04 is below 0"},
        BadFile{"GoalMinAboveMax",
                R"({"challenge": {"goals": {"overshoot_pct": {"min": 10, "max": 2}}}})",
                "goals.overshoot_pct: min 10 is above max 2"},
        BadFile{"UnknownKey", R"({"gainz": {}})", "gainz: unknown key"},
        BadFile{"UnknownMotorKey", R"({"motor": {"Inertia": 2}})", "motor.Inertia: unknown key"},
        BadFile{"GainOutOfRange",
                R"({"events": [{"tick": 1}, {"tick": 2}, {"tick": 3},
                               {"tick": 4, "gains": {"Integral": 60}}]})",
                "events[3].gains.Integral: 60 is outside 0 to 50"},
        BadFile{"GainNotWhole", R"({"gains": {"Derivative": 2.5}})",
                "gains.Derivative: 2.5 is not a whole number"},
        BadFile{"GainAsText", R"({"gains": {"Proportional": "5"}})",
                "gains.Proportional: expected a number, got \"5\""},
        BadFile{"MotorBeyondSingle", R"({"motor": {"InertialMoment": 1e39}})",
                "motor.InertialMoment: 1e+39 is beyond the range of a single"},
        BadFile{"ModeUnknown", R"({"mode": "fast"})",
                "mode: expected \"feedback\" or \"onoff\", got \"fast\""},
        BadFile{"SwitchAsBool", R"({"motorSwitch": true})",
                "motorSwitch: expected \"on\" or \"off\", got true"},
        BadFile{"SetpointBeyondTenRad", R"({"setpoint": 12})",
                "setpoint: 12 is outside 0 to 10 rad"},
        BadFile{"SetpointNegative", R"({"setpoint": -0.5})", "setpoint: -0.5 is outside"},
        BadFile{"LoadAsNumber", R"({"springLoad": 1})",
                "springLoad: expected true or false, got 1"},
        BadFile{"EventsNotAList", R"({"events": {"tick": 1}})", "events: expected a list"},
        BadFile{"EventNotAnObject", R"({"events": [3]})", "events[0]: expected an object"},
        BadFile{"EventWithoutMoment", R"({"events": [{"setpoint": 1}]})",
                "events[0]: needs \"tick\""},
        BadFile{"EventWithBothMoments", R"({"events": [{"tick": 1, "at": 2}]})",
                "events[0]: has both"},
        BadFile{"TickFractional", R"({"events": [{"tick": 1.5}]})",
                "events[0].tick: 1.5 is not a whole number of ticks"},
        BadFile{"AtNegative", R"({"events": [{"at": -1}]})", "events[0].at: -1 is before"},
        BadFile{"UnknownEventKey", R"({"events": [{"tick": 1, "kik": 2}]})",
                "events[0].kik: unknown key"},
        BadFile{"LimitNotAboveZero", R"({"loop": {"voltageLimit": 0}})",
                "loop.voltageLimit: 0 must be above 0"},
        BadFile{"AntiWindupUnknown", R"({"loop": {"antiWindup": "sometimes"}})",
                "loop.antiWindup: expected \"none\", \"clamp\" or \"backCalculation\""},
        BadFile{"DelayTooLong", R"({"events": [{"tick": 3, "loop": {"sensorDelay": 51}}]})",
                "events[0].loop.sensorDelay: 51 is not a whole number from 0 to 50"},
        BadFile{"NoiseBelowZero", R"({"loop": {"noise": {"sigma": -1}}})",
                "loop.noise.sigma: -1 is below 0"},
        BadFile{"NoiseUnknownKey", R"({"loop": {"noise": {"sigma": 1, "mean": 0}}})",
                "loop.noise.mean: unknown key"},
        BadFile{"UnknownStartKey", R"({"start": {"Angel": 1}})", "start.Angel: unknown key"},
        BadFile{"StartBeyondSingle", R"({"start": {"Angle": 1e39}})",
                "start.Angle: 1e+39 is beyond the range of a single"},
        BadFile{"UnknownLoopKey", R"({"loop": {"limit": 3}})", "loop.limit: unknown key"},
        BadFile{"DisturbanceWithoutItsExperiment", R"({"disturbance": {"at": 3}})",
                "disturbance: goes with \"experiment\": \"disturbance\""},
        BadFile{"UnknownExperiment", R"({"experiment": "ramp"})",
                "experiment: expected \"step\" or \"disturbance\""},
        BadFile{"UnknownDisturbanceKind",
                R"({"experiment": "disturbance", "disturbance": {"kind": "push"}})",
                "disturbance.kind: expected \"loadTorque\" or \"kick\""},
        BadFile{"DisturbanceBeforeTheStart",
                R"({"experiment": "disturbance", "disturbance": {"at": -1}})",
                "disturbance.at: -1 is outside"},
        BadFile{"KickAsText", R"({"events": [{"tick": 1, "kick": "hard"}]})",
                "events[0].kick: expected a number"},
        BadFile{"KeyTwiceAtTheTop", R"({"setpoint": 1, "setpoint": 2})",
                "scenario.json: setpoint: is given twice in one object"},
        BadFile{"KeyTwiceInAChallenge",
                R"({"challenge": {"goals": {"overshoot_pct": 5}, "hideMotor": true,
                                  "hideMotor": false}})",
                "challenge.hideMotor: is given twice in one object"},
        BadFile{
            "KeyTwiceInAnEvent",
            R"({"events": [{"tick": 1}, {"tick": 2, "gains": {"Integral": 1, "Integral": 2}}]})",
            "events[1].gains.Integral: is given twice in one object"},
        BadFile{"KeyTwiceThoughEscaped", R"({"kick": 1, "\u006bick": 2})",
                "kick: is given twice in one object"},
        BadFile{"NulInAText",
                R"({"challenge": {"title": "a\u0000b", "goals": {"overshoot_pct": 5}}})",
                "challenge.title: holds a NUL character"},
        BadFile{"LoneHighSurrogate",
                R"({"challenge": {"task": "\ud800", "goals": {"overshoot_pct": 5}}})",
                "challenge.task: holds half of a surrogate pair"},
        BadFile{"LoneLowSurrogate",
                R"({"challenge": {"task": "x\udc00", "goals": {"overshoot_pct": 5}}})",
                "challenge.task: holds half of a surrogate pair"},
        BadFile{"ChallengeOfNoLength",
                R"({"challenge": {"goals": {"overshoot_pct": 5}, "seconds": 0}})",
                "challenge.seconds: 0 is not a length above 0, at most 3600 s"},
        BadFile{"SurrogatesReversed",
                R"({"challenge": {"task": "\ude00\ud83d", "goals": {"overshoot_pct": 5}}})",
                "challenge.task: holds half of a surrogate pair"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a missing command, a missing or malformed value, options that exclude each other, an
// unknown option, and paths that cannot be read or written.
TEST_F(CommandLine, UsageErrorsExitWithTwo)
{
    const std::string path = File("{}");
    // The scenario itself is a valid empty object, so a refusal can come from nothing but the
    // arguments. The last two rows name a file and a folder that were never created.
    const std::vector<std::vector<std::string>> wrong = {
        {},  // no --run
        {"--run"},
        {"--run", path, "--ticks", "ten"},
        {"--run", path, "--ticks", "5", "--seconds", "1"},
        {"--run", path, "--seconds", "-1"},
        {"--run", path, "--frobnicate"},
        {"--run", dir.filePath("missing.json").toStdString()},
        {"--run", path, "--csv", dir.filePath("no/such/folder/out.csv").toStdString()},
    };
    for (const auto& arguments : wrong) {
        // The first row has no arguments, and back() on an empty vector is undefined, so the label
        // is chosen by a test for emptiness.
        EXPECT_EQ(Run(arguments), kExitUsage) << (arguments.empty() ? "" : arguments.back());
        EXPECT_FALSE(err.str().empty());
    }
}

// An option the command would ignore, or one given twice, is refused with
// the reason rather than passed over.
TEST_F(CommandLine, OptionsThatWouldBeIgnoredAreRefused)
{
    const std::string path = File("{}");
    // PIDMODEL_SOURCE_DIR is a macro that must hold the source tree's path as a string; the
    // examples are read from there and not from the temporary folder.
    const std::string challenge =
        std::string(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json";
    // A command line and the fragment of the refusal that gives its reason.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // In the first rows the option is a real one that belongs to another command, and the message
    // must say which. The later rows repeat an option, name one figure for both axes of a front,
    // or give the gains from two sources at once.
    const Case cases[] = {
        {{"--poles", path, "--ticks", "5"},
         "--ticks does not apply to --poles: it goes with --run or --report"},
        {{"--margins", path, "--points", "5"},
         "--points does not apply to --margins: it goes with --bode or --locus"},
        {{"--map", path, "--amplitude", "3"},
         "--amplitude does not apply to --map: it goes with --relay"},
        {{"--tune", path, "--metric", "iae"},
         "--metric does not apply to --tune: it goes with --map"},
        {{"--lesson", path, "--gains", "1,1,1"}, "--gains does not apply to --lesson"},
        {{"--locus", path, "--parameter", "Kp", "--from", "1", "--from", "2"},
         "--from is given twice"},
        {{"--run", path, "--ticks", "5", "--ticks", "6"}, "--ticks is given twice"},
        {{"--tune", path, "--front", "overshoot_pct,overshoot_pct"},
         "--front is two different figures"},
        {{"--check", challenge, "--gains", "1,1,1", "--answer", path},
         "--check takes --gains Kp,Ki,Kd or --answer FILE, not both"},
    };
    for (const Case& c : cases) {
        // Emptied so that a message left by the row before cannot satisfy this row's search.
        err.str({});
        EXPECT_EQ(Run(c.arguments), kExitUsage) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

// A locus over a setup whose tick faults at every value has no poles, as
// --poles says of it.
TEST_F(CommandLine, LocusOfASetupWithoutPolesIsRefusedAsPolesIs)
{
    // A zero moment of inertia makes the tick fault whatever the gains are, so sweeping Kp cannot
    // find a value at which there are poles.
    const std::string path = File(R"({"motor": {"InertialMoment": 0}})");
    // Run once for the table and once for the crossings: the two forms of output must refuse in
    // the same way.
    for (const bool crossings : {false, true}) {
        std::vector<std::string> arguments = {"--locus", path, "--parameter", "Kp"};
        if (crossings) {
            arguments.push_back("--crossings");
        }
        out.str({});
        // The arguments are in order and the model is what fails, so the status is that of a fault
        // and not of a usage error.
        EXPECT_EQ(Run(arguments), kExitFault);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("has no poles at any value of Kp"), std::string::npos)
            << err.str();
    }
    out.str({});
    // The same file, but now the zero in it is the swept quantity. The sweep starts at the value
    // that faults and goes on to values that do not, so the command succeeds.
    EXPECT_EQ(Run({"--locus", path, "--parameter", "J", "--from", "0", "--to", "2"}), kExitDone)
        << "where some values have poles, the locus shows them";
    // Looks for a second line end, meaning a header and at least one row. With no line end at all,
    // npos + 1 wraps to 0 and the outer search still finds nothing, so the check fails as it
    // should.
    EXPECT_NE(out.str().find('\n', out.str().find('\n') + 1), std::string::npos);
}

// However long the tick, the grid holds both ends: a tick of 3e38 s puts the
// Nyquist frequency near 1e-38 rad/s, far below the usual 0.001 rad/s.
TEST_F(CommandLine, BodeOfALongTickStillSpansItsGrid)
{
    // 3e38 is just inside the range of a single, whose largest value is about 3.4e38, so the file
    // is accepted.
    EXPECT_EQ(Run({"--bode", File(R"({"motor": {"IntegrationTime": 3e38}})"), "--points", "50"}),
              kExitDone);
    std::istringstream rows(out.str());
    std::string line;
    std::vector<double> omegas;
    // The header is read and dropped here, since stod would throw on it.
    std::getline(rows, line);
    while (std::getline(rows, line)) {
        // The frequency is the first field, so the text up to the first comma is enough.
        omegas.push_back(std::stod(line.substr(0, line.find(','))));
    }
    // At least and not exactly 50, because crossovers found between the grid's frequencies add
    // rows of their own. ASSERT also guards front() and back() below.
    ASSERT_GE(omegas.size(), 50u);
    // The Nyquist frequency is pi divided by the tick, here about 1.05e-38 rad/s. The tick is
    // taken as the single nearest 3e38, as the model holds it. The tolerance is relative: a fixed
    // one such as 1e-9 would accept any value this small, even 0.
    EXPECT_NEAR(omegas.back(), 3.14159265358979 / double(3e38f), 1e-9 * omegas.back());
    // The grid spans three decades below its top, so it starts near 1.05e-41 rad/s.
    EXPECT_NEAR(omegas.front(), omegas.back() * 1e-3, 1e-9 * omegas.front());
}

// Both options succeed without a scenario.
TEST_F(CommandLine, HelpListsEveryOptionAndVersionNamesTheProgram)
{
    EXPECT_EQ(Run({"--help"}), kExitDone);
    for (const char* option :
         {"--run", "--ticks", "--seconds", "--csv", "--metrics", "--help", "--version"}) {
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
    EXPECT_EQ(Run({"--version"}), kExitDone);
    // rfind with position 0 can match at the very start only, so this tests for a prefix. Other
    // tests below use the same idiom.
    EXPECT_EQ(out.str().rfind("pid-controller-model ", 0), 0u);
}

// Covers the default length, a length in ticks and a length in seconds, with the rows going to
// standard output or to a file.
TEST_F(CommandLine, RunWritesOneRowATickToTheFileOrTheOutput)
{
    const std::string path = File("{}");
    EXPECT_EQ(Run({"--run", path}), kExitDone);
    EXPECT_EQ(Rows(out.str()).size(), kDefaultRunTicks);
    const std::string csv = dir.filePath("out.csv").toStdString();
    EXPECT_EQ(Run({"--run", path, "--ticks", "40", "--csv", csv}), kExitDone);
    // With --csv the rows go to the file alone. This also needs Run to start with an empty out,
    // since the run before left its rows there.
    EXPECT_EQ(out.str(), "");
    QFile file(QString::fromStdString(csv));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Rows(file.readAll().toStdString()).size(), 40u);
    // The boundary of 1 s: 25 steps of the single nearest 0.04 fall just
    // short of 1 s, within half a tick of it.
    EXPECT_EQ(Run({"--run", path, "--seconds", "1"}), kExitDone);
    EXPECT_EQ(Rows(out.str()).size(), 25u);
}

// Checks the exact set of keys, then the values that can be known beforehand for a short run with
// one setpoint step.
TEST_F(CommandLine, MetricsArePrintedAsJsonWithNullWhereUndefined)
{
    // The step comes early, at tick 5, so that a run of 30 ticks holds it and a little under 1 s
    // of the response.
    const std::string path = File(R"({"events": [{"tick": 5, "setpoint": 1}]})");
    const std::string csv = dir.filePath("out.csv").toStdString();
    EXPECT_EQ(Run({"--run", path, "--ticks", "30", "--csv", csv, "--metrics"}), kExitDone);
    QJsonParseError error;
    // The whole of out is parsed as one document. That works because --csv sent the rows
    // elsewhere; a single CSV line before the object would be a parse error.
    const QJsonObject metrics =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
    const char* keys[] = {
        "stepFrom_rad",      "stepTo_rad",           "stepAt_s",   "riseTime_s",  "overshoot_pct",
        "settlingTime_s",    "steadyStateError_rad", "iae_rad_s",  "itae_rad_s2", "effortAbs_Vs",
        "effortSquared_V2s", "peakVoltage_V",        "switchings", "growing"};
    // The size together with the contains checks makes this an exact match: a new metric fails
    // here until its key is added to the list.
    EXPECT_EQ(metrics.size(), qsizetype(std::size(keys)));
    for (const char* key : keys) {
        EXPECT_TRUE(metrics.contains(key)) << key;
    }
    EXPECT_EQ(metrics["stepTo_rad"].toDouble(), 1.0);
    // Compared exactly, so the tick must be the single nearest 0.04 widened to double, as the
    // model uses it. Six ticks are then a hair below 0.24 s, and 6 * 0.04 in doubles would not be
    // equal.
    EXPECT_EQ(metrics["stepAt_s"].toDouble(), 6 * double{0.04f});  // the first tick after it
    // The run ends at 30 * 0.04 = 1.2 s and the step is at 0.24 s, which leaves 0.96 s of
    // response.
    EXPECT_TRUE(metrics["settlingTime_s"].isNull());               // 1 s after the step is too soon
    EXPECT_TRUE(metrics["steadyStateError_rad"].isNull());
    EXPECT_GT(metrics["effortAbs_Vs"].toDouble(), 0.0);
    EXPECT_EQ(metrics["growing"], QJsonValue(false));
    // With the CSV on standard output, the JSON follows it.
    EXPECT_EQ(Run({"--run", path, "--ticks", "30", "--metrics"}), kExitDone);
    // The first brace marks where the JSON starts, as the CSV rows hold none; the text before it
    // must still be the full 30 rows.
    EXPECT_EQ(Rows(out.str().substr(0, out.str().find('{'))).size(), 30u);
}

// A pole's row starts with its real part, imaginary part and magnitude; two more fields follow.
// The verdict is a row of its own after the last pole.
TEST_F(CommandLine, PolesComeOneALineLargestFirstThenTheVerdict)
{
    // Gains that the file leaves out keep their defaults, so this is Kp 20, Ki 0, Kd 10.
    EXPECT_EQ(Run({"--poles", File(R"({"gains": {"Derivative": 10}})")}), kExitDone);
    std::istringstream lines(out.str());
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 7u);  // the six states of the classic loop, then the verdict
    // A starting bound above the first magnitude. The loop is stable, so its magnitudes lie below
    // 1 and the first comparison passes.
    double previous = 2.0;
    for (std::size_t i = 0; i < 6; ++i) {
        std::vector<std::string> fields;
        std::istringstream parts(rows[i]);
        for (std::string field; std::getline(parts, field, ',');) {
            fields.push_back(field);
        }
        // getline yields no field after a trailing comma, so a count of five also shows that the
        // last field is not empty.
        ASSERT_EQ(fields.size(), 5u) << rows[i];
        const double magnitude = std::stod(fields[2]);
        // Equal magnitudes are allowed, since the two poles of a complex pair have the same one.
        EXPECT_LE(magnitude, previous);
        EXPECT_NEAR(magnitude, std::hypot(std::stod(fields[0]), std::stod(fields[1])), 1e-12);
        previous = magnitude;
    }
    EXPECT_EQ(rows[6], "stable,yes");
    // A high gain with a delay of 12 ticks, 0.48 s at the default tick, cannot be held stable. The
    // file gets a name of its own and leaves the first one as it was.
    EXPECT_EQ(
        Run({"--poles",
             File(R"({"gains": {"Proportional": 40}, "loop": {"sensorDelay": 12}})", "late.json")}),
        kExitDone);
    EXPECT_NE(out.str().find("stable,no"), std::string::npos);
}

// --margins gives every key of the table and the crossovers; --bode a row a
// frequency and one a crossover; a loop that is not there is said so.
// --locus: one row a pole at each value, the crossings as JSON, and the
// refusals of what it cannot run over.
TEST_F(CommandLine, LocusOverAParameterAndItsCrossings)
{
    // Under gravity above the horizontal with a 3-tick delay the loop is
    // stable only between two values of Kp.
    const std::string path = File(R"({"gains": {"Proportional": 5}, "gravityLoad": true,
        "setpoint": 0.5, "loop": {"sensorDelay": 3}})");
    // Eleven points keep the row count small enough to work out by hand.
    ASSERT_EQ(Run({"--locus", path, "--parameter", "Kp", "--points", "11"}), kExitDone)
        << err.str();
    const std::string csv = out.str();
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "value,index,re,im,magnitude");
    // Eleven values of a loop with nine poles (two of the plant, the computation's
    // one tick, the delay's three, the controller's three).
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 11 * 9);
    // On an even grid of 11 values from 0 to 50 the step is 5, so 45 is the tenth value. The line
    // end in front and the index 0 behind pin this to the start of the first row for that value.
    EXPECT_NE(csv.find("\n45,0,"), std::string::npos);
    out.str({});
    ASSERT_EQ(Run({"--locus", path, "--parameter", "Kp", "--crossings"}), kExitDone);
    // Parsed without an error object: if the text were not JSON, the result would be an empty
    // object and the size check on "stable" would fail.
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    const QJsonArray stable = json["stable"].toArray();
    // One interval is expected, and ASSERT keeps stable[0] from being read if there is none.
    ASSERT_EQ(stable.size(), 1);
    // The interval's ends are themselves crossings, about 2.40 and 8.39. The tolerance of 0.005
    // holds them to the two decimals given here.
    EXPECT_NEAR(stable[0].toObject()["from"].toDouble(), 2.40, 0.005);
    EXPECT_NEAR(stable[0].toObject()["to"].toDouble(), 8.39, 0.005);
    // The loop is unstable below Kp 2.40, so the first crossing met on the way up is the one where
    // it becomes stable.
    EXPECT_EQ(json["crossings"].toArray()[0].toObject()["becomes"].toString(), "stable");

    // The on/off file is written while this table is being built, before any row runs. Under the
    // default name it would replace the scenario that path points to, and the other rows would
    // then be refused for the wrong reason.
    const std::pair<std::vector<std::string>, const char*> refused[] = {
        {{"--locus", path, "--parameter", "Kq"}, "--parameter is one of Kp, Ki, Kd"},
        {{"--locus", path}, "--locus needs --parameter"},
        {{"--locus", path, "--parameter", "Kp", "--from", "9", "--to", "3"},
         "--from must lie below --to"},
        {{"--locus", path, "--parameter", "delay", "--to", "51"}, "--to for delay is a number"},
        {{"--margins", path, "--parameter", "Kp"}, "--parameter goes with --locus"},
        {{"--locus", File(R"({"mode": "onoff"})", "onoff.json"), "--parameter", "Kp"}, "--locus"},
    };
    for (const auto& [arguments, message] : refused) {
        // Emptied so that the search below sees this row's message and not an earlier one.
        err.str({});
        EXPECT_EQ(Run(arguments), kExitUsage) << message;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
}

// Uses a loop that has finite margins, so that the keys listed below hold numbers and not null.
TEST_F(CommandLine, MarginsAndBodeOfTheStartingSetup)
{
    const std::string path = File(R"({"gains": {"Derivative": 5}})");
    ASSERT_EQ(Run({"--margins", path}), kExitDone) << err.str();
    QJsonParseError error;
    const QJsonObject margins =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
    for (const char* key :
         {"gainMargin", "gainMargin_dB", "phaseCrossover_rad_per_s", "phaseMargin_deg",
          "gainCrossover_rad_per_s", "delayMargin_s", "delayMargin_ticks", "sensitivityPeak",
          "sensitivityPeakFrequency_rad_per_s", "complementaryPeak", "bandwidth_rad_per_s"}) {
        // isDouble is false for null and for a missing key alike, so this checks presence and
        // value together.
        EXPECT_TRUE(margins[key].isDouble()) << key;
    }
    // The two forms must agree: a gain margin of 2, for example, is 20 * log10(2), about 6.02 dB.
    // The comparison is between printed figures, hence the small tolerance.
    EXPECT_NEAR(margins["gainMargin_dB"].toDouble(),
                20 * std::log10(margins["gainMargin"].toDouble()), 1e-9);
    const QJsonArray crossovers = margins["crossovers"].toArray();
    // The row count at the end subtracts one crossover, which makes sense only when there is one.
    ASSERT_FALSE(crossovers.isEmpty());
    for (const auto& crossover : crossovers) {
        const QString kind = crossover.toObject()["kind"].toString();
        EXPECT_TRUE(kind == "phase" || kind == "gain") << kind.toStdString();
    }
    ASSERT_EQ(Run({"--bode", path, "--points", "10"}), kExitDone) << err.str();
    const std::string csv = out.str();
    // Lines less the header.
    const auto rows = std::count(csv.begin(), csv.end(), '\n') - 1;
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "omega_rad_per_s,magnitude_dB,phase_deg,re,im,sensitivity_dB,complementary_dB,"
              "torqueToAngle_dB,noiseToVoltage_dB");
    // The crossover at the Nyquist frequency is a row of the grid already.
    EXPECT_EQ(rows, 10 + crossovers.size() - 1);
}

// There are two ways to have no loop, told apart by status: in on/off control the question does
// not apply, while a setup whose tick faults has a loop that cannot be worked out.
TEST_F(CommandLine, MarginsOfNoLoopAreRefused)
{
    const struct {
        const char* json;
        int status;
        const char* message;
    } cases[] = {
        {R"({"mode": "onoff"})", kExitUsage, "in on/off control"},
        {R"({"motor": {"InertialMoment": 0}})", kExitFault, "no poles"},
    };
    for (const auto& c : cases) {
        for (const char* command : {"--margins", "--bode"}) {
            // File rewrites the same name in every round, which is fine because Run reads it
            // before the next round starts.
            EXPECT_EQ(Run({command, File(c.json)}), c.status) << command << " " << c.json;
            EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
            EXPECT_TRUE(out.str().empty());
        }
    }
    // One point cannot hold both ends of a grid, and the others are zero, negative, too many or
    // not whole. The message must name the option.
    for (const char* points : {"0", "1", "100001", "-3", "2.5"}) {
        EXPECT_EQ(Run({"--bode", File("{}"), "--points", points}), kExitUsage) << points;
        EXPECT_NE(err.str().find("--points"), std::string::npos) << err.str();
    }
}

// The figures a report carries for programs, by key.
std::map<std::string, std::string> ReportFigures(const std::string& html, std::size_t from = 0)
{
    std::map<std::string, std::string> figures;
    // Captures the key and the value of a table cell. The raw string needs its own delimiter
    // because the pattern contains a parenthesis followed by a quote, which would end a plain raw
    // string early. Being static, the expression is compiled once.
    static const QRegularExpression cell(R"re(data-key="([A-Za-z0-9_]+)" data-value="([^"]*)")re");
    // A caller that passes the result of a failed find gets an out_of_range exception from substr,
    // which fails the test and does not quietly read the wrong section.
    const QString text = QString::fromStdString(html.substr(from));
    for (auto it = cell.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // emplace keeps the first value seen for a key. Where a page gives the same key in several
        // sections, the caller must pass a start that makes the wanted section come first.
        figures.emplace(match.captured(1).toStdString(), match.captured(2).toStdString());
    }
    return figures;
}

// Reads a whole file as bytes. It uses EXPECT because ASSERT may not be used in a function that
// returns a value; on a failed open the test is marked as failed and the text is empty.
std::string ReadText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    return file.readAll().toStdString();
}

// A report's figures are those of --run --metrics for the same run, exactly;
// its page holds the setup, the trend as SVG and the margins.
TEST_F(CommandLine, ReportCarriesTheFiguresOfTheRun)
{
    const std::string scenario = std::string(PIDMODEL_SOURCE_DIR) + "/examples/sensor-delay.json";
    const std::string html = dir.filePath("report.html").toStdString();
    // The gains are given here but not to the --run below, so the two agree only as long as the
    // example file itself holds 30, 0, 8. A change to that example must be made here as well.
    ASSERT_EQ(Run({"--report", scenario, "--gains", "30,0,8", "--seconds", "30", "--out", html}),
              kExitDone)
        << err.str();
    const std::string page = ReadText(html);
    // The rows go to a file so that standard output holds the JSON alone and can be parsed whole.
    ASSERT_EQ(Run({"--run", scenario, "--seconds", "30", "--metrics", "--csv",
                   dir.filePath("run.csv").toStdString()}),
              kExitDone);
    const QJsonObject metrics =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    // An object that failed to parse is empty, and the loop over its keys would then pass without
    // checking anything.
    ASSERT_FALSE(metrics.isEmpty()) << out.str();
    // Starts at the heading of the latest step, because the page may hold the same keys for
    // earlier steps and ReportFigures keeps the first it meets.
    const auto figures = ReportFigures(page, page.find("The latest step"));
    // Goes by the keys of --metrics, so a figure added there must turn up in the report too.
    for (const QString& key : metrics.keys()) {
        ASSERT_TRUE(figures.count(key.toStdString())) << key.toStdString();
        const std::string value = figures.at(key.toStdString());
        // The report writes undefined figures as the word null, which stod could not read, so
        // nulls and booleans are compared as text first.
        if (metrics[key].isNull()) {
            EXPECT_EQ(value, "null") << key.toStdString();
        } else if (metrics[key].isBool()) {
            EXPECT_EQ(value, metrics[key].toBool() ? "true" : "false") << key.toStdString();
        } else {
            // Exact equality holds only if both texts carry enough digits to give back the same
            // double. Shortening the digits in data-value would break it.
            EXPECT_EQ(std::stod(value), metrics[key].toDouble()) << key.toStdString();
        }
    }
    // The loop options by the names and units Loop Options shows, not by their keys.
    for (const char* part :
         {"<svg", "Inertial Moment", "<th>Sensor delay</th><td>4&nbsp;ticks = 0.16&nbsp;s",
          "<th>Anti-windup</th><td>none</td>", "<th>Voltage limit</th><td>off</td>",
          "phaseMargin_deg", "sensor-delay.json"}) {
        // The delay is shown in both units: 4 ticks of 0.04 s are 0.16 s.
        EXPECT_NE(page.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(page.find("<th>sensorDelay</th>"), std::string::npos);
}

// For a challenge the report grades as --check does, with the motor hidden
// where the challenge hides it.
// A disturbance experiment's report carries its figures, those of --metrics.
TEST_F(CommandLine, ReportOfADisturbanceCarriesItsFigures)
{
    const std::string scenario =
        std::string(PIDMODEL_SOURCE_DIR) + "/examples/load-disturbance.json";
    const std::string html = dir.filePath("report.html").toStdString();
    // As with the sensor delay, these gains have to be those of the example file, since the --run
    // below takes them from the file.
    ASSERT_EQ(Run({"--report", scenario, "--gains", "20,10,5", "--seconds", "20", "--out", html}),
              kExitDone)
        << err.str();
    const auto figures = ReportFigures(ReadText(html));
    ASSERT_EQ(Run({"--run", scenario, "--seconds", "20", "--metrics", "--csv",
                   dir.filePath("run.csv").toStdString()}),
              kExitDone);
    const QJsonObject metrics =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    // These three keys belong to a disturbance experiment.
    for (const char* key : {"peakDeviation_rad", "recoveryTime_s", "disturbanceIae_rad_s"}) {
        ASSERT_TRUE(figures.count(key)) << key;
        EXPECT_EQ(std::stod(figures.at(key)), metrics[key].toDouble()) << key;
    }
}

TEST_F(CommandLine, ReportOfAChallengeGradesAsCheckDoes)
{
    const std::string challenge =
        std::string(PIDMODEL_SOURCE_DIR) + "/examples/challenge-hidden-motor.json";
    const std::string html = dir.filePath("graded.html").toStdString();
    // Two designs, so that the agreement between the commands is not tied to one set of gains.
    for (const char* gains : {"20,0,0", "8,0,12"}) {
        SCOPED_TRACE(gains);
        ASSERT_EQ(Run({"--report", challenge, "--gains", gains, "--out", html}), kExitDone)
            << err.str();
        const std::string page = ReadText(html);
        // The status is kept and not asserted, because here it is the reference: kExitDone means
        // that the goals are met.
        const int checked = Run({"--check", challenge, "--gains", gains});
        // U+2718 is the cross that marks a goal not met. A page without one claims that the goals
        // are met, and that must match the verdict of --check.
        const bool allMet = page.find("\u2718") == std::string::npos;
        EXPECT_EQ(allMet, checked == kExitDone) << page;
        EXPECT_NE(page.find("hidden by the challenge"), std::string::npos);
        // The name of a motor characteristic must not appear when the challenge hides the motor;
        // the sentence checked above stands in its place.
        EXPECT_EQ(page.find("Inertial Moment"), std::string::npos);
    }
}

// A refusal must leave the input file and the device untouched, so the state on disk is checked as
// well as the messages.
TEST_F(CommandLine, ReportIsRefusedWhereItCannotBeWritten)
{
    const std::string scenario = File(R"({"gains": {"Derivative": 5}})");
    // The rows leave out the output, give the gains twice, write over the scenario, write to a
    // full device and write into a folder that does not exist. On Linux /dev/full can be opened,
    // but writing to it fails as on a disk with no space left.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--report", scenario, "--gains", "1,2,3"}, "--out"},
        {{"--report", scenario, "--gains", "1,2,3", "--answer", scenario, "--out",
          dir.filePath("a.html").toStdString()},
         "not both"},
        {{"--report", scenario, "--gains", "1,2,3", "--out", scenario}, "input file"},
        {{"--report", scenario, "--gains", "1,2,3", "--out", "/dev/full"}, "full"},
        {{"--report", scenario, "--gains", "1,2,3", "--out",
          dir.filePath("no/a.html").toStdString()},
         "cannot write"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.arguments), kExitUsage) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // One row named the scenario as its own output. The text must still be what File wrote, which
    // shows that the refusal came before the file was opened for writing.
    EXPECT_EQ(ReadText(scenario), R"({"gains": {"Derivative": 5}})");
    // With neither --gains nor --answer, the file's own gains, and the report says so.
    const std::string own = dir.filePath("own.html").toStdString();
    ASSERT_EQ(Run({"--report", scenario, "--out", own}), kExitDone) << err.str();
    // The file sets Derivative alone, so the page must show the defaults Kp 20 and Ki 0 beside it.
    EXPECT_NE(ReadText(own).find("Kp 20, Ki 0, Kd 5"), std::string::npos);
    EXPECT_NE(ReadText(own).find("the gains are the file"), std::string::npos)
        << ReadText(own).substr(0, 2000);
    // A device is written in place, never replaced by a file of its name.
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    // The device was already the target of a --report above, so this first check covers that
    // command. The second, after the --run, covers --csv.
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_EQ(Run({"--run", scenario, "--csv", "/dev/full"}), kExitUsage);
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
}

// JSON has no infinity: a figure that overflowed is undefined, and the text
// still parses.
TEST(Metrics, FiguresThatAreNotFiniteAreNullInJson)
{
    // The target is set to an ordinary number so that one finite figure can be seen to pass
    // through unchanged.
    StepMetrics m;
    m.target = 1.0;
    m.effortSquared = std::numeric_limits<double>::infinity();
    m.itae = std::numeric_limits<double>::quiet_NaN();
    const std::string json = MetricsJson(m);
    QJsonParseError error;
    const QJsonObject parsed =
        QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    // An inf or nan written as such is not JSON, so the parser would stop here.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    EXPECT_TRUE(parsed["effortSquared_V2s"].isNull());
    EXPECT_TRUE(parsed["itae_rad_s2"].isNull());
    EXPECT_EQ(parsed["stepTo_rad"].toDouble(), 1.0);
}

// A fault ends the run early but does not discard it: the ticks already computed are still
// written.
TEST_F(CommandLine, FaultStopsTheRunWithItsTickAndKeepsTheRowsBefore)
{
    const std::string path = File(R"({"motor": {"FrictionConstant": -50}})");
    // 1000 ticks are far more than the model survives. The negative friction feeds the motion
    // until a value overflows.
    EXPECT_EQ(Run({"--run", path, "--ticks", "1000"}), kExitFault);
    // The fault comes at tick 130, so ticks 1 to 129 have their rows and the tick that failed has
    // none.
    EXPECT_EQ(Rows(out.str()).size(), 129u);
    EXPECT_NE(err.str().find("arithmetic fault at tick 130: overflow in AngularAcceleration"),
              std::string::npos)
        << err.str();
}

// A tick of zero length takes two different ways out, depending on whether a controller acts.
TEST_F(CommandLine, StalledModelTimeCannotReachSeconds)
{
    const std::string path = File(R"({"motor": {"IntegrationTime": 0}})");
    EXPECT_EQ(Run({"--run", path, "--seconds", "1"}), kExitFault);  // D term divides by 0
    const std::string onOff = File(R"({"motor": {"IntegrationTime": 0}, "mode": "onoff"})", "b");
    // With no controller there is no division, so the ticks succeed while the time stays at 0. A
    // run bounded by seconds would never end, so it has to be refused. The second file name keeps
    // the first scenario in place.
    EXPECT_EQ(Run({"--run", onOff, "--seconds", "1"}), kExitUsage);
    EXPECT_NE(err.str().find("model time stopped"), std::string::npos) << err.str();
}

TEST_F(CommandLine, MapPrintsACsvRowACell)
{
    const std::string path = File(R"({"setpoint": 0.5})");
    // A short horizon and a coarse step keep the run time down, as the map simulates the loop once
    // for each of its 2601 cells.
    EXPECT_EQ(Run({"--map", path, "--axes", "ki,kd", "--horizon", "3", "--step", "0.25"}),
              kExitDone);
    std::istringstream lines(out.str());
    std::string header;
    std::getline(lines, header);
    // The header is built from MetricsCsvHeader, so a metric added there does not break this
    // check; what is fixed here is the columns around it.
    EXPECT_EQ(header,
              "Kp,Ki,Kd," + MetricsCsvHeader() + ",outcome,sensitivityPeak,phaseMargin_deg");
    int rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        // The scenario sets no gains, so the one that is not an axis keeps its default. The comma
        // after 20 rules out a value such as 200.
        EXPECT_EQ(line.rfind("20,", 0), 0u) << line;  // Kp stays at 20
    }
    // A gain is a whole number from 0 to 50, which makes 51 values on each axis and 51 * 51 = 2601
    // cells.
    EXPECT_EQ(rows, 51 * 51);
    // An axis and a figure that do not exist are refused as usage errors.
    EXPECT_EQ(Run({"--map", path, "--axes", "kp,kx"}), kExitUsage);
    EXPECT_EQ(Run({"--map", path, "--metric", "speed"}), kExitUsage);
}

// Goes through four outcomes: a regular oscillation, mere chatter, a point too far from -180
// degrees, and a fault. The second and third still exit with kExitDone, because the measurement
// itself succeeded.
TEST_F(CommandLine, RelayPrintsItsEstimateThePolesAndTheRules)
{
    // The delay of 3 ticks gives the relay a true oscillation to measure, which the loop without a
    // delay does not have, as the second part shows.
    EXPECT_EQ(Run({"--relay", File(R"({"loop": {"sensorDelay": 3}})"), "--amplitude", "6"}),
              kExitDone);
    QJsonParseError error;
    const QJsonObject relay =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str()), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out.str();
    for (const char* key :
         {"amplitude_rad", "period_s", "ultimateGain", "regular", "polesUltimateGain",
          "polesPeriod_s", "phase_deg", "pointGain", "chatter", "rules"}) {
        EXPECT_TRUE(relay.contains(key)) << key;
    }
    EXPECT_TRUE(relay["regular"].toBool());
    EXPECT_FALSE(relay["chatter"].toBool());
    // No hysteresis is given, so the relay switches exactly on the sign change and the phase is
    // -180 without rounding.
    EXPECT_EQ(relay["phase_deg"].toDouble(), -180.0);
    // The relay's estimate is 4 d / (pi a), with d the relay amplitude and a the amplitude of the
    // angle. With d = 6 and a swing of 0.5 rad that gives 24 / 1.571, about 15.3.
    EXPECT_NEAR(relay["ultimateGain"].toDouble(),
                4 * 6.0 / (3.141592653589793 * relay["amplitude_rad"].toDouble()), 1e-9);
    const QJsonArray rules = relay["rules"].toArray();
    // ASSERT, since rules[0] is read next. A rule added or removed changes this count.
    ASSERT_EQ(rules.size(), 8);
    const QJsonObject first = rules[0].toObject();
    EXPECT_EQ(first["rule"].toString(), "Ziegler-Nichols P");
    EXPECT_TRUE(first["rounded"].toObject().contains("Kd"));
    EXPECT_TRUE(first["predicted"].toObject().contains("settlingTime_s"));
    EXPECT_TRUE(first["exactPredicted"].toObject().contains("settlingTime_s"));
    EXPECT_TRUE(first.contains("termsChanged"));

    // The classic loop only chatters: the JSON says so and proposes nothing.
    EXPECT_EQ(Run({"--relay", File("{}", "classic.json")}), kExitDone);
    // The user is told on standard error what to add to the setup; the JSON on standard output
    // stays parsable.
    EXPECT_NE(err.str().find("sensor delay"), std::string::npos) << err.str();
    const QJsonObject chatter =
        QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    EXPECT_TRUE(chatter["chatter"].toBool());
    EXPECT_TRUE(chatter["ultimateGain"].isNull());
    EXPECT_TRUE(chatter["rules"].toArray().isEmpty());

    // A hysteresis that moves the point more than 5 degrees off -180: no Ku, no rule.
    EXPECT_EQ(Run({"--relay", File(R"({"loop": {"sensorDelay": 3}})", "h.json"), "--amplitude", "2",
                   "--hysteresis", "0.05"}),
              kExitDone);
    const QJsonObject away = QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
    // -175 is the 5 degree limit seen from -180.
    EXPECT_GT(away["phase_deg"].toDouble(), -175.0);
    EXPECT_TRUE(away["ultimateGain"].isNull());
    // The gain at the measured point is still reported; it is only not passed off as the ultimate
    // gain, and no rules are built on it.
    EXPECT_FALSE(away["pointGain"].isNull());
    EXPECT_TRUE(away["rules"].toArray().isEmpty());

    // A relay whose arm runs out of range is a fault.
    EXPECT_EQ(Run({"--relay", File(R"({"motor": {"InertialMoment": 1e-30}})", "f.json")}),
              kExitFault);
}

TEST_F(CommandLine, PolesOfASetupWhoseTickFaultsAreNone)
{
    EXPECT_EQ(Run({"--poles", File(R"({"motor": {"InertialMoment": 0}})")}), kExitFault);
    // Neither poles nor a verdict row may be printed, since a script that reads "stable," would
    // take it for an answer.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("has no poles"), std::string::npos) << err.str();
}

// Gives the full path of a scenario in the examples folder of the source tree, which the tests
// read but do not write.
std::string Example(const char* name)
{
    return std::string(PIDMODEL_SOURCE_DIR) + "/examples/" + name;
}

// The examples are files that users get, so this also fails when a change to the model or to an
// example makes a challenge unsolvable with the gains noted here.
TEST_F(CommandLine, CheckGradesTheExampleChallenges)
{
    // For --check, kExitDone means that the goals are met and kExitFault that at least one is not;
    // a file that cannot be graded gives kExitUsage instead.
    struct Grade {
        const char* challenge;
        const char* gains;
        int status;
    };
    const Grade grades[] = {
        {"challenge-quick-step.json", "46,0,14", kExitDone},
        {"challenge-quick-step.json", "10,0,10", kExitFault},  // slow within the 9 V it may use
        {"challenge-quick-step.json", "20,0,0", kExitFault},
        {"challenge-gravity.json", "10,5,5", kExitDone},
        {"challenge-gravity.json", "10,0,5", kExitFault},  // no integral: an error remains
        {"challenge-hidden-motor.json", "48,0,19", kExitDone},
        {"challenge-hidden-motor.json", "50,0,0", kExitFault},
    };
    for (const Grade& grade : grades) {
        EXPECT_EQ(Run({"--check", Example(grade.challenge), "--gains", grade.gains}), grade.status)
            << grade.challenge << " " << grade.gains << "\n"
            << out.str();
        // The wording must follow the status, so the fragment to look for is chosen by it.
        EXPECT_NE(out.str().find(grade.status == kExitDone ? "goals met." : "NOT met"),
                  std::string::npos)
            << out.str();
    }
    // One line a goal with its value and limit.
    Run({"--check", Example("challenge-gravity.json"), "--gains", "10,0,5"});
    EXPECT_NE(out.str().find("steadyStateError_rad: "), std::string::npos);
    EXPECT_NE(out.str().find("(limit 0.01) NOT met"), std::string::npos) << out.str();
}

// A task on a step is failed by not reaching its target: the implied goal
// has the response at rest with its final value within 2 % of the step of
// the target. The same experiment run four times as long says where the arm
// ends up: a design that stops short there is never passed, and one that is
// passed ends up on the target.
TEST_F(CommandLine, CheckFailsADesignThatStopsShortOfTheTarget)
{
    // The gains are kept as numbers, because they go to ChallengeExperiment as an array and to
    // --check as text.
    struct Case {
        const char* challenge;
        std::array<int, 3> gains;
        bool met;
    };
    const Case cases[] = {
        {"challenge-quick-step.json", {0, 0, 3}, false},
        {"challenge-quick-step.json", {0, 0, 4}, false},
        {"challenge-quick-step.json", {46, 0, 14}, true},
        {"challenge-hidden-motor.json", {0, 0, 4}, false},
        {"challenge-hidden-motor.json", {1, 0, 6}, false},  // still creeping at 15 s
        {"challenge-hidden-motor.json", {48, 0, 19}, true},
    };
    for (const Case& c : cases) {
        const Scenario challenge =
            *ReadScenarioFile(QString::fromStdString(Example(c.challenge))).scenario;
        // Builds the experiment that --check would grade, with these gains put into the
        // challenge's setup.
        const Scenario experiment = ChallengeExperiment(challenge, {c.gains, std::nullopt});
        Session session(Session::Keeping::Bare);
        // Four times the challenge's length: one of 15 s runs for 60 s here. A design still
        // creeping when it is graded has then had time to show where it stops.
        RunScenarioIn(session, experiment, {std::nullopt, 4 * challenge.challenge->seconds},
                      nullptr);
        const double target = session.simulation().State().Setpoint;
        const double step = target;  // both challenges start from rest at 0
        // The band is 2 % of the step, so a step of 1 rad allows 0.02 rad either way.
        const bool reaches =
            std::abs(target - session.simulation().State().Angle) <= 0.02 * std::abs(step);
        const std::string gains = std::to_string(c.gains[0]) + "," + std::to_string(c.gains[1]) +
                                  "," + std::to_string(c.gains[2]);
        Run({"--check", Example(c.challenge), "--gains", gains});
        // Placed after Run because the message is put together on the spot and is meant to include
        // that run's output.
        SCOPED_TRACE(std::string(c.challenge) + " " + gains + "\n" + out.str());
        // An implication in one direction: passed means that it ends on the target. A design that
        // fails may still get there in the long run, as a slow one does, so the reverse is not
        // required.
        EXPECT_TRUE(reaches || !c.met) << "passed, yet it ends up off the target";
        EXPECT_NE(out.str().find(c.met ? "(implied by the task) \u2014 met"
                                       : "(implied by the task) \u2014 not met"),
                  std::string::npos);
        if (!c.met) {
            // The summary of a full pass must not appear when the implied goal fails, even if the
            // teacher's own goals are met.
            EXPECT_EQ(out.str().find("All "), std::string::npos);
        }
    }
    // Where the teacher limits the steady-state error, that limit stands alone.
    Run({"--check", Example("challenge-gravity.json"), "--gains", "10,5,5"});
    // This challenge limits the steady-state error itself, so the implied goal would grade the
    // same figure a second time.
    EXPECT_EQ(out.str().find("reaches the target"), std::string::npos) << out.str();
}

// The open loop's poles on the unit circle are counted apart from those
// outside it, by structure: on the unloaded arm the plant has one at z = 1,
// and integral action adds a second; gravity above the horizontal pushes
// one outside. The count may not flip with rounding.
TEST_F(CommandLine, MarginsCountThePolesOnTheCircleApart)
{
    // The loop and the expected number of open-loop poles outside and on the unit circle.
    struct Case {
        const char* json;
        int outside;
        int onCircle;
    };
    // On the unloaded arm the pole at z = 1 and the integrator give 2 on the circle, and without
    // Ki 1 remains. The spring moves the arm's own pole off the circle and leaves the
    // integrator's, so 1 again. Gravity at 0.5 rad puts one pole outside and, without Ki, none on
    // the circle. The first four rows differ in gains but not in structure, so their counts must
    // not differ.
    const Case cases[] = {
        {R"({"gains": {"Proportional": 20, "Integral": 1}})", 0, 2},
        {R"({"gains": {"Proportional": 5, "Integral": 2}})", 0, 2},
        {R"({"gains": {"Proportional": 20, "Integral": 5}})", 0, 2},
        {R"({"gains": {"Proportional": 30, "Integral": 5, "Derivative": 8}})", 0, 2},
        {R"({"gains": {"Proportional": 20, "Derivative": 5}})", 0, 1},
        {R"({"gains": {"Proportional": 20, "Integral": 5}, "springLoad": true})", 0, 1},
        {R"({"gains": {"Proportional": 20, "Derivative": 5}, "gravityLoad": true,
             "setpoint": 0.5})",
         1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run({"--margins", File(c.json)}), kExitDone) << c.json << err.str();
        const QJsonObject margins =
            QJsonDocument::fromJson(QByteArray::fromStdString(out.str())).object();
        // toInt falls back to -1 when the key is missing or holds no whole number. No row expects
        // -1, whereas a fallback of 0 could pass for a real count.
        EXPECT_EQ(margins["openLoopUnstablePoles"].toInt(-1), c.outside) << c.json;
        EXPECT_EQ(margins["openLoopPolesOnCircle"].toInt(-1), c.onCircle) << c.json;
    }
}

// A closed-loop pole at z = 1 (no position feedback) has no damping ratio,
// and the loop is marginal, neither stable nor plainly unstable.
TEST_F(CommandLine, PolesAtOneAreMarginalWithoutADampingRatio)
{
    // With Kp 0 nothing ties the loop to a position: the arm can rest at any angle, which is what
    // a pole at z = 1 expresses.
    ASSERT_EQ(Run({"--poles", File(R"({"gains": {"Proportional": 0, "Derivative": 5}})")}),
              kExitDone)
        << err.str();
    const std::string text = out.str();
    // The poles come largest first, so the one at z = 1 is on the first line.
    const std::string first = text.substr(0, text.find('\n'));  // the largest |z|
    std::vector<std::string> fields;
    std::istringstream parts(first);
    for (std::string field; std::getline(parts, field, ',');) {
        fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 5u) << first;
    // A rounded pole may come out a little to either side of 1, so it is compared with a
    // tolerance; the verdict below must still not tip over to yes or no.
    EXPECT_NEAR(std::stod(fields[0]), 1.0, 1e-9) << first;
    // The field is left empty and not filled with a number, so that the row keeps its five
    // columns.
    EXPECT_EQ(fields[3], "") << first;
    EXPECT_EQ(fields[4], "0") << first;
    EXPECT_NE(text.find("stable,marginal\n"), std::string::npos) << text;
    // The contrast: with position feedback added and the same Kd, the verdict becomes yes.
    ASSERT_EQ(Run({"--poles", File(R"({"gains": {"Proportional": 20, "Derivative": 5}})")}),
              kExitDone);
    EXPECT_NE(out.str().find("stable,yes\n"), std::string::npos) << out.str();
}

// In on/off control the motor switch drives the motor and no controller
// acts: every analysis of the loop refuses, as --margins always has, while
// the relay, which replaces the controller, still runs.
TEST_F(CommandLine, NoLoopIsAnalysedInOnOffControl)
{
    const std::string path = File(R"({"mode": "onoff", "setpoint": 1})");
    // The list is to be extended when an analysis of the closed loop is added as a command.
    for (const char* command : {"--poles", "--margins", "--bode", "--map", "--tune"}) {
        EXPECT_EQ(Run({command, path}), kExitUsage) << command;
        EXPECT_EQ(out.str(), "") << command;
        EXPECT_NE(err.str().find("no loop in on/off control"), std::string::npos)
            << command << ": " << err.str();
    }
    EXPECT_EQ(Run({"--relay", path}), kExitDone) << err.str();
}

// A run that never reaches the challenge's length is not graded.
TEST_F(CommandLine, CheckDoesNotGradeWhatItNeverMeasured)
{
    // Even the larger step would need 3600 / 1e-6 = 3.6e9 ticks to cover the challenge, and the
    // smaller one about 3.6e33.
    for (const char* step : {"1e-6", "1e-30"}) {
        const std::string challenge =
            File(std::string(R"({"challenge": {"goals": {"overshoot_pct": 5}, "seconds": 3600},
                                 "motor": {"IntegrationTime": )") +
                     step + "}}",
                 "slow.json");
        EXPECT_EQ(Run({"--check", challenge, "--gains", "20,0,0"}), kExitUsage) << step;
        EXPECT_NE(out.str().find("Not graded: "), std::string::npos) << out.str();
        // The search also catches "NOT met" and "not met", as both contain " met". No verdict of
        // either kind may be printed.
        EXPECT_EQ(out.str().find(" met"), std::string::npos) << out.str();
    }
}

// A value is read rounded, but never so that it seems to lie on the other
// side of its limit, nor on it.
TEST(Grading, ValueBesideItsLimitTellsTheSideItLiesOn)
{
    struct Row {
        double value;
        double limit;
        const char* text;
    };
    // Four significant digits are the normal reading: 13.51141 gives 13.51, and 4.3999999 gives
    // 4.400, shown as 4.4. 5.15540001 against 5.1554 would read 5.155, on the wrong side, and
    // 5.1554 would lie on the limit, so its digits are given in full. 5.1553999 reads 5.155, which
    // is below the limit as the value is. A value equal to its limit shows the limit itself.
    const Row rows[] = {
        {4.399999901, 6.0, "4.4"},          {13.51141, 20.0, "13.51"},
        {5.15540001, 5.1554, "5.15540001"}, {5.1553999, 5.1554, "5.155"},
        {5.1554, 5.1554, "5.1554"},         {0.000880023, 0.01, "0.00088"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ValueBesideLimit(row.value, row.limit), row.text) << row.value;
    }
}

TEST_F(CommandLine, CheckTakesTheGainsOfASavedAnswer)
{
    // A motor with other inertia is put into the answer on purpose. If it were used, the figures
    // would be those of a different experiment.
    const std::string answer = File(R"({"gains": {"Proportional": 46, "Derivative": 14},
                                        "motor": {"InertialMoment": 0.1}})",
                                    "answer.json");
    // The answer's motor is not the student's to change: only its gains count.
    EXPECT_EQ(Run({"--check", Example("challenge-quick-step.json"), "--answer", answer}), kExitDone)
        << out.str();
    // The first line repeats the gains that were graded. Ki is 0 because the answer does not set
    // it.
    EXPECT_EQ(out.str().rfind("Kp 46, Ki 0, Kd 14\n", 0), 0u);
}

// An answer says which challenge it answers: --check refuses a file that is
// no answer, a challenge handed in by mistake and an answer to another
// experiment, and grades an answer saved before answers named one, with a note.
TEST_F(CommandLine, CheckRefusesWhatIsNotAnAnswerToThisChallenge)
{
    const std::string challenge = Example("challenge-quick-step.json");
    const ScenarioRead read = ReadScenarioFile(QString::fromStdString(challenge));
    // Both are optional, so the file must have parsed and must hold a challenge before its digest
    // is read.
    ASSERT_TRUE(read.scenario && read.scenario->challenge);
    const std::string digest = read.scenario->challenge->digest;
    // SHA-256 gives 32 bytes, and two hex digits a byte make 64 characters.
    ASSERT_EQ(digest.size(), 64u) << "a SHA-256 in hex";
    // Shared by the rows, so that apart from the first they differ in what the file claims to be
    // and not in the design. These gains pass the challenge, hence kExitDone where the file is
    // accepted.
    const std::string gains = R"("gains": {"Proportional": 46, "Derivative": 14})";
    // The last two rows are both graded. With the matching digest nothing is said; with no answer
    // tag there is a note.
    const struct {
        std::string json;
        int status;
        const char* said;  ///< on standard error
    } cases[] = {
        {"{}", kExitUsage, "is not an answer: it sets no gains"},
        {R"({"challenge": {"goals": {"overshoot_pct": 5}}, )" + gains + "}", kExitUsage,
         "is a challenge, not an answer"},
        {"{" + gains + R"(, "answer": {"student": "Ada", "challenge": "Other", "digest": "00"}})",
         kExitUsage, "answers another challenge (\u201COther\u201D)"},
        {"{" + gains +
             R"(, "answer": {"student": "Ada", "challenge": "Fast and calm", "digest": ")" +
             digest + R"("}})",
         kExitDone, ""},
        {"{" + gains + "}", kExitDone, "could not be matched to this one"},
    };
    for (const auto& c : cases) {
        err.str({});
        EXPECT_EQ(Run({"--check", challenge, "--answer", File(c.json, "answer.json")}), c.status)
            << c.json << "\n"
            << err.str();
        // An empty fragment stands for silence: an answer that matches must cause no output on
        // standard error. Searching for an empty string would succeed with any text.
        if (*c.said != '\0') {
            EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
        } else {
            EXPECT_EQ(err.str(), "") << c.json;
        }
    }
}

// A class in one command: a row an answer, by student then file, each row's
// verdict and figures those --check gives the same answer; a file that is
// no answer has a row that says why, and the exit status says some were.
TEST_F(CommandLine, GradeTablesAClassAsCheckGradesEachAnswer)
{
    const std::string challenge = Example("challenge-quick-step.json");
    // File is given names such as "class/ada.json" below, so the folder has to exist before the
    // first of them is written.
    QDir(dir.path()).mkdir("class");
    // Writes a saved answer from a name and gains in the form "46,0,14". The student's name goes
    // into the JSON as it stands, so it must hold no quote or backslash.
    const auto answer = [&](const char* name, const char* student, const char* gains) {
        const QStringList k = QString(gains).split(',');
        std::ostringstream json;  // streamed: GCC 12 warns falsely on sums of strings at -O3
        json << R"({"gains": {"Proportional": )" << k[0].toStdString() << R"(, "Integral": )"
             << k[1].toStdString() << R"(, "Derivative": )" << k[2].toStdString()
             << R"(}, "answer": {"student": ")" << student << R"("}})";
        std::ostringstream path;
        path << "class/" << name;
        return File(json.str(), path.str().c_str());
    };
    const std::string ada = answer("ada.json", "Ada", "46,0,14");
    const std::string bob = answer("bob.json", "Bob", "20,0,0");
    // A spreadsheet takes a cell that starts with = for a formula, so this name shows whether the
    // table defuses it.
    const std::string eve = answer("eve.json", "=1+1", "30,2,6");
    const std::string none = File("{}", "class/none.json");
    // A name that is not UTF-8, found in the folder: refused by name, its
    // bytes written out so that the table stays UTF-8.
    const std::string notUtf8 = dir.filePath("class").toStdString() + "/b\xff.json";
    std::ofstream(notUtf8) << "{}";
    // The two refused files decide the status; the three graded answers do not make up for them.
    ASSERT_EQ(Run({"--grade", challenge, dir.filePath("class").toStdString()}), kExitFault)
        << err.str();
    std::istringstream table(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(table, line);) {
        ASSERT_FALSE(line.empty());
        // getline splits at the line feed and leaves the carriage return at the end of the line.
        // It is checked here and then removed, so that the comparisons below see the bare record.
        ASSERT_EQ(line.back(), '\r') << "RFC 4180 ends a record with CRLF";
        line.pop_back();
        lines.push_back(line);
    }
    // The header, two refused files and three graded answers.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0],
              "student,file,passed,graded,refused,overshoot_pct,overshoot_pct_met,"
              "settlingTime_s,settlingTime_s_met,reachesTarget_steadyStateError_rad,"
              "reachesTarget_steadyStateError_rad_met,peakVoltage_V,notes");
    // By student, the refused files (no student) first; a formula stays text.
    EXPECT_EQ(lines[1].rfind(",", 0), 0u);
    // The table shows the byte as the four characters \xff. The quotes around the file name are
    // doubled because the cell itself is quoted, as CSV asks.
    EXPECT_NE(lines[1].find("b\\xff.json\"\" is not valid UTF-8"), std::string::npos) << lines[1];
    std::filesystem::remove(notUtf8);  // a name the temporary folder cannot remove
    EXPECT_EQ(lines[2].rfind(",", 0), 0u);
    EXPECT_NE(lines[2].find("is not an answer: it sets no gains"), std::string::npos);
    // The apostrophe in front makes a spreadsheet read the cell as text. The row comes before
    // Ada's because = sorts before the letters.
    EXPECT_EQ(lines[3].rfind("\"'=1+1\",", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("Ada,", 0), 0u);
    EXPECT_EQ(lines[5].rfind("Bob,", 0), 0u);
    for (const auto& [line, file] :
         {std::pair{lines[3], eve}, std::pair{lines[4], ada}, std::pair{lines[5], bob}}) {
        const int status = Run({"--check", challenge, "--answer", file});
        // The two cells are passed and graded. The second is yes in both cases, since a design
        // that fails its goals has been graded all the same.
        EXPECT_NE(line.find(status == kExitDone ? ",yes,yes," : ",no,yes,"), std::string::npos)
            << line;
        const ScenarioRead read = ReadScenarioFile(QString::fromStdString(challenge));
        const ScenarioRead saved = ReadScenarioFile(QString::fromStdString(file));
        // Works out the figures without the table, by the library calls, to compare them cell by
        // cell.
        const ChallengeReport report =
            CheckChallenge(*read.scenario, AnswerOf(*read.scenario, *saved.scenario));
        for (const GoalResult& goal : report.goals) {
            if (goal.value) {
                std::string cell = ExactText(*goal.value);
                // The commas on both sides make the search match a whole cell: 4.4 would otherwise
                // be found inside 14.4.
                cell.insert(0, 1, ',');
                cell.push_back(',');
                EXPECT_NE(line.find(cell), std::string::npos) << goal.goal.key << " in " << line;
            }
        }
        ASSERT_TRUE(report.metrics);
        std::string peak = ExactText(report.metrics->peakVoltage);
        peak.insert(0, 1, ',');
        peak.push_back(',');
        EXPECT_NE(line.find(peak), std::string::npos) << "the peak voltage in " << line;
    }
    // Every answer graded: 0, whatever the verdicts.
    QFile::remove(QString::fromStdString(none));
    // Bob's design fails the challenge, yet the status is kExitDone: --grade reports whether the
    // files could be graded, not how they did.
    EXPECT_EQ(Run({"--grade", challenge, ada, bob}), kExitDone) << err.str();
    // The first file must be a challenge, and a plain scenario is not one.
    EXPECT_EQ(Run({"--grade", File(R"({"setpoint": 1})", "plain.json"), ada}), kExitUsage);
}

// With --out, each graded answer's feedback: its lab report, named by its
// student, unique where two share a name; a hidden motor is named in none.
TEST_F(CommandLine, GradeWritesEachStudentsFeedback)
{
    const std::string challenge = Example("challenge-hidden-motor.json");
    const std::string gains = R"("gains": {"Proportional": 30, "Integral": 2, "Derivative": 6})";
    // The name contains slashes and dots, which as part of a path would lead out of the feedback
    // folder. The second answer has the same name, so that the two reports compete for one file
    // name.
    const std::string first =
        File("{" + gains + R"(, "answer": {"student": "Ada/../x"}})", "a.json");
    const std::string second =
        File("{" + gains + R"(, "answer": {"student": "Ada/../x"}})", "b.json");
    const std::string folder = dir.filePath("feedback").toStdString();
    // The feedback folder was not created beforehand, so the command has to make it.
    ASSERT_EQ(Run({"--grade", challenge, first, second, "--out", folder}), kExitDone) << err.str();
    const QStringList written =
        QDir(QString::fromStdString(folder)).entryList(QDir::Files, QDir::Name);
    // The four characters "/../" become four underscores. The copy with (2) is listed first
    // because a space sorts before the dot of the extension.
    EXPECT_EQ(written, QStringList({"Ada____x (2).html", "Ada____x.html", "class-summary.html"}));
    QFile summary(QDir(QString::fromStdString(folder)).filePath("class-summary.html"));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(summary.readAll());
    EXPECT_TRUE(page.contains("answers pass.")) << page.toStdString();
    EXPECT_TRUE(page.contains("<svg")) << "each goal's spread as a histogram";
    // Both answers ran the same design: the class's spread is that one figure.
    const ScenarioRead read = ReadScenarioFile(QString::fromStdString(challenge));
    // The same grading by library calls, to know which figures the summary and the table must
    // show.
    const ChallengeReport same = CheckChallenge(
        *read.scenario,
        AnswerOf(*read.scenario, *ReadScenarioFile(QString::fromStdString(first)).scenario));
    // front() is the first goal, whose value is used for the summary's figures below.
    ASSERT_TRUE(same.goals.front().value);
    // The table of a hidden motor's challenge: each figure --check gives.
    for (const GoalResult& goal : same.goals) {
        if (goal.value) {
            std::string cell = ExactText(*goal.value);
            cell.insert(0, 1, ',');
            cell.push_back(',');
            EXPECT_NE(out.str().find(cell), std::string::npos) << goal.goal.key << "\n"
                                                               << out.str();
        }
    }
    // The summary shows figures as they are read beside their limit, shortened, whereas the table
    // above has the exact text.
    const QString figure = QString::fromStdString(
        ValueBesideLimit(*same.goals.front().value, same.goals.front().goal.limit));
    // arg replaces every %1 in the pattern, so the one figure has to stand in all three places.
    EXPECT_TRUE(page.contains(QString("minimum %1, median %1, maximum %1").arg(figure)))
        << page.toStdString();
    // Two designs: the median of an even count is the mean of its middle two.
    const std::string other =
        File(R"({"gains": {"Proportional": 20}, "answer": {"student": "Bo"}})", "c.json");
    const std::string two = dir.filePath("two").toStdString();
    ASSERT_EQ(Run({"--grade", challenge, first, other, "--out", two}), kExitDone) << err.str();
    const ChallengeReport bo = CheckChallenge(
        *read.scenario,
        AnswerOf(*read.scenario, *ReadScenarioFile(QString::fromStdString(other)).scenario));
    ASSERT_TRUE(bo.goals.front().value);
    // For two answers the middle two are the whole class: figures of 4 and 10, say, would have the
    // median 7. Picking either one would show 4 or 10.
    const double mean = 0.5 * (*same.goals.front().value + *bo.goals.front().value);
    QFile pair(QDir(QString::fromStdString(two)).filePath("class-summary.html"));
    ASSERT_TRUE(pair.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(pair.readAll())
                    .contains(QString("median %1,")
                                  .arg(QString::fromStdString(
                                      ValueBesideLimit(mean, bo.goals.front().goal.limit)))));
    QFile report(QDir(QString::fromStdString(folder)).filePath("Ada____x.html"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(report.readAll());
    EXPECT_TRUE(html.contains("hidden by the challenge"));
    // Grading must not give away through the feedback what the challenge keeps from the student.
    EXPECT_FALSE(html.contains("Inertial Moment")) << "a hidden motor's characteristics";
}

// The digest is of the experiment: the title and task may be mended, any
// other change (a limit, a key's layout aside) makes another experiment.
TEST(ChallengeDigest, NamesTheExperimentNotItsWording)
{
    // Reads a challenge from text and returns its digest. It uses EXPECT and returns an empty
    // string on failure, as ASSERT is not possible in a lambda that returns a value; the file name
    // is there for messages.
    const auto digest = [](const char* json) {
        const ScenarioRead read = ReadScenario(QByteArray(json), "c.json");
        EXPECT_TRUE(read.scenario && read.scenario->challenge) << read.error.toStdString();
        return read.scenario && read.scenario->challenge ? read.scenario->challenge->digest
                                                         : std::string();
    };
    // The wording has a slip in it, as a teacher might notice only after handing the file out.
    // Answers already saved must still match once it is mended.
    const std::string handedOut = digest(
        R"({"challenge": {"title": "Fast", "task": "Trun it.", "goals": {"overshoot_pct": 10}},
                   "setpoint": 0})");
    // Title and task are changed and the keys stand in another order, but limit and setpoint are
    // the same, so the digest must not move.
    EXPECT_EQ(digest(R"({"setpoint": 0, "challenge": {"goals": {"overshoot_pct": 10},
                         "task": "Turn it.", "title": "Fast and calm"}})"),
              handedOut);
    // One limit goes from 10 to 12 and the rest is as handed out.
    EXPECT_NE(
        digest(
            R"({"challenge": {"title": "Fast", "task": "Trun it.", "goals": {"overshoot_pct": 12}},
                         "setpoint": 0})"),
        handedOut);
    // Here the goals are unchanged and the setpoint goes from 0 to 1: the setup counts as much as
    // the goals.
    EXPECT_NE(
        digest(
            R"({"challenge": {"title": "Fast", "task": "Trun it.", "goals": {"overshoot_pct": 10}},
                         "setpoint": 1})"),
        handedOut);
}

// An answer's tag is written and read back as it was.
TEST(AnswerTag, RoundTripsThroughTheFile)
{
    Scenario answer;
    answer.setup.gains[0] = 30;
    // The name holds a letter outside ASCII, double quotes and an apostrophe, so that both the
    // escaping and the encoding are put to work. The digest has the length of a real one.
    answer.answer = AnswerTag{"Zo\u00EB \"Z\" O'Neil", "Fast and calm", std::string(64, 'a')};
    // Writes and reads in memory, so nothing but the two conversions can change the tag.
    const ScenarioRead read = ReadScenario(ScenarioJson(answer), "answer.json");
    ASSERT_TRUE(read.scenario && read.scenario->answer) << read.error.toStdString();
    EXPECT_EQ(read.scenario->answer->student, answer.answer->student);
    EXPECT_EQ(read.scenario->answer->challenge, answer.answer->challenge);
    EXPECT_EQ(read.scenario->answer->digest, answer.answer->digest);
    // Compared as an optional, so a gain that was lost on the way fails the comparison and does
    // not read as 0.
    EXPECT_EQ(read.scenario->setup.gains[0], std::optional<float>(30.0f));
}

TEST_F(CommandLine, CheckRefusesBadFilesWithTwo)
{
    // The rows hold a scenario without a challenge, a misspelt goal, an empty list of goals, a
    // negative limit and a bad value for "allow". The misspelling matters most: if it were
    // ignored, the student would be graded without that goal.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {R"({"setpoint": 1})", "holds no \"challenge\""},
        {R"({"challenge": {"goals": {"overshot_pct": 5}}})",
         "challenge.goals.overshot_pct: unknown key"},
        {R"({"challenge": {"goals": {}}})", "challenge.goals: names no goal"},
        {R"({"challenge": {"goals": {"overshoot_pct": -1}}})", "is not a limit from 0 up"},
        {R"({"challenge": {"allow": "all", "goals": {"overshoot_pct": 5}}})", "challenge.allow"},
    };
    for (const auto& [json, message] : bad) {
        EXPECT_EQ(Run({"--check", File(json), "--gains", "20,0,0"}), kExitUsage) << json;
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
    }
    // 60 lies above the top of the gain range, 50. The gains on the command line are held to the
    // same range as those in a file.
    EXPECT_EQ(Run({"--check", Example("challenge-quick-step.json"), "--gains", "60,0,0"}),
              kExitUsage);
    // A challenge alone has no design to grade.
    EXPECT_EQ(Run({"--check", Example("challenge-quick-step.json")}), kExitUsage);
}

// --gradebook keeps a grading, keeps it once when graded again, and
// --export writes it; a file that is no gradebook is refused with 2.
TEST_F(CommandLine, GradebookKeepsGradingsAndExportsThem)
{
    const std::string challenge = Example("challenge-quick-step.json");
    const std::string ada =
        File(R"({"gains": {"Proportional": 46, "Derivative": 14}, "answer": {"student": "Ada"}})",
             "ada.json");
    const std::string book = dir.filePath("class.gradebook").toStdString();
    ASSERT_EQ(Run({"--grade", challenge, ada, "--gradebook", book}), kExitDone) << err.str();
    // Kept before the next Run, as both the comparison and the expected export are taken from it.
    const std::string table = out.str();
    // The same answer to the same challenge again. It must neither change the table nor leave a
    // second attempt in the book.
    ASSERT_EQ(Run({"--grade", challenge, ada, "--gradebook", book}), kExitDone) << err.str();
    EXPECT_EQ(out.str(), table) << "the same table, graded again";
    ASSERT_EQ(Run({"--gradebook", book, "--export"}), kExitDone) << err.str();
    // Ada's figures as the class table gave them: overshoot, settling time, target.
    std::istringstream rows(table);
    std::string header;
    std::string row;
    std::getline(rows, header);
    std::getline(rows, row);
    // A plain split is enough because no cell of Ada's row is quoted. trimmed removes the carriage
    // return that getline leaves.
    const QStringList cells = QString::fromStdString(row).trimmed().split(',');
    // The first five cells are student, file, passed, graded and refused. Then come a figure and
    // its verdict for each of three goals, which makes 11 cells; the highest one read is cell 9.
    ASSERT_GE(cells.size(), 11);
    // Cells 5, 7 and 9 are the three figures, and the verdict cells between them are skipped.
    // Taking the text from the table requires that the book gives back the figures digit for
    // digit.
    const std::string expected = "Ada,yes," + cells[5].toStdString() + ',' +
                                 cells[7].toStdString() + ',' + cells[9].toStdString() + "\r\n";
    // The columns are headed by the challenge's title, so that several challenges can stand side
    // by side in one export.
    EXPECT_EQ(out.str(),
              "student,Fast and calm: passed,Fast and calm: overshoot_pct,Fast and calm: "
              "settlingTime_s,Fast and calm: reachesTarget_steadyStateError_rad\r\n" +
                  expected)
        << "one attempt kept, not two";
    // Some other text file given by mistake must be refused both for reading and for keeping a
    // grading, as adding to it would ruin it.
    const std::string notes = File("grades: Ada A\n", "notes.txt");
    EXPECT_EQ(Run({"--gradebook", notes, "--export"}), kExitUsage);
    EXPECT_NE(err.str().find("not a gradebook"), std::string::npos) << err.str();
    EXPECT_EQ(Run({"--grade", challenge, ada, "--gradebook", notes}), kExitUsage);
    EXPECT_EQ(Run({"--export"}), kExitUsage);
    EXPECT_EQ(Run({"--gradebook", book}), kExitUsage) << "neither --grade nor --export";
    // The table never overwrites the gradebook it comes from.
    EXPECT_EQ(Run({"--gradebook", book, "--export", "--csv", book}), kExitUsage);
    EXPECT_NE(err.str().find("is an input file"), std::string::npos) << err.str();
    // Exporting again shows that the refused command left the book readable.
    ASSERT_EQ(Run({"--gradebook", book, "--export"}), kExitDone) << "still a gradebook";
}

}  // namespace
}  // namespace pidmodel
