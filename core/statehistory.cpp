/*
 * Keeps a bounded queue of simulation snapshots, from which the oldest leave first.
 */
#include "statehistory.h"

#include <algorithm>

namespace pidmodel {

// At least 1, since with 0 `Keep` would pop from an empty deque.
StateHistory::StateHistory(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void StateHistory::Keep(const Simulation& simulation, ScenarioPlayer::Position player)
{
    if (states_.size() == capacity_) {
        states_.pop_front();
    }
    states_.push_back({simulation.Save(), player});
}

void StateHistory::DropAfter(std::size_t i)
{
    if (i + 1 < states_.size()) {
        states_.erase(states_.begin() + static_cast<std::ptrdiff_t>(i + 1), states_.end());
    }
}

}  // namespace pidmodel
