#include "scenario/run.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numbertext.h"
#include "core/trendrecorder.h"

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
        if (simulation.Time() >= *length.seconds) {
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

// The figures of `metrics` under their keys, in the order of the keys.
std::vector<std::pair<const char*, std::string>> Figures(const std::optional<StepMetrics>& metrics)
{
    const auto figure = [&](auto read) -> std::string {
        return metrics ? JsonNumber(read(*metrics)) : "null";
    };
    return {
        {"stepFrom_rad", figure([](const StepMetrics& m) { return m.initial; })},
        {"stepTo_rad", figure([](const StepMetrics& m) { return m.target; })},
        {"stepAt_s", figure([](const StepMetrics& m) { return m.stepTime; })},
        {"riseTime_s", figure([](const StepMetrics& m) { return m.riseTime; })},
        {"overshoot_pct", figure([](const StepMetrics& m) { return m.overshoot; })},
        {"settlingTime_s", figure([](const StepMetrics& m) { return m.settlingTime; })},
        {"steadyStateError_rad", figure([](const StepMetrics& m) { return m.steadyStateError; })},
        {"iae_rad_s", figure([](const StepMetrics& m) { return m.iae; })},
        {"itae_rad_s2", figure([](const StepMetrics& m) { return m.itae; })},
        {"effortAbs_Vs", figure([](const StepMetrics& m) { return m.effortAbs; })},
        {"effortSquared_V2s", figure([](const StepMetrics& m) { return m.effortSquared; })},
        {"peakVoltage_V", figure([](const StepMetrics& m) { return m.peakVoltage; })},
        {"switchings", metrics ? std::to_string(metrics->switchings) : "null"},
    };
}

std::string Joined(const std::optional<StepMetrics>& metrics, bool keys)
{
    std::string text;
    for (const auto& [key, value] : Figures(metrics)) {
        text += (text.empty() ? "" : ",") + (keys ? std::string(key) : value);
    }
    return text;
}

}  // namespace

std::string JsonNumber(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? ExactText(*value) : "null";
}

std::optional<double> MetricValue(const std::optional<StepMetrics>& metrics, std::string_view key)
{
    for (const auto& [name, value] : Figures(metrics)) {
        if (key == name && value != "null") {
            return std::stod(value);
        }
    }
    return std::nullopt;
}

std::string MetricsCsvHeader()
{
    return Joined(std::nullopt, true);
}

std::string MetricsCsv(const std::optional<StepMetrics>& metrics)
{
    return Joined(metrics, false);
}

std::string MetricsJson(const std::optional<StepMetrics>& metrics)
{
    std::string json = "{";
    for (const auto& [key, value] : Figures(metrics)) {
        json += (json.size() > 1 ? ",\n  \"" : "\n  \"") + std::string(key) + "\": " + value;
    }
    return json + "\n}\n";
}

RunResult RunScenario(const Scenario& scenario, const RunLength& length, std::ostream& csv)
{
    RunResult result;
    Simulation simulation;
    ApplyStart(simulation, scenario.start);
    NoteFault(result, ApplyChange(simulation, scenario.setup), 0);
    ScenarioPlayer player(scenario.events, simulation);
    const TrendSample start = SampleOf(simulation);
    std::vector<TrendSample> samples;
    double timeBefore = simulation.Time();
    while (!Finished(simulation, length, timeBefore, result)) {
        for (const ScenarioChange& change : player.Due(simulation)) {
            NoteFault(result, ApplyChange(simulation, change), simulation.Ticks());
        }
        timeBefore = simulation.Time();
        StepOutcome outcome = simulation.Step();
        if (!outcome.Complete()) {
            result.fault = std::move(outcome.fault);
            break;
        }
        samples.push_back(SampleOf(simulation));
    }
    result.ticks = simulation.Ticks();
    result.eventsLeft = player.Pending();
    result.metrics = MeasureRun(samples, start);
    const bool loopColumns = std::any_of(samples.begin(), samples.end(), NeedsLoopColumns);
    TrendParameters parameters = ParametersOf(simulation.State());
    parameters.motorHidden = scenario.challenge && scenario.challenge->hideMotor;
    WriteTrendCsvHeader(csv, parameters, loopColumns);
    for (const TrendSample& sample : samples) {
        WriteTrendCsvRow(csv, sample, loopColumns);
    }
    return result;
}

}  // namespace pidmodel
