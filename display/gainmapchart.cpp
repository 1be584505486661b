/*
 * Paints a square grid of cells, one for each pair of gains, coloured by the score of the chosen
 * metric, with markers, axes and a legend over it. MapArea and CellRect hold the geometry that the
 * painting and the hit test share, so a cell is found where it was drawn. Paint settles the colour
 * scale first, fills the cells, then lays the overlays on top and hands the same scale to the
 * legend. A cell's index is first * kGainValues + second throughout, with first running to the
 * right and second upwards.
 */
#include "display/gainmapchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/qtext.h"

namespace pidmodel {
namespace {

// The viridis scale at five stops, from its dark end to its light one.
QColor Viridis(double t)
{
    static const QColor stops[] = {
        {68, 1, 84}, {59, 82, 139}, {33, 145, 140}, {94, 201, 98}, {253, 231, 37}};
    // Four intervals lie between the five stops. A t of 0.625 becomes 2.5, so i is 2, f is 0.5 and
    // red is 33 + 61 * 0.5, rounded to 64.
    t = std::clamp(t, 0.0, 1.0) * 4.0;
    // At t = 1 the product is 4, which has no stop after it; the limit of 3 gives the last
    // interval with f = 1, the lightest stop itself.
    const int i = std::min(3, static_cast<int>(t));
    const double f = t - i;
    const auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
    return {mix(stops[i].red(), stops[i + 1].red()), mix(stops[i].green(), stops[i + 1].green()),
            mix(stops[i].blue(), stops[i + 1].blue())};
}

// Greys do not occur on the colour scale, so a cell without a score cannot pass for one with a
// score.
const QColor kFaultColour(0x20, 0x20, 0x20);
const QColor kUnsettledColour(0xB0, 0xB0, 0xB0);
const QColor kBoundaryColour(0xFF, 0x40, 0x40);
constexpr double kWorstShownSensitivity = 3.0;  // Ms beyond shows as this
constexpr double kBestShownPhaseMargin = 90.0;  // degrees

}  // namespace

QRect GainMapChart::MapArea(const QRect& area)
{
    // The margins hold the axis labels at the left and below, and the legend at the right. An area
    // of 600 by 500 gives a side of min(450, 456) = 450, which leaves 106 pixels for the legend.
    const int side = std::min(area.width() - 150, area.height() - 44);
    return {area.left() + 44, area.top() + 8, side, side};
}

QRectF GainMapChart::CellRect(int first, int second, const QRect& whole)
{
    const QRect area = MapArea(whole);
    const double cellSide = double(area.width()) / kGainValues;
    // QRect's bottom() is the last row inside, so the lower edge of the square is one further
    // down. Cell sides may be fractions of a pixel, hence the real coordinates.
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
    // Counted up from the bottom row of pixels, since CellRect puts second = 0 lowest.
    const int second = (area.bottom() - position.y()) * kGainValues / area.height();
    return std::clamp(first, 0, kGainValues - 1) * kGainValues +
           std::clamp(second, 0, kGainValues - 1);
}

void GainMapChart::Paint(QPainter& painter, const QRect& whole, const QBrush& background) const
{
    painter.fillRect(whole, background);
    const QRect area = MapArea(whole);
    if (cells.size() != std::size_t(kGainValues * kGainValues)) {
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap,
                         note.isEmpty() ? QString("Computing the map\u2026") : note);
        return;
    }
    // With no scored cell, low stays infinite; this is how the scale choice below and PaintLegend
    // tell that there is nothing to scale.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const MapCell& cell : cells) {
        if (const auto score = CellScore(cell, settings.metric)) {
            low = std::min(low, *score);
            high = std::max(high, *score);
        }
    }
    // The robustness figures on their usual scales: a loop on the edge of
    // instability would squeeze the rest into one colour.
    const MapMetricField& metric = MapMetricOf(settings.metric);
    if (metric.robustness == &Robustness::sensitivityPeak && std::isfinite(low)) {
        low = 1.0;
        high = kWorstShownSensitivity;
    } else if (metric.robustness == &Robustness::phaseMargin && std::isfinite(low)) {
        low = 0.0;
        high = kBestShownPhaseMargin;
    }
    // The better end is light: the low end, or the high one for the phase margin.
    const bool higherBetter = metric.HigherIsBetter();
    // Values beyond a fixed scale take the colour of its end, as Viridis clamps. A sensitivity
    // peak of 2 on the scale 1 to 3 gives the middle colour, while 5 gives t = 2, then -1, and the
    // same dark end as 3.
    const auto colourOf = [&](double value) {
        const double t = high > low ? (value - low) / (high - low) : 1.0;
        return Viridis(higherBetter ? t : 1.0 - t);
    };
    const bool robust = metric.robustness != nullptr;
    const auto cellRect = [&](int first, int second) { return CellRect(first, second, whole); };
    for (int i = 0; i < kGainValues * kGainValues; ++i) {
        const auto score = CellScore(cells[i], settings.metric);
        // The outcome of the step experiment counts only for metrics taken from it; a robustness
        // metric colours a faulted cell by its score if it has one.
        const QColor colour = !robust && cells[i].outcome == CellOutcome::Fault ? kFaultColour
                              : !score                                          ? kUnsettledColour
                                                                                : colourOf(*score);
        painter.fillRect(cellRect(i / kGainValues, i % kGainValues), colour);
    }
    // The overlays come after all the cells, which would otherwise paint over lines and rings that
    // reach into their neighbours.
    PaintBoundary(painter, whole);
    PaintCurrent(painter, whole);
    PaintCursor(painter, whole);
    PaintAxes(painter, whole);
    PaintLegend(painter, whole, low, high, colourOf);
}

void GainMapChart::PaintBoundary(QPainter& painter, const QRect& whole) const
{
    // The linear stability boundary: edges between cells the poles disagree on.
    if (stable.size() != cells.size()) {
        return;
    }
    painter.setPen(QPen(kBoundaryColour, 2));
    for (int first = 0; first < kGainValues; ++first) {
        for (int second = 0; second < kGainValues; ++second) {
            const bool here = stable[first * kGainValues + second];
            const QRectF r = CellRect(first, second, whole);
            // Each cell looks only at its right and upper neighbours, so every shared edge is
            // tested once. The upper edge is the one towards second + 1, as second grows upwards.
            if (first + 1 < kGainValues && stable[(first + 1) * kGainValues + second] != here) {
                painter.drawLine(r.topRight(), r.bottomRight());
            }
            if (second + 1 < kGainValues && stable[first * kGainValues + second + 1] != here) {
                painter.drawLine(r.topLeft(), r.topRight());
            }
        }
    }
}

void GainMapChart::PaintCurrent(QPainter& painter, const QRect& whole) const
{
    // rowGain is the gain along the horizontal axis and columnGain the one along the vertical
    // axis; both serve as indices into current.
    const auto [rowGain, columnGain] = AxisGains(settings.axes);
    const QRectF ring =
        CellRect(current[int(rowGain)], current[int(columnGain)], whole).adjusted(-3, -3, 3, 3);
    painter.setBrush(Qt::NoBrush);
    // The wide black ring under the narrow white one leaves a dark rim on both sides, so the mark
    // shows on light and dark cells alike.
    painter.setPen(QPen(Qt::black, 4));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(ring);
}

void GainMapChart::PaintCursor(QPainter& painter, const QRect& whole) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. An index past the
    // cells draws nothing.
    if (cursor < 0 || std::size_t(cursor) >= cells.size()) {
        return;
    }
    const QRectF square = CellRect(cursor / kGainValues, cursor % kGainValues, whole);
    painter.setBrush(Qt::NoBrush);
    // Black over white, the reverse of the ring for the gains in force, and square, so the two
    // marks stay distinct even on one cell.
    painter.setPen(QPen(Qt::white, 3));
    painter.drawRect(square.adjusted(-2, -2, 2, 2));
    painter.setPen(QPen(Qt::black, 1.5));
    painter.drawRect(square.adjusted(-2, -2, 2, 2));
}

void GainMapChart::PaintAxes(QPainter& painter, const QRect& whole) const
{
    const QRect area = MapArea(whole);
    const auto [rowGain, columnGain] = AxisGains(settings.axes);
    const char* names[] = {"Kp", "Ki", "Kd"};
    painter.setPen(Qt::black);
    // The gain's value is also its cell index, so the ticks stand at the cells' centres and not at
    // their edges.
    for (int value = 0; value <= kHighestGain; value += 10) {
        const QRectF x = CellRect(value, 0, whole);
        const QRectF y = CellRect(0, value, whole);
        painter.drawLine(QPointF(x.center().x(), area.bottom() + 1),
                         QPointF(x.center().x(), area.bottom() + 4));
        painter.drawText(QRectF(x.center().x() - 12, area.bottom() + 4, 24, 14), Qt::AlignCenter,
                         QString::number(value));
        painter.drawLine(QPointF(area.left() - 4, y.center().y()),
                         QPointF(area.left() - 1, y.center().y()));
        painter.drawText(QRectF(area.left() - 30, y.center().y() - 7, 24, 14),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    painter.drawText(QRect(area.left(), area.bottom() + 18, area.width(), 16), Qt::AlignCenter,
                     QString("%1 \u2192").arg(names[int(rowGain)]));
    // After the turn, x runs up the screen and y to the right, so the title's width is the map's
    // height. Restoring keeps the legend upright.
    painter.save();
    painter.translate(area.left() - 32, area.bottom());
    painter.rotate(-90);
    painter.drawText(QRect(0, -16, area.height(), 16), Qt::AlignCenter,
                     QString("%1 \u2192").arg(names[int(columnGain)]));
    painter.restore();
}

void GainMapChart::PaintLegend(QPainter& painter, const QRect& whole, double low, double high,
                               const std::function<QColor(double)>& colourOf) const
{
    // The colour bar reads like an axis: low values at the bottom.
    const QRect area = MapArea(whole);
    const QRect bar(area.right() + 10, area.top() + 20, 12, area.height() / 2);
    painter.setPen(Qt::black);
    const MapMetricField& metric = MapMetricOf(settings.metric);
    painter.drawText(QPoint(bar.left() - 4, bar.top() - 6), ToQString(metric.title));
    const bool finite = std::isfinite(low);
    for (int y = 0; y < bar.height(); ++y) {
        // The top row gets high and the bottom row low: from 3 to 1 over 101 rows, row 50 gets 2.
        // The max avoids a division by zero for a bar one row high.
        const double value = high - (high - low) * y / std::max(1, bar.height() - 1);
        painter.fillRect(QRect(bar.left(), bar.top() + y, bar.width(), 1),
                         finite ? colourOf(value) : kUnsettledColour);
    }
    if (finite) {
        const bool higherBetter = metric.HigherIsBetter();
        const bool saturated = metric.robustness == &Robustness::sensitivityPeak;
        // The sign for "at least" is there because every sensitivity peak above the scale's end
        // shares its colour.
        painter.drawText(QPoint(bar.right() + 4, bar.top() + 10),
                         (saturated ? "\u2265 " : "") + QString::number(high, 'g', 3) +
                             (higherBetter ? " best" : ""));
        painter.drawText(QPoint(bar.right() + 4, bar.bottom()),
                         QString::number(low, 'g', 3) + (higherBetter ? "" : " best"));
    }
    const bool robust = metric.robustness != nullptr;
    int y = bar.bottom() + 14;
    // Each swatch moves y down by 18, and the entries below carry on from there, so leaving one
    // out closes the gap.
    const auto swatch = [&](const QColor& colour, const QString& text) {
        painter.fillRect(QRect(bar.left(), y, 12, 12), colour);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(bar.left() + 16, y + 11), text);
        y += 18;
    };
    swatch(kUnsettledColour, robust ? "unstable" : "not settled");
    // Paint does not use the fault colour for robustness metrics, so the legend leaves it out.
    if (!robust) {
        swatch(kFaultColour, "fault");
    }
    painter.setPen(QPen(kBoundaryColour, 2));
    painter.drawLine(QPoint(bar.left(), y + 6), QPoint(bar.left() + 12, y + 6));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(bar.left() + 16, y + 11), "stable edge");
    y += 18;
    painter.setPen(QPen(Qt::black, 3));
    // The ring is hollow because PaintCurrent, called earlier by Paint, left the painter without a
    // brush.
    painter.drawEllipse(QRect(bar.left() + 1, y + 1, 10, 10));
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawEllipse(QRect(bar.left() + 1, y + 1, 10, 10));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(bar.left() + 16, y + 11), "gains now");
}

}  // namespace pidmodel
