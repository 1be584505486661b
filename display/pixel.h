// The one way painting turns a computed position into a pixel: clamped to a
// range every raster operation handles, so no value, however large or
// invalid, reaches an integer conversion out of range.
#pragma once

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace pidmodel {

/// Farthest a painted coordinate may lie from the origin, in pixels: far
/// beyond any screen, far inside the range of `int` and of Qt's rasteriser.
inline constexpr double kPixelLimit = 1 << 20;

/// `value` clamped to ±`kPixelLimit`; a NaN becomes 0.
[[nodiscard]] inline double ClampPixel(double value)
{
    if (std::isnan(value)) {
        return 0.0;
    }
    return std::clamp(value, -kPixelLimit, kPixelLimit);
}

/// The whole pixel nearest to `value`, clamped as `ClampPixel`.
[[nodiscard]] inline int ToPixel(double value)
{
    return static_cast<int>(std::lround(ClampPixel(value)));
}

/// A point with both coordinates clamped as `ClampPixel`.
[[nodiscard]] inline QPointF ClampPixel(QPointF point)
{
    return {ClampPixel(point.x()), ClampPixel(point.y())};
}

/// The whole-pixel point nearest to `point`, clamped as `ClampPixel`.
[[nodiscard]] inline QPoint ToPixel(QPointF point)
{
    return {ToPixel(point.x()), ToPixel(point.y())};
}

/// A rectangle with both corners clamped as `ClampPixel`.
[[nodiscard]] inline QRectF ClampPixel(const QRectF& rect)
{
    return {ClampPixel(rect.topLeft()), ClampPixel(rect.bottomRight())};
}

}  // namespace pidmodel
