#include "scenario/run.h"

#include <sstream>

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
    std::ostringstream rows;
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
        WriteTrendCsvRow(rows, SampleOf(simulation.State(), simulation.Time(), simulation.Ticks()));
    }
    result.ticks = simulation.Ticks();
    result.eventsLeft = player.Pending();
    WriteTrendCsvHeader(csv, ParametersOf(simulation.State()));
    csv << rows.str();
    return result;
}

}  // namespace pidmodel
