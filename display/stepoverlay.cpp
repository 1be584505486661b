/*
 * Turns a step's metrics and goals into marks, forbidden regions and strokes on a trend plot. The
 * goals are first reduced to four optional limits, which together with the metrics become
 * rectangles in model time and angle. The shading and the warning strokes both take those
 * rectangles as input, so they agree on what is forbidden. The marks take a separate path: they
 * are placed in pixels together with their labels, then drawn over the settling band. The
 * functions keep no state between calls beyond the label cache that the caller passes in.
 */
#include "display/stepoverlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/markerlayout.h"
#include "display/textcolours.h"

namespace pidmodel {
namespace {

constexpr double kMarkRadius = 4.0;  // px: a mark's half width, its pen included

// The outline of `box`, as a curve a later label must not cross.
std::vector<PlotPoint> Outline(const PlotBox& box)
{
    // The first corner is repeated to close the polyline; without it the left edge would be no
    // obstacle.
    return {{box.left, box.top},
            {box.right, box.top},
            {box.right, box.bottom},
            {box.left, box.bottom},
            {box.left, box.top}};
}

}  // namespace

GoalEnvelope EnvelopeOf(std::span<const Goal> goals)
{
    // Ties each drawn figure's key to the field that holds its limit. A goal whose key is not in
    // this table leaves the envelope unchanged.
    const std::pair<std::string_view, std::optional<double> GoalEnvelope::*> drawn[] = {
        {figure::kOvershoot, &GoalEnvelope::overshootPercent},
        {figure::kSettlingTime, &GoalEnvelope::settlingTime},
        {figure::kRiseTime, &GoalEnvelope::riseTime},
        {kImpliedTargetKey, &GoalEnvelope::steadyStateError},
    };
    GoalEnvelope envelope;
    for (const Goal& goal : goals) {
        for (const auto& [key, member] : drawn) {
            // Where two upper limits share a key the later one wins, not the stricter: overshoot
            // limits of 5 and then 10 leave 10.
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
    // Both points need both figures: a step that has not yet completed its rise gets neither mark.
    if (m.riseStart && m.riseTime) {
        // Signed, so the same fractions serve a step down: from 1 to 0 the way is -1 and the 10 %
        // point lies at 0.9.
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
    // Marks off the plot go before obstacles are gathered, so that none of them claims space or
    // gets a label.
    std::erase_if(marks, [&](const StepMark& mark) {
        return !plot.contains(
            QPoint(int(std::lround(mark.point.x)), int(std::lround(mark.point.y))));
    });
    // Every mark becomes an obstacle before the first label is placed; otherwise the first label
    // could cover a mark that comes later.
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
        // A placed label is an obstacle for the labels after it, so the order of the marks decides
        // which label gets the first choice of place.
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
        // A step that began before the view starts its band at the plot's left edge.
        const double from = std::max(x.Map(m.stepTime), double(plot.left()));
        const QRectF strip(QPointF(from, y.Map(*m.finalValue + band)),
                           QPointF(plot.right(), y.Map(*m.finalValue - band)));
        painter.fillRect(strip.normalized() & QRectF(plot), QColor(0x30, 0xA0, 0x30, 0x40));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // The labels are measured with the painter's current font, so the caller sets the font before
    // this call.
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
        // The box is rounded outwards to whole pixels, so that the text never gets less room than
        // was measured: 10.4 to 50.2 becomes 10 to 51.
        if (mark.box) {
            const PlotBox& b = *mark.box;
            labels.Draw(painter,
                        QRect(QPoint(int(std::floor(b.left)), int(std::floor(b.top))),
                              QPoint(int(std::ceil(b.right)), int(std::ceil(b.bottom)))),
                        Qt::AlignCenter, mark.text);
        }
    }
    // The hint is switched off, not put back to its earlier value; the pen and brush also stay as
    // last set here.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

std::vector<GoalRegion> RegionsOf(const StepMetrics& m, const GoalEnvelope& goals, double end)
{
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    const double reference = m.Reference();
    const double way = reference - m.initial;
    // The direction decides which side of a level is forbidden, and the two helpers below mirror
    // their regions by it.
    const bool up = way >= 0.0;
    // Beyond `level` in the step's direction, or short of it.
    const auto beyond = [&](std::string_view key, double from, double to, double level) {
        return up ? GoalRegion{key, from, to, level, kOpen}
                  : GoalRegion{key, from, to, -kOpen, level};
    };
    const auto shortOf = [&](std::string_view key, double from, double to, double level) {
        return up ? GoalRegion{key, from, to, -kOpen, level}
                  : GoalRegion{key, from, to, level, kOpen};
    };
    std::vector<GoalRegion> regions;
    // Without a way to go, a percentage of it or a band about it has no extent, so no goal is
    // drawn, the steady-state one included.
    if (way == 0.0) {
        return regions;
    }
    // With a limit of 10 %, a step from 0 to 1 forbids angles above 1.1, and a step from 1 to 0
    // those below -0.1.
    if (goals.overshootPercent) {
        regions.push_back(beyond(figure::kOvershoot, m.stepTime, end,
                                 reference + way * *goals.overshootPercent / 100.0));
    }
    if (goals.settlingTime) {
        const double band = std::abs(way) * kSettlingBand;
        const double from = m.stepTime + *goals.settlingTime;
        regions.push_back({figure::kSettlingTime, from, end, reference + band, kOpen});
        regions.push_back({figure::kSettlingTime, from, end, -kOpen, reference - band});
    }
    // Take a step at 10 s that passes 10 % after 0.1 s, with a limit of 0.5 s: the deadline is
    // 10.6 s. A rise of 0.8 s forbids 10.6 to 10.9 s; one of 0.3 s ends at 10.4 s, before the
    // deadline, and adds no region.
    if (goals.riseTime) {
        const double deadline = m.stepTime + m.riseStart.value_or(0.0) + *goals.riseTime;
        const double passed =
            m.riseStart && m.riseTime ? m.stepTime + *m.riseStart + *m.riseTime : end;
        if (passed > deadline) {
            regions.push_back(shortOf(figure::kRiseTime, deadline, passed, m.initial + 0.9 * way));
        }
    }
    // Measured against the target, not the reference: an output at rest away from its target must
    // still show as an error.
    const double step = std::abs(m.target - m.initial);
    const double allowed = goals.steadyStateError.value_or(kSettlingBand * step);
    // Shortly after a step the hold would reach back before it, so the region starts no earlier
    // than the step.
    const double rest = std::max(m.stepTime, end - kSettledHold);
    regions.push_back({kImpliedTargetKey, rest, end, m.target + allowed, kOpen});
    regions.push_back({kImpliedTargetKey, rest, end, -kOpen, m.target - allowed});
    return regions;
}

void PaintGoalEnvelope(QPainter& painter, const QRect& plot, const ChartScale& x,
                       const ChartScale& y, const std::vector<GoalRegion>& regions,
                       LabelCache& labels)
{
    const QRectF area(plot);
    // An open end becomes the plot's edge, as infinity has no pixel. A region wholly outside the
    // plot gives an empty box, which both loops below skip.
    const auto pixels = [&](const GoalRegion& r) {
        const double top = std::isfinite(r.high) ? y.Map(r.high) : double(plot.top());
        const double bottom = std::isfinite(r.low) ? y.Map(r.low) : double(plot.bottom());
        return QRectF(QPointF(x.Map(r.from), top), QPointF(x.Map(r.to), bottom)).normalized() &
               area;
    };
    // The regions' union is tinted once, however many overlap, so that the
    // curve and the grid under them stay readable.
    QPainterPath forbidden;
    // The default odd-even rule would leave a patch covered by two regions without any tint.
    forbidden.setFillRule(Qt::WindingFill);  // their union, each pixel tinted once
    for (const GoalRegion& region : regions) {
        if (const QRectF box = pixels(region); !box.isEmpty()) {
            forbidden.addRect(box);
        }
    }
    // `fromRgba` keeps the tint's alpha; a `QColor` built straight from the number would be opaque
    // and hide the curves.
    painter.fillPath(forbidden, QColor::fromRgba(ground::kRegionTint));
    for (const GoalRegion& region : regions) {
        const QRectF box = pixels(region);
        if (box.isEmpty()) {
            continue;
        }
        painter.setPen(QPen(QColor(0xC0, 0x50, 0x30), 1, Qt::DashLine));
        // The limit's own edge: the side that faces the allowed values.
        const double edge = std::isfinite(region.low) ? box.bottom() : box.top();
        // Pixel rows grow downwards, so a region with a finite low has its limit at the box's
        // bottom edge, and one open below at its top.
        painter.drawLine(QPointF(box.left(), edge), QPointF(box.right(), edge));
        painter.setPen(QColor(textcolour::kRegionNote));
        // The settling goal has a region on each side of its band; only the upper one carries the
        // note, so that it is not written twice.
        if (region.key == figure::kSettlingTime && std::isfinite(region.low)) {
            labels.Draw(painter, QRect(ToPixel(box.left()) + 3, plot.bottom() - 16, 120, 14),
                        Qt::AlignLeft | Qt::AlignTop, "settled by here");
        } else if (region.key == figure::kRiseTime) {
            // This note sits 14 px above the settling one, its own height, so the two stay apart
            // even where both deadlines are close.
            labels.Draw(painter, QRect(ToPixel(box.left()) + 3, plot.bottom() - 30, 120, 14),
                        Qt::AlignLeft | Qt::AlignTop, "risen by here");
        }
    }
}

void PaintBrokenGoals(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const std::vector<GoalRegion>& regions,
                      std::span<const double> times, std::span<const float> angles)
{
    const auto broken = [&](std::size_t i) {
        return std::any_of(regions.begin(), regions.end(),
                           [&](const GoalRegion& r) { return r.Holds(times[i], angles[i]); });
    };
    // The clip and the pen are for this curve alone; `restore` gives the caller its own back.
    painter.save();
    painter.setClipRect(plot);
    painter.setPen(QPen(QColor(0xE0, 0x20, 0x10), 2.5));
    // A segment is drawn if either end is forbidden, so a single forbidden sample still shows, as
    // the segments on both sides of it. The loop stops at the shorter span, and fewer than two
    // samples draw nothing.
    for (std::size_t i = 1; i < times.size() && i < angles.size(); ++i) {
        if (broken(i) || broken(i - 1)) {
            painter.drawLine(QPointF(x.Map(times[i - 1]), y.Map(angles[i - 1])),
                             QPointF(x.Map(times[i]), y.Map(angles[i])));
        }
    }
    painter.restore();
}

}  // namespace pidmodel
