/*
 * Splits the events once into a list by ticks and a list by seconds, then moves one cursor along
 * each. The lists hold indices into `events_`, which keeps its file order.
 */
#include "scenarioplayer.h"

#include <algorithm>

namespace pidmodel {

ScenarioPlayer::ScenarioPlayer(std::vector<ScenarioEvent> events, const Simulation& simulation)
    : events_(std::move(events)), startTick_(simulation.Ticks())
{
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (const auto& tick = events_[i].tick) {
            byTick_.push_back({*tick, i});
        } else {
            bySeconds_.push_back({events_[i].at.value_or(0.0), i});
        }
    }
    const auto sooner = [](const auto& a, const auto& b) { return a.moment < b.moment; };
    std::stable_sort(byTick_.begin(), byTick_.end(), sooner);
    std::stable_sort(bySeconds_.begin(), bySeconds_.end(), sooner);
    // `Reached` compares with the simulation's own clock, so seconds are shifted here; ticks stay
    // relative because `TickDue` subtracts the start.
    for (Timed<double>& timed : bySeconds_) {
        timed.moment += simulation.Time();  // from the start to model time
    }
}

std::vector<Change> ScenarioPlayer::Due(const Simulation& simulation)
{
    std::vector<std::size_t> due;
    while (TickDue(simulation)) {
        due.push_back(byTick_[position_.ticksPlayed++].index);
    }
    while (TimeDue(simulation)) {
        due.push_back(bySeconds_[position_.secondsPlayed++].index);
    }
    // The indices are file positions: event 3 from the ticks and event 1 from the seconds go out
    // as 1, 3.
    std::sort(due.begin(), due.end());
    std::vector<Change> changes;
    changes.reserve(due.size());
    for (const std::size_t i : due) {
        changes.push_back(events_[i].change);
    }
    return changes;
}

}  // namespace pidmodel
