// Places of the windows' parts in twips, defined once for the windows, the
// tests and the smoke script (which reads the numbers from this file).
#pragma once

#include "ui/twips.h"

namespace pidmodel {

/// The main window's client area.
inline constexpr Twips kMainWindowArea{0, 0, 9915, 7365};
/// The status line under the client area: only its height counts.
inline constexpr Twips kStatusLine{0, 7365, 9915, 300};
/// "Change Motor Properties".
inline constexpr Twips kMotorPropertiesButtonAt{120, 5880, 1335, 615};
/// "Trend", in the free space under the column of controls.
inline constexpr Twips kTrendButtonAt{120, 6615, 1335, 375};
/// "Loop Options", in the free space beside "Change Motor Properties".
inline constexpr Twips kLoopOptionsButtonAt{1515, 5880, 885, 615};
/// "Tuning Lab", in the free space beside "Trend".
inline constexpr Twips kTuningLabButtonAt{1515, 6615, 885, 615};
/// The motor-properties dialog's client area.
inline constexpr Twips kDialogArea{0, 0, 6915, 4545};

}  // namespace pidmodel
