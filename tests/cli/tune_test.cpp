#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <optional>
#include <string>

#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "tests/support/commandlinefixture.h"

namespace pidmodel {
namespace {

constexpr const char* kChallenge = PIDMODEL_SOURCE_DIR "/examples/challenge-quick-step.json";

QJsonObject JsonOf(const std::string& text)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

std::string GainsText(int kp, int ki, int kd)
{
    return std::to_string(kp) + "," + std::to_string(ki) + "," + std::to_string(kd);
}

// On a challenge a design is feasible exactly when --check passes it: over
// Kp and Kd every design is graded by --check, one by one, and the search's
// count and best agree with what those gradings and the challenge's own
// runs say.
TEST_F(CommandLine, TuneOfAChallengeCountsTheDesignsCheckPasses)
{
    ASSERT_EQ(Run({"--tune", kChallenge, "--axes", "kp,kd"}), kExitDone) << err.str();
    const QJsonObject tune = JsonOf(out.str());
    const Scenario challenge = *ReadScenarioFile(kChallenge).scenario;
    int passed = 0;
    std::optional<std::pair<double, std::array<int, 3>>> best;
    for (int kp = 0; kp <= 50; ++kp) {
        for (int kd = 0; kd <= 50; ++kd) {
            if (Run({"--check", kChallenge, "--gains", GainsText(kp, 0, kd)}) != kExitDone) {
                continue;
            }
            ++passed;
            const double iae = CheckChallenge(challenge, {{kp, 0, kd}, std::nullopt}).metrics->iae;
            if (!best || iae < best->first) {
                best = {iae, {kp, 0, kd}};
            }
        }
    }
    EXPECT_EQ(tune["total"].toInt(), 51 * 51);
    EXPECT_EQ(tune["feasible"].toInt(), passed);
    ASSERT_TRUE(best);
    const QJsonObject chosen = tune["best"].toObject();
    EXPECT_EQ(chosen["Kp"].toInt(), best->second[0]);
    EXPECT_EQ(chosen["Kd"].toInt(), best->second[2]);
    EXPECT_EQ(chosen["iae_rad_s"].toDouble(), best->first);
}

// The best design's figures are those --run --metrics and --margins give
// for the same experiment written as a scenario.
TEST_F(CommandLine, TuneBestIsWhatRunAndMarginsSayOfIt)
{
    const std::string setup = File(
        R"({"gravityLoad": true, "setpoint": 1.2, "gains": {"Integral": 4},
            "motor": {"InertialMoment": 1.7, "FrictionConstant": 0.3}})");
    const std::string goals = File(
        R"({"overshoot_pct": 12, "phaseMargin_deg": {"min": 50}, "settlingTime_s": {"max": 6}})",
        "goals.json");
    ASSERT_EQ(Run({"--tune", setup, "--goals", goals, "--axes", "kp,kd", "--front",
                   "iae_rad_s,phaseMargin_deg"}),
              kExitDone)
        << err.str();
    const QJsonObject tune = JsonOf(out.str());
    const QJsonObject best = tune["best"].toObject();
    EXPECT_LE(best["overshoot_pct"].toDouble(), 12.0);
    EXPECT_GE(best["phaseMargin_deg"].toDouble(), 50.0);
    EXPECT_EQ(best["Ki"].toInt(), 4);
    // The map's experiment starts at rest a step of 1 rad below the setpoint
    // as the model holds it, rounded once to single, and runs the horizon of
    // 10 s in whole ticks.
    const float start = static_cast<float>(double{1.2f} - 1.0);
    const std::string experiment =
        File(R"({"gravityLoad": true, "setpoint": 1.2, "start": {"Angle": )" +
                 QString::number(double{start}, 'g', 17).toStdString() + R"(},
                 "motor": {"InertialMoment": 1.7, "FrictionConstant": 0.3},
                 "gains": {"Proportional": )" +
                 std::to_string(best["Kp"].toInt()) + R"(, "Integral": 4, "Derivative": )" +
                 std::to_string(best["Kd"].toInt()) + "}}",
             "best.json");
    ASSERT_EQ(Run({"--run", experiment, "--ticks", "250", "--metrics", "--csv",
                   dir.filePath("best.csv").toStdString()}),
              kExitDone);
    const QJsonObject metrics = JsonOf(out.str());
    for (const char* key : {"riseTime_s", "overshoot_pct", "settlingTime_s", "iae_rad_s",
                            "effortAbs_Vs", "peakVoltage_V"}) {
        EXPECT_EQ(best[key], metrics[key]) << key;
    }
    ASSERT_EQ(Run({"--margins", experiment}), kExitDone);
    const QJsonObject margins = JsonOf(out.str());
    for (const char* key : {"phaseMargin_deg", "gainMargin_dB", "sensitivityPeak"}) {
        EXPECT_EQ(best[key], margins[key]) << key;
    }
    const QJsonArray front = tune["front"].toArray();
    ASSERT_FALSE(front.isEmpty());
    for (qsizetype i = 1; i < front.size(); ++i) {
        const QJsonObject before = front[i - 1].toObject();
        const QJsonObject after = front[i].toObject();
        EXPECT_LT(before["iae_rad_s"].toDouble(), after["iae_rad_s"].toDouble());
        EXPECT_LT(before["phaseMargin_deg"].toDouble(), after["phaseMargin_deg"].toDouble());
    }
}

TEST_F(CommandLine, TuneWithNoFeasibleDesignExitsWithOne)
{
    const std::string goals = File(R"({"settlingTime_s": 0.001})", "goals.json");
    EXPECT_EQ(Run({"--tune", File("{}"), "--goals", goals, "--axes", "kd"}), kExitFault);
    const QJsonObject tune = JsonOf(out.str());
    EXPECT_EQ(tune["feasible"].toInt(), 0);
    EXPECT_EQ(tune["total"].toInt(), 51);
    EXPECT_TRUE(tune["best"].isNull());
}

// The search's disturbance experiment is the scenario's: a loop at rest at
// its setpoint from the start rests for a second, then is disturbed, so
// `--run` of that scenario disturbed at that moment gives the same figures.
TEST_F(CommandLine, TuneDisturbanceFiguresAreThoseOfTheScenarioDisturbedAtRest)
{
    const std::string setup = File(
        R"({"setpoint": 1, "start": {"Angle": 1}, "gains": {"Proportional": 20, "Integral": 10},
            "experiment": "disturbance", "disturbance": {"kind": "loadTorque", "size": 1.5}})");
    const std::string goals = File(R"({"peakDeviation_rad": 0.08})", "goals.json");
    ASSERT_EQ(Run({"--tune", setup, "--goals", goals, "--axes", "kd", "--minimize",
                   "disturbanceIae_rad_s", "--front", "peakDeviation_rad,recoveryTime_s"}),
              kExitDone)
        << err.str();
    const QJsonObject best = JsonOf(out.str())["best"].toObject();
    EXPECT_LE(best["peakDeviation_rad"].toDouble(), 0.08);
    const std::string disturbed = File(
        R"({"setpoint": 1, "start": {"Angle": 1},
            "gains": {"Proportional": 20, "Integral": 10, "Derivative": )" +
            std::to_string(best["Kd"].toInt()) +
            R"(}, "experiment": "disturbance",
            "disturbance": {"kind": "loadTorque", "size": 1.5, "at": 0.99}})",
        "disturbed.json");
    // At rest from the start: 25 ticks of 0.04 s make the second of rest, then
    // the horizon's 250 ticks.
    ASSERT_EQ(Run({"--run", disturbed, "--ticks", "275", "--metrics", "--csv",
                   dir.filePath("disturbed.csv").toStdString()}),
              kExitDone)
        << err.str();
    const QJsonObject run = JsonOf(out.str());
    for (const char* key : {"peakDeviation_rad", "recoveryTime_s", "disturbanceIae_rad_s",
                            "disturbancePeakVoltage_V"}) {
        EXPECT_EQ(best[key], run[key]) << key;
        EXPECT_TRUE(run[key].isDouble()) << key;
    }
    EXPECT_TRUE(run["voltageNoise_V"].isNull());  // no sensor noise
}

struct TuneRefusal {
    const char* name;
    std::vector<std::string> arguments;  ///< after --tune FILE; GOALS is the goals file
    const char* goals;
    const char* message;
};

class TuneRefused : public CommandLine, public ::testing::WithParamInterface<TuneRefusal> {};

TEST_P(TuneRefused, ExitsWithTwoAndSaysWhy)
{
    std::vector<std::string> arguments = {"--tune", kChallenge};
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument == "GOALS" ? File(GetParam().goals, "goals.json") : argument);
    }
    EXPECT_EQ(Run(arguments), kExitUsage);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TuneRefused,
    ::testing::Values(
        TuneRefusal{"UnknownGoal",
                    {"--goals", "GOALS"},
                    R"({"overshot_pct": 1})",
                    "overshot_pct: unknown key"},
        TuneRefusal{"UnknownBound",
                    {"--goals", "GOALS"},
                    R"({"phaseMargin_deg": {"least": 4}})",
                    "phaseMargin_deg.least: unknown key"},
        TuneRefusal{"NegativeUpperLimit",
                    {"--goals", "GOALS"},
                    R"({"overshoot_pct": -1})",
                    "is not a limit from 0 up"},
        TuneRefusal{
            "EmptyBounds", {"--goals", "GOALS"}, R"({"phaseMargin_deg": {}})", "names neither"},
        TuneRefusal{"GoalsNotAnObject", {"--goals", "GOALS"}, "[1]", "one JSON object"},
        TuneRefusal{
            "BothGoalOptions", {"--goals", "GOALS", "--goals-from", kChallenge}, "{}", "not both"},
        TuneRefusal{"UnknownObjective", {"--minimize", "speed"}, "", "\"speed\" is not a figure"},
        TuneRefusal{"MarginMinimised", {"--minimize", "phaseMargin_deg"}, "", "{\"min\""},
        TuneRefusal{"OneFrontFigure", {"--front", "iae_rad_s"}, "", "two figures"},
        TuneRefusal{"GainTwice", {"--axes", "kp,kp"}, "", "each once"},
        TuneRefusal{"StepOnAChallenge", {"--step", "0.5"}, "", "runs its own"},
        TuneRefusal{"GoalsFromAPlainScenario",
                    {"--goals-from", PIDMODEL_SOURCE_DIR "/examples/windup.json"},
                    "",
                    "holds no \"challenge\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLine, TuneOptionsGoWithTune)
{
    EXPECT_EQ(Run({"--run", kChallenge, "--minimize", "iae_rad_s"}), kExitUsage);
    EXPECT_NE(err.str().find("--minimize goes with --tune"), std::string::npos) << err.str();
}

// Where the file sets no voltage limit, the model applies any voltage, and
// --tune says how many feasible designs ask for more than the motor's DC
// voltage, and whether its best does; --check says so of a design too.
TEST_F(CommandLine, TuneSaysWhichDesignsAskForMoreThanTheDcVoltage)
{
    const std::string open = File(R"({"gains": {"Derivative": 10}})");
    ASSERT_EQ(Run({"--tune", open, "--axes", "kp"}), kExitDone) << err.str();
    const QJsonObject json = JsonOf(out.str());
    // Each design's first voltage is Kp + Kd / (2 Δt) on the 1 rad step, at
    // least 125 V with Kd 10: every feasible design is above 9 V.
    ASSERT_GT(json["feasible"].toInt(), 0);
    EXPECT_EQ(json["aboveDcVoltage"].toInt(-1), json["feasible"].toInt());
    EXPECT_EQ(json["best"].toObject()["aboveDcVoltage"], QJsonValue(true));
    const std::string limited =
        File(R"({"gains": {"Derivative": 10}, "loop": {"voltageLimit": 9}})");
    ASSERT_EQ(Run({"--tune", limited, "--axes", "kp"}), kExitDone) << err.str();
    EXPECT_FALSE(JsonOf(out.str()).contains("aboveDcVoltage"));
    EXPECT_FALSE(JsonOf(out.str())["best"].toObject().contains("aboveDcVoltage"));
    // A challenge is about the motor as built: read with the DC voltage as
    // its limit, no design asks for more; one that says its voltage is
    // unlimited is told of a design that does.
    Run({"--check", kChallenge, "--gains", "14,0,27"});
    EXPECT_EQ(out.str().find("above the motor's DC voltage"), std::string::npos) << out.str();
    const std::string unlimited = File(R"({"challenge": {"goals": {"overshoot_pct": 10},
        "unlimitedVoltage": true}, "start": {"Angle": 0}, "events": [{"at": 1, "setpoint": 1}]})");
    Run({"--check", unlimited, "--gains", "14,0,27"});
    EXPECT_NE(out.str().find("above the motor's DC voltage of 9 V"), std::string::npos)
        << out.str();
    Run({"--check", kChallenge, "--gains", "2,0,0"});
    EXPECT_EQ(out.str().find("above the motor's DC voltage"), std::string::npos) << out.str();
}

// A challenge's goals take the same forms: a lower limit reads as one and
// is graded as one.
TEST_F(CommandLine, ChallengeGoalsTakeALowerLimit)
{
    const std::string challenge = File(
        R"({"challenge": {"goals": {"overshoot_pct": {"min": 5, "max": 30}}, "seconds": 8},
            "events": [{"at": 1, "setpoint": 1}]})");
    EXPECT_EQ(Run({"--check", challenge, "--gains", "20,0,5"}), kExitDone) << out.str();
    EXPECT_NE(out.str().find("(at least 5) met"), std::string::npos) << out.str();
    EXPECT_EQ(Run({"--check", challenge, "--gains", "5,0,20"}), kExitFault) << out.str();
    EXPECT_NE(out.str().find("(at least 5) NOT met"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace pidmodel
