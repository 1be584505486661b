#include "scenario/run.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

RunResult RunScenario(const Scenario& scenario, const RunLength& length, std::ostream& csv)
{
    Session session(Session::Keeping::Bare);
    return RunScenarioIn(session, scenario, length, &csv);
}

RunResult RunScenarioIn(Session& session, const Scenario& scenario, const RunLength& length,
                        std::ostream* csv)
{
    RunResult result;
    NoteFault(result,
              session.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance),
              0);
    const Simulation& simulation = session.simulation();
    const TrendSample start = SampleOf(simulation);
    std::vector<TrendSample> samples;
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
        samples.push_back(SampleOf(simulation));
    }
    result.ticks = simulation.Ticks();
    result.time = simulation.Time();
    result.eventsLeft = session.player().Pending();
    result.metrics = MeasureRun(samples, start);
    if (const auto& disturbed = session.disturbed()) {
        const LoopOptions& options = simulation.Options();
        result.disturbance = MeasureDisturbance(samples, disturbed->tick, disturbed->before,
                                                options.noise && options.noise->sigma != 0.0f);
    }
    if (csv == nullptr) {
        return result;
    }
    const bool loopColumns = std::any_of(samples.begin(), samples.end(), NeedsLoopColumns);
    TrendParameters parameters = ParametersOf(SetupOf(simulation));
    parameters.motorHidden = scenario.challenge && scenario.challenge->hideMotor;
    WriteTrendCsvHeader(*csv, parameters, loopColumns);
    for (const TrendSample& sample : samples) {
        WriteTrendCsvRow(*csv, sample, loopColumns);
    }
    return result;
}

}  // namespace pidmodel
