// A teacher's limit on one figure of a run: at most a value, or at least one.
// Challenges grade by goals, and the tuning search counts the designs that
// meet them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pidmodel {

/// One limit on the figure under `key` (a `--metrics` or `--margins` key).
struct Goal {
    std::string key;       ///< e.g. "overshoot_pct", "phaseMargin_deg"
    double limit = 0.0;    ///< in the figure's own unit
    bool atLeast = false;  ///< a lower limit (`{"min": …}`); otherwise an upper one
};

/// Whether `value` meets `goal`: it is defined, and at most the limit (at
/// least it, for a lower limit). The steady-state error is limited in
/// magnitude, its sign aside. An undefined figure meets no limit.
bool Meets(const Goal& goal, std::optional<double> value);

/// Whether every goal of `goals` is met by the figures `figure` reads.
template <class Read>
bool MeetsAll(std::span<const Goal> goals, Read figure)
{
    for (const Goal& goal : goals) {
        if (!Meets(goal, figure(goal.key))) {
            return false;
        }
    }
    return true;
}

/// "≤" for an upper limit, "≥" for a lower one.
std::string_view Relation(const Goal& goal);

}  // namespace pidmodel
