#include "core/goal.h"

#include <cmath>

namespace pidmodel {

bool Meets(const Goal& goal, std::optional<double> value)
{
    if (!value || std::isnan(*value)) {
        return false;
    }
    const double compared = goal.key == "steadyStateError_rad" ? std::abs(*value) : *value;
    return goal.atLeast ? compared >= goal.limit : compared <= goal.limit;
}

std::string_view Relation(const Goal& goal)
{
    return goal.atLeast ? "\u2265" : "\u2264";
}

}  // namespace pidmodel
