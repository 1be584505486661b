// The simulation's state after each recorded tick, kept beside the trend's
// samples for as long as they are, to go back to one of them.
#pragma once

#include <cstddef>
#include <deque>

#include "scenarioplayer.h"
#include "simulation.h"
#include "trendrecorder.h"

namespace pidmodel {

class StateHistory {
public:
    /// As many states as the recorder keeps samples: ten minutes at 0.04 s.
    explicit StateHistory(std::size_t capacity = TrendRecorder::kDefaultCapacity);

    /// Keeps the state `simulation` is in after a tick, with where the
    /// scenario's player was then; the oldest goes once full.
    void Keep(const Simulation& simulation, ScenarioPlayer::Position player = {});
    /// The state kept at index `i`, the oldest first, as the recorder counts its samples.
    [[nodiscard]] const Simulation::Snapshot& operator[](std::size_t i) const
    {
        return states_[i].simulation;
    }
    /// Where the scenario's player was at index `i`.
    [[nodiscard]] ScenarioPlayer::Position Player(std::size_t i) const { return states_[i].player; }
    [[nodiscard]] std::size_t size() const { return states_.size(); }
    /// Drops the states after index `i`: what comes after a branch replaces them.
    void DropAfter(std::size_t i);
    /// Drops every state: an experiment opened afresh.
    void Clear() { states_.clear(); }
    /// The memory the states take, bytes.
    [[nodiscard]] std::size_t Bytes() const { return states_.size() * sizeof(Entry); }

private:
    struct Entry {
        Simulation::Snapshot simulation;
        ScenarioPlayer::Position player;
    };
    std::size_t capacity_;
    std::deque<Entry> states_;
};

}  // namespace pidmodel
