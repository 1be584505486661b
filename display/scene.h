// The scene's geometry in the canvas's logical units, defined once for the
// window, the tests, the benchmarks and scripts.
#pragma once

#include "core/pointer.h"

namespace pidmodel {

/// The logical window: the left, top, right and bottom edges of the canvas.
struct LogicalWindow {
    double left;
    double top;
    double right;
    double bottom;
};
inline constexpr LogicalWindow kLogicalWindow{-7.0, 5.0, 5.0, -5.0};

/// The arena square about the hub spans ±`kArenaHalfSide` (core/pointer.h).
/// From the hub to the arm's end, where the bob's centre is.
inline constexpr double kArmLength = 3.0;
inline constexpr double kBobRadius = 0.4;
/// The setpoint mark runs from this radius outwards ...
inline constexpr double kMarkRadius = 3.5;
/// ... to this factor of it.
inline constexpr double kMarkLengthFactor = 1.1;
/// Pen width of the setpoint mark, pixels; every other figure uses 1.
inline constexpr int kMarkPenWidth = 4;

}  // namespace pidmodel
