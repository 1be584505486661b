#include "ui/zplane.h"

#include <QPainter>

namespace pidmodel {

ZPlane::ZPlane(QWidget* parent) : QWidget(parent)
{
    setObjectName("ZPlane");
    setMinimumSize(260, 260);
}

void ZPlane::SetPoles(std::vector<Pole> poles, std::vector<std::complex<double>> locus,
                      double integrationTime)
{
    chart_ = {std::move(poles), std::move(locus), integrationTime};
    update();
}

void ZPlane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    chart_.Paint(painter, rect());
}

}  // namespace pidmodel
