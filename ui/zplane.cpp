/*
 * Holds what the z-plane shows in one chart_: each setter replaces its own fields and then calls
 * Redraw(), and the paint callback draws from that same state.
 */
#include "ui/zplane.h"

#include <QPainter>

#include "display/glossary.h"

namespace pidmodel {

// The callback captures this and reads chart_ when it is called, so a paint uses the values set
// last.
ZPlane::ZPlane(QWidget* parent)
    : ChartWidget([this](QPainter& p, const QRect& r) { chart_.Paint(p, r); }, {400, 400}, parent)
{
    setObjectName("ZPlane");
    setMinimumSize(260, 260);
    setToolTip(Explained({"z-plane"}) +
               TipParagraph("The crosses are the poles for the current gains, the line the "
                            "path they take as the chosen parameter runs over its range; a "
                            "ring marks each value where a branch crosses the unit circle."));
}

void ZPlane::SetPoles(std::vector<Pole> poles, std::vector<std::complex<double>> locus,
                      double integrationTime)
{
    chart_.poles = std::move(poles);
    chart_.locus = std::move(locus);
    chart_.integrationTime = integrationTime;
    Redraw();
}

// SetPoles leaves the label and notes alone, so a new locus keeps the old ones until this is
// called.
void ZPlane::SetLocusNotes(QString label, std::vector<ZPlaneChart::LocusNote> notes)
{
    chart_.locusLabel = std::move(label);
    chart_.notes = std::move(notes);
    Redraw();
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
