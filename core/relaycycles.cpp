/*
 * Follows the relay sample by sample, keeping the angle's extremes, and closes a cycle at an
 * up-switch that has an earlier one.
 */
#include "relaycycles.h"

#include <algorithm>

namespace pidmodel {

std::optional<RelaySwitch> RelayCycles::Watch(double time, float angle, float direction)
{
    if (direction == direction_) {
        low_ = std::min(low_, angle);
        high_ = std::max(high_, angle);
        return std::nullopt;
    }
    direction_ = direction;
    RelaySwitch turn;
    turn.up = direction > 0.0f;
    if (!turn.up) {
        low_ = std::min(low_, angle);
        high_ = std::max(high_, angle);
        return turn;
    }
    ++ups_;
    if (lastUp_) {
        turn.cycle = RelayCycle{(double{high_} - low_) / 2, time - *lastUp_};
        cycles_.push_back(*turn.cycle);
    }
    lastUp_ = time;
    // The switching sample opens the new cycle, so the extremes restart only after the old cycle
    // is measured.
    low_ = high_ = angle;
    return turn;
}

}  // namespace pidmodel
