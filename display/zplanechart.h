// The z-plane of the sampled loop, painted: the unit circle, lines of
// constant damping ratio and natural frequency mapped by z = e^{sΔt}, the
// locus of the poles as Kp runs over 0 to 50, and the poles.
#pragma once

#include <QRect>

#include <complex>
#include <vector>

#include "analysis/poles.h"
#include "core/modelstate.h"

class QPainter;

namespace pidmodel {

struct ZPlaneChart {
    std::vector<Pole> poles;
    std::vector<std::complex<double>> locus;
    double integrationTime = kStartIntegrationTime;  ///< s, for the lines of ζ and ωn

    /// Paints the plane into `area` of `painter`'s device.
    void Paint(QPainter& painter, const QRect& area) const;
};

}  // namespace pidmodel
