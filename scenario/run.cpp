#include "scenario/run.h"

#include <algorithm>
#include <vector>

#include "core/trendrecorder.h"

namespace pidmodel {
namespace {

void NoteFault(RunResult& result, const AppliedChange& applied, std::uint64_t ticks)
{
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

}  // namespace

RunResult RunScenario(const Scenario& scenario, const RunLength& length, std::ostream& csv)
{
    RunResult result;
    Simulation simulation;
    NoteFault(result, ApplyChange(simulation, scenario.setup), 0);
    ScenarioPlayer player(scenario.events, simulation);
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
    const bool loopColumns = std::any_of(samples.begin(), samples.end(), NeedsLoopColumns);
    WriteTrendCsvHeader(csv, ParametersOf(simulation.State()), loopColumns);
    for (const TrendSample& sample : samples) {
        WriteTrendCsvRow(csv, sample, loopColumns);
    }
    return result;
}

}  // namespace pidmodel
