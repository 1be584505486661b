// The Nyquist plot of the loop broken at the plant's input, painted: L over
// the positive frequencies and its mirror, the −1 point, the unit circle and
// the circle of radius 1/Ms about −1 that the curve touches; and faintly the
// plant as the relay sees it, with the relay's measured point on it.
#pragma once

#include <QRect>

#include <complex>
#include <optional>
#include <vector>

class QPainter;

namespace pidmodel {

struct NyquistChart {
    std::vector<std::complex<double>> loop;          ///< L by increasing frequency
    std::vector<std::complex<double>> plant;         ///< the plant, by increasing frequency
    std::optional<std::complex<double>> relayPoint;  ///< −1/N(a) of the relay's cycle
    std::optional<double> sensitivityPeak;           ///< Ms
    /// The view: around −1 (the loop's margins), or around the relay's point.
    bool aroundRelay = false;

    /// Paints the chart into `area`: the legend beside the plot, never on
    /// it, and each label where no curve crosses it.
    void Paint(QPainter& painter, const QRect& area) const;
};

}  // namespace pidmodel
