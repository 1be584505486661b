#include "display/polylineclip.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace pidmodel {
namespace {

// The part of the segment from `a` to `b` inside `box` (Liang–Barsky), if
// any. A point cut at an edge lies on it exactly; the other coordinate,
// interpolated, is kept in the box against rounding.
std::optional<std::pair<PlotPoint, PlotPoint>> ClipSegment(PlotPoint a, PlotPoint b,
                                                           const PlotBox& box)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    double enter = 0.0;
    double leave = 1.0;
    int enterEdge = -1;
    int leaveEdge = -1;
    // For the left, right, top and bottom edge in turn, the point at `t` is on the inner side
    // while `t * p` is at most `q`. `edges` below has to keep this order.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return std::nullopt;  // parallel to this edge, outside it
            }
            continue;
        }
        // A negative `p` means the segment is coming in across this edge, a positive one that it
        // is going out. In a box from 0 to 10, the segment from (-5, 5) to (15, 5) enters at 0.25
        // and leaves at 0.75, giving (0, 5) and (10, 5).
        const double t = q[i] / p[i];
        if (p[i] < 0.0 && t > enter) {
            enter = t;
            enterEdge = i;
        } else if (p[i] > 0.0 && t < leave) {
            leave = t;
            leaveEdge = i;
        }
    }
    if (!(enter <= leave)) {
        return std::nullopt;
    }
    const double edges[] = {box.left, box.right, box.top, box.bottom};
    const auto at = [&](double t, int edge) {
        PlotPoint point{std::clamp(a.x + t * dx, box.left, box.right),
                        std::clamp(a.y + t * dy, box.top, box.bottom)};
        (edge < 2 ? point.x : point.y) = edges[edge];
        return point;
    };
    // An end that no edge has cut is passed on as it came, not recomputed, so the caller can
    // compare it for equality.
    return std::pair{enterEdge < 0 ? a : at(enter, enterEdge),
                     leaveEdge < 0 ? b : at(leave, leaveEdge)};
}

bool Finite(PlotPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool Inside(PlotPoint p, const PlotBox& box)
{
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// Whether the segment from `a` to `b` lies wholly beyond one edge of `box`,
// by more than rounding could bridge: then it has no part inside.
bool Beyond(PlotPoint a, PlotPoint b, const PlotBox& box)
{
    constexpr double kMargin = 1e-6;  // px, far above the rounding of a pixel's coordinate
    return (a.x < box.left - kMargin && b.x < box.left - kMargin) ||
           (a.x > box.right + kMargin && b.x > box.right + kMargin) ||
           (a.y < box.top - kMargin && b.y < box.top - kMargin) ||
           (a.y > box.bottom + kMargin && b.y > box.bottom + kMargin);
}

}  // namespace

bool PolylineMeets(const std::vector<PlotPoint>& points, const PlotBox& box)
{
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlotPoint b = points[i];
        if (!Finite(b)) {
            continue;
        }
        if (i == 0 || !Finite(points[i - 1])) {
            if (Inside(b, box)) {
                return true;
            }
            continue;
        }
        if (!Beyond(points[i - 1], b, box) && ClipSegment(points[i - 1], b, box)) {
            return true;
        }
    }
    return false;
}

std::vector<std::vector<PlotPoint>> ClipPolyline(const std::vector<PlotPoint>& points,
                                                 const PlotBox& box)
{
    std::vector<std::vector<PlotPoint>> parts;
    std::vector<PlotPoint> part;
    const auto close = [&] {
        if (!part.empty()) {
            parts.push_back(std::move(part));
            part.clear();
        }
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PlotPoint b = points[i];
        if (!Finite(b)) {
            close();
            continue;
        }
        // A point with no usable predecessor starts a line. If it lies outside, nothing is kept
        // yet: the next segment finds where the line enters.
        if (i == 0 || !Finite(points[i - 1])) {
            if (Inside(b, box)) {
                part.push_back(b);
            }
            continue;
        }
        const auto inside = ClipSegment(points[i - 1], b, box);
        if (!inside) {
            close();
            continue;
        }
        // The part goes on only if this piece begins at its last point; otherwise the line has
        // come in from outside and a new part starts.
        if (part.empty() || !(part.back() == inside->first)) {
            close();
            part.push_back(inside->first);
        }
        part.push_back(inside->second);
        if (!(inside->second == b)) {
            close();  // the line leaves the box here
        }
    }
    close();
    return parts;
}

std::vector<PlotPoint> Decimated(const std::vector<PlotPoint>& part)
{
    if (part.size() < 8) {
        return part;
    }
    std::vector<PlotPoint> kept;
    std::size_t first = 0;
    while (first < part.size()) {
        // The run of points in one pixel column: its first, lowest, highest and last.
        const double column = std::floor(part[first].x);
        std::size_t end = first;
        std::size_t low = first;
        std::size_t high = first;
        while (end < part.size() && std::floor(part[end].x) == column) {
            // Strict comparisons keep the first of equal extremes.
            low = part[end].y < part[low].y ? end : low;
            high = part[end].y > part[high].y ? end : high;
            ++end;
        }
        // Ordering the two extremes by index keeps the curve's direction. For y values 3, 5, 9, 1,
        // 4 in one column the picks are 0, 2, 3 and 4, and the 5 is dropped.
        std::size_t picks[] = {first, std::min(low, high), std::max(low, high), end - 1};
        for (std::size_t i = 0; i < 4; ++i) {
            // The picks never decrease, so comparing neighbours removes all repeats; a column with
            // one point yields it once.
            if (i == 0 || picks[i] != picks[i - 1]) {
                kept.push_back(part[picks[i]]);
            }
        }
        first = end;
    }
    return kept;
}

}  // namespace pidmodel
