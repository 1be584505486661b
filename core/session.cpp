/*
 * Advances the simulation tick by tick and keeps its recording, its saved states, the scenario
 * player and the relay watch in step with it. A tick plays the changes that are due, steps the
 * model, and records only when that step completed. Opening rebuilds this shared state around a
 * fresh simulation, while branching rewinds it to one index; that relies on each tick storing its
 * sample and its state together. Neither of them clears the ghosts.
 */
#include "session.h"

#include <cmath>
#include <cstdio>

#include "numbertext.h"
#include "stepmetrics.h"

namespace pidmodel {
namespace {

// The label of a relay's switching, with the cycle it completed.
std::string RelayLabel(const RelaySwitch& turn)
{
    if (!turn.up) {
        return "Relay \u2212";
    }
    if (!turn.cycle) {
        return "Relay +";
    }
    return "Relay +, a " + FormatNumber(static_cast<float>(turn.cycle->amplitude)) + " rad, Tu " +
           FormatNumber(static_cast<float>(turn.cycle->period)) + " s";
}

// The voltage applied, when feedback control drives the motor beyond its
// DC voltage with no limit set.
std::optional<BeyondSupply> VoltageBeyondSupply(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    // Magnitudes are compared, so −15 V on a 12 V supply counts, while exactly 12 V does not. The
    // negated test also sends a NaN voltage to the empty result.
    if (s.ControlMode != ControlMode::Feedback || simulation.Options().voltageLimit ||
        !(std::abs(double{s.AppliedVoltage}) > std::abs(double{s.DcVoltage}))) {
        return std::nullopt;
    }
    return BeyondSupply{simulation.Time(), s.AppliedVoltage, s.DcVoltage};
}

}  // namespace

// `recorded_` is declared before the recorder and the history, so it is already set when it
// chooses their capacities.
Session::Session(Keeping keeping)
    : recorded_(keeping == Keeping::Recorded),
      recorder_(recorded_ ? TrendRecorder::kDefaultCapacity : 1),
      history_(recorded_ ? TrendRecorder::kDefaultCapacity : 1)
{
    simulation_.SetMarkerLabels(recorded_);
}

void Session::Record(TickResult& result)
{
    // Sample and state go in as a pair, because `BranchAt` uses one index for both.
    if (recorded_) {
        recorder_.Record(SampleOf(simulation_));
        history_.Keep(simulation_, player_.Where());
    }
    if (recorded_ && !beyondSupply_) {
        beyondSupply_ = VoltageBeyondSupply(simulation_);
    }
    if (simulation_.Relay()) {
        result.relay = relayWatch_.Watch(simulation_.Time(), simulation_.State().Angle,
                                         simulation_.RelayDirection());
        if (result.relay) {
            Mark({TrendEvent::Relay, RelayLabel(*result.relay)});
        }
    }
}

TickResult Session::Tick()
{
    TickResult result;
    // Changes come before the step so that this tick's step already runs under them.
    result.played = PlayDue();
    result.outcome = simulation_.Step();
    if (result.outcome.Complete()) {
        Record(result);
    }
    return result;
}

std::vector<AppliedChange> Session::PlayDue()
{
    std::vector<AppliedChange> applied;
    if (player_.AnyDue(simulation_)) {
        for (const Change& change : player_.Due(simulation_)) {
            applied.push_back(Apply(change));
        }
    }
    if (disturbance_ && !disturbed_ && Reached(simulation_, disturbance_->at)) {
        // The sample must be taken before `Apply`, but it already includes the events just played.
        // Setting `disturbed_` also stops the disturbance from being applied again on later ticks.
        disturbed_ = Disturbed{SampleOf(simulation_), simulation_.Ticks()};
        applied.push_back(Apply(DisturbanceChange(*disturbance_, simulation_)));
    }
    return applied;
}

AppliedChange Session::Apply(const Change& change)
{
    AppliedChange applied = ApplyChange(simulation_, change);
    for (const Marker& marker : applied.markers) {
        Mark(marker);
    }
    return applied;
}

void Session::Mark(Marker marker)
{
    if (recorded_) {
        recorder_.Mark(std::move(marker));
    }
}

AppliedChange Session::SetRelay(std::optional<RelayControl> relay)
{
    AppliedChange applied;
    applied.markers.push_back(simulation_.SetRelay(relay));
    Mark(applied.markers.back());
    // A new watch drops any half-finished cycle, so no cycle spans the change of control.
    relayWatch_ = RelayCycles(simulation_.RelayDirection());
    return applied;
}

AppliedChange Session::Open(const ArmStart& start, const Change& setup,
                            std::vector<ScenarioEvent> events,
                            std::optional<Disturbance> disturbance)
{
    disturbance_ = disturbance;
    disturbed_.reset();
    simulation_ = Simulation();
    simulation_.SetMarkerLabels(recorded_);  // a bare session's markers go nowhere
    ApplyStart(simulation_, start);
    AppliedChange applied = ApplyChange(simulation_, setup);
    simulation_.RequestFreshFrame();  // a fresh picture
    history_.Clear();
    if (recorded_) {
        // The recording starts where the experiment does, its setup marked at 0.
        recorder_.Restart(SampleOf(simulation_));
        for (const Marker& marker : applied.markers) {
            recorder_.Mark(marker);
        }
    }
    // The player takes its starting tick from the simulation it is given, so it is built after the
    // reset.
    player_ = ScenarioPlayer(std::move(events), simulation_);
    relayWatch_ = RelayCycles(simulation_.RelayDirection());
    beyondSupply_.reset();
    return applied;
}

bool Session::KeepGhost()
{
    return KeepGhost(MeasureLatestStep(recorder_));
}

bool Session::KeepGhost(const std::optional<StepMetrics>& step)
{
    if (!step) {
        return false;
    }
    // The trace comes from the recording, but the label and setup are read from the simulation as
    // it is now.
    ghosts_.Add({TraceOfStep(recorder_, *step),
                 KeptLabel(simulation_.State(), !simulation_.Options().Classic(), *step),
                 GhostKind::Kept, 0, SetupOf(simulation_), step});
    return true;
}

std::optional<GhostTrace> Session::BranchAt(std::size_t index)
{
    if (index >= history_.size() || index >= recorder_.size()) {
        return std::nullopt;
    }
    // The future is copied out first, since `DropAfter` below removes those samples.
    GhostTrace future = FutureAfter(recorder_, index);
    if (!future.times.empty()) {
        char label[64];
        std::snprintf(label, sizeof label, "Before the branch at %.*f s",
                      TickDecimals(simulation_.State().IntegrationTime), recorder_[index].time);
        Ghost branch;
        branch.trace = future;
        branch.label = label;
        branch.kind = GhostKind::Branch;
        ghosts_.Add(std::move(branch));
    }
    simulation_.Restore(history_[index]);
    player_.Seek(history_.Player(index));
    // The state saved at a boundary precedes the disturbance applied there. With the disturbance
    // at tick 100, going back to tick 100 clears it to play again; going back to tick 101 keeps
    // it.
    if (disturbed_ && simulation_.Ticks() <= disturbed_->tick) {
        disturbed_.reset();  // it plays again at its boundary, as the events do
    }
    // The comparison is strict: a first excess at the branch sample itself stays.
    if (beyondSupply_ && beyondSupply_->time > recorder_[index].time) {
        beyondSupply_.reset();  // it lies in the future given up
    }
    recorder_.DropAfter(index);
    history_.DropAfter(index);
    simulation_.RequestFreshFrame();  // a fresh picture: nothing to erase
    // This follows `Restore`, so the watch starts from the restored relay direction.
    relayWatch_ = RelayCycles(simulation_.RelayDirection());
    Mark({TrendEvent::Branch, "Branch"});
    return future;
}

}  // namespace pidmodel
