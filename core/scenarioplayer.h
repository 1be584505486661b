// A scenario's timeline: changes placed after a number of ticks or at a
// model time, handed out as their moments come.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "change.h"
#include "simulation.h"

namespace pidmodel {

/// Whether `simulation` is at the tick boundary of model time `at` (s) or
/// past it: that boundary is the first whose time lies within half a tick
/// of `at`. Each tick adds the single-precision step to a double clock, so a
/// whole multiple of the step is reached only to within rounding (tick 25 of
/// the default step ends at 0.99999997765 s).
inline bool Reached(const Simulation& simulation, double at)
{
    const double halfTick = 0.5 * std::max(double{simulation.State().IntegrationTime}, 0.0);
    return simulation.Time() >= at - halfTick;
}

/// A change placed after a number of ticks or at a model time.
struct ScenarioEvent {
    std::optional<std::uint64_t> tick;  ///< applied after this many ticks have run
    std::optional<double> at;  ///< s: at the tick boundary of this model time (see `Reached`)
    Change change;
};

/// Hands out a scenario's events as their moments come, counting ticks and
/// model time from the moment it starts. One cursor a kind of moment (ticks,
/// seconds) over the events sorted by it keeps a tick's cost independent of
/// the number of events; events due at one boundary go out in file order.
class ScenarioPlayer {
public:
    /// Where the player is: the events of each kind handed out so far. A
    /// snapshot keeps it, so that a branch plays what follows again.
    struct Position {
        std::size_t ticksPlayed = 0;
        std::size_t secondsPlayed = 0;
        bool operator==(const Position&) const = default;
    };

    ScenarioPlayer() = default;
    /// Starts `events` at the simulation's current tick and model time.
    ScenarioPlayer(std::vector<ScenarioEvent> events, const Simulation& simulation);

    /// The changes due at the tick boundary `simulation` is at, in file
    /// order; each event is handed out once.
    std::vector<Change> Due(const Simulation& simulation);
    /// Whether any change is due at the tick boundary `simulation` is at.
    [[nodiscard]] bool AnyDue(const Simulation& simulation) const
    {
        return TickDue(simulation) || TimeDue(simulation);
    }
    /// Events not yet handed out.
    [[nodiscard]] std::size_t Pending() const
    {
        return byTick_.size() - position_.ticksPlayed + bySeconds_.size() - position_.secondsPlayed;
    }
    [[nodiscard]] Position Where() const { return position_; }
    /// Goes back (or on) to `position`, as it was at a snapshot.
    void Seek(Position position) { position_ = position; }

private:
    [[nodiscard]] bool TickDue(const Simulation& simulation) const
    {
        // Ticks before the start count as none: a branch may go back past it.
        const std::uint64_t ticks =
            simulation.Ticks() >= startTick_ ? simulation.Ticks() - startTick_ : 0;
        return position_.ticksPlayed < byTick_.size() &&
               byTick_[position_.ticksPlayed].moment <= ticks;
    }
    [[nodiscard]] bool TimeDue(const Simulation& simulation) const
    {
        return position_.secondsPlayed < bySeconds_.size() &&
               Reached(simulation, bySeconds_[position_.secondsPlayed].moment);
    }

    // An event's moment beside its index: a tick's check reads no event.
    template <typename Moment>
    struct Timed {
        Moment moment{};
        std::size_t index = 0;
    };

    std::vector<ScenarioEvent> events_;
    std::vector<Timed<std::uint64_t>> byTick_;  // the tick events by tick, ticks from the start
    std::vector<Timed<double>> bySeconds_;      // the timed events by time, s of model time
    Position position_;
    std::uint64_t startTick_ = 0;
};

}  // namespace pidmodel
