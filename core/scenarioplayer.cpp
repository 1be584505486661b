#include "scenarioplayer.h"

#include <algorithm>

namespace pidmodel {

ScenarioPlayer::ScenarioPlayer(std::vector<ScenarioEvent> events, const Simulation& simulation)
    : events_(std::move(events)), startTick_(simulation.Ticks()), startTime_(simulation.Time())
{
    for (std::size_t i = 0; i < events_.size(); ++i) {
        (events_[i].tick ? byTick_ : bySeconds_).push_back(i);
    }
    std::stable_sort(byTick_.begin(), byTick_.end(), [&](std::size_t a, std::size_t b) {
        return *events_[a].tick < *events_[b].tick;
    });
    std::stable_sort(bySeconds_.begin(), bySeconds_.end(), [&](std::size_t a, std::size_t b) {
        return events_[a].at.value_or(0.0) < events_[b].at.value_or(0.0);
    });
}

bool Reached(const Simulation& simulation, double at)
{
    const double halfTick = 0.5 * std::max(double{simulation.State().IntegrationTime}, 0.0);
    return simulation.Time() >= at - halfTick;
}

std::vector<Change> ScenarioPlayer::Due(const Simulation& simulation)
{
    // Ticks before the start count as none: a branch may go back past it.
    const std::uint64_t ticks =
        simulation.Ticks() >= startTick_ ? simulation.Ticks() - startTick_ : 0;
    std::vector<std::size_t> due;
    while (position_.ticksPlayed < byTick_.size() &&
           *events_[byTick_[position_.ticksPlayed]].tick <= ticks) {
        due.push_back(byTick_[position_.ticksPlayed++]);
    }
    while (position_.secondsPlayed < bySeconds_.size() &&
           Reached(simulation,
                   startTime_ + events_[bySeconds_[position_.secondsPlayed]].at.value_or(0.0))) {
        due.push_back(bySeconds_[position_.secondsPlayed++]);
    }
    std::sort(due.begin(), due.end());
    std::vector<Change> changes;
    changes.reserve(due.size());
    for (const std::size_t i : due) {
        changes.push_back(events_[i].change);
    }
    return changes;
}

std::size_t ScenarioPlayer::Pending() const
{
    return byTick_.size() - position_.ticksPlayed + bySeconds_.size() - position_.secondsPlayed;
}

}  // namespace pidmodel
