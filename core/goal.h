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
inline constexpr std::string_view kImpliedTargetKey = figure::kSteadyStateError;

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

/// Decides, as a step's samples come, that its goals cannot all be met
/// whatever the rest of the run does. With the implied target in force (no
/// goal names the steady-state error), a design that meets it comes to rest
/// within `kSettlingBand` of the step of the target, so:
/// - a sample past an overshoot limit even against the farthest such final
///   value, (y / 1.02 − 1)·100 > limit with y the sample's share of the way
///   to the target, misses the overshoot goal;
/// - a sample outside the settling band of every such final value, y below
///   0.98² or above 1.02², later than a settling limit from the step,
///   misses the settling goal, since the last entry into the band is later.
/// Each bound keeps a margin of 1e-9 against rounding.
class GoalMissWatch {
public:
    /// Watches the upper limits on overshoot and settling time of `goals`.
    explicit GoalMissWatch(std::span<const Goal> goals);
    /// Whether any goal of them can be decided early.
    [[nodiscard]] bool Watching() const { return overshoot_ || settling_; }
    /// Whether `angle` (rad) at `time` (s), a sample of the step `plan`
    /// after which the step does not change, misses a goal for good.
    [[nodiscard]] bool Missed(const StepPlan& plan, double time, float angle) const;

private:
    std::optional<double> overshoot_;  ///< %, the least upper limit
    std::optional<double> settling_;   ///< s, the least upper limit
};

/// Stops a run where `watch` finds its step's goals missed for good. The
/// step is found as the samples come (`StepFinder`, from `start`); once
/// nothing that follows changes the run (no event to play, no disturbance to
/// come), the step found so far is the one the run measures, and each
/// sample from then on is put to the watch.
class GoalMissStop {
public:
    /// A null or idle `watch` stops nothing.
    GoalMissStop(const GoalMissWatch* watch, const TrendSample& start);
    /// Whether the run stops after `sample`; `settled` when nothing after it
    /// changes the setup, the setpoint or the mode.
    bool Missed(const TrendSample& sample, bool settled);

private:
    const GoalMissWatch* watch_;
    StepFinder finder_;
    std::optional<StepPlan> plan_;
};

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
