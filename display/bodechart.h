// The Bode plot of the loop broken at the plant's input, painted: |L|, |S|
// and |T| in dB over the phase of L, on a log axis of frequency, with the
// crossovers and the margins marked; and, where the rows have them, the
// closed loop's |PS|/Km (torque to angle) and |CS| (noise to voltage) with
// their peaks.
#pragma once

#include <QRect>

#include <vector>

#include "analysis/frequency.h"

class QPainter;

namespace pidmodel {

struct BodeChart {
    std::vector<BodeRow> rows;  ///< by frequency; none: nothing to draw
    LoopMargins margins;
    DisturbancePeaks peaks;  ///< of |PS|/Km and |CS|, marked where known

    /// Paints the two plots, magnitude over phase, into `area`.
    void Paint(QPainter& painter, const QRect& area) const;
};

}  // namespace pidmodel
