#include "display/gainmapchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pidmodel {
namespace {

// The viridis scale at five stops, from its dark end to its light one.
QColor Viridis(double t)
{
    static const QColor stops[] = {
        {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    t = std::clamp(t, 0.0, 1.0) * 4.0;
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
    return {mix(stops[i].red(), stops[i + 1].red()), mix(stops[i].green(), stops[i + 1].green()),
            mix(stops[i].blue(), stops[i + 1].blue())};
}

const QColor kFaultColour(0x20, 0x20, 0x20);
const QColor kUnsettledColour(0xB0, 0xB0, 0xB0);

}  // namespace

QRect GainMapChart::MapArea(const QRect& area)
{
    const int side = std::min(area.width() - 110, area.height() - 40);
    return {area.left() + 36, area.top() + 8, side, side};
}

QRectF GainMapChart::CellRect(int first, int second, const QRect& whole)
{
    const QRect area = MapArea(whole);
    const double cellSide = double(area.width()) / kGainValues;
    return {area.left() + first * cellSide, area.bottom() + 1 - (second + 1) * cellSide, cellSide,
            cellSide};
}

int GainMapChart::CellAt(QPoint position, const QRect& whole) const
{
    const QRect area = MapArea(whole);
    if (!area.contains(position) || cells.size() != std::size_t(kGainValues * kGainValues)) {
        return -1;
    }
    const int first = (position.x() - area.left()) * kGainValues / area.width();
    const int second = (area.bottom() - position.y()) * kGainValues / area.height();
    return std::clamp(first, 0, kGainValues - 1) * kGainValues +
           std::clamp(second, 0, kGainValues - 1);
}

void GainMapChart::Paint(QPainter& painter, const QRect& whole, const QBrush& background) const
{
    painter.fillRect(whole, background);
    const QRect area = MapArea(whole);
    if (cells.size() != std::size_t(kGainValues * kGainValues)) {
        painter.drawText(area, Qt::AlignCenter, "Computing the map\u2026");
        return;
    }
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const MapCell& cell : cells) {
        if (const auto score = CellScore(cell, settings.metric)) {
            low = std::min(low, *score);
            high = std::max(high, *score);
        }
    }
    const auto cellRect = [&](int first, int second) { return CellRect(first, second, whole); };
    for (int i = 0; i < kGainValues * kGainValues; ++i) {
        const auto score = CellScore(cells[i], settings.metric);
        const QColor colour = cells[i].outcome == CellOutcome::Fault ? kFaultColour
                              : !score                               ? kUnsettledColour
                              : high > low ? Viridis(1.0 - (*score - low) / (high - low))
                                           : Viridis(1.0);
        painter.fillRect(cellRect(i / kGainValues, i % kGainValues), colour);
    }
    // The linear stability boundary: edges between cells the poles disagree on.
    if (stable.size() == cells.size()) {
        painter.setPen(QPen(QColor(0xFF, 0x40, 0x40), 2));
        for (int first = 0; first < kGainValues; ++first) {
            for (int second = 0; second < kGainValues; ++second) {
                const bool here = stable[first * kGainValues + second];
                const QRectF r = cellRect(first, second);
                if (first + 1 < kGainValues && stable[(first + 1) * kGainValues + second] != here) {
                    painter.drawLine(r.topRight(), r.bottomRight());
                }
                if (second + 1 < kGainValues && stable[first * kGainValues + second + 1] != here) {
                    painter.drawLine(r.topLeft(), r.topRight());
                }
            }
        }
    }
    const auto [rowGain, columnGain] = AxisGains(settings.axes);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(
        cellRect(current[int(rowGain)], current[int(columnGain)]).adjusted(-3, -3, 3, 3));
    const char* names[] = {"Kp", "Ki", "Kd"};
    painter.setPen(Qt::black);
    painter.drawText(QRect(area.left(), area.bottom() + 4, area.width(), 16), Qt::AlignCenter,
                     QString("%1 0 to 50 \u2192").arg(names[int(rowGain)]));
    painter.save();
    painter.translate(area.left() - 6, area.bottom());
    painter.rotate(-90);
    painter.drawText(QRect(0, -16, area.height(), 16), Qt::AlignCenter,
                     QString("%1 0 to 50 \u2192").arg(names[int(columnGain)]));
    painter.restore();
    // The legend: best (light) to worst (dark), then the two outcomes without a figure.
    const QRect legend(area.right() + 8, area.top() + 12, 12, area.height() / 2);
    for (int y = 0; y < legend.height(); ++y) {
        painter.fillRect(QRect(legend.left(), legend.top() + y, legend.width(), 1),
                         Viridis(1.0 - double(y) / legend.height()));
    }
    painter.drawText(QPoint(legend.left() - 2, legend.bottom() + 14),
                     std::isfinite(low) ? QString::number(high, 'g', 3) : QString());
    painter.drawText(QPoint(legend.left() - 2, legend.top() - 2),
                     std::isfinite(low) ? QString::number(low, 'g', 3) : QString());
    painter.fillRect(QRect(legend.left(), legend.bottom() + 22, 12, 12), kUnsettledColour);
    painter.drawText(QPoint(legend.left(), legend.bottom() + 48), "not settled");
    painter.fillRect(QRect(legend.left(), legend.bottom() + 54, 12, 12), kFaultColour);
    painter.drawText(QPoint(legend.left(), legend.bottom() + 80), "fault");
}

}  // namespace pidmodel
