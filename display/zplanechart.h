// The z-plane of the sampled loop, painted: the unit circle, lines of
// constant damping ratio and natural frequency mapped by z = e^{sΔt}, each
// labelled, the locus of the poles as a parameter runs over its range (Kp
// over 0 to 50 unless told otherwise) with its crossings, the poles, the
// region a least damping and a longest settling time allow, axes and a legend;
// the whole plane or a zoom on z = 1, where the dominant poles of a usual
// tuning sit.
#pragma once

#include <QRect>
#include <QString>

#include <complex>
#include <optional>
#include <vector>

#include "analysis/poles.h"
#include "core/modelstate.h"

class QPainter;

namespace pidmodel {

/// Where the poles of a response must lie: a least damping ratio and a settling time,
/// which asks every pole for a decay rate σ ≥ 4/Ts (the 2 % band).
struct PoleRegion {
    double damping = 0.5;   ///< ζ at least
    double settling = 2.0;  ///< s at most

    /// The largest |z| a pole may have: e^{−σΔt}.
    [[nodiscard]] double Radius(double integrationTime) const;
    /// Whether `z` lies in the region this damping and settling time allow.
    [[nodiscard]] bool Allows(std::complex<double> z, double integrationTime) const;
};

struct ZPlaneChart {
    /// The zoom near z = 1 shows Re z from `kZoomLeft` to `kZoomRight`.
    static constexpr double kZoomLeft = 0.5;
    static constexpr double kZoomRight = 1.05;

    /// A point of the locus with a label beside it: a crossing of the unit
    /// circle with its value, or a whole value's dominant pole.
    struct LocusNote {
        std::complex<double> z;
        QString label;
        bool crossing = false;  ///< ringed: the loop's stability changes there
    };

    /// A pole of the locus at one value of its parameter.
    struct LocusDot {
        std::complex<double> z;
        double value = 0.0;
    };

    std::vector<Pole> poles;
    std::vector<LocusDot> locus;
    QString locusLabel = "poles as Kp runs 0 to 50";  ///< the legend's words for the locus
    std::vector<LocusNote> notes;
    double integrationTime = kStartIntegrationTime;  ///< s, for the lines of ζ and ωn
    bool zoomed = false;                             ///< near z = 1 instead of the whole plane
    std::optional<PoleRegion> allowed;               ///< shaded when set

    /// The square of the plane shown: its lowest real part, its highest, and
    /// the reach of the imaginary part either side.
    struct View {
        double left, right, reach;
    };
    [[nodiscard]] View Shown() const;

    /// Paints the plane into `area` of `painter`'s device: `PaintPlane`, then `PaintPoles`.
    void Paint(QPainter& painter, const QRect& area) const;
    /// Everything that does not move with the poles: the ground, the axes,
    /// the region, the lines of ζ and ωn, the unit circle and the locus.
    void PaintPlane(QPainter& painter, const QRect& area) const;
    /// The poles and the legend, over the plane.
    void PaintPoles(QPainter& painter, const QRect& area) const;
    /// The locus dot nearest `position` (within 10 px) in a plane painted
    /// into `area`, or none.
    [[nodiscard]] std::optional<LocusDot> DotAt(QPoint position, const QRect& area) const;
    /// Where `dot` lies in a plane painted into `area`.
    [[nodiscard]] QPointF PixelOf(const LocusDot& dot, const QRect& area) const;
};

}  // namespace pidmodel
