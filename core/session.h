// The running world: the simulation with its recording, the states to branch
// back to, the scenario playing and the relay's watch. It owns the tick
// (`Tick`), which the window's clock and the headless run both call, and
// every change of the setup goes through `Apply`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "change.h"
#include "disturbance.h"
#include "ghost.h"
#include "relaycycles.h"
#include "scenarioplayer.h"
#include "simulation.h"
#include "statehistory.h"
#include "trendrecorder.h"

namespace pidmodel {

/// What one tick did.
struct TickResult {
    /// The scenario's changes played at the boundary the tick started from.
    std::vector<AppliedChange> played;
    StepOutcome outcome;               ///< how the model's step ended
    std::optional<RelaySwitch> relay;  ///< the relay on the arm switched at this tick
};

/// A feedback voltage beyond the DC voltage: nothing limits the controller's
/// voltage in feedback control unless a voltage limit is set.
struct BeyondSupply {
    double time = 0.0;       ///< model time of the tick, s
    float voltage = 0.0f;    ///< the voltage applied, V
    float dcVoltage = 0.0f;  ///< the DC voltage then, V
};

/// The moment a scenario's disturbance was applied.
struct Disturbed {
    TrendSample before;      ///< the state at that boundary, before the disturbance
    std::uint64_t tick = 0;  ///< ticks run since the opening: the index of the next sample
};

class Session {
public:
    /// Whether the session keeps a recording and the states to branch to:
    /// the window's does; experiments run by the thousand do not.
    enum class Keeping { Recorded, Bare };

    explicit Session(Keeping keeping = Keeping::Recorded);

    [[nodiscard]] const Simulation& simulation() const { return simulation_; }
    [[nodiscard]] const TrendRecorder& recorder() const { return recorder_; }
    [[nodiscard]] const StateHistory& history() const { return history_; }
    [[nodiscard]] const ScenarioPlayer& player() const { return player_; }
    /// The ghosts kept on the trend to compare with.
    [[nodiscard]] const GhostShelf& ghosts() const { return ghosts_; }
    [[nodiscard]] GhostShelf& ghosts() { return ghosts_; }
    /// "Keep": the latest step's response becomes a ghost; false when there
    /// is no step to keep.
    bool KeepGhost();
    /// "Keep" with the latest step measured already (as `LatestStep` of the
    /// analysis measures it, its rest judged by the run continued).
    bool KeepGhost(const std::optional<StepMetrics>& step);

    /// The first tick since the run opened (or since the branch point) at
    /// which feedback control applied more than the DC voltage, with no
    /// voltage limit set; none until one did.
    [[nodiscard]] const std::optional<BeyondSupply>& FirstBeyondSupply() const
    {
        return beyondSupply_;
    }

    /// One tick, the window's and the headless run's alike: the scenario's
    /// changes due at the boundary the simulation is at (see `PlayDue`), the
    /// model's step (see `Simulation::Step`), then, when the step ran to its
    /// end, the tick's sample, its state (with the player's place) to branch
    /// back to, and the relay's watch, whose switchings and cycles are marked.
    TickResult Tick();
    /// The scenario's changes due at the boundary the simulation is at and
    /// not played yet, applied and marked: its events in file order, then its
    /// disturbance at the first boundary that reaches its moment (see
    /// `Reached`). `Tick` plays them first; the window plays them as soon as
    /// a boundary is reached, so that its controls show what the next step uses.
    std::vector<AppliedChange> PlayDue();
    /// When the disturbance was applied; none before it, or without one.
    [[nodiscard]] const std::optional<Disturbed>& disturbed() const { return disturbed_; }

    /// Applies `change` (see `ApplyChange`) and marks each action on the trend.
    AppliedChange Apply(const Change& change);
    /// Marks `marker` on the trend (when recorded).
    void Mark(Marker marker);
    /// Closes the loop with a relay, or gives it back to the controller; the
    /// watch of its cycles starts afresh. Returns its marker.
    AppliedChange SetRelay(std::optional<RelayControl> relay);
    /// The next tick draws a fresh picture (see `Simulation::RequestFreshFrame`).
    void RequestFreshFrame() { simulation_.RequestFreshFrame(); }
    /// What the arena drew this tick (see `Simulation::RememberDrawing`).
    void RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark)
    {
        simulation_.RememberDrawing(armEnd, setpointMark);
    }

    /// Opens an experiment, as `--run` runs it: the start-up simulation at
    /// model time 0, recording and states afresh from it, then `start`, then
    /// `setup`, with `events` and `disturbance` playing from then on (the
    /// first tick plays those due at once).
    AppliedChange Open(const ArmStart& start, const Change& setup,
                       std::vector<ScenarioEvent> events,
                       std::optional<Disturbance> disturbance = std::nullopt);

    /// Goes back to the exact state after recorded sample `index`, the
    /// scenario's player where it was then: what came after is returned and
    /// kept as a ghost, the recording and the states after it dropped. Nothing for an index out
    /// of range. As after the tick it goes back to, `PlayDue` comes next:
    /// the events of that boundary play again as they played then.
    std::optional<GhostTrace> BranchAt(std::size_t index);

private:
    // Tests reach the simulation itself through this, to set states no
    // change reaches; the program changes it through `Apply` alone.
    friend struct SessionTestAccess;

    void Record(TickResult& result);

    bool recorded_;
    Simulation simulation_;
    TrendRecorder recorder_;
    StateHistory history_;
    ScenarioPlayer player_;
    RelayCycles relayWatch_;
    GhostShelf ghosts_;
    std::optional<BeyondSupply> beyondSupply_;
    std::optional<Disturbance> disturbance_;
    std::optional<Disturbed> disturbed_;
};

}  // namespace pidmodel
