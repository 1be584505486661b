// The z-plane of the sampled loop: the unit circle, lines of constant damping
// ratio and natural frequency, the locus of the poles and the poles.
#pragma once

#include <complex>
#include <vector>

#include "display/zplanechart.h"
#include "ui/chartwidget.h"

namespace pidmodel {

/// The z-plane of the sampled loop as a widget.
class ZPlane : public ChartWidget {
    Q_OBJECT

public:
    explicit ZPlane(QWidget* parent = nullptr);
    /// The poles for the setup now, whose lines of ζ and ωn are drawn for
    /// ticks of `integrationTime` s.
    void SetPoles(std::vector<Pole> poles, double integrationTime);
    /// The locus, the legend's words for it and the points labelled on it;
    /// `draggable`: a press on it starts a drag (not for the sensor delay,
    /// whose locus is a set of points).
    void SetLocus(std::vector<ZPlaneChart::LocusDot> locus, QString label,
                  std::vector<ZPlaneChart::LocusNote> notes, bool draggable);
    /// Near z = 1, or the whole plane.
    void SetZoomed(bool zoomed);
    /// The region a least damping and a longest settling time allow, shaded; none: no shading.
    void SetAllowedRegion(std::optional<PoleRegion> region);
    [[nodiscard]] const ZPlaneChart& chart() const { return chart_; }

signals:
    /// A locus dot was pressed or dragged to: the value of its parameter.
    void valueDragged(double value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ZPlaneChart chart_;
    bool draggable_ = true;
    bool dragging_ = false;
};

}  // namespace pidmodel
