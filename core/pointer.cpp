/*
 * Turns a point about the hub into an angle, then into whole milliradians. The angle is built up
 * in `PointerAngle` itself, so every correction starts from the value the step before it stored.
 */
#include "pointer.h"

#include <cmath>
#include <limits>

#include "arithmeticfault.h"

namespace pidmodel {
namespace {

// The three approximations of π the conversion uses, each as written.
constexpr double kHalfTurn = 3.141592;
constexpr double kFullTurn = 6.283184;
constexpr double kVerticalPi = 3.14159;

}  // namespace

int ScrollValueOfAngle(float angle)
{
    const double scaled = std::nearbyint(double{angle} * 1000.0);
    constexpr double highest = std::numeric_limits<int>::max();
    constexpr double lowest = std::numeric_limits<int>::min();
    // The test is negated so that NaN, which fails both comparisons, throws too instead of
    // reaching the cast.
    if (!(scaled >= lowest && scaled <= highest)) {
        throw ArithmeticFault(
            std::isnan(scaled) ? FaultKind::InvalidOperation : FaultKind::Overflow,
            ModelField::PointerAngle);
    }
    return static_cast<int>(scaled);
}

std::optional<int> ScrollValueFromPointer(ModelState& s, float x, float y)
{
    if (std::fabs(x) >= kArenaHalfSide || std::fabs(y) >= kArenaHalfSide) {
        return std::nullopt;
    }
    if (x != 0.0f) {
        Store(s.PointerAngle, std::atan(double{y} / x), ModelField::PointerAngle);
        if (x < 0.0f) {
            Store(s.PointerAngle, s.PointerAngle + kHalfTurn, ModelField::PointerAngle);
        }
    } else {
        Store(s.PointerAngle, y > 0.0f ? kVerticalPi / 2 : -kVerticalPi / 2,
              ModelField::PointerAngle);
    }
    // Below the x axis on the right: (1, −1) gives −0.785398, plus 6.283184 makes 5.497786, so
    // 5498. The hub itself takes the −π/2 branch and gives 4712.
    if (s.PointerAngle < 0.0f) {
        Store(s.PointerAngle, s.PointerAngle + kFullTurn, ModelField::PointerAngle);
    }
    return ScrollValueOfAngle(s.PointerAngle);
}

}  // namespace pidmodel
