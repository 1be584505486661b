// Cutting a curve to the rectangle it is drawn in, before the painter sees
// it: a point far outside (a ghost off the axis, a value beyond the range)
// costs the rasteriser nothing then, whatever the data.
#pragma once

#include <vector>

namespace pidmodel {

struct PlotPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PlotPoint&) const = default;
};

/// The axis-aligned box a curve is drawn in.
struct PlotBox {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;  ///< below `top`: bottom ≥ top
};

/// The parts of the polyline through `points` that lie inside `box`, each a
/// polyline of its own; a segment that leaves the box ends a part at the
/// edge, one that comes back starts another. Points that are not finite
/// break the line.
std::vector<std::vector<PlotPoint>> ClipPolyline(const std::vector<PlotPoint>& points,
                                                 const PlotBox& box);

/// Whether any part of the polyline through `points` lies inside `box`: as
/// `ClipPolyline` would return parts, without making them.
bool PolylineMeets(const std::vector<PlotPoint>& points, const PlotBox& box);

/// `part` with at most four points a pixel column (x rounded down): the
/// first, the lowest, the highest and the last of the column, in order. It
/// draws the same pixels as the whole, at a cost bounded by the width.
std::vector<PlotPoint> Decimated(const std::vector<PlotPoint>& part);

}  // namespace pidmodel
