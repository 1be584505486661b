// Grading: --check, --tune and --report, with what they share: the
// student's answer, the goals a search takes, and the JSON of designs.
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>

#include <cmath>
#include <memory>
#include <sstream>

#include "app/commandfiles.h"
#include "app/commands.h"
#include "app/exitstatus.h"
#include "core/numbertext.h"
#include "report/labreport.h"
#include "scenario/jsonwriter.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "teaching/challengesearch.h"
#include "teaching/classgrading.h"

namespace pidmodel {
namespace {

// The gains (and loop options) to run `scenario` with: --gains, or those of
// the saved setup --answer names; nothing (and the message) when it cannot be read.
std::optional<ChallengeAnswer> AnswerFor(const Request& options, const Scenario& scenario,
                                         std::ostream& err)
{
    ChallengeAnswer answer;
    if (!options.answer && !options.gains) {
        // With neither option the scenario stands as its own answer, so its gains and loop options
        // come through the same AnswerOf as a saved setup's.
        return AnswerOf(scenario, scenario);  // the file's own gains
    }
    if (!options.answer) {
        // Only the gains are filled in here; the rest of the answer keeps its defaults.
        answer.gains = *options.gains;
        return answer;
    }
    // `--answer` is set from here on, so it wins over `--gains` where a request holds both.
    const auto saved = ReadFile(*options.answer, err);
    if (!saved) {
        return std::nullopt;
    }
    if (const auto refused = RefusedAnswer(*options.answer, *saved, scenario)) {
        err << kProgram << ": " << *refused << '\n';
        return std::nullopt;
    }
    // Only a note, unlike the refusal above: grading goes on with a setup that carries no digest.
    if (scenario.challenge && (!saved->answer || saved->answer->digest.empty())) {
        err << kProgram << ": note: " << *options.answer
            << " names no challenge, so it could not be matched to this one; it is graded as it "
               "stands\n";
    }
    return AnswerOf(scenario, *saved);
}

// The goals --tune is to meet: the goals file's, the named challenge's, or
// the file's own challenge's; none for a plain scenario without either.
std::optional<std::vector<Goal>> TuneGoals(const Request& options, const Scenario& scenario,
                                           std::ostream& err)
{
    // The first source given wins: `--goals`, then `--goals-from`, then the file's own challenge.
    // An unset result means a failure already told on `err`; an empty list means there are no
    // goals, and PrintTune goes on with it.
    if (options.goals) {
        const GoalsRead read = ReadGoalsFile(QString::fromStdString(*options.goals), TuneKeys());
        if (!read.goals) {
            err << kProgram << ": --goals: " << read.error.toStdString() << '\n';
        }
        return read.goals;
    }
    if (options.goalsFrom) {
        const auto from = ReadFile(*options.goalsFrom, err);
        if (!from) {
            return std::nullopt;
        }
        if (!from->challenge) {
            err << kProgram << ": --goals-from " << *options.goalsFrom
                << " holds no \"challenge\"\n";
            return std::nullopt;
        }
        return from->challenge->goals;
    }
    return scenario.challenge ? scenario.challenge->goals : std::vector<Goal>{};
}

// A design's gains and the figures under `keys`, as one JSON object.
JsonValue::Object DesignJson(const std::array<int, 3>& gains)
{
    // Gains of 120, 30 and 5 give Kp 120, Ki 30 and Kd 5. Callers append their figures to this
    // object, so the gains come first.
    return {{"Kp", gains[0]}, {"Ki", gains[1]}, {"Kd", gains[2]}};
}

// Whether a design's peak voltage (V) lies above the motor's DC voltage (V).
bool AboveDcVoltage(const std::optional<double>& peak, double dc)
{
    // The comparison is strict: against 24 V a peak of 24 is not above and 24.1 is. A design
    // without a peak counts as not above.
    return peak && *peak > dc;
}

// The best design's gains and figures; where the loop sets no voltage limit
// (`dc` not null: the DC voltage, V), whether it asks for more than that.
JsonValue BestJson(const TuneResult& result, const double* dc)
{
    if (!result.best) {
        return {};
    }
    JsonValue::Object best = DesignJson(*result.best);
    // The same keys a goals file is read with, so each figure a goal can name is also printed for
    // the best design.
    for (const std::string& key : TuneKeys()) {
        best.push_back({key, FigureOf(result.bestFigures, key)});
    }
    // Under a voltage limit the key is left out altogether rather than written as false.
    if (dc != nullptr) {
        best.push_back({"aboveDcVoltage",
                        AboveDcVoltage(FigureOf(result.bestFigures, figure::kPeakVoltage), *dc)});
    }
    return best;
}

JsonValue ImpliedGoalsJson(std::span<const Goal> goals)
{
    JsonValue::List texts;
    for (const std::string& text : ImpliedGoalTexts(goals)) {
        texts.emplace_back(text);
    }
    return texts;
}

// The designs on the front, each with its gains and two figures. `settings.front` holds the keys
// and `point.front` the values in the same order, so the indices must stay paired.
JsonValue FrontJson(const TuneResult& result, const TuneSettings& settings)
{
    JsonValue::List front;
    for (const DesignPoint& point : result.front) {
        JsonValue::Object design = DesignJson(point.gains);
        design.push_back({settings.front[0], point.front[0]});
        design.push_back({settings.front[1], point.front[1]});
        front.push_back(std::move(design));
    }
    return front;
}

}  // namespace

// The caller must hold the result for as long as it needs the application, since destroying the
// pointer ends it. Null means that one was running already, which is no failure, so callers do not
// test for it.
std::unique_ptr<QCoreApplication> HeadlessApplication(bool fonts)
{
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    // Qt keeps referring to argc and argv for the application's whole life, which outlasts this
    // call, so they are static. The closing null is not counted in argc.
    static int argc = 1;
    static char name[] = "pid-controller-model";
    static char* argv[] = {name, nullptr};
    if (!fonts) {
        return std::make_unique<QCoreApplication>(argc, argv);
    }
    // Must come before the constructor below, which picks the platform plugin; without it a
    // machine with no display could not start the application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

int PrintCheck(const Request& options, std::ostream& out, std::ostream& err)
{
    const auto challenge = ReadChallengeFile(*options.check, err);
    if (!challenge) {
        return kExitUsage;
    }
    const auto answer = AnswerFor(options, *challenge, err);
    if (!answer) {
        return kExitUsage;
    }
    const ChallengeReport report = CheckChallenge(*challenge, *answer);
    // Printed whatever the verdict, gains first, because they may come from the file, `--gains` or
    // a saved setup.
    out << "Kp " << answer->gains[0] << ", Ki " << answer->gains[1] << ", Kd " << answer->gains[2]
        << '\n'
        << ReportText(report);
    switch (report.Verdict()) {
        case ChallengeVerdict::Passed:
            return kExitDone;
        case ChallengeVerdict::NotPassed:
            return kExitFault;
        // Leaves the switch for status 2, which keeps an answer that could not be graded apart
        // from one that missed a goal, status 1.
        case ChallengeVerdict::NotGraded:
            break;
    }
    return kExitUsage;
}

// Everything that can be refused is settled before the search starts, so a refusal leaves `out`
// empty. A challenge is searched over its own designs, a plain scenario through Tune.
int PrintTune(const Request& options, std::ostream& out, std::ostream& err)
{
    const auto scenario = ReadFile(*options.tune, err);
    if (!scenario) {
        return kExitUsage;
    }
    if (scenario->challenge && options.experimentSet) {
        err << kProgram << ": --step and --horizon set the step experiment; the challenge "
            << *options.tune << " runs its own\n";
        return kExitUsage;
    }
    // A copy, because the disturbance and the goals come from files and are filled in over what
    // the options gave.
    TuneSettings settings = options.tuneSettings;
    settings.disturbance = scenario->disturbance.value_or(Disturbance{});
    const auto goals = TuneGoals(options, *scenario, err);
    if (!goals) {
        return kExitUsage;
    }
    settings.goals = *goals;
    const Simulation live = StartOf(*scenario);
    if (RefusedWithoutLoop(live, "--tune", err)) {
        return kExitUsage;
    }
    // The budget is held against `--horizon` for a plain scenario only, as a challenge runs its
    // own experiment.
    if (const auto beyond = HorizonBeyondBudget(live, settings.horizon);
        beyond && !scenario->challenge) {
        err << kProgram << ": --horizon: " << *beyond << '\n';
        return kExitUsage;
    }
    const TuneResult result = scenario->challenge
                                  ? Search(live, settings, ChallengeDesigns(*scenario, settings))
                                  : Tune(live, settings);
    // With no voltage limit the model applies any voltage: say how many
    // feasible designs ask for more than the motor's DC voltage.
    const double dcVoltage = live.State().DcVoltage;
    // The pointer is also the flag: null under a voltage limit, which drops "aboveDcVoltage" from
    // the best design and from the totals. It points at the local above, so it must not leave this
    // function.
    const double* dc = live.Options().voltageLimit ? nullptr : &dcVoltage;
    JsonValue::Object json = {{"best", BestJson(result, dc)},
                              {"feasible", double(result.feasible)},
                              {"total", double(result.total)},
                              {"minimize", settings.minimize},
                              {"front", FrontJson(result, settings)},
                              {"seconds", result.seconds},
                              {"impliedGoals", ImpliedGoalsJson(settings.goals)}};
    if (dc != nullptr) {
        // Counted over `result.designs`, not just the front: peaks of 20, 24 and 30 V against 24 V
        // give 1.
        const auto above = std::count_if(
            result.designs.begin(), result.designs.end(),
            [&](const DesignPoint& design) { return AboveDcVoltage(design.peakVoltage, *dc); });
        json.push_back({"aboveDcVoltage", double(above)});
    }
    out << JsonValue(json).Text() << '\n';
    // The JSON is written even when no design is feasible; only the status tells the two apart.
    return result.feasible > 0 ? kExitDone : kExitFault;
}

// The report goes to `--out`, which must be set, so the output stream is unused. The overwrite
// check comes before any reading or running, while the inputs are still intact.
int PrintReport(const Request& options, std::ostream&, std::ostream& err)
{
    for (const std::optional<std::string>& input : {options.report, options.answer}) {
        if (input && SameFile(*options.out, *input)) {
            err << kProgram << ": --out " << *options.out
                << " is an input file: the report would overwrite it\n";
            return kExitUsage;
        }
    }
    const auto scenario = ReadFile(*options.report, err);
    if (!scenario) {
        return kExitUsage;
    }
    const auto answer = AnswerFor(options, *scenario, err);
    if (!answer) {
        return kExitUsage;
    }
    const Scenario experiment = ChallengeExperiment(*scenario, *answer);
    // A challenge fixes its own length, so the length options count for a plain scenario only.
    const RunLength length = scenario->challenge
                                 ? RunLength{std::nullopt, scenario->challenge->seconds}
                                 : options.length;
    // Declared here because grading and the report both read the session after the run has filled
    // it.
    Session session;
    const RunResult run = RunScenarioIn(session, experiment, length, nullptr);
    ActivityRecord activity;
    activity.source = QFileInfo(QString::fromStdString(*options.report)).fileName();
    // The scenario as read, not the experiment built from it; the answer is kept beside it.
    activity.scenario = *scenario;
    activity.answer = *answer;
    if (!options.gains && !options.answer) {
        activity.gainsNote = "the gains are the file's own, neither --gains nor --answer given";
    }
    if (scenario->challenge) {
        // Graded from the run the report shows: the experiment runs once.
        const auto unreached = UnreachedLength(experiment, ChallengeSeconds(*scenario));
        // An experiment that cannot reach the challenge's length gets a check holding just the
        // reason, and GradeRun is not called.
        if (unreached) {
            activity.check.emplace().notGraded = *unreached;
        } else {
            activity.check = GradeRun(*scenario, *answer, session, run);
        }
    }
    LabReport report = ActivityReport(session, activity, run.metrics, run.disturbance);
    // Has to exist before the font is asked for, and stays alive to the end of the function, past
    // the drawing of the page.
    const auto fonts = HeadlessApplication(true);
    report.font = QGuiApplication::font();
    const QByteArray html = ReportHtml(report).toUtf8();
    if (!WriteFile(*options.out, html.toStdString(), err)) {
        return kExitUsage;
    }
    for (const std::string& note : run.notes) {
        err << kProgram << ": " << note << '\n';
    }
    // Only a fault in the run gives 1. A challenge not passed still gives 0 here, unlike
    // `--check`, since the report was made.
    return run.fault ? kExitFault : kExitDone;
}

}  // namespace pidmodel
