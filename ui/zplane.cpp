#include "ui/zplane.h"

#include <QPainter>

#include "display/glossary.h"

namespace pidmodel {

ZPlane::ZPlane(QWidget* parent) : QWidget(parent)
{
    setObjectName("ZPlane");
    setMinimumSize(260, 260);
    setToolTip(Explained({"z-plane"}) +
               TipParagraph("The crosses are the poles for the current gains, the line the "
                            "path they take as Kp runs from 0 to 50."));
}

void ZPlane::SetPoles(std::vector<Pole> poles, std::vector<std::complex<double>> locus,
                      double integrationTime)
{
    chart_.poles = std::move(poles);
    chart_.locus = std::move(locus);
    chart_.integrationTime = integrationTime;
    update();
}

void ZPlane::SetZoomed(bool zoomed)
{
    chart_.zoomed = zoomed;
    update();
}

void ZPlane::SetAllowedRegion(std::optional<PoleRegion> region)
{
    chart_.allowed = region;
    update();
}

void ZPlane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    chart_.Paint(painter, rect());
}

}  // namespace pidmodel
