/*
 * Lays out and paints the trend as two stacked plots, angle above voltage, on one shared time
 * axis. Each painting or lookup first builds a layout: the view, then for each plot its series,
 * value range, axis and scales, in that order, since each step feeds the next. The painting steps
 * then read that layout and work nothing out twice. Ranges of samples are kept from frame to
 * frame, and incremental painting is handed to a separate layer object. Values that are not
 * finite, or an axis that cannot be fitted, end up as a note on the plot.
 */
#include "display/trendchart.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "display/markerlayout.h"
#include "display/paintextents.h"
#include "display/pixel.h"
#include "display/polylineclip.h"
#include "display/slidingpicture.h"
#include "display/trendchartparts.h"
#include "display/trendlayer.h"

namespace pidmodel {

using namespace trendchart;

TrendChart::TrendChart(const TrendRecorder& recorder)
    : recorder_(recorder), layer_(std::make_unique<TrendLayer>(*this))
{
}

// Defined here because destroying the `unique_ptr` needs the complete `TrendLayer`, which this
// file includes.
TrendChart::~TrendChart() = default;

void TrendChart::ForgetLabels()
{
    labels_.Clear();
    layer_->Forget();
}

void TrendChart::SetCursor(std::optional<std::size_t> index)
{
    // An index past the last sample clears the cursor rather than moving it to the nearest one.
    cursor_ = index && *index < recorder_.size() ? index : std::nullopt;
}

// Inverts the time scale of the layout. With a view from 10 to 20 s and a plot from column 50 to
// 550, column 300 gives 15 s. The layout is made at ratio 1, so on a denser screen its left edge
// can differ from the painted one by less than a logical pixel.
std::optional<std::size_t> TrendChart::SampleAt(int column, const QRect& area) const
{
    const Layout layout = LayoutOf(area, 1.0);
    const TrendView& view = layout.view;
    const QRect& plot = layout.top.rect;
    const double x = view.low + (view.high - view.low) * (column - plot.left()) /
                                    std::max(plot.right() - plot.left(), 1);
    return NearestSample(recorder_, view, x);
}

void TrendChart::SetLoopView(bool measured, std::optional<float> voltageLimit, bool limitUnnamed)
{
    showMeasured_ = measured;
    voltageLimit_ = voltageLimit;
    limitUnnamed_ = limitUnnamed;
}

std::pair<std::size_t, std::size_t> TrendChart::SamplesInView() const
{
    // This is the view before `PlotView` rounds it to pixels, as no plot rectangle is known here.
    const TrendView view = View();
    return {view.first, view.last};
}

// Moves the view's start up to a whole multiple of the time one device pixel covers, so that
// successive frames differ by whole pixels. With 10 s over 500 pixels a pixel is 0.02 s, and a
// start at 3.013 s becomes 3.02 s. The end moves with it, which keeps the span exact.
TrendView TrendChart::PlotView(const QRect& plot, double pixelRatio) const
{
    TrendView view = View();
    const double pixels = (plot.right() - plot.left()) * pixelRatio;
    // Written as a negation so that a width that is not a number is refused too. A view by tick is
    // left as it is, since the span is in seconds.
    if (view.byTick || !(pixels > 0.0)) {
        return view;
    }
    const double span = span_;
    const double perPixel = span / pixels;
    const double low = std::ceil(view.low / perPixel) * perPixel;
    // A zero span, or a start too large for the division, gives no usable multiple; the view is
    // then used unrounded.
    if (!std::isfinite(low) || low < view.low - perPixel) {
        return view;
    }
    view.low = low;
    view.high = low + span;
    // From the sample before the left edge, so that each curve runs to it.
    view.first = recorder_.FirstAtOrAfter(low);
    // The step back stops at `ForwardFrom`, so that the curve is never joined to a sample before
    // it.
    if (view.first > recorder_.ForwardFrom()) {
        --view.first;
    }
    return view;
}

TrendChart::Layout TrendChart::LayoutOf(const QRect& area, double pixelRatio) const
{
    Layout layout;
    layout.pixelRatio = pixelRatio;
    const int plotsHeight = area.height() - kTopMargin - kGap - kBottomMargin;
    const int left = area.left() + kLeftMargin;
    const int width = area.width() - kLeftMargin - kRightMargin;
    // The top plot takes three fifths, rounded down, and the bottom one the remainder, so no row
    // is lost to rounding: 301 rows split into 180 and 121.
    layout.top.rect = QRect(left, area.top() + kTopMargin, width, plotsHeight * 3 / 5);
    layout.bottom.rect =
        QRect(left, layout.top.rect.bottom() + kGap, width, plotsHeight - layout.top.rect.height());
    // Must be set before the loop, which chooses the series and the range by it.
    layout.bottom.angle = false;
    layout.view = PlotView(layout.top.rect, pixelRatio);
    const TrendView& view = layout.view;
    for (Plot* plot : {&layout.top, &layout.bottom}) {
        const QRect& rect = plot->rect;
        plot->series = SeriesOf(plot->angle);
        plot->x = ChartScale{view.low, view.high, double(rect.left()), double(rect.right())};
        plot->range = RangeOf(view, plot->series, plot->angle);
        plot->axis = ValueAxis(plot->range);
        // Without an axis the value scale stays unset, so whatever maps a value to a row has to
        // check the axis first.
        if (plot->axis) {
            // The low value maps to the rectangle's bottom, as pixel rows grow downwards.
            plot->y = ChartScale{plot->axis->low, plot->axis->high, double(rect.bottom()),
                                 double(rect.top())};
        }
        // A curve of more samples than 1.5 a column is a band: a hairline
        // draws it alike, where a wider pen's stroker would take long.
        plot->thin = double(view.last - view.first) > 1.5 * (rect.right() - rect.left() + 1);
        // The curves are kept only as obstacles for the step's labels. This condition matches the
        // one in `PaintOverlays`; were it narrower, labels would be placed across curves they do
        // not know of.
        if (plot->axis && plot->angle && !view.byTick && metrics_) {
            for (const Series* s : plot->series) {
                plot->curves.push_back(PartsInPlot(rect, SeriesLine(view, plot->x, plot->y, *s)));
            }
        }
    }
    layout.dashOrigin = layout.top.x.Raw(0.0);
    // Of the span as set, not of the view's bounds less their rounding: a
    // line at a round time keeps its pixel from frame to frame.
    const double pixels = (layout.top.rect.right() - layout.top.rect.left()) * pixelRatio;
    // In a view by tick the axis counts ticks, so the span in seconds does not apply there. The
    // lower bound keeps a plot without width from dividing by zero.
    layout.perPixel = (view.byTick ? view.high - view.low : span_) / std::max(pixels, 1e-9);
    return layout;
}

void TrendChart::Paint(QPainter& painter, const QRect& area) const
{
    const Layout layout = LayoutOf(area, painter.device()->devicePixelRatioF());
    // The surround first: a device that does not clip (an SVG) draws its
    // background over the insides, which then draw over it.
    PaintSurround(painter, area, layout);
    PaintInteriors(painter, layout, std::nullopt);
    PaintOverlays(painter, layout);
}

void TrendChart::PaintOverlays(QPainter& painter, const Layout& layout) const
{
    const TrendView& view = layout.view;
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        const bool angle = plot->angle;
        // The view's note concerns both plots but is put on the angle plot alone, so that it
        // appears once.
        QString note = angle && view.byTick ? ViewNote(view) + ' ' : QString();
        note += PlotNote(plot->range);
        if (plot->axis && !angle && voltageLimit_) {
            PaintLimitLabel(painter, plot->rect, plot->y);
        }
        // The step's figures are in model time and have no place on an axis that counts ticks.
        if (plot->axis && angle && !view.byTick && metrics_) {
            // The step's labels kept off the curves.
            SeriesParts curves;
            for (const SeriesParts& parts : plot->curves) {
                curves.insert(curves.end(), parts.begin(), parts.end());
            }
            PaintStepFigures(painter, plot->rect, plot->x, plot->y, *metrics_, labels_, curves);
            if (envelope_ && !envelopeNote_.isEmpty()) {
                note += envelopeNote_ + ' ';
            }
            if (envelope_ && recorder_.size() > 0) {
                // The regions end at the latest sample, not at the view's edge. They are worked
                // out once and passed to both painters, so the shading and the warning strokes
                // cannot disagree.
                const std::vector<GoalRegion> regions =
                    RegionsOf(*metrics_, *envelope_, recorder_[recorder_.size() - 1].time);
                PaintGoalEnvelope(painter, plot->rect, plot->x, plot->y, regions, labels_);
                if (!regions.empty()) {
                    // Comes after the shading, so that the warning strokes are not tinted over.
                    PaintBrokenGoalsInView(painter, plot->rect, plot->x, plot->y, regions);
                }
            }
        }
        // Painted last within its plot, so that the note lies over marks and regions.
        PaintNote(painter, plot->rect, note.trimmed());
    }
    PaintMarkers(painter, layout, false, true);
    PaintCursor(painter, layout);
}

void TrendChart::PaintCursor(QPainter& painter, const Layout& layout) const
{
    // Checked again although `SetCursor` checks too, because the recorder may hold fewer samples
    // now than it did then.
    if (!cursor_ || *cursor_ >= recorder_.size()) {
        return;
    }
    const double column = layout.Column(XOf(layout.view, recorder_[*cursor_]));
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    // One line through both plots and the gap between them, so the eye can match angle and voltage
    // at the same moment.
    painter.drawLine(QPointF(column, layout.top.rect.top()),
                     QPointF(column, layout.bottom.rect.bottom()));
}

// Returns pointers into static tables, so a layout can hold them without owning them. The lists
// pick entries by position: reordering a table changes which curve is shown.
TrendChart::SeriesList TrendChart::SeriesOf(bool anglePlot) const
{
    static const Series angle[] = {
        {&TrendSample::Setpoint, QColor(0xC0, 0x40, 0x00), Qt::DashLine, "Setpoint"},
        {&TrendSample::Angle, QColor(0x00, 0x40, 0xC0), Qt::SolidLine, "Angle"},
        {&TrendSample::MeasuredAngle, QColor(0x50, 0xA0, 0xE0), Qt::DotLine, "Measured"},
    };
    static const Series voltage[] = {
        {&TrendSample::AppliedVoltage, QColor(0x20, 0x20, 0x20), Qt::SolidLine, "Voltage"},
        {&TrendSample::ProportionalTerm, QColor(0xD0, 0x30, 0x30), Qt::SolidLine, "P"},
        {&TrendSample::IntegralTerm, QColor(0x30, 0xA0, 0x30), Qt::SolidLine, "I"},
        {&TrendSample::DerivativeTerm, QColor(0x90, 0x30, 0xC0), Qt::SolidLine, "D"},
        {&TrendSample::RequestedVoltage, QColor(0x90, 0x90, 0x90), Qt::DotLine, "Requested"},
    };
    SeriesList series;
    if (anglePlot) {
        series = {&angle[0], &angle[1]};
        if (showMeasured_) {
            series.push_back(&angle[2]);
        }
    } else {
        series = {&voltage[0]};
        // The requested voltage is shown only with a limit set, next to the applied voltage.
        if (voltageLimit_) {
            series.push_back(&voltage[4]);
        }
        if (showTerms_) {
            series.insert(series.end(), {&voltage[1], &voltage[2], &voltage[3]});
        }
    }
    return series;
}

ValueRange TrendChart::RangeOf(const TrendView& view, const SeriesList& series,
                               bool anglePlot) const
{
    ValueRange range = SampleRange(view, series, anglePlot);
    // The step's two ends belong to the range even when no sample in view is near them.
    if (anglePlot && metrics_ && !view.byTick) {
        range.Add(metrics_->target);
        range.Add(metrics_->initial);
    }
    if (anglePlot && !view.byTick) {
        // The ghosts in view choose the axis too: none is drawn off it.
        for (const GhostRun& ghost : ghosts_) {
            const GhostPlacement place = PlaceGhost(ghost, metrics_, view.low);
            for (std::size_t i = 0; i < ghost.trace.times.size(); ++i) {
                const double x = place.at + ghost.trace.times[i];
                // Only the part of a ghost inside the view counts; a peak that has scrolled out no
                // longer stretches the axis.
                if (x >= view.low && x <= view.high) {
                    range.Add(place.Angle(ghost.trace.angles[i]));
                }
            }
        }
    }
    // Both signs are added, so a limit of 12 makes room for 12 and -12. Without a finite sample it
    // is left out, so that the limit alone does not produce an axis for a plot with nothing to
    // show.
    if (!anglePlot && voltageLimit_ && range.finite > 0) {
        range.Add(*voltageLimit_);
        range.Add(-double{*voltageLimit_});
    }
    return range;
}

// The samples' part of a plot's range, counted on from the frame before.
ValueRange TrendChart::SampleRange(const TrendView& view, const SeriesList& series,
                                   bool anglePlot) const
{
    CountedRange::Fields fields;
    for (const Series* s : series) {
        fields.push_back(s->value);
    }
    // Each plot has its own kept range: with a shared one, the angle's fields and the voltage's
    // would take turns in it on every frame.
    return keptRanges_[anglePlot ? 0 : 1].Over(recorder_, view.first, view.last, fields);
}

std::optional<PlotAxis> TrendChart::ValueAxis(const ValueRange& range)
{
    if (range.finite == 0) {
        // Nothing recorded yet shows an empty axis; values that are all
        // invalid show none.
        return range.nonFinite == 0 ? FitAxis(0.0, 1.0, kValueIntervals) : std::nullopt;
    }
    // A margin above and below: a curve at rest lies inside the plot, not on its edge.
    const double margin = kValueMargin * (range.high - range.low);
    // A constant curve has no margin, as its high and low are equal, so `FitAxis` must cope with
    // equal bounds.
    return FitAxis(range.low - margin, range.high + margin, kValueIntervals);
}

QString TrendChart::Notes() const
{
    const TrendView view = View();
    QStringList notes;
    if (view.byTick) {
        notes << ViewNote(view);
    }
    for (const bool anglePlot : {true, false}) {
        // Both plots can give the same sentence, which then appears twice.
        notes << PlotNote(RangeOf(view, SeriesOf(anglePlot), anglePlot));
    }
    // Empty notes are removed first, or joining would leave stray spaces.
    notes.removeAll(QString());
    return notes.join(' ');
}

// Meant for a view by tick only: there the difference of the bounds is a number of ticks,
// otherwise it would be seconds.
QString TrendChart::ViewNote(const TrendView& view) const
{
    return QString(
               "Model time is not running forward at a readable pace (the latest tick took "
               "%1 s): the chart shows the last %2 ticks.")
        .arg(view.latestStep, 0, 'g', 4)
        .arg(view.high - view.low, 0, 'f', 0);
}

QString TrendChart::PlotNote(const ValueRange& range)
{
    // A missing axis is explained first, as it outweighs values left out. No samples at all give
    // an empty axis and no note; 0 finite and 3 invalid give the first sentence; 5 finite and 3
    // invalid, with an axis that fits, give the last.
    if (!ValueAxis(range)) {
        return range.finite == 0 ? QString("No finite value to show.")
                                 : QString("The values lie beyond the range an axis can show.");
    }
    if (range.nonFinite > 0) {
        return QString("Values that are not finite are left out.");
    }
    return {};
}

void TrendChart::PaintIncremental(QPainter& painter, const QRect& area) const
{
    layer_->PaintIncremental(painter, area);
}

// Takes the device and the font instead of a painter, so it can be called before painting has
// begun.
TrendFrame TrendChart::PrepareFrame(const QPaintDevice& device, const QFont& font,
                                    const QRect& area) const
{
    return layer_->PrepareFrame(device, font, area);
}

// No `TrendFrame` is passed in: what gets painted comes from the layer's own state, limited by
// `within`.
void TrendChart::PaintPrepared(QPainter& painter, const QRect& area, const QRegion& within) const
{
    layer_->PaintPrepared(painter, area, within);
}

std::uint64_t TrendChart::WholePictures() const
{
    return layer_->WholePictures();
}

}  // namespace pidmodel
