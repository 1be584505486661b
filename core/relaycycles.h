// The relay's cycles, watched tick by tick: its switchings, and at each
// up-switch the cycle since the one before, for the experiment and for the
// relay played on the arm alike.
#pragma once

#include <optional>
#include <vector>

namespace pidmodel {

/// One whole cycle of the relay, between two up-switches.
struct RelayCycle {
    double amplitude = 0.0;  ///< rad: half the angle's peak-to-peak over the cycle
    double period = 0.0;     ///< s
};

/// A switching of the relay at a tick.
struct RelaySwitch {
    bool up = false;                  ///< to +d
    std::optional<RelayCycle> cycle;  ///< completed by this up-switch
};

class RelayCycles {
public:
    /// Starts watching a relay whose direction is `direction` now.
    explicit RelayCycles(float direction = 1.0f) : direction_(direction) {}

    /// The tick that ended at `time` (s) with the arm at `angle` (rad) and
    /// the relay at `direction` (+1 or −1): its switching, if it switched.
    /// A cycle spans the samples from one up-switch on, up to the next one.
    std::optional<RelaySwitch> Watch(double time, float angle, float direction);

    /// Every cycle completed, the oldest first.
    [[nodiscard]] const std::vector<RelayCycle>& Cycles() const { return cycles_; }
    /// Up-switches seen.
    [[nodiscard]] std::size_t UpSwitches() const { return ups_; }

private:
    float direction_;
    std::optional<double> lastUp_;
    float low_ = 0.0f;
    float high_ = 0.0f;
    std::size_t ups_ = 0;
    std::vector<RelayCycle> cycles_;
};

}  // namespace pidmodel
