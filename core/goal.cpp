/*
 * Judges a run's figures against a teacher's limits, and spots while a run is still going that a
 * limit is already lost. `GoalMissWatch` boils the goals down to the tightest upper limits on
 * overshoot and settling time and tests single samples against them. `GoalMissStop` feeds samples
 * to a step finder until the run is settled, then fixes the plan and passes that sample and the
 * later ones to the watch.
 */
#include "core/goal.h"

#include <algorithm>
#include <cmath>

namespace pidmodel {

bool Meets(const Goal& goal, std::optional<double> value)
{
    if (!value || std::isnan(*value)) {
        return false;
    }
    const double compared = goal.key == kImpliedTargetKey ? std::abs(*value) : *value;
    return goal.atLeast ? compared >= goal.limit : compared <= goal.limit;
}

std::vector<Goal> JudgedGoals(std::span<const Goal> goals,
                              const std::optional<StepMetrics>& metrics)
{
    std::vector<Goal> judged(goals.begin(), goals.end());
    const bool named = std::any_of(goals.begin(), goals.end(),
                                   [](const Goal& goal) { return goal.key == kImpliedTargetKey; });
    if (!named) {
        // A step of 0.5 rad with a band of 0.02 gives a limit of 0.01 rad.
        const double step = metrics ? std::fabs(metrics->target - metrics->initial) : 0.0;
        judged.push_back({std::string(kImpliedTargetKey), kSettlingBand * step, false, true});
    }
    return judged;
}

namespace {

constexpr double kMissMargin = 1e-9;

// The least of `limit` and what `least` holds.
void Least(std::optional<double>& least, double limit)
{
    // An infinite or NaN limit is dropped, so it cannot set the watch going.
    if (std::isfinite(limit)) {
        least = least ? std::min(*least, limit) : limit;
    }
}

}  // namespace

GoalMissWatch::GoalMissWatch(std::span<const Goal> goals)
{
    const bool named = std::any_of(goals.begin(), goals.end(),
                                   [](const Goal& goal) { return goal.key == kImpliedTargetKey; });
    if (named) {
        return;  // the final value may lie anywhere the teacher's limit allows
    }
    for (const Goal& goal : goals) {
        // Later samples can still raise a figure to a lower limit, so no sample decides it early.
        if (goal.atLeast) {
            continue;
        }
        if (goal.key == figure::kOvershoot) {
            Least(overshoot_, goal.limit);
        } else if (goal.key == figure::kSettlingTime) {
            Least(settling_, goal.limit);
        }
    }
}

bool GoalMissWatch::Missed(const StepPlan& plan, double time, float angle) const
{
    const double step = plan.target - plan.initial;
    if (step == 0.0) {
        return false;
    }
    // Dividing by the signed step makes falling steps work too: from 1 to 0 rad, an angle of -0.1
    // gives y = 1.1.
    const double y = (double{angle} - plan.initial) / step;
    const double farthest = 1.0 + kSettlingBand;
    // With a limit of 10 %, y must pass about 1.02 · 1.10 = 1.122.
    if (overshoot_ &&
        (y / farthest - 1.0) * 100.0 > *overshoot_ + kMissMargin * (1.0 + std::fabs(*overshoot_))) {
        return true;
    }
    const double below = (1.0 - kSettlingBand) * (1.0 - kSettlingBand) * (1.0 - kMissMargin);
    const double above = farthest * farthest * (1.0 + kMissMargin);
    return settling_ && time - plan.stepTime > *settling_ && (y < below || y > above);
}

// The watch is held by pointer, so it must outlive this object.
GoalMissStop::GoalMissStop(const GoalMissWatch* watch, const TrendSample& start)
    : watch_(watch != nullptr && watch->Watching() ? watch : nullptr), finder_(start, false)
{
}

bool GoalMissStop::Missed(const TrendSample& sample, bool settled)
{
    if (watch_ == nullptr) {
        return false;
    }
    if (!plan_) {
        finder_.Add(sample);
        if (!settled) {
            return false;
        }
        plan_ = finder_.Plan();
        // Without a step there is nothing to judge, so dropping the watch makes later calls return
        // at once.
        if (!plan_) {
            watch_ = nullptr;
            return false;
        }
    }
    return watch_->Missed(*plan_, sample.time, sample.Angle);
}

std::string_view Relation(const Goal& goal)
{
    return goal.atLeast ? "\u2265" : "\u2264";
}

}  // namespace pidmodel
