#include "app/commands.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QString>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "analysis/poles.h"
#include "app/commandline.h"
#include "core/numbertext.h"
#include "report/labreport.h"
#include "scenario/challenge.h"
#include "scenario/challengesearch.h"
#include "scenario/jsonwriter.h"
#include "scenario/savefile.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

constexpr const char* kProgram = "pid-controller-model";

// Whether `a` and `b` name one file: the same device and inode.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool WriteFile(const std::string& path, const std::string& bytes, std::ostream& err)
{
    const auto failure = SaveWhole(QString::fromStdString(path), [&](QIODevice& file) {
        return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
    });
    if (failure) {
        err << kProgram << ": cannot write " << path << ": " << failure->toStdString() << '\n';
    }
    return !failure;
}

std::optional<Scenario> ReadFile(const std::string& path, std::ostream& err)
{
    ScenarioRead read = ReadScenarioFile(QString::fromStdString(path));
    if (!read.scenario) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
    }
    return std::move(read.scenario);
}

// The live setup a scenario file starts from, or the message why not.
std::optional<Simulation> StartingSetup(const std::string& path, std::ostream& err)
{
    const auto scenario = ReadFile(path, err);
    if (!scenario) {
        return std::nullopt;
    }
    Simulation simulation;
    ApplyStart(simulation, scenario->start);
    ApplyChange(simulation, scenario->setup);
    return simulation;
}

JsonValue RuleJson(const TuningRow& row)
{
    const JsonValue::Object rounded = {
        {"Kp", row.rounded[0]}, {"Ki", row.rounded[1]}, {"Kd", row.rounded[2]}};
    return JsonValue::Object{{"rule", row.rule},
                             {"Kp", row.kp},
                             {"Ki", row.ki},
                             {"Kd", row.kd},
                             {"rounded", rounded},
                             {"clipped", row.clipped},
                             {"termsChanged", row.termsChanged},
                             {"predicted", MetricsObject(row.predicted.metrics)},
                             {"exactPredicted", MetricsObject(row.exactPredicted.metrics)},
                             {"stable", !row.Unstable()},
                             {"sensitivityPeak", row.predicted.robustness.sensitivityPeak},
                             {"phaseMargin_deg", row.predicted.robustness.phaseMargin},
                             {"fragile", row.Fragile()},
                             {"caveat", row.caveat.empty() ? JsonValue() : JsonValue(row.caveat)}};
}

// Whether `simulation` is in on/off control, where the motor switch drives
// the motor and no controller acts: then `command` has no loop to analyse,
// and says so.
bool RefusedWithoutLoop(const Simulation& simulation, std::string_view command, std::ostream& err)
{
    if (simulation.State().ControlMode == ControlMode::Feedback) {
        return false;
    }
    err << kProgram << ": " << command << ": " << kNoLoopInOnOff << '\n';
    return true;
}

// The loop of the file's starting setup, or the exit status and message why not.
struct LoopOfFile {
    std::optional<Simulation> simulation;
    std::optional<LoopGain> loop;
    int status = kExitDone;
};

LoopOfFile ReadLoop(const std::string& path, std::ostream& err)
{
    LoopOfFile read;
    read.simulation = StartingSetup(path, err);
    if (!read.simulation) {
        read.status = kExitUsage;
        return read;
    }
    if (const auto missing = LoopGainMissingReason(*read.simulation)) {
        err << kProgram << ": no loop to break: " << *missing << '\n';
        const bool onOff = read.simulation->State().ControlMode != ControlMode::Feedback;
        read.status = onOff ? kExitUsage : kExitFault;
        return read;
    }
    read.loop = LoopGain::Of(*read.simulation);
    return read;
}

JsonValue CrossoverJson(const Crossover& crossover)
{
    return JsonValue::Object{{"kind", crossover.kind == CrossoverKind::Phase ? "phase" : "gain"},
                             {"omega_rad_per_s", crossover.omega},
                             {"margin", crossover.margin}};
}

double Decibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

// The gains (and loop options) to run `scenario` with: --gains, or those of
// the saved setup --answer names; nothing (and the message) when it cannot be read.
std::optional<ChallengeAnswer> AnswerFor(const Request& options, const Scenario& scenario,
                                         std::ostream& err)
{
    ChallengeAnswer answer;
    if (!options.answer && !options.gains) {
        return AnswerOf(scenario, scenario);  // the file's own gains
    }
    if (!options.answer) {
        answer.gains = *options.gains;
        return answer;
    }
    const auto saved = ReadFile(*options.answer, err);
    if (!saved) {
        return std::nullopt;
    }
    return AnswerOf(scenario, *saved);
}

// The goals --tune is to meet: the goals file's, the named challenge's, or
// the file's own challenge's; none for a plain scenario without either.
std::optional<std::vector<Goal>> TuneGoals(const Request& options, const Scenario& scenario,
                                           std::ostream& err)
{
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
    return {{"Kp", gains[0]}, {"Ki", gains[1]}, {"Kd", gains[2]}};
}

// Whether a design's peak voltage (V) lies above the motor's DC voltage (V).
bool AboveDcVoltage(const std::optional<double>& peak, double dc)
{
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
    for (const std::string& key : TuneKeys()) {
        best.push_back({key, FigureOf(result.bestFigures, key)});
    }
    if (dc != nullptr) {
        best.push_back(
            {"aboveDcVoltage", AboveDcVoltage(FigureOf(result.bestFigures, "peakVoltage_V"), *dc)});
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

int PrintMargins(const std::string& path, std::ostream& out, std::ostream& err)
{
    const LoopOfFile read = ReadLoop(path, err);
    if (!read.loop) {
        return read.status;
    }
    const LoopMargins margins = MarginsOf(*read.loop, Stable(LoopPoles(*read.simulation)));
    JsonValue::Object json;
    for (const MarginField& field : MarginFields()) {
        json.push_back({std::string(field.key), field.read(margins)});
    }
    JsonValue::List crossovers;
    for (const Crossover& crossover : margins.crossovers) {
        crossovers.push_back(CrossoverJson(crossover));
    }
    json.push_back({"closedLoopStable", margins.closedLoopStable});
    json.push_back({"openLoopUnstablePoles", margins.openLoopUnstablePoles});
    json.push_back({"openLoopPolesOnCircle", margins.openLoopPolesOnCircle});
    json.push_back({"crossovers", std::move(crossovers)});
    out << JsonValue(std::move(json)).Text() << '\n';
    return kExitDone;
}

int PrintBode(const std::string& path, int points, std::ostream& out, std::ostream& err)
{
    const LoopOfFile read = ReadLoop(path, err);
    if (!read.loop) {
        return read.status;
    }
    const LoopMargins margins = MarginsOf(*read.loop, Stable(LoopPoles(*read.simulation)));
    out << "omega_rad_per_s,magnitude_dB,phase_deg,re,im,sensitivity_dB,complementary_dB\n";
    for (const BodeRow& row : BodeRows(*read.loop, points, margins.crossovers)) {
        out << ExactText(row.omega) << ',' << ExactText(Decibels(std::abs(row.loop))) << ','
            << ExactText(row.phase) << ',' << ExactText(row.loop.real()) << ','
            << ExactText(row.loop.imag()) << ',' << ExactText(Decibels(row.sensitivity)) << ','
            << ExactText(Decibels(row.complementary)) << '\n';
    }
    return kExitDone;
}

int PrintPoles(const std::string& path, std::ostream& out, std::ostream& err)
{
    const auto simulation = StartingSetup(path, err);
    if (!simulation) {
        return kExitUsage;
    }
    if (RefusedWithoutLoop(*simulation, "--poles", err)) {
        return kExitUsage;
    }
    const auto poles = LoopPoles(*simulation);
    if (!poles) {
        err << kProgram << ": the setup has no poles: " << *PolesMissingReason(*simulation) << '\n';
        return kExitFault;
    }
    for (const Pole& pole : *poles) {
        out << ExactText(pole.z.real()) << ',' << ExactText(pole.z.imag()) << ','
            << ExactText(pole.magnitude) << ','
            << (std::isnan(pole.damping) ? std::string() : ExactText(pole.damping)) << ','
            << ExactText(pole.naturalFrequency) << '\n';
    }
    const Stability stability = StabilityOf(*poles);
    out << "stable,"
        << (stability == Stability::Stable     ? "yes"
            : stability == Stability::Marginal ? "marginal"
                                               : "no")
        << '\n';
    return kExitDone;
}

int PrintMap(const std::string& path, const MapSettings& settings, std::ostream& out,
             std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    if (RefusedWithoutLoop(*live, "--map", err)) {
        return kExitUsage;
    }
    if (const auto beyond = HorizonBeyondBudget(*live, settings.horizon)) {
        err << kProgram << ": --horizon: " << *beyond << '\n';
        return kExitUsage;
    }
    out << "Kp,Ki,Kd," << MetricsCsvHeader() << ",outcome,sensitivityPeak,phaseMargin_deg\n";
    if (!out.flush()) {
        return kExitUsage;  // an output that cannot take the header gets no map computed for it
    }
    const char* const outcomes[] = {"settled", "unsettled", "fault"};
    const auto text = [](const std::optional<double>& value) {
        return value ? ExactText(*value) : std::string();
    };
    for (const MapCell& cell : ComputeMap(*live, settings)) {
        out << cell.gains[0] << ',' << cell.gains[1] << ',' << cell.gains[2] << ','
            << MetricsCsv(cell.metrics) << ',' << outcomes[static_cast<int>(cell.outcome)] << ','
            << text(cell.robustness.sensitivityPeak) << ',' << text(cell.robustness.phaseMargin)
            << '\n';
    }
    return kExitDone;
}

namespace {

// The shape of the relay's last cycles, or null where there were too few.
JsonValue CycleJson(const std::optional<CycleShape>& shape)
{
    if (!shape) {
        return {};
    }
    return JsonValue::Object{{"phase_deg", shape->phase},
                             {"fundamentalShare", shape->fundamentalShare},
                             {"dutyCycle", shape->dutyCycle},
                             {"offset_rad", shape->offset},
                             {"ticksPerPeriod", shape->ticksPerPeriod}};
}

}  // namespace

int PrintRelay(const std::string& path, const RelaySettings& settings, std::ostream& out,
               std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    const RelayResult relay = RunRelay(*live, settings);
    const PolesUltimate& poles = relay.poles;
    if (!relay.note.empty()) {
        err << kProgram << ": " << relay.note << '\n';
    }
    JsonValue::List rules;
    if (relay.ProposesRules()) {
        for (const TuningRow& row : TuningRules(*live, *relay.ultimateGain, *relay.period)) {
            rules.push_back(RuleJson(row));
        }
    }
    const JsonValue json = JsonValue::Object{{"amplitude_rad", relay.amplitude},
                                             {"period_s", relay.period},
                                             {"ultimateGain", relay.ultimateGain},
                                             {"regular", relay.regular},
                                             {"polesUltimateGain", poles.gain},
                                             {"polesPeriod_s", poles.period},
                                             {"phase_deg", relay.phase},
                                             {"pointGain", relay.pointGain},
                                             {"chatter", relay.chatter},
                                             {"rules", std::move(rules)},
                                             {"receivedAmplitude_V", relay.receivedAmplitude},
                                             {"polesDifference", relay.polesDifference},
                                             {"cycle", CycleJson(relay.shape)}};
    out << json.Text() << '\n';
    return relay.issue == RelayIssue::Fault ? kExitFault : kExitDone;
}

int PrintCheck(const Request& options, std::ostream& out, std::ostream& err)
{
    const auto challenge = ReadFile(*options.check, err);
    if (!challenge) {
        return kExitUsage;
    }
    if (!challenge->challenge) {
        err << kProgram << ": " << *options.check << " holds no \"challenge\"\n";
        return kExitUsage;
    }
    const auto answer = AnswerFor(options, *challenge, err);
    if (!answer) {
        return kExitUsage;
    }
    const ChallengeReport report = CheckChallenge(*challenge, *answer);
    out << "Kp " << answer->gains[0] << ", Ki " << answer->gains[1] << ", Kd " << answer->gains[2]
        << '\n'
        << ReportText(report);
    if (!report.Graded()) {
        return kExitUsage;
    }
    return report.AllMet() ? kExitDone : kExitFault;
}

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
    TuneSettings settings = options.tuneSettings;
    settings.disturbance = scenario->disturbance.value_or(Disturbance{});
    const auto goals = TuneGoals(options, *scenario, err);
    if (!goals) {
        return kExitUsage;
    }
    settings.goals = *goals;
    Simulation live;
    ApplyStart(live, scenario->start);
    ApplyChange(live, scenario->setup);
    if (RefusedWithoutLoop(live, "--tune", err)) {
        return kExitUsage;
    }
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
    const double* dc = live.Options().voltageLimit ? nullptr : &dcVoltage;
    JsonValue::Object json = {{"best", BestJson(result, dc)},
                              {"feasible", double(result.feasible)},
                              {"total", double(result.total)},
                              {"minimize", settings.minimize},
                              {"front", FrontJson(result, settings)},
                              {"seconds", result.seconds},
                              {"impliedGoals", ImpliedGoalsJson(settings.goals)}};
    if (dc != nullptr) {
        const auto above = std::count_if(
            result.designs.begin(), result.designs.end(),
            [&](const DesignPoint& design) { return AboveDcVoltage(design.peakVoltage, *dc); });
        json.push_back({"aboveDcVoltage", double(above)});
    }
    out << JsonValue(json).Text() << '\n';
    return result.feasible > 0 ? kExitDone : kExitFault;
}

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
    const RunLength length = scenario->challenge
                                 ? RunLength{std::nullopt, scenario->challenge->seconds}
                                 : options.length;
    Session session;
    const RunResult run = RunScenarioIn(session, experiment, length, nullptr);
    LabReport report;
    report.session = &session;
    report.step = run.metrics;
    report.disturbance = run.disturbance;
    report.challenge = scenario->challenge;
    report.source = QFileInfo(QString::fromStdString(*options.report)).fileName();
    if (!options.gains && !options.answer) {
        report.gainsNote = "the gains are the file's own, neither --gains nor --answer given";
    }
    if (scenario->challenge) {
        const ChallengeReport graded = CheckChallenge(*scenario, *answer);
        report.goals = graded.goals;
        report.notGraded = graded.notGraded;
    }
    // The chart's text needs fonts: the offscreen platform gives them, no display.
    std::unique_ptr<QGuiApplication> fonts;
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "pid-controller-model";
        static char* argv[] = {name, nullptr};
        fonts = std::make_unique<QGuiApplication>(argc, argv);
    }
    report.font = QGuiApplication::font();
    const QByteArray html = ReportHtml(report).toUtf8();
    if (!WriteFile(*options.out, html.toStdString(), err)) {
        return kExitUsage;
    }
    for (const std::string& note : run.notes) {
        err << kProgram << ": " << note << '\n';
    }
    return run.fault ? kExitFault : kExitDone;
}

int Run(const Request& options, std::ostream& out, std::ostream& err)
{
    if (options.csv && SameFile(*options.csv, *options.scenario)) {
        err << kProgram << ": --csv " << *options.csv
            << " is the scenario file itself: the run would overwrite its own input\n";
        return kExitUsage;
    }
    const auto scenario = ReadFile(*options.scenario, err);
    if (!scenario) {
        return kExitUsage;
    }
    std::ostringstream csv;
    const RunResult result = RunScenario(*scenario, options.length, csv);
    if (options.csv) {
        if (!WriteFile(*options.csv, csv.str(), err)) {
            return kExitUsage;
        }
    } else {
        out << csv.str();
    }
    if (options.metrics) {
        out << RunMetricsJson(result, scenario->disturbance.has_value());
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

}  // namespace pidmodel
