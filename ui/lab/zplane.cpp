/*
 * Shows the poles and their locus in a chart and turns mouse drags on the locus into parameter
 * values. The setters store new data in the chart, then ask for a repaint of either the whole
 * picture or just the layer with the poles. A drag changes nothing here: it emits the value of the
 * dot found.
 */
#include "ui/lab/zplane.h"

#include <QMouseEvent>

#include <QPainter>

#include "display/glossary.h"

namespace pidmodel {

// The base is constructed before `chart_`, so both painters capture `this` and must not be called
// until construction is over.
ZPlane::ZPlane(QWidget* parent)
    : ChartWidget([this](QPainter& p, const QRect& r) { chart_.PaintPlane(p, r); },
                  [this](QPainter& p, const QRect& r) { chart_.PaintPoles(p, r); }, {400, 400},
                  parent)
{
    setObjectName("ZPlane");
    setMinimumSize(260, 260);
    setToolTip(Explained({"z-plane"}) +
               TipParagraph("The crosses are the poles for the current gains, the line the "
                            "path they take as the chosen parameter runs over its range; a "
                            "ring marks each value where a branch crosses the unit circle. "
                            "Press and drag a pole of the locus along its branch to set its "
                            "parameter there; a gain snaps to the whole value its bar holds."));
}

void ZPlane::SetPoles(std::vector<Pole> poles, double integrationTime)
{
    chart_.poles = std::move(poles);
    // An exact comparison: a change of gains alone keeps the tick time, so repainting the poles
    // over the plane is enough.
    if (chart_.integrationTime != integrationTime) {
        chart_.integrationTime = integrationTime;  // the lines of ζ and ωn move
        Redraw();
    } else {
        RedrawOver();
    }
}

void ZPlane::SetLocus(std::vector<ZPlaneChart::LocusDot> locus, QString label,
                      std::vector<ZPlaneChart::LocusNote> notes, bool draggable)
{
    chart_.locus = std::move(locus);
    chart_.locusLabel = std::move(label);
    chart_.notes = std::move(notes);
    draggable_ = draggable;
    Redraw();
}

void ZPlane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !draggable_) {
        ChartWidget::mousePressEvent(event);
        return;
    }
    if (const auto dot = chart_.DotAt(event->position().toPoint(), rect())) {
        dragging_ = true;
        // Emitted on the press itself, so a click without any movement already sets the parameter.
        emit valueDragged(dot->value);
    }
}

void ZPlane::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_) {
        ChartWidget::mouseMoveEvent(event);
        return;
    }
    // Along the branch: the nearest dot of the locus wherever the pointer goes.
    if (const auto dot = chart_.DotAt(event->position().toPoint(), rect())) {
        emit valueDragged(dot->value);
    }
}

void ZPlane::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of any button ends the drag; later moves go to the base class again.
    dragging_ = false;
    ChartWidget::mouseReleaseEvent(event);
}

void ZPlane::SetZoomed(bool zoomed)
{
    chart_.zoomed = zoomed;
    Redraw();
}

void ZPlane::SetAllowedRegion(std::optional<PoleRegion> region)
{
    chart_.allowed = region;
    Redraw();
}

}  // namespace pidmodel
