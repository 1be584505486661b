// The Bode plot of the loop broken at the plant's input, painted: |L|, |S|
// and |T| in dB over the phase of L, on a log axis of frequency, with the
// crossovers and the margins marked.
#pragma once

#include <QRect>

#include <vector>

#include "analysis/frequency.h"

class QPainter;

namespace pidmodel {

struct BodeChart {
    std::vector<BodeRow> rows;  ///< by frequency; none: nothing to draw
    LoopMargins margins;

    /// Paints the two plots, magnitude over phase, into `area`.
    void Paint(QPainter& painter, const QRect& area) const;
};

}  // namespace pidmodel
