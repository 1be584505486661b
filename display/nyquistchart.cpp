#include "display/nyquistchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/plotframe.h"

namespace pidmodel {
namespace {

const QColor kLoopColour(0x20, 0x50, 0xB0);
const QColor kPlantColour(0x90, 0x90, 0x90);
const QColor kRelayColour(0xD0, 0x70, 0x10);
const QColor kCriticalColour(0xC0, 0x10, 0x10);

std::vector<PlotPoint> Points(const std::vector<std::complex<double>>& curve, bool mirrored)
{
    std::vector<PlotPoint> points;
    for (const auto& z : curve) {
        points.push_back({z.real(), mirrored ? -z.imag() : z.imag()});
    }
    return points;
}

std::vector<PlotPoint> Circle(std::complex<double> centre, double radius)
{
    std::vector<PlotPoint> points;
    for (int i = 0; i <= 120; ++i) {
        const std::complex<double> z =
            centre + std::polar(radius, 2 * std::numbers::pi * i / 120.0);
        points.push_back({z.real(), z.imag()});
    }
    return points;
}

}  // namespace

void NyquistChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, QColor(0xF4, 0xF4, 0xF4));
    painter.setRenderHint(QPainter::Antialiasing);
    // A square view: around −1 and the unit circle, or around the relay's point.
    double reach = 1.6;
    std::complex<double> centre(-0.6, 0.0);
    if (aroundRelay && relayPoint) {
        reach = std::max(2.0 * std::abs(*relayPoint), 1e-9);
        centre = {relayPoint->real() / 2, 0.0};
    }
    const double side = std::min(area.width(), area.height());
    const QRect square(area.left() + (area.width() - int(side)) / 2, area.top(), int(side),
                       int(side));
    const double aspect = 1.0;
    const PlotFrame frame(square, {centre.real() - reach, centre.real() + reach, false, "Re"},
                          {-reach * aspect, reach * aspect, false, "Im"});
    frame.PaintAxes(painter);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    frame.PaintCurve(painter, Circle(0.0, 1.0));
    if (sensitivityPeak && *sensitivityPeak > 0.0) {
        painter.setPen(QPen(kCriticalColour, 1, Qt::DashLine));
        frame.PaintCurve(painter, Circle(-1.0, 1.0 / *sensitivityPeak));
        painter.drawText(frame.Map(-1.0, 1.0 / *sensitivityPeak) + QPointF(4, -4),
                         QString("1/Ms = %1").arg(1.0 / *sensitivityPeak, 0, 'g', 3));
    }
    painter.setPen(QPen(kPlantColour, 1.2));
    frame.PaintCurve(painter, Points(plant, false));
    painter.setPen(QPen(kLoopColour, 0.8, Qt::DotLine));
    frame.PaintCurve(painter, Points(loop, true));
    painter.setPen(QPen(kLoopColour, 1.8));
    frame.PaintCurve(painter, Points(loop, false));
    painter.setPen(QPen(kCriticalColour, 2));
    const QPointF critical = frame.Map(-1.0, 0.0);
    painter.drawLine(critical + QPointF(-6, 0), critical + QPointF(6, 0));
    painter.drawLine(critical + QPointF(0, -6), critical + QPointF(0, 6));
    painter.drawText(critical + QPointF(-20, 16), QString::fromUtf8("\u22121"));
    if (relayPoint) {
        painter.setPen(QPen(kRelayColour, 2));
        painter.setBrush(kRelayColour);
        painter.drawEllipse(frame.Map(relayPoint->real(), relayPoint->imag()), 4, 4);
        painter.setBrush(Qt::NoBrush);
    }
    // The legend, top left.
    const QRectF plot = frame.Plot();
    const std::pair<QPen, QString> entries[] = {
        {QPen(kLoopColour, 2), "L, \u03C9 > 0"},
        {QPen(kLoopColour, 1, Qt::DotLine), "L, \u03C9 < 0"},
        {QPen(kPlantColour, 1.5), "plant (relay's view)"},
        {QPen(kRelayColour, 4), "relay's point \u22121/N(a)"},
    };
    painter.fillRect(QRectF(plot.left() + 2, plot.top() + 2, 170, 15.0 * std::size(entries) + 2),
                     QColor(255, 255, 255, 215));
    double y = plot.top() + 12;
    for (const auto& [pen, text] : entries) {
        painter.setPen(pen);
        painter.drawLine(QPointF(plot.left() + 6, y - 4), QPointF(plot.left() + 22, y - 4));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(plot.left() + 26, y), text);
        y += 15;
    }
}

}  // namespace pidmodel
