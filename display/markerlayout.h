// Where the trend's marker labels go: beside their line, on the first of a
// few rows with room, never over another label nor past the plot's edges.
#pragma once

#include <vector>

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

}  // namespace pidmodel
