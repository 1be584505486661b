#include "scenario/run.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/poles.h"
#include "core/continuedrest.h"
#include "core/numbertext.h"
#include "core/session.h"
#include "core/trendrecorder.h"
#include "scenario/jsonwriter.h"

namespace pidmodel {
namespace {

void NoteFault(RunResult& result, const AppliedChange& applied, std::uint64_t ticks)
{
    if (applied.kickFault) {
        result.notes.push_back("after tick " + std::to_string(ticks) + ": the kick failed (" +
                               applied.kickFault->what() + ")");
    }
    if (applied.fault) {
        result.notes.push_back("after tick " + std::to_string(ticks) +
                               ": feedback control chosen, but the angle was not reduced (" +
                               applied.fault->what() + ")");
    }
}

// Whether the run has reached its length; marks a stalled clock.
bool Finished(const Simulation& simulation, const RunLength& length, double timeBefore,
              RunResult& result)
{
    if (length.seconds) {
        if (Reached(simulation, *length.seconds)) {
            return true;
        }
        const bool stopped = simulation.Ticks() > 0 && !(simulation.Time() > timeBefore);
        if (stopped || simulation.Ticks() >= kMostRunTicks) {
            result.timeStalled = true;
            return true;
        }
        return false;
    }
    return simulation.Ticks() >= length.ticks.value_or(kDefaultRunTicks);
}

}  // namespace

std::string JsonNumber(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? ExactText(*value) : "null";
}

namespace {

// The step's figures, then whether its swing grows.
JsonValue::Object MetricsFields(const std::optional<StepMetrics>& metrics)
{
    JsonValue::Object object;
    for (const MetricField& field : MetricFields()) {
        object.emplace_back(std::string(field.key), MetricValue(metrics, field.key));
    }
    object.emplace_back(std::string(kGrowingKey),
                        metrics ? JsonValue(metrics->growing) : JsonValue());
    return object;
}

}  // namespace

JsonValue MetricsObject(const std::optional<StepMetrics>& metrics)
{
    return MetricsFields(metrics);
}

std::string RunMetricsJson(const RunResult& run, bool disturbed)
{
    if (!disturbed) {
        return MetricsJson(run.metrics);
    }
    JsonValue::Object object = MetricsFields(run.metrics);
    for (const DisturbanceField& field : DisturbanceFields()) {
        object.emplace_back(std::string(field.key),
                            run.disturbance ? field.read(*run.disturbance) : std::nullopt);
    }
    return JsonValue(object).Text() + "\n";
}

std::string MetricsCsvHeader()
{
    std::string text;
    for (const MetricField& field : MetricFields()) {
        text += std::string(field.key) + ",";
    }
    text.pop_back();
    return text;
}

std::string MetricsCsv(const std::optional<StepMetrics>& metrics)
{
    std::string text;
    for (const MetricField& field : MetricFields()) {
        text += JsonNumber(MetricValue(metrics, field.key)) + ",";
    }
    text.pop_back();
    return text;
}

std::string MetricsJson(const std::optional<StepMetrics>& metrics)
{
    return MetricsObject(metrics).Text() + "\n";
}

namespace {

// Ticks `session` from its opening until the run reaches `length`, a tick
// fails or `sampled` (given each tick's sample) asks to stop; the faults and
// the end go into `result`.
template <class Sampled>
void TickUntilDone(Session& session, const RunLength& length, RunResult& result, Sampled sampled)
{
    const Simulation& simulation = session.simulation();
    double timeBefore = simulation.Time();
    while (!Finished(simulation, length, timeBefore, result)) {
        timeBefore = simulation.Time();
        const std::uint64_t boundary = simulation.Ticks();
        TickResult tick = session.Tick();
        for (const AppliedChange& applied : tick.played) {
            NoteFault(result, applied, boundary);
        }
        if (!tick.outcome.Complete()) {
            result.fault = std::move(tick.outcome.fault);
            break;
        }
        if (!sampled(SampleOf(simulation))) {
            break;
        }
    }
}

// Whether `change` turns sensor noise on.
bool TurnsNoiseOn(const Change& change)
{
    return change.loop && change.loop->noise && *change.loop->noise &&
           (*change.loop->noise)->sigma != 0.0f;
}

// Whether `scenario`'s sensor is ever noisy.
bool Noisy(const Scenario& scenario)
{
    return TurnsNoiseOn(scenario.setup) ||
           std::any_of(scenario.events.begin(), scenario.events.end(),
                       [](const ScenarioEvent& event) { return TurnsNoiseOn(event.change); });
}

// `scenario`'s noise-free twin: the same setup and events, the noise at 0 on
// the same path through the controller.
Scenario Quiet(Scenario scenario)
{
    const auto still = [](Change& change) {
        if (TurnsNoiseOn(change)) {
            (*change.loop->noise)->sigma = 0.0f;
        }
    };
    still(scenario.setup);
    for (ScenarioEvent& event : scenario.events) {
        still(event.change);
    }
    return scenario;
}

// A noisy run's noise-free twin, run for as long: its rest decides the
// noisy run's (the twin's final value, or none where it is not at rest; the
// growth judged by the poles at the noisy run's own `end`), and its
// disturbance's recovery is the noisy run's.
struct Twin {
    DecidedRest rest;
    std::optional<DisturbanceMetrics> disturbance;
};

std::optional<Twin> TwinOf(const Scenario& scenario, const RunLength& length, const Simulation& end)
{
    if (!Noisy(scenario)) {
        return std::nullopt;
    }
    Session twin(Session::Keeping::Bare);
    const RunResult quiet = RunScenarioIn(twin, Quiet(scenario), length, nullptr);
    return Twin{DecidedRest(quiet.metrics ? quiet.metrics->finalValue : std::nullopt,
                            LoopRest(end).LoopUnstable()),
                quiet.disturbance};
}

// A noisy disturbance's recovery is its twin's: how long the loop takes to
// recover, the noise's jitter aside, which may never settle in the band.
void TakeTwinsRecovery(std::optional<DisturbanceMetrics>& noisy, const std::optional<Twin>& twin)
{
    if (noisy && twin && twin->disturbance) {
        noisy->recoveryTime = twin->disturbance->recoveryTime;
    }
}

// Whether `scenario`'s setup or an event of it sets a loop option: only
// then can a row's measured angle or requested voltage differ from the
// angle and the applied voltage (a relay, the other way, plays no scenario).
bool SetsLoopOptions(const Scenario& scenario)
{
    return scenario.setup.loop ||
           std::any_of(scenario.events.begin(), scenario.events.end(),
                       [](const ScenarioEvent& event) { return event.change.loop.has_value(); });
}

// What the first pass of a run finds: whether any row needs the loop
// columns, where the latest step lies and how far a disturbance pushed.
struct Survey {
    bool loopColumns = false;
    std::optional<Twin> twin;  ///< for a noisy run
    std::optional<StepPlan> step;
    std::optional<DisturbanceMeter> disturbance;
};

// The first pass: the model alone, up to the first row that needs the loop
// columns when only they are asked for (`measure` false).
Survey SurveyRun(const Scenario& scenario, const RunLength& length, bool measure)
{
    Session session(Session::Keeping::Bare);
    session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance);
    StepFinder finder(SampleOf(session.simulation()));
    Survey survey;
    RunResult ignored;
    std::size_t index = 0;
    TickUntilDone(session, length, ignored, [&](const TrendSample& sample) {
        survey.loopColumns = survey.loopColumns || NeedsLoopColumns(sample);
        if (measure) {
            finder.Add(sample);
            if (const auto& disturbed = session.disturbed(); disturbed && !survey.disturbance) {
                survey.disturbance.emplace(disturbed->tick, disturbed->before);
            }
            if (survey.disturbance) {
                survey.disturbance->Survey(index, sample);
            }
        }
        ++index;
        return measure || !survey.loopColumns;
    });
    if (measure) {
        survey.twin = TwinOf(scenario, length, session.simulation());
        if (survey.twin) {
            survey.step = finder.Plan(&survey.twin->rest);
        } else {
            const ContinuedRest continued = LoopRest(session.simulation());
            survey.step = finder.Plan(&continued);
        }
    }
    return survey;
}

// The CSV as the run makes it: the header before the first row (or at the
// end, without one), the rows in blocks of about a megabyte.
class CsvStream {
public:
    CsvStream(const CsvSink* sink, bool loopColumns, bool motorHidden)
        : sink_(sink), loopColumns_(loopColumns), motorHidden_(motorHidden)
    {
    }

    void Add(const TrendSample& sample, const Simulation& simulation)
    {
        if (sink_ == nullptr) {
            return;
        }
        Header(simulation);
        AppendTrendCsvRow(text_, sample, loopColumns_);
        if (text_.size() >= kBlock) {
            Send();
        }
    }
    void Finish(const Simulation& simulation)
    {
        if (sink_ != nullptr) {
            Header(simulation);
            Send();
        }
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    void Header(const Simulation& simulation)
    {
        if (headed_) {
            return;
        }
        headed_ = true;
        TrendParameters parameters = ParametersOf(SetupOf(simulation));
        parameters.motorHidden = motorHidden_;
        std::ostringstream header;
        WriteTrendCsvHeader(header, parameters, loopColumns_);
        text_ = header.str();
        text_.reserve(kBlock + 512);
    }
    void Send()
    {
        if (writing_ && !text_.empty()) {
            writing_ = (*sink_)(text_);
        }
        text_.clear();
    }

    const CsvSink* sink_;
    bool loopColumns_;
    bool motorHidden_;
    bool headed_ = false;
    bool writing_ = true;
    std::string text_;
};

}  // namespace

RunResult RunScenario(const Scenario& scenario, const RunLength& length, std::ostream& csv)
{
    return StreamScenario(
        scenario, length,
        [&csv](std::string_view block) {
            csv.write(block.data(), static_cast<std::streamsize>(block.size()));
            return bool(csv);
        },
        true);
}

RunResult StreamScenario(const Scenario& scenario, const RunLength& length, const CsvSink& sink,
                         bool measure)
{
    Session session(Session::Keeping::Bare);
    return RunScenarioIn(session, scenario, length, &sink, measure);
}

namespace {

// The run's end into `result`.
void NoteEnd(RunResult& result, const Session& session)
{
    result.ticks = session.simulation().Ticks();
    result.time = session.simulation().Time();
    result.eventsLeft = session.player().Pending();
}

// Whether the run's figures count the voltage's spread at rest: sensor
// noise was on at its end.
bool NoisyAtEnd(const Session& session)
{
    const LoopOptions& options = session.simulation().Options();
    return options.noise && options.noise->sigma != 0.0f;
}

// A run without rows, in one pass: the samples kept for the figures, which
// read them at the end. A short run that nobody reads row by row (a
// challenge's design, a lesson's page) costs one run of the model so. A
// run of more than `kMostKeptSamples` is not kept: nothing then.
std::optional<RunResult> RunKeepingSamples(Session& session, const Scenario& scenario,
                                           const RunLength& length, bool measure,
                                           const GoalMissWatch* watch, RestCheck rest)
{
    RunResult result;
    NoteFault(result,
              session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance),
              0);
    const TrendSample start = SampleOf(session.simulation());
    // A disturbance still to come would change the step.
    GoalMissStop stop(scenario.disturbance ? nullptr : watch, start);
    std::vector<TrendSample> samples;
    TickUntilDone(session, length, result, [&](const TrendSample& sample) {
        if (measure) {
            if (samples.size() == kMostKeptSamples) {
                return false;  // too long to keep: the caller measures it as it goes instead
            }
            samples.push_back(sample);
        }
        result.missed = stop.Missed(sample, session.player().Pending() == 0);
        return !result.missed;
    });
    if (samples.size() == kMostKeptSamples) {
        return std::nullopt;
    }
    NoteEnd(result, session);
    if (measure && !result.missed) {
        // The poles only where the judge needs them: a search's design is
        // continued later, and only if its figures matter.
        const auto twin = TwinOf(scenario, length, session.simulation());
        const AssumedRest assumed;
        std::optional<ContinuedRest> continued;
        const RestJudge* judge = &assumed;
        if (twin) {
            judge = &twin->rest;
        } else if (rest == RestCheck::Continued) {
            judge = &continued.emplace(LoopRest(session.simulation()));
        }
        result.metrics = MeasureRun(samples, start, judge);
        if (const auto& disturbed = session.disturbed()) {
            result.disturbance = MeasureDisturbance(samples, disturbed->tick, disturbed->before,
                                                    NoisyAtEnd(session));
            TakeTwinsRecovery(result.disturbance, twin);
        }
    }
    return result;
}

}  // namespace

RunResult RunScenarioIn(Session& session, const Scenario& scenario, const RunLength& length,
                        const CsvSink* csv, bool measure, const GoalMissWatch* watch,
                        RestCheck rest)
{
    if (csv == nullptr) {
        if (auto kept = RunKeepingSamples(session, scenario, length, measure, watch, rest)) {
            return std::move(*kept);
        }
    }
    RunResult result;
    // A run that never leaves the classic loop has no row that needs the loop
    // columns: without figures to measure, it needs no first pass.
    Survey survey =
        measure || SetsLoopOptions(scenario) ? SurveyRun(scenario, length, measure) : Survey{};
    NoteFault(result,
              session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance),
              0);
    const Simulation& simulation = session.simulation();
    CsvStream rows(csv, survey.loopColumns, scenario.challenge && scenario.challenge->hideMotor);
    std::optional<PlannedStep> step;
    if (survey.step) {
        step.emplace(*survey.step);
    }
    std::size_t index = 0;
    TickUntilDone(session, length, result, [&](const TrendSample& sample) {
        rows.Add(sample, simulation);
        if (step) {
            step->Add(index, sample);
        }
        if (survey.disturbance) {
            survey.disturbance->Add(index, sample);
        }
        ++index;
        return true;
    });
    rows.Finish(simulation);
    NoteEnd(result, session);
    if (step) {
        result.metrics = step->Result();
    }
    if (survey.disturbance && session.disturbed()) {
        result.disturbance = survey.disturbance->Result(NoisyAtEnd(session));
        TakeTwinsRecovery(result.disturbance, survey.twin);
    }
    return result;
}

}  // namespace pidmodel
