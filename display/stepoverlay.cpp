#include "display/stepoverlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/markerlayout.h"

namespace pidmodel {
namespace {

constexpr double kMarkRadius = 4.0;  // px: a mark's half width, its pen included

// The outline of `box`, as a curve a later label must not cross.
std::vector<PlotPoint> Outline(const PlotBox& box)
{
    return {{box.left, box.top},
            {box.right, box.top},
            {box.right, box.bottom},
            {box.left, box.bottom},
            {box.left, box.top}};
}

}  // namespace

GoalEnvelope EnvelopeOf(std::span<const Goal> goals)
{
    const std::pair<std::string_view, std::optional<double> GoalEnvelope::*> drawn[] = {
        {"overshoot_pct", &GoalEnvelope::overshootPercent},
        {"settlingTime_s", &GoalEnvelope::settlingTime},
        {"riseTime_s", &GoalEnvelope::riseTime},
    };
    GoalEnvelope envelope;
    for (const Goal& goal : goals) {
        for (const auto& [key, member] : drawn) {
            if (!goal.atLeast && goal.key == key) {
                envelope.*member = goal.limit;
            }
        }
    }
    return envelope;
}

std::vector<StepMark> StepMarks(const QRect& plot, const ChartScale& x, const ChartScale& y,
                                const StepMetrics& m, const QFontMetrics& font,
                                std::vector<std::vector<PlotPoint>> curves)
{
    std::vector<StepMark> marks;
    if (m.riseStart && m.riseTime) {
        const double way = m.Reference() - m.initial;
        const double times[] = {*m.riseStart, *m.riseStart + *m.riseTime};
        const double fractions[] = {0.1, 0.9};
        const char* texts[] = {"10 %", "90 %"};
        for (int i = 0; i < 2; ++i) {
            marks.push_back({StepMark::Kind::Rise,
                             {x.Map(m.stepTime + times[i]), y.Map(m.initial + fractions[i] * way)},
                             texts[i],
                             std::nullopt});
        }
    }
    if (m.overshoot && *m.overshoot > 0.0) {
        marks.push_back({StepMark::Kind::Peak,
                         {x.Map(m.stepTime + m.peakTime), y.Map(m.peakValue)},
                         "peak",
                         std::nullopt});
    }
    std::erase_if(marks, [&](const StepMark& mark) {
        return !plot.contains(
            QPoint(int(std::lround(mark.point.x)), int(std::lround(mark.point.y))));
    });
    for (const StepMark& mark : marks) {
        const PlotPoint p = mark.point;
        curves.push_back(
            Outline({p.x - kMarkRadius, p.y - kMarkRadius, p.x + kMarkRadius, p.y + kMarkRadius}));
    }
    const PlotBox inside{double(plot.left()), double(plot.top()), double(plot.right()),
                         double(plot.bottom())};
    for (StepMark& mark : marks) {
        mark.box = ClearPlace(mark.point, font.horizontalAdvance(mark.text) + 2, font.height(),
                              curves, inside, kMarkRadius + 2);
        if (mark.box) {
            curves.push_back(Outline(*mark.box));
        }
    }
    return marks;
}

void PaintStepFigures(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const StepMetrics& m, LabelCache& labels,
                      const std::vector<std::vector<PlotPoint>>& curves)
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
    for (const StepMark& mark : StepMarks(plot, x, y, m, painter.fontMetrics(), curves)) {
        const QPointF point(mark.point.x, mark.point.y);
        const bool peak = mark.kind == StepMark::Kind::Peak;
        painter.setPen(peak ? QPen(QColor(0xC0, 0x00, 0x00), 1.5)
                            : QPen(QColor(0x30, 0x50, 0xC0), 1.5));
        if (peak) {
            painter.drawEllipse(point, 4, 4);
        } else {
            painter.drawRect(QRectF(point - QPointF(3, 3), QSizeF(6, 6)));
        }
        if (mark.box) {
            const PlotBox& b = *mark.box;
            labels.Draw(painter,
                        QRect(QPoint(int(std::floor(b.left)), int(std::floor(b.top))),
                              QPoint(int(std::ceil(b.right)), int(std::ceil(b.bottom)))),
                        Qt::AlignCenter, mark.text);
        }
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
