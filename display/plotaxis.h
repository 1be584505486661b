// The value axes of the trend chart: a readable range with round ticks for
// any data, however large, small, constant or invalid, found in a bounded
// number of steps.
#pragma once

#include <optional>

namespace pidmodel {

/// The most tick intervals an axis ever has.
inline constexpr int kMostIntervals = 24;
/// A range narrower than this fraction of its magnitude is drawn as flat:
/// finer ticks could not be told apart in their labels.
inline constexpr double kFinestRelativeSpan = 1e-4;
/// A range narrower than this is drawn as flat, whatever its magnitude.
inline constexpr double kFinestSpan = 1e-30;

/// The smallest and largest finite value of a series; non-finite values are
/// counted apart.
struct ValueRange {
    double low = 0.0;
    double high = 0.0;
    int finite = 0;     ///< finite values seen
    int nonFinite = 0;  ///< NaNs and infinities seen

    void Add(double value);
};

/// An axis with `intervals` + 1 round ticks, `tick` apart, from `low` to `high`.
struct PlotAxis {
    double low = 0.0;
    double high = 1.0;
    double tick = 0.2;
    int intervals = 5;
    /// Significant digits that tell neighbouring tick labels apart.
    int labelDigits = 4;

    /// The value of tick `i`, 0 to `intervals`; a value within a millionth of
    /// a tick of 0 is 0.
    [[nodiscard]] double TickValue(int i) const;
};

/// A step of 1, 2 or 5 times a power of ten giving at most about `intervals`
/// intervals over `span` (> 0 and finite); nothing if no finite step does.
std::optional<double> NiceStep(double span, int intervals);

/// A readable axis over [low, high] with about `intervals` intervals, or
/// nothing when no axis can show them (a bound not finite, low > high, or a
/// range beyond the double range). A flat or nearly flat range is widened
/// about its middle by 5 % of its magnitude, and at least by 0.5 either side.
std::optional<PlotAxis> FitAxis(double low, double high, int intervals);

}  // namespace pidmodel
