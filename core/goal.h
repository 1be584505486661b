// A teacher's limit on one figure of a run: at most a value, or at least one.
// Challenges grade by goals, and the tuning search counts the designs that
// meet them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "stepmetrics.h"

namespace pidmodel {

/// One limit on the figure under `key` (a `--metrics` or `--margins` key).
struct Goal {
    std::string key;       ///< e.g. "overshoot_pct", "phaseMargin_deg"
    double limit = 0.0;    ///< in the figure's own unit
    bool atLeast = false;  ///< a lower limit (`{"min": …}`); otherwise an upper one
    /// The goal a step's goals imply (see `JudgedGoals`), not one the teacher wrote.
    bool implied = false;
};

/// The key of the figure the implied goal limits.
inline constexpr std::string_view kImpliedTargetKey = "steadyStateError_rad";

/// Whether `value` meets `goal`: it is defined, and at most the limit (at
/// least it, for a lower limit). The steady-state error is limited in
/// magnitude, its sign aside. An undefined figure meets no limit.
bool Meets(const Goal& goal, std::optional<double> value);

/// The goals a step whose figures are `metrics` is judged by: `goals`, then,
/// unless one of them limits the steady-state error itself, the goal every
/// task on a step implies: the response reaches its target, its steady-state
/// error at most `kSettlingBand` of the step (rad; 0 without a step). A
/// response that is not at rest has no steady-state error and misses it.
std::vector<Goal> JudgedGoals(std::span<const Goal> goals,
                              const std::optional<StepMetrics>& metrics);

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
