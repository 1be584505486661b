/*
 * Paints the trend chart from a computed layout, in pieces that can be redrawn separately.
 * PaintInteriors covers the two plots' insides, whole or for a strip of columns, and PaintSurround
 * covers the rest of the area, whole or within a region; they clip to complementary regions, so
 * neither wipes what the other drew. Samples reach the screen through SeriesLine, which maps them
 * to pixels, PartsInPlot, which clips and thins them, and PaintCurves. Grid lines and dash
 * patterns are placed by model time and not by the strip, so a strip drawn later joins up with
 * what is already there.
 */
#include "display/trendchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/markerlayout.h"
#include "display/pixel.h"
#include "display/polylineclip.h"
#include "display/textcolours.h"
#include "display/trendchartparts.h"

// The trend chart's scene: each part of a frame painted.
namespace pidmodel {

using namespace trendchart;

// The markers come after both interiors because each interior starts by filling itself white,
// which would erase them. They are clipped to the two insides; the stretch of a marker line
// between the plots belongs to PaintSurround.
void TrendChart::PaintInteriors(QPainter& painter, const Layout& layout,
                                std::optional<std::pair<double, double>> strip) const
{
    PaintInterior(painter, layout, layout.top, strip);
    PaintInterior(painter, layout, layout.bottom, strip);
    painter.save();
    QRegion inside = QRegion(layout.top.Interior()) + QRegion(layout.bottom.Interior());
    if (strip) {
        const QRect area = layout.top.rect.united(layout.bottom.rect);
        // Widens the strip to whole pixel columns. QRect counts its right column as inside, hence
        // the - 1: a strip from 100.5 to 120.25 gives columns 100 to 120.
        const int left = static_cast<int>(std::floor(strip->first));
        const int right = static_cast<int>(std::ceil(strip->second)) - 1;
        inside &= QRegion(QRect(QPoint(left, area.top()), QPoint(right, area.bottom())));
    }
    painter.setClipRegion(inside, Qt::IntersectClip);
    PaintMarkers(painter, layout, true, false);
    painter.restore();
}

// With a strip, both the painted rectangle and the range of samples shrink to it, while the scales
// stay those of the full layout, so that the new columns line up with their neighbours. Painting
// runs from back to front: white, time grid, value grid, limit band, ghosts, curves. A plot
// without an axis gets only its background and time grid.
void TrendChart::PaintInterior(QPainter& painter, const Layout& layout, const Plot& plot,
                               std::optional<std::pair<double, double>> strip) const
{
    TrendView view = layout.view;
    QRectF inside(plot.Interior());
    if (strip) {
        inside.setLeft(std::max(inside.left(), strip->first));
        inside.setRight(std::min(inside.right(), strip->second));
        // Its curves from the sample before the strip's overlap.
        const double from = view.low + (strip->first - kStripOverlap - plot.rect.left()) *
                                           (view.high - view.low) /
                                           std::max(plot.rect.right() - plot.rect.left(), 1);
        // Steps back one sample so that the segment entering the strip from the left is drawn too,
        // but never before the view's own first sample. With view.first at 200, a found index of
        // 500 becomes 499, and 200 stays 200.
        std::size_t first = recorder_.FirstAtOrAfter(from);
        first = first > view.first ? first - 1 : view.first;
        view.first = std::max(view.first, first);
    }
    if (inside.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(inside, Qt::IntersectClip);
    painter.fillRect(inside, Qt::white);
    // The aligned rectangle is the smallest whole-pixel one containing the strip, so a grid line
    // on a partly covered edge column still counts as touched.
    const QRegion insideRegion(inside.toAlignedRect());
    PaintTimeGrid(painter, plot.rect, layout, true, strip ? &insideRegion : nullptr);
    if (plot.axis) {
        // Only the left end of the lines moves, to the strip's first column. The rows come from
        // plot.y and are the same as in a whole painting.
        PaintValueGrid(
            painter,
            plot.rect.adjusted(ToPixel(std::floor(inside.left())) - plot.rect.left(), 0, 0, 0),
            *plot.axis, plot.y, true);
        if (!plot.angle && voltageLimit_) {
            PaintLimit(painter, plot.rect, plot.y, layout.dashOrigin);
        }
        if (plot.angle && !view.byTick) {
            PaintGhosts(painter, plot.rect, plot.x, plot.y);
        }
        // Curves prepared with the layout serve a whole painting. A strip, or a layout without
        // prepared curves, builds its own from the narrowed view, one entry per series in series
        // order, because PaintCurves pairs the two lists by index.
        if (!strip && !plot.curves.empty()) {
            PaintCurves(painter, plot, plot.curves, layout.dashOrigin, strip);
        } else {
            std::vector<SeriesParts> parts;
            for (const Series* s : plot.series) {
                parts.push_back(PartsInPlot(plot.rect, SeriesLine(view, plot.x, plot.y, *s)));
            }
            PaintCurves(painter, plot, parts, layout.dashOrigin, strip);
        }
    }
    painter.restore();
}

// Takes the area minus both interiors, so the curves are left untouched. Without `only` all of it
// is painted in one pass; otherwise each rectangle of the overlap is painted in a pass of its own.
void TrendChart::PaintSurround(QPainter& painter, const QRect& area, const Layout& layout,
                               const QRegion* only) const
{
    QRegion around(area);
    around -= QRegion(layout.top.Interior());
    around -= QRegion(layout.bottom.Interior());
    if (!only) {
        PaintSurroundWithin(painter, area, layout, around, nullptr);
        return;
    }
    // Rectangle by rectangle: Qt strokes and fills within one rectangle
    // fast, within many span by span.
    for (const QRect& part : around&* only) {
        PaintSurroundWithin(painter, area, layout, QRegion(part), &part);
    }
}

// With `part` set, `clip` must be that same rectangle: it limits the pixels and also lets labels
// and legends that do not touch it be skipped. A null `part` draws every label and relies on the
// clip alone.
void TrendChart::PaintSurroundWithin(QPainter& painter, const QRect& area, const Layout& layout,
                                     const QRegion& clip, const QRect* part) const
{
    const QRegion* within = part != nullptr ? &clip : nullptr;
    painter.save();
    painter.setClipRegion(clip, Qt::IntersectClip);
    painter.fillRect(part != nullptr ? *part : area, Qt::white);
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        PaintFrame(painter, plot->rect, plot->angle);
        if (plot->axis) {
            PaintValueGrid(painter, plot->rect, *plot->axis, plot->y, false, within);
        }
    }
    PaintTimeGrid(painter, layout.bottom.rect, layout, false, within);
    // The marker lines run through both plots, but the clip leaves only what lies outside the
    // interiors, such as the gap between the plots.
    PaintMarkers(painter, layout, true, false);
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        // A legend lies in the row above its plot.
        if (!within || within->intersects(QRect(area.left(), plot->rect.top() - kTopMargin,
                                                area.width(), kTopMargin))) {
            PaintLegend(painter, plot->rect, plot->series,
                        plot->angle && !layout.view.byTick ? GhostLegend(layout.view) : QString());
        }
    }
    painter.restore();
}

// Collects the samples in view from the step onwards, since earlier ones are not judged against
// the goals. The two lists grow together, so times[i] belongs to angles[i]. `metrics_` is read for
// each sample and must be set whenever there are samples in view.
void TrendChart::PaintBrokenGoalsInView(QPainter& painter, const QRect& plot, const ChartScale& x,
                                        const ChartScale& y,
                                        const std::vector<GoalRegion>& regions) const
{
    const auto [first, last] = SamplesInView();
    std::vector<double> times;
    std::vector<float> angles;
    for (std::size_t i = first; i < last; ++i) {
        if (recorder_[i].time >= metrics_->stepTime) {
            times.push_back(recorder_[i].time);
            angles.push_back(recorder_[i].Angle);
        }
    }
    PaintBrokenGoals(painter, plot, x, y, regions, times, angles);
}

// Does one of two jobs per call: grid lines inside the plot, or value labels in the left margin.
// It turns antialiasing off and leaves the pen changed, so callers wrap it in save and restore.
void TrendChart::PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                                const ChartScale& y, bool lines, const QRegion* within) const
{
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Both ends are included: 5 intervals give 6 ticks.
    for (int i = 0; i <= axis.intervals; ++i) {
        const double value = axis.TickValue(i);
        const int row = ToPixel(y.Map(value));
        if (lines) {
            painter.setPen(grid);
            painter.drawLine(plot.left(), row, plot.right(), row);
        } else if (const QRect box(plot.left() - kLeftMargin, row - 8, kLeftMargin - 6, 16);
                   !within || within->intersects(box)) {
            painter.setPen(QColor(textcolour::kTick));
            labels_.Draw(painter, box, Qt::AlignRight | Qt::AlignVCenter,
                         ValueLabel(value, axis.labelDigits));
        }
    }
}

// The result can be empty, and then neither grid lines nor time labels are drawn.
std::optional<double> TrendChart::TimeStep(const TrendView& view) const
{
    // The step of the span as set: the bounds' rounding must not change it.
    return NiceStep(view.byTick ? view.high - view.low : span_, kTimeIntervals);
}

std::vector<TrendChart::TimeLine> TrendChart::TimeGrid(const Layout& layout) const
{
    const TrendView& view = layout.view;
    const std::optional<double> step = TimeStep(view);
    if (!step) {
        return {};
    }
    // Both bounds are small multiples of the step from a whole number of
    // steps: the view is never farther from 0 than a bounded number of spans.
    const double first = std::ceil(view.low / *step);
    const double count = std::floor(view.high / *step) - first;
    std::vector<TimeLine> grid;
    for (int i = 0; i <= std::min(count, double{kMostIntervals}); ++i) {
        // Multiplied afresh for each line instead of adding up steps, so rounding errors do not
        // accumulate along the grid.
        const double value = (first + i) * *step;
        grid.push_back({value, layout.Column(value)});
    }
    return grid;
}

QRect TrendChart::TimeLabelBox(const QRect& plot, double column)
{
    return {ToPixel(column) - kTimeLabelWidth / 2, plot.bottom() + 4, kTimeLabelWidth, 16};
}

void TrendChart::PaintTimeGrid(QPainter& painter, const QRect& plot, const Layout& layout,
                               bool lines, const QRegion* within) const
{
    const TrendView& view = layout.view;
    const std::optional<double> step = TimeStep(view);
    if (!step) {
        return;
    }
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int decimals = DecimalsFor(*step);
    for (const auto& [value, column] : TimeGrid(layout)) {
        if (lines) {
            // The test is three pixels wide because the column is fractional and the drawn line
            // may land beside the rounded one.
            if (!within ||
                within->intersects(QRect(ToPixel(column) - 1, plot.top(), 3, plot.height()))) {
                painter.setPen(grid);
                painter.drawLine(QPointF(column, plot.top()), QPointF(column, plot.bottom()));
            }
        } else if (const QRect box = TimeLabelBox(plot, column);
                   !within || within->intersects(box)) {
            painter.setPen(QColor(textcolour::kTick));
            labels_.Draw(painter, box, Qt::AlignCenter,
                         QString::number(value, 'f', decimals) + (view.byTick ? "" : " s"));
        }
    }
    // Tick labels carry no unit of their own, so the word stands once at the right end. It is not
    // tested against `within`; the painter's clip confines it.
    if (!lines && view.byTick) {
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(plot.right() - 80, plot.bottom() + 4, 80, 16),
                     Qt::AlignRight | Qt::AlignTop, "ticks");
    }
}

void TrendChart::PaintFrame(QPainter& painter, const QRect& plot, bool anglePlot) const
{
    painter.setPen(Qt::gray);
    painter.drawRect(plot);
    painter.setPen(Qt::black);
    labels_.Draw(painter, QRect(plot.left() - kLeftMargin, plot.top() - kTopMargin + 2, 200, 16),
                 Qt::AlignLeft | Qt::AlignTop, anglePlot ? "rad" : "V");
}

// Clips before thinning, so points outside the plot cost nothing further. Each clipped piece is
// thinned by itself, so separate pieces are never joined across a gap.
TrendChart::SeriesParts TrendChart::PartsInPlot(const QRect& plot,
                                                const std::vector<PlotPoint>& points)
{
    const PlotBox box{double(plot.left()), double(plot.top()), double(plot.right()),
                      double(plot.bottom())};
    std::vector<std::vector<PlotPoint>> parts;
    for (const std::vector<PlotPoint>& clipped : ClipPolyline(points, box)) {
        parts.push_back(Decimated(clipped));
    }
    return parts;
}

void TrendChart::DrawClipped(QPainter& painter, const QRect& plot,
                             const std::vector<PlotPoint>& points)
{
    DrawParts(painter, PartsInPlot(plot, points));
}

// Each part must hold at least one point, as its ends are read, and the caller's pen is put back
// afterwards.
void TrendChart::DrawParts(QPainter& painter, const SeriesParts& parts)
{
    const QPen pen = painter.pen();
    for (const std::vector<PlotPoint>& part : parts) {
        const QPolygonF line = PolygonOf(part);
        // A curve of more points than columns is a band: a hairline draws
        // it alike, where a wide pen's stroker would take many frames.
        const double columns = std::abs(part.back().x - part.front().x) + 1;
        QPen thin = pen;
        // A part from x = 100 to 199 spans 100 columns, so more than 150 points switch it to width
        // 0, which Qt draws as a one-pixel line at any scale.
        if (double(part.size()) > 1.5 * columns) {
            thin.setWidthF(0);
        }
        painter.setPen(thin);
        painter.drawPolyline(line);
    }
    painter.setPen(pen);
}

// Turns the samples from view.first up to, but not including, view.last into unclipped pixel
// points. `view.last` must not be below `view.first`, or the unsigned difference wraps.
std::vector<PlotPoint> TrendChart::SeriesLine(const TrendView& view, const ChartScale& x,
                                              const ChartScale& y, const Series& s) const
{
    std::vector<PlotPoint> line;
    line.reserve(std::min<std::size_t>(view.last - view.first, 1 << 20));
    // Inside a run of equal values only the run's ends are needed; a value
    // that is not finite breaks the curve.
    const TrendSample* previous = nullptr;
    recorder_.ForEach(view.first, view.last, [&](const TrendSample& sample) {
        const float value = sample.*s.value;
        if (!std::isfinite(value)) {
            // A NaN point marks the break. Clearing `previous` makes the next finite sample start
            // a new point instead of extending the run before the gap.
            line.push_back({std::nan(""), std::nan("")});
            previous = nullptr;
            return;
        }
        // The run must already have two points of equal height before its end is moved. For 3, 5,
        // 5, 5 the second 5 is added, since the point before the last is still at 3, and the third
        // only moves that end along. Without this test the start of the run would be dragged away
        // and the step would become a slope.
        const bool flat = previous != nullptr && previous->*s.value == value && line.size() > 1 &&
                          line[line.size() - 2].y == line.back().y;
        if (flat) {
            line.back().x = x.Raw(XOf(view, sample));
        } else {
            line.push_back({x.Raw(XOf(view, sample)), y.Raw(value)});
        }
        // The pointer is read in the next call, so the sample it refers to must still be there
        // then.
        previous = &sample;
    });
    return line;
}

// `parts` needs an entry for each series of the plot, in the same order. The clip is intersected
// with the one already set, so a strip's narrower clip still holds.
void TrendChart::PaintCurves(QPainter& painter, const Plot& plot,
                             const std::vector<SeriesParts>& parts, double dashOrigin,
                             std::optional<std::pair<double, double>> strip)
{
    painter.save();
    painter.setClipRect(plot.Interior(), Qt::IntersectClip);
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        const Series& s = *plot.series[i];
        painter.setPen(QPen(s.colour, plot.thin ? 0 : 1, s.style));
        if (s.style == Qt::SolidLine) {
            for (const std::vector<PlotPoint>& part : parts[i]) {
                painter.drawPolyline(PolygonOf(part));
            }
        } else {
            DrawDashedParts(painter, parts[i], dashOrigin, strip);
        }
    }
    painter.restore();
}

void TrendChart::DrawDashedParts(QPainter& painter, const SeriesParts& parts, double dashOrigin,
                                 std::optional<std::pair<double, double>> strip)
{
    // Each segment on its own, its pattern counted from where model time 0
    // lies: a strip drawn later continues the pattern of the whole.
    QPen pen = painter.pen();
    // Without a strip the bound is minus infinity, so no segment is skipped.
    const double from =
        strip ? strip->first - kStripOverlap : -std::numeric_limits<double>::infinity();
    for (const std::vector<PlotPoint>& part : parts) {
        for (std::size_t i = 1; i < part.size(); ++i) {
            const PlotPoint& a = part[i - 1];
            const PlotPoint& b = part[i];
            // Only segments lying wholly left of the bound are dropped; one that crosses it is
            // drawn in full and cut by the clip.
            if (std::max(a.x, b.x) < from) {
                continue;
            }
            pen.setDashOffset(DashOffsetAt(pen, a.x, dashOrigin));
            painter.setPen(pen);
            painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        }
    }
}

// Fills the row from right to left, ghosts first and then the series backwards, so that the series
// read in their own order from left to right.
void TrendChart::PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series,
                             const QString& ghosts) const
{
    const int row = plot.top() - 8;
    int left = plot.right();
    if (!ghosts.isEmpty()) {
        const int textWidth = labels_.Width(painter, ghosts);
        left -= textWidth + 26;
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80, 0x90), 2.5));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, ghosts);
    }
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const int textWidth = labels_.Width(painter, (*it)->name);
        // The 26 pixels are 16 of line, 4 of gap, 4 of slack in the text box and 2 before the next
        // entry. With left at 500 and a text 40 wide, the entry starts at 434 and its text at 454.
        left -= textWidth + 26;
        painter.setPen(QPen((*it)->colour, 2, (*it)->style));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, (*it)->name);
    }
}

// Needs `voltageLimit_` set; PaintInterior checks that before calling.
void TrendChart::PaintLimit(QPainter& painter, const QRect& plot, const ChartScale& y,
                            double dashOrigin) const
{
    const double limit = *voltageLimit_;
    const QRectF band(QPointF(plot.left(), y.Map(limit)), QPointF(plot.right(), y.Map(-limit)));
    // Cutting the band to the plot means that limits beyond the scale tint the whole plot and
    // nothing outside it.
    painter.fillRect(band.normalized() & QRectF(plot), QColor::fromRgba(ground::kLimitTint));
    // Its dashes counted from model time 0, as the curves' are: they keep
    // their place as the view scrolls.
    QPen dashes(QColor(0xC0, 0x50, 0x20), 1, Qt::DashLine);
    dashes.setDashOffset(DashOffsetAt(dashes, plot.left(), dashOrigin));
    painter.setPen(dashes);
    for (const double level : {limit, -limit}) {
        const int row = ToPixel(y.Map(level));
        painter.drawLine(plot.left(), row, plot.right(), row);
    }
}

// Needs `voltageLimit_` set, as it is read unchecked. The text hangs just below the upper limit's
// line, its number cut to four significant digits: 12.3456 reads 12.35.
void TrendChart::PaintLimitLabel(QPainter& painter, const QRect& plot, const ChartScale& y) const
{
    const double limit = *voltageLimit_;
    painter.setPen(QColor(textcolour::kRegionNote));
    labels_.Draw(painter, QRect(plot.left() + 4, ToPixel(y.Map(limit)) + 1, 160, 14),
                 Qt::AlignLeft | Qt::AlignTop,
                 limitUnnamed_ ? QString("limit \u00B1 the motor's DC voltage")
                               : QString("limit \u00B1%1 V").arg(limit, 0, 'g', 4));
}

void TrendChart::PaintNote(QPainter& painter, const QRect& plot, const QString& note) const
{
    if (note.isEmpty()) {
        return;
    }
    const QRect box = plot.adjusted(8, 8, -8, -8);
    // Measured with the same box, flags and font as the drawing below, so the backing fits the
    // wrapped text. It is filled first, or it would cover the note.
    const QRect text = painter.fontMetrics().boundingRect(
        box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
    painter.fillRect(text.adjusted(-4, -2, 4, 2), QColor(ground::kNoteBox));
    painter.setPen(QColor(textcolour::kNote));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
}

// `lines` and `labelled` choose what is drawn, so lines and labels can be painted in separate
// passes. The column, label and width lists are filled side by side and share one index per group
// of markers.
void TrendChart::PaintMarkers(QPainter& painter, const Layout& layout, bool lines,
                              bool labelled) const
{
    constexpr int kLabelRows = 4;
    constexpr int kRowHeight = 14;
    const TrendView& view = layout.view;
    const QRect& top = layout.top.rect;
    const std::vector<TrendMarker>& markers = recorder_.markers();
    // Markers made between the same two ticks share one line and one label.
    std::vector<double> columns;
    std::vector<int> at;
    std::vector<int> widths;
    QStringList labels;
    // The inner loop moves i past the whole group before anything can skip it, so the outer loop
    // always advances. Equal ticks must be adjacent: ticks 5, 5, 9 make two groups.
    for (std::size_t i = 0; i < markers.size();) {
        const std::size_t begin = i;
        const TrendMarker& first = markers[i];
        while (i < markers.size() && markers[i].tick == first.tick) {
            ++i;
        }
        const double time = view.byTick ? double(first.tick) : first.time;
        if (time < view.low || (!view.byTick && first.tick < view.markersFrom)) {
            continue;
        }
        // Markers left of the view were skipped above, but one beyond the right edge is held at
        // that edge.
        columns.push_back(std::min(layout.Column(time), top.right() + 0.25));
        at.push_back(ToPixel(columns.back()));
        if (labelled) {
            QStringList same;
            for (std::size_t k = begin; k < i; ++k) {
                same << QString::fromStdString(markers[k].label);
            }
            labels << same.join(", ");
            widths.push_back(painter.fontMetrics().horizontalAdvance(labels.back()) + 4);
        }
    }
    // Widths exist only when labels are wanted, so places are worked out only then.
    const std::vector<LabelPlace> places =
        labelled ? PlaceLabels(at, widths, top.left() + 1, top.right() - 1, kLabelRows)
                 : std::vector<LabelPlace>();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (lines) {
            painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
            painter.drawLine(QPointF(columns[i], top.top()),
                             QPointF(columns[i], layout.bottom.rect.bottom()));
        }
        // A label that was given no place is left out, while its line is still drawn.
        if (labelled && places[i].shown) {
            painter.setPen(QColor(0x40, 0x40, 0x40));
            labels_.Draw(painter,
                         QRect(places[i].left, top.top() + 2 + places[i].row * kRowHeight,
                               widths[i], kRowHeight),
                         Qt::AlignLeft | Qt::AlignTop, labels[static_cast<int>(i)]);
        }
    }
}

}  // namespace pidmodel
