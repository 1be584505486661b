#include "display/stepoverlay.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pidmodel {
namespace {

// A label's box of `size` beside `point`, offset by `offset`, flipped to the
// other side of the point where it would leave `plot`: never clipped.
QRect LabelBox(const QPoint& point, QPoint offset, const QSize& size, const QRect& plot)
{
    QRect box(point + offset, size);
    if (box.right() > plot.right()) {
        box.moveRight(point.x() - offset.x());
    }
    if (box.bottom() > plot.bottom() || box.top() < plot.top()) {
        box.moveTop(offset.y() < 0 ? point.y() + 4 : point.y() - size.height() - 4);
    }
    return box;
}

}  // namespace

void PaintStepFigures(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const StepMetrics& m, LabelCache& labels)
{
    if (m.finalValue) {
        // The settling band: ±2 % of the way, around the final value.
        const double band = std::abs(*m.finalValue - m.initial) * kSettlingBand;
        const double from = std::max(x.Map(m.stepTime), double(plot.left()));
        const QRectF strip(QPointF(from, y.Map(*m.finalValue + band)),
                           QPointF(plot.right(), y.Map(*m.finalValue - band)));
        painter.fillRect(strip.normalized() & QRectF(plot), QColor(0x30, 0xA0, 0x30, 0x40));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    if (m.riseStart && m.riseTime) {
        // Where the output passed 10 % and 90 % of the way.
        painter.setPen(QPen(QColor(0x30, 0x50, 0xC0), 1.5));
        const double way = m.Reference() - m.initial;
        const double starts[] = {*m.riseStart, *m.riseStart + *m.riseTime};
        const double fractions[] = {0.1, 0.9};
        QPointF points[2];
        for (int i = 0; i < 2; ++i) {
            points[i] =
                QPointF(x.Map(m.stepTime + starts[i]), y.Map(m.initial + fractions[i] * way));
        }
        for (int i = 0; i < 2; ++i) {
            if (plot.contains(ToPixel(points[i]))) {
                painter.drawRect(QRectF(points[i] - QPointF(3, 3), QSizeF(6, 6)));
                // The lower point's label goes below it, the higher one's above:
                // the two never overlap, however close the points lie.
                const bool below = points[i].y() >= points[1 - i].y();
                const QPoint offset(6, below ? 4 : -16);
                labels.Draw(painter, LabelBox(ToPixel(points[i]), offset, QSize(40, 14), plot),
                            Qt::AlignLeft | Qt::AlignTop, i == 0 ? "10 %" : "90 %");
            }
        }
    }
    // A peak is marked only where the response overshoots: at 0 % there is none.
    const QPointF peak(x.Map(m.stepTime + m.peakTime), y.Map(m.peakValue));
    if (m.overshoot && *m.overshoot > 0.0 && plot.contains(ToPixel(peak))) {
        painter.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1.5));
        painter.drawEllipse(peak, 4, 4);
        labels.Draw(painter, LabelBox(ToPixel(peak), QPoint(7, 2), QSize(40, 14), plot),
                    Qt::AlignLeft | Qt::AlignTop, "peak");
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void PaintGoalEnvelope(QPainter& painter, const QRect& plot, const ChartScale& x,
                       const ChartScale& y, const StepMetrics& m, const GoalEnvelope& goals,
                       LabelCache& labels)
{
    const double step = m.target - m.initial;
    const QRectF area(plot);
    if (goals.overshootPercent) {
        // Between the target and the highest the response may go past it.
        const double beyond = m.target + step * *goals.overshootPercent / 100.0;
        const QRectF band(QPointF(x.Map(m.stepTime), y.Map(m.target)),
                          QPointF(plot.right(), y.Map(beyond)));
        painter.fillRect(band.normalized() & area, QColor(0xF0, 0xA0, 0x30, 0x38));
        painter.setPen(QPen(QColor(0xC0, 0x70, 0x10), 1, Qt::DashLine));
        const int row = ToPixel(y.Map(beyond));
        painter.drawLine(ToPixel(x.Map(m.stepTime)), row, plot.right(), row);
    }
    if (goals.settlingTime) {
        const double band = std::abs(step) * kSettlingBand;
        const double from = m.stepTime + *goals.settlingTime;
        const QRectF strip(QPointF(x.Map(from), y.Map(m.target + band)),
                           QPointF(plot.right(), y.Map(m.target - band)));
        painter.setPen(QPen(QColor(0x20, 0x80, 0x20), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(strip.normalized() & area);
        const int column = ToPixel(x.Map(from));
        painter.drawLine(column, plot.top(), column, plot.bottom());
        labels.Draw(painter, QRect(column + 3, plot.bottom() - 16, 120, 14),
                    Qt::AlignLeft | Qt::AlignTop, "settled by here");
    }
    if (goals.riseTime) {
        const int column = ToPixel(x.Map(m.stepTime + *goals.riseTime));
        painter.setPen(QPen(QColor(0x30, 0x50, 0xC0), 1, Qt::DashDotLine));
        painter.drawLine(column, plot.top(), column, plot.bottom());
        labels.Draw(painter, QRect(column + 3, plot.bottom() - 30, 120, 14),
                    Qt::AlignLeft | Qt::AlignTop, "risen by here");
    }
}

}  // namespace pidmodel
