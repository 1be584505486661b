// Pointer arithmetic: a logical point about the hub to a setpoint scroll value.
#pragma once

#include <optional>

#include "modelstate.h"

namespace pidmodel {

/// Half the side of the arena square about the hub, logical units.
inline constexpr float kArenaHalfSide = 4.0f;

/// Converts a pointer position (logical units) inside the arena square
/// |x| < 4, |y| < 4 to an angle in [0, 2π) stored in `PointerAngle` (rad),
/// and returns that angle in mrad rounded to the nearest integer, ties to
/// even (0 to 6283). Outside the arena returns `std::nullopt` and stores
/// nothing. Throws `ArithmeticFault` if a stored result is not finite.
std::optional<int> ScrollValueFromPointer(ModelState& state, float x, float y);

/// `angle` (rad) in whole mrad, rounded to the nearest integer with ties to
/// even. Throws `ArithmeticFault` when the result is not an `int`.
int ScrollValueOfAngle(float angle);

}  // namespace pidmodel
