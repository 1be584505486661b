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
        const double step = metrics ? std::fabs(metrics->target - metrics->initial) : 0.0;
        judged.push_back({std::string(kImpliedTargetKey), kSettlingBand * step, false, true});
    }
    return judged;
}

std::string_view Relation(const Goal& goal)
{
    return goal.atLeast ? "\u2265" : "\u2264";
}

}  // namespace pidmodel
