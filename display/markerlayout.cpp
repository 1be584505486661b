/*
 * Finds room for labels by trying a short, ordered list of candidate places and taking the first
 * that is free. `PlaceLabels` works along rows and remembers what it has placed; the other two
 * place a single label against curves or boxes the caller supplies, and give nothing when each
 * candidate is blocked.
 */
#include "display/markerlayout.h"

#include <algorithm>
#include <limits>

namespace pidmodel {
namespace {

struct Span {
    int left;
    int right;
};

// The comparison is strict, so labels exactly `gap` apart are accepted. With 10 to 40 taken and a
// gap of 3, a span starting at 43 clears and one starting at 42 does not.
bool Clears(const std::vector<Span>& taken, Span span, int gap)
{
    return std::none_of(taken.begin(), taken.end(), [&](const Span& other) {
        return span.left < other.right + gap && other.left < span.right + gap;
    });
}

}  // namespace

std::vector<LabelPlace> PlaceLabels(const std::vector<int>& columns, const std::vector<int>& widths,
                                    int plotLeft, int plotRight, int rows, int gap)
{
    // A negative row count is taken as none, which leaves every label out.
    std::vector<std::vector<Span>> taken(static_cast<std::size_t>(std::max(rows, 0)));
    std::vector<LabelPlace> places(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // `widths` must hold an entry for each column; this is not checked.
        const int width = widths[i];
        const int right = columns[i] + gap;  // right of the line
        const int left = columns[i] - gap - width;
        std::vector<int> choices;
        if (right + width <= plotRight) {
            choices.push_back(right);
        }
        if (left >= plotLeft) {
            choices.push_back(left);
        }
        // Both sides are tried on a row before the next row, and earlier markers keep their
        // places. With columns 100 and 110, widths 30 and gap 3, the first label takes 103 to 133;
        // the second clashes there both at 113 and at 77, so it goes to 113 on the next row.
        for (std::size_t row = 0; row < taken.size() && !places[i].shown; ++row) {
            for (const int start : choices) {
                const Span span{start, start + width};
                if (Clears(taken[row], span, gap)) {
                    taken[row].push_back(span);
                    places[i] = {true, static_cast<int>(row), start};
                    break;
                }
            }
        }
    }
    return places;
}

std::optional<PlotBox> ClearPlace(PlotPoint anchor, double width, double height,
                                  const std::vector<std::vector<PlotPoint>>& curves,
                                  const PlotBox& plot, double gap)
{
    // Pixel y grows downwards, so adding the gap to y gives the place below the anchor.
    const double lefts[] = {anchor.x + gap, anchor.x - gap - width};
    const double tops[] = {anchor.y + gap, anchor.y - gap - height};
    for (const double top : tops) {
        for (const double left : lefts) {
            const PlotBox box{left, top, left + width, top + height};
            const bool inside = box.left >= plot.left && box.right <= plot.right &&
                                box.top >= plot.top && box.bottom <= plot.bottom;
            const bool clear = std::all_of(curves.begin(), curves.end(), [&](const auto& curve) {
                return !PolylineMeets(curve, box);
            });
            if (inside && clear) {
                return box;
            }
        }
    }
    return std::nullopt;
}

std::optional<QRectF> ClearOfLabels(QPointF anchor, QSizeF size, const std::vector<QRectF>& taken)
{
    // Offsets lead to the box's top-left corner, so places above or to the left also step back by
    // the label's own size.
    const QPointF offsets[] = {{3, -3 - size.height()},
                               {3, 3},
                               {-3 - size.width(), -3 - size.height()},
                               {-3 - size.width(), 3}};
    for (const QPointF& offset : offsets) {
        const QRectF box(anchor + offset, size);
        // `QRectF::intersects` does not count boxes that merely share an edge, so labels may
        // touch.
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const QRectF& other) { return other.intersects(box); })) {
            return box;
        }
    }
    return std::nullopt;
}

}  // namespace pidmodel
