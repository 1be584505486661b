// Where the trend's marker labels go: beside their line, on the first of a
// few rows with room, never over another label nor past the plot's edges.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

#include "display/polylineclip.h"

namespace pidmodel {

/// A marker's label placed, or left out for want of room.
struct LabelPlace {
    bool shown = false;
    int row = 0;   ///< from the top, 0 to rows − 1
    int left = 0;  ///< pixel of its left end
};

/// Places labels of `widths` (pixels) at the marker lines `columns` (pixels,
/// in time order) between `plotLeft` and `plotRight`, on `rows` rows: right
/// of its line where it fits before the right edge, else left of it; on the
/// first row where it clears the labels already there, `gap` pixels apart.
/// A label with no such room is left out: its line alone marks it.
std::vector<LabelPlace> PlaceLabels(const std::vector<int>& columns, const std::vector<int>& widths,
                                    int plotLeft, int plotRight, int rows, int gap = 3);

/// Where a label of `width` × `height` pixels goes beside the point `anchor`
/// it names: the first of the four places at its corners (below right,
/// below left, above right, above left, `gap` pixels off) that lies inside
/// `plot` and that no curve of `curves` (pixels) crosses. Nothing when no
/// place is clear: the mark alone shows the point then.
std::optional<PlotBox> ClearPlace(PlotPoint anchor, double width, double height,
                                  const std::vector<std::vector<PlotPoint>>& curves,
                                  const PlotBox& plot, double gap = 4.0);

/// Where a label of `size` (pixels) goes beside `anchor` clear of the labels
/// `taken`: above right of it, else below right, above left, below left (3
/// pixels off); nothing where each of them meets a label taken.
std::optional<QRectF> ClearOfLabels(QPointF anchor, QSizeF size, const std::vector<QRectF>& taken);

}  // namespace pidmodel
