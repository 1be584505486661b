#include "display/plotaxis.h"

#include <algorithm>
#include <cmath>

namespace pidmodel {
namespace {

// Half the width given to a flat range, of its magnitude, and at least.
constexpr double kFlatRelativeHalfSpan = 0.05;
constexpr double kFlatHalfSpan = 0.5;
// Label digits never needed beyond this: spans are at least a ten-thousandth
// of their magnitude.
constexpr int kMostLabelDigits = 9;
constexpr int kFewestLabelDigits = 4;

}  // namespace

void ValueRange::Add(double value)
{
    if (!std::isfinite(value)) {
        ++nonFinite;
        return;
    }
    low = finite == 0 ? value : std::min(low, value);
    high = finite == 0 ? value : std::max(high, value);
    ++finite;
}

double PlotAxis::TickValue(int i) const
{
    const double value = i >= intervals ? high : low + i * tick;
    return std::abs(value) < tick * 1e-6 ? 0.0 : value;
}

std::optional<double> NiceStep(double span, int intervals)
{
    const double raw = span / std::max(intervals, 1);
    if (!(raw > 0.0) || !std::isfinite(raw)) {
        return std::nullopt;
    }
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        // The power is rounded, so the factor-10 step is the one always above.
        if (factor * power >= raw && std::isfinite(factor * power)) {
            return factor * power;
        }
    }
    return std::nullopt;
}

std::optional<PlotAxis> FitAxis(double low, double high, int intervals)
{
    if (!std::isfinite(low) || !std::isfinite(high) || low > high) {
        return std::nullopt;
    }
    const double magnitude = std::max(std::abs(low), std::abs(high));
    if (high - low < std::max(magnitude * kFinestRelativeSpan, kFinestSpan)) {
        const double middle = low / 2 + high / 2;
        const double half = std::max(magnitude * kFlatRelativeHalfSpan, kFlatHalfSpan);
        low = middle - half;
        high = middle + half;
    }
    intervals = std::clamp(intervals, 1, kMostIntervals - 2);
    const auto tick = NiceStep(high - low, intervals);
    if (!tick) {
        return std::nullopt;
    }
    // Both quotients are small whole numbers: the span is at least a
    // ten-thousandth of the magnitude and holds about `intervals` ticks.
    const double first = std::floor(low / *tick);
    const double last = std::ceil(high / *tick);
    PlotAxis axis;
    axis.tick = *tick;
    axis.low = first * *tick;
    axis.high = last * *tick;
    if (!std::isfinite(axis.low) || !std::isfinite(axis.high) || !(last - first >= 1.0)) {
        return std::nullopt;
    }
    // At most `intervals` + 2: the step is at least span / intervals, and
    // rounding out adds at most one tick at either end.
    axis.intervals = static_cast<int>(std::min(last - first, double{kMostIntervals}));
    const double largest = std::max(std::abs(axis.low), std::abs(axis.high));
    const int digits = static_cast<int>(std::ceil(std::log10(largest / *tick))) + 1;
    axis.labelDigits = std::clamp(digits, kFewestLabelDigits, kMostLabelDigits);
    return axis;
}

}  // namespace pidmodel
