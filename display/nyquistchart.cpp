/*
 * Paints a Nyquist chart in one pass from the data held in the chart. The legend is built first
 * because its size decides how large the square plot can be and on which side the legend goes.
 * Curves are then drawn through a `PlotFrame` that maps complex values to pixels, and the pixel
 * form of those the label must avoid is collected on the way. The −1 label therefore comes after
 * the curves, and the relay's point is painted last, on top.
 */
#include "display/nyquistchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/markerlayout.h"
#include "display/plotframe.h"

namespace pidmodel {
namespace {

// Shared by the curves and the legend's samples, so that a change of colour reaches both.
const QColor kLoopColour(0x20, 0x50, 0xB0);
const QColor kPlantColour(0x90, 0x90, 0x90);
const QColor kRelayColour(0xD0, 0x70, 0x10);
const QColor kCriticalColour(0xC0, 0x10, 0x10);

// Mirroring negates the imaginary part: the response at −ω is the complex conjugate of that at ω,
// so 0.5 − 2i gives 0.5 + 2i.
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
    // Runs to 120 inclusive: 121 points, 3° apart, the last falling on the first again so that the
    // polyline closes.
    for (int i = 0; i <= 120; ++i) {
        const std::complex<double> z =
            centre + std::polar(radius, 2 * std::numbers::pi * i / 120.0);
        points.push_back({z.real(), z.imag()});
    }
    return points;
}

}  // namespace

namespace {

struct LegendEntry {
    QPen pen;
    QString text;
};

constexpr int kLegendRow = 15;     // px
// `PaintLegend` splits these 26 px into a 16 px line, a 4 px gap and 6 px that end up right of the
// text.
constexpr int kLegendSample = 26;  // px: the pen's sample and the gap after it

// Must be measured with the font the legend is painted in, or the texts may not fit the room
// reserved. Five entries give a height of 15 · 5 + 4 = 79 px.
QSize LegendSize(const QFontMetrics& metrics, const std::vector<LegendEntry>& entries)
{
    int width = 0;
    for (const LegendEntry& entry : entries) {
        width = std::max(width, metrics.horizontalAdvance(entry.text));
    }
    return {width + kLegendSample + 8, kLegendRow * int(entries.size()) + 4};
}

// The square the plot takes in `area`, with room for a legend of `legend`
// beside it (to the right where the area is wide, else under it), and
// where that legend starts.
std::pair<QRect, QPoint> Layout(const QRect& area, QSize legend)
{
    // The legend goes to the right only when that leaves at least the area's height in width, so
    // the square loses nothing. An area of 600 × 400 with a legend 150 wide leaves 450, so the
    // square has a side of 400 and starts 25 px in.
    const bool right = area.width() - legend.width() >= area.height();
    const QRect free =
        right ? area.adjusted(0, 0, -legend.width(), 0) : area.adjusted(0, 0, 0, -legend.height());
    // An area smaller than its legend would give a negative side; it becomes an empty square
    // instead.
    const int side = std::max(0, std::min(free.width(), free.height()));
    const QRect square(free.left() + (free.width() - side) / 2, free.top(), side, side);
    const QPoint at = right ? QPoint(square.right() + 6, square.top() + 8)
                            : QPoint(square.left() + 8, square.bottom() + 2);
    return {square, at};
}

// `at` is a copy, moved down one row per entry without affecting the caller's point.
void PaintLegend(QPainter& painter, QPoint at, const std::vector<LegendEntry>& entries)
{
    for (const LegendEntry& entry : entries) {
        const int y = at.y() + kLegendRow - 4;
        painter.setPen(entry.pen);
        painter.drawLine(QPoint(at.x(), y - 4), QPoint(at.x() + 16, y - 4));
        painter.setPen(Qt::black);
        painter.drawText(QPoint(at.x() + kLegendSample - 6, y), entry.text);
        at.ry() += kLegendRow;
    }
}

std::vector<LegendEntry> NyquistLegend(bool relay, std::optional<double> sensitivityPeak)
{
    std::vector<LegendEntry> entries = {
        {QPen(kLoopColour, 2), "L, \u03C9 > 0"},
        {QPen(kLoopColour, 1, Qt::DotLine), "L, \u03C9 < 0"},
        {QPen(kPlantColour, 1.5), "plant (relay's view)"},
    };
    // Tests for a value above zero before dividing by it; `Paint` uses the same condition for the
    // circle, so the entry and the circle appear together. A peak of 2 gives a radius of 0.5.
    if (sensitivityPeak && *sensitivityPeak > 0.0) {
        entries.push_back(
            {QPen(kCriticalColour, 1, Qt::DashLine),
             QString("1/Ms = %1 about \u22121").arg(1.0 / *sensitivityPeak, 0, 'g', 3)});
    }
    if (relay) {
        entries.push_back({QPen(kRelayColour, 4), "relay's point \u22121/N(a)"});
    }
    return entries;
}

}  // namespace

void NyquistChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, QColor(0xF4, 0xF4, 0xF4));
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<LegendEntry> legend = NyquistLegend(relayPoint.has_value(), sensitivityPeak);
    const auto [square, legendAt] = Layout(area, LegendSize(painter.fontMetrics(), legend));
    PaintLegend(painter, legendAt, legend);
    // A square view: around −1 and the unit circle, or around the relay's point.
    double reach = 1.6;
    // With a reach of 1.6 the real axis runs from −2.2 to 1, which takes in −1 and the whole unit
    // circle.
    std::complex<double> centre(-0.6, 0.0);
    if (aroundRelay && relayPoint) {
        // Scales the view to the relay's point: for −0.4 − 0.3i the magnitude is 0.5, so the reach
        // is 1 and the real axis, centred on −0.2, runs from −1.2 to 0.8, with the origin in view
        // too. The lower bound keeps the axes from shrinking to nothing when the point is at zero.
        reach = std::max(2.0 * std::abs(*relayPoint), 1e-9);
        centre = {relayPoint->real() / 2, 0.0};
    }
    // The same reach on both axes of a square plot keeps circles round.
    const PlotFrame frame(square, {centre.real() - reach, centre.real() + reach, false, "Re"},
                          {-reach, reach, false, "Im"});
    frame.PaintAxes(painter);
    const std::vector<PlotPoint> plantCurve = Points(plant, false);
    const std::vector<PlotPoint> loopCurve = Points(loop, false);
    const std::vector<PlotPoint> mirror = Points(loop, true);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    frame.PaintCurve(painter, Circle(0.0, 1.0));
    // Kept in pixels because the label's size and its distance from the curves are in pixels.
    std::vector<std::vector<PlotPoint>> curves = {
        InPixels(frame, plantCurve), InPixels(frame, loopCurve), InPixels(frame, mirror)};
    if (sensitivityPeak && *sensitivityPeak > 0.0) {
        const std::vector<PlotPoint> circle = Circle(-1.0, 1.0 / *sensitivityPeak);
        painter.setPen(QPen(kCriticalColour, 1, Qt::DashLine));
        frame.PaintCurve(painter, circle);
        curves.push_back(InPixels(frame, circle));
    }
    painter.setPen(QPen(kPlantColour, 1.2));
    frame.PaintCurve(painter, plantCurve);
    painter.setPen(QPen(kLoopColour, 0.8, Qt::DotLine));
    frame.PaintCurve(painter, mirror);
    painter.setPen(QPen(kLoopColour, 1.8));
    frame.PaintCurve(painter, loopCurve);
    // The cross has a fixed size of 6 px each way, whatever the scale of the view.
    painter.setPen(QPen(kCriticalColour, 2));
    const QPointF critical = frame.Map(-1.0, 0.0);
    painter.drawLine(critical + QPointF(-6, 0), critical + QPointF(6, 0));
    painter.drawLine(critical + QPointF(0, -6), critical + QPointF(0, 6));
    // The cross's two strokes join the obstacles, so that the label does not cover the mark it
    // names.
    curves.push_back({{critical.x() - 6, critical.y()}, {critical.x() + 6, critical.y()}});
    curves.push_back({{critical.x(), critical.y() - 6}, {critical.x(), critical.y() + 6}});
    DrawClearLabel(painter, frame, {critical}, QString::fromUtf8("\u22121"), curves);
    if (relayPoint) {
        painter.setPen(QPen(kRelayColour, 2));
        painter.setBrush(kRelayColour);
        painter.drawEllipse(frame.Map(relayPoint->real(), relayPoint->imag()), 4, 4);
        // Resets the brush, so that shapes painted later with this painter are not filled.
        painter.setBrush(Qt::NoBrush);
    }
}

}  // namespace pidmodel
