/*
 * Turns the results of a tuning search into a scatter chart, and turns a mouse position back into
 * a design. Painting, DotOf and DesignAt each build their plot frame anew from the same designs
 * and area through FrameOf, so a dot is found where it was painted only if the caller passes the
 * same area and leaves the designs and keys unchanged. PixelOf is the one way from a design to a
 * pixel, and a design without two finite figures has none. Paint layers the cloud, the front, the
 * best ring and the selected ring, then lays the legend and the small step plot on top.
 */
#include "display/tunechart.h"
#include "display/qtext.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/plotframe.h"

namespace pidmodel {
namespace {

const QColor kDesignColour(70, 110, 190, 110);
const QColor kFrontColour(220, 110, 20);
const QColor kSelectedColour(0x20, 0x60, 0xC0);
constexpr double kPickRadius = 8.0;

// The range of the figures at `axis` over `designs`, widened a little so
// that no dot sits on the frame.
FrameAxis RangeOf(const std::vector<DesignPoint>& designs, int axis, QString title)
{
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const DesignPoint& design : designs) {
        // A missing, infinite or NaN figure is passed over, as one such value would ruin the scale
        // for all the others.
        if (const auto& value = design.front[axis]; value && std::isfinite(*value)) {
            low = std::min(low, *value);
            high = std::max(high, *value);
        }
    }
    // Pads by 4 % of the spread: figures from 2 to 12 give an axis from 1.6 to 12.4. When all the
    // figures are equal the spread is 0, so half the value is used instead: a lone 5 gives 2.5 to
    // 7.5. The floor of 1e-9 keeps the axis from collapsing when that value is 0.
    const double pad = high > low ? 0.04 * (high - low) : 0.5 * std::max(1e-9, std::abs(low));
    return {low - pad, high + pad, false, std::move(title)};
}

// The ranges come from the whole cloud, not from the front, so both are drawn to one scale.
PlotFrame FrameOf(const TuneChart& chart, const QRect& area)
{
    return PlotFrame(area, RangeOf(chart.designs, 0, FigureTitle(chart.keys[0])),
                     RangeOf(chart.designs, 1, FigureTitle(chart.keys[1])));
}

std::optional<QPointF> PixelOf(const PlotFrame& frame, const DesignPoint& design)
{
    if (!design.front[0] || !design.front[1] || !std::isfinite(*design.front[0]) ||
        !std::isfinite(*design.front[1])) {
        return std::nullopt;
    }
    return frame.Map(*design.front[0], *design.front[1]);
}

// One dot a pixel: a dense cloud of many thousand designs paints as fast as a sparse one.
void PaintDesigns(QPainter& painter, const PlotFrame& frame,
                  const std::vector<DesignPoint>& designs)
{
    const QRectF plot = frame.Plot();
    const int width = std::max(1, int(plot.width()) + 1);
    // One flag for each whole pixel of the plot. The extra column and row hold dots that lie
    // exactly on the right or bottom edge, which contains() lets through: a plot 300 wide has
    // offsets 0 to 300, so 301 columns.
    std::vector<bool> drawn(std::size_t(width) * std::size_t(std::max(1, int(plot.height()) + 1)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(kDesignColour);
    for (const DesignPoint& design : designs) {
        const auto pixel = PixelOf(frame, design);
        if (!pixel || !plot.contains(*pixel)) {
            continue;
        }
        // Row by row index of the pixel: a dot 10.7 right of and 2.3 below the corner of a plot
        // 300 wide falls on 2 * 301 + 10 = 612. The contains() test above must come first, since a
        // negative offset would wrap round in the unsigned conversion.
        const auto at = std::size_t(int(pixel->y() - plot.top())) * std::size_t(width) +
                        std::size_t(int(pixel->x() - plot.left()));
        if (at < drawn.size() && !drawn[at]) {
            drawn[at] = true;
            painter.drawEllipse(*pixel, 2.0, 2.0);
        }
    }
}

void PaintFront(QPainter& painter, const PlotFrame& frame, const std::vector<DesignPoint>& front)
{
    std::vector<PlotPoint> line;
    // The line joins the designs in the order the vector holds them, so they must already be
    // sorted along the front. The dots follow in a second pass to lie on top of the line.
    for (const DesignPoint& design : front) {
        if (design.front[0] && design.front[1]) {
            line.push_back({*design.front[0], *design.front[1]});
        }
    }
    painter.setPen(QPen(kFrontColour, 2));
    painter.setBrush(Qt::NoBrush);
    frame.PaintCurve(painter, line);
    painter.setBrush(kFrontColour);
    for (const DesignPoint& design : front) {
        if (const auto pixel = PixelOf(frame, design)) {
            painter.drawEllipse(*pixel, 3.5, 3.5);
        }
    }
}

void PaintBest(QPainter& painter, const PlotFrame& frame, const TuneChart& chart)
{
    // Compares an array with an optional: an empty `best` equals no design, so the search then
    // ends at end() and no ring is drawn.
    const auto best = std::find_if(chart.designs.begin(), chart.designs.end(),
                                   [&](const DesignPoint& d) { return d.gains == chart.best; });
    if (best == chart.designs.end()) {
        return;
    }
    if (const auto pixel = PixelOf(frame, *best)) {
        painter.setBrush(Qt::NoBrush);
        // The wider white ring goes first and leaves a rim of 1 px on both sides of the black one,
        // which sets it off from a dense cloud.
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(*pixel, 7.0, 7.0);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawEllipse(*pixel, 7.0, 7.0);
    }
}

void PaintSelected(QPainter& painter, const PlotFrame& frame, const TuneChart& chart)
{
    const auto chosen =
        std::find_if(chart.designs.begin(), chart.designs.end(),
                     [&](const DesignPoint& d) { return d.gains == chart.selected; });
    if (chosen == chart.designs.end()) {
        return;
    }
    if (const auto pixel = PixelOf(frame, *chosen)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(kSelectedColour, 2.5));
        // A radius of 9 against the best design's 7 keeps both rings visible when the selected
        // design is also the best.
        painter.drawEllipse(*pixel, 9.0, 9.0);
    }
}

// The chosen design's step in the lower left corner, where no design can
// lie (below the front, faster and cheaper at once): the target dashed,
// the angle as the experiment ran, on a scale from the step's start to
// half a step beyond its target.
void PaintSelectedStep(QPainter& painter, const QRectF& plot, const TuneChart& chart)
{
    // One sample makes no line, and a step of no height would divide by zero in the scale below.
    // The caption further down also relies on `selected` being set here.
    if (!chart.selected || chart.selectedStep.size() < 2 || chart.stepTo == chart.stepFrom) {
        return;
    }
    const double height = std::min(80.0, plot.height() * 0.42);
    const QRectF box(plot.left() + 4, plot.bottom() - height - 4, 150, height);
    painter.fillRect(box, QColor(255, 255, 255, 235));
    painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    painter.drawRect(box);
    const QRectF inside = box.adjusted(6, 18, -6, -6);
    // Signed, so a step downwards is drawn rising too: from 1 to 0.5, an angle of 0.75 gives -0.25
    // / -0.5, a share of 0.5.
    const double way = chart.stepTo - chart.stepFrom;
    const auto map = [&](double tick, double angle) {
        // Share 0 lies on the bottom edge of `inside`, the target at 1 / 1.6 = 62.5 % of its
        // height and 1.6 on its top edge. The clamp stops a wild swing from running far out of the
        // box.
        const double share = std::clamp((angle - chart.stepFrom) / way, -0.25, 1.6);
        return QPointF(inside.left() + inside.width() * tick / double(chart.selectedStep.size()),
                       inside.bottom() - inside.height() * share / 1.6);
    };
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawLine(map(0, chart.stepTo), map(double(chart.selectedStep.size()), chart.stepTo));
    QPolygonF line;
    for (std::size_t i = 0; i < chart.selectedStep.size(); ++i) {
        line << map(double(i), chart.selectedStep[i]);
    }
    painter.setPen(QPen(kSelectedColour, 1.5));
    painter.drawPolyline(line);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(box.left() + 6, box.top() + 13), QString("step of Kp %1, Ki %2, Kd %3")
                                                                  .arg((*chart.selected)[0])
                                                                  .arg((*chart.selected)[1])
                                                                  .arg((*chart.selected)[2]));
}

void PaintLegend(QPainter& painter, const QRectF& plot, const TuneChart& chart)
{
    const QString best = chart.best ? QString("best: Kp %1, Ki %2, Kd %3 (least %4)")
                                          .arg((*chart.best)[0])
                                          .arg((*chart.best)[1])
                                          .arg((*chart.best)[2])
                                          .arg(FigureTitle(chart.objective))
                                    : QString("no best: the objective is undefined");
    const QString rows[] = {QString("a design that meets the goals (%1)").arg(chart.designs.size()),
                            QString("Pareto front (%1 designs)").arg(chart.front.size()), best};
    // Only the last row is measured, as its length varies with the gains and the objective's
    // title; 280 px is the least width of the box. The 24 px on the left hold the mark.
    const double width = 24 + painter.fontMetrics().horizontalAdvance(rows[2]) + 10;
    const QRectF box(plot.right() - std::max(width, 280.0) - 2, plot.top() + 2,
                     std::max(width, 280.0), 15.0 * 3 + 6);
    painter.fillRect(box, QColor(255, 255, 255, 225));
    for (int i = 0; i < 3; ++i) {
        const QPointF mark(box.left() + 12, box.top() + 10 + 15 * i);
        painter.setPen(i == 2 ? QPen(Qt::black, 2) : Qt::NoPen);
        painter.setBrush(i == 0   ? QBrush(kDesignColour.darker(130))
                         : i == 1 ? QBrush(kFrontColour)
                                  : QBrush(Qt::NoBrush));
        painter.drawEllipse(mark, i == 2 ? 5.0 : 3.0, i == 2 ? 5.0 : 3.0);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(box.left() + 24, mark.y() + 4), rows[i]);
    }
}

}  // namespace

QString FigureTitle(std::string_view key)
{
    const auto title = [](std::string_view name, std::string_view unit) {
        const QString text = ToQString(name);
        return unit.empty() ? text : text + ", " + ToQString(unit);
    };
    if (const Figure* figure = FindFigure(key)) {
        return title(figure->name, figure->unit);
    }
    return ToQString(key);
}

void TuneChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    const PlotFrame frame = FrameOf(*this, area);
    frame.PaintAxes(painter);
    // Set before save(), so the legend and the step plot, drawn after restore(), are smoothed as
    // well. The clip in between ends with restore().
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();
    painter.setClipRect(frame.Plot());
    PaintDesigns(painter, frame, designs);
    PaintFront(painter, frame, front);
    PaintBest(painter, frame, *this);
    PaintSelected(painter, frame, *this);
    painter.restore();
    if (!designs.empty()) {
        PaintLegend(painter, frame.Plot(), *this);
        PaintSelectedStep(painter, frame.Plot(), *this);
    }
}

std::optional<QPointF> TuneChart::DotOf(const DesignPoint& design, const QRect& area) const
{
    return PixelOf(FrameOf(*this, area), design);
}

std::optional<std::array<int, 3>> TuneChart::DesignAt(QPoint position, const QRect& area) const
{
    const PlotFrame frame = FrameOf(*this, area);
    std::optional<std::array<int, 3>> nearest;
    double least = kPickRadius * kPickRadius;
    // Distances are compared squared: an offset of (3, 4) gives 25, under the limit of 64, while a
    // dot exactly 8 px away is not picked. The cloud is searched only when no front design is in
    // range, even if one of its dots is nearer.
    for (const std::vector<DesignPoint>* list : {&front, &designs}) {
        for (const DesignPoint& design : *list) {
            const auto pixel = PixelOf(frame, design);
            if (!pixel) {
                continue;
            }
            const QPointF d = *pixel - QPointF(position);
            const double distance = QPointF::dotProduct(d, d);
            if (distance < least) {
                least = distance;
                nearest = design.gains;
            }
        }
        if (nearest) {
            return nearest;  // a front design wins over the cloud around it
        }
    }
    return nearest;
}

}  // namespace pidmodel
