#include "display/trendchartparts.h"

#include <algorithm>
#include <cmath>

namespace pidmodel::trendchart {

// A part of a curve as Qt draws it.
QPolygonF PolygonOf(const std::vector<PlotPoint>& part)
{
    QPolygonF line;
    line.reserve(static_cast<int>(part.size()));
    for (const PlotPoint& point : part) {
        line.append(QPointF(point.x, point.y));
    }
    return line;
}

// The dash offset that makes `pen`'s pattern, drawn from `x` (pixels), count
// from `origin`: dashes keep their place wherever the drawing starts.
double DashOffsetAt(const QPen& pen, double x, double origin)
{
    double period = 0.0;
    for (const qreal length : pen.dashPattern()) {
        period += length;
    }
    if (!(period > 0.0)) {
        return 0.0;
    }
    const double offset = std::fmod((x - origin) / std::max(pen.widthF(), 1.0), period);
    return offset < 0.0 ? offset + period : offset;
}

// `rect` (logical pixels) in device pixels, every pixel it touches.
QRect DeviceRect(const QRect& rect, double ratio)
{
    const int left = static_cast<int>(std::floor(rect.left() * ratio));
    const int top = static_cast<int>(std::floor(rect.top() * ratio));
    const int right = static_cast<int>(std::ceil((rect.right() + 1) * ratio));
    const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace pidmodel::trendchart
