#include "display/trendchart.h"

#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "display/markerlayout.h"
#include "display/pixel.h"
#include "display/polylineclip.h"

namespace pidmodel {

namespace {

constexpr int kLeftMargin = 56;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 22;
constexpr int kGap = 26;
constexpr int kBottomMargin = 24;
constexpr int kValueIntervals = 5;
constexpr int kTimeIntervals = 6;
constexpr int kMostTimeDecimals = 6;

// Decimals that show every multiple of `step` exactly enough.
int DecimalsFor(double step)
{
    return std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, kMostTimeDecimals);
}

// A tick value in `digits` significant digits, its exponent kept short
// ("-1.5e34") to fit the margin.
QString ValueLabel(double value, int digits)
{
    return QString::number(value, 'g', digits).replace("e+", "e");
}

}  // namespace

// A curve: what it reads from a sample, how it is drawn, and its name.
struct TrendChart::Series {
    float TrendSample::*value;
    QColor colour;
    Qt::PenStyle style;
    const char* name;
};

void TrendChart::SetCursor(std::optional<std::size_t> index)
{
    cursor_ = index && *index < recorder_.size() ? index : std::nullopt;
}

std::optional<std::size_t> TrendChart::SampleAt(int column, const QRect& area) const
{
    const TrendView view = View();
    const int width = area.width() - kLeftMargin - kRightMargin;
    const double x = view.low + (view.high - view.low) * (column - area.left() - kLeftMargin) /
                                    std::max(width, 1);
    return NearestSample(recorder_, view, x);
}

void TrendChart::SetLoopView(bool measured, std::optional<float> voltageLimit)
{
    showMeasured_ = measured;
    voltageLimit_ = voltageLimit;
}

std::pair<std::size_t, std::size_t> TrendChart::SamplesInView() const
{
    const TrendView view = View();
    return {view.first, view.last};
}

void TrendChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    const int plotsHeight = area.height() - kTopMargin - kGap - kBottomMargin;
    const int left = area.left() + kLeftMargin;
    const int width = area.width() - kLeftMargin - kRightMargin;
    const QRect top(left, area.top() + kTopMargin, width, plotsHeight * 3 / 5);
    const QRect bottom(left, top.bottom() + kGap, width, plotsHeight - top.height());
    const TrendView view = View();
    PaintPlot(painter, top, view, true);
    PaintPlot(painter, bottom, view, false);
    PaintMarkers(painter, top, bottom, view);
    PaintCursor(painter, top, bottom, view);
}

void TrendChart::PaintCursor(QPainter& painter, const QRect& top, const QRect& bottom,
                             const TrendView& view) const
{
    if (!cursor_ || *cursor_ >= recorder_.size()) {
        return;
    }
    const ChartScale x{view.low, view.high, double(top.left()), double(top.right())};
    const int column = ToPixel(x.Map(XOf(view, recorder_[*cursor_])));
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    painter.drawLine(column, top.top(), column, bottom.bottom());
}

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
    ValueRange range;
    recorder_.ForEach(view.first, view.last, [&](const TrendSample& sample) {
        for (const Series* s : series) {
            range.Add(sample.*s->value);
        }
    });
    if (anglePlot && metrics_ && !view.byTick) {
        range.Add(metrics_->target);
        range.Add(metrics_->initial);
    }
    if (anglePlot && !view.byTick) {
        // The ghosts in view choose the axis too: none is drawn off it.
        for (const GhostRun& ghost : ghosts_) {
            const GhostPlacement place = PlaceGhost(ghost, metrics_, view.low);
            for (std::size_t i = 0; i < ghost.times.size(); ++i) {
                const double x = place.at + ghost.times[i];
                if (x >= view.low && x <= view.high) {
                    range.Add(place.Angle(ghost.angles[i]));
                }
            }
        }
    }
    if (!anglePlot && voltageLimit_ && range.finite > 0) {
        range.Add(*voltageLimit_);
        range.Add(-double{*voltageLimit_});
    }
    return range;
}

std::optional<PlotAxis> TrendChart::ValueAxis(const ValueRange& range)
{
    if (range.finite == 0) {
        // Nothing recorded yet shows an empty axis; values that are all
        // invalid show none.
        return range.nonFinite == 0 ? FitAxis(0.0, 1.0, kValueIntervals) : std::nullopt;
    }
    return FitAxis(range.low, range.high, kValueIntervals);
}

QString TrendChart::Notes() const
{
    const TrendView view = View();
    QStringList notes;
    if (view.byTick) {
        notes << ViewNote(view);
    }
    for (const bool anglePlot : {true, false}) {
        notes << PlotNote(RangeOf(view, SeriesOf(anglePlot), anglePlot));
    }
    notes.removeAll(QString());
    return notes.join(' ');
}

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
    if (!ValueAxis(range)) {
        return range.finite == 0 ? QString("No finite value to show.")
                                 : QString("The values lie beyond the range an axis can show.");
    }
    if (range.nonFinite > 0) {
        return QString("Values that are not finite are left out.");
    }
    return {};
}

void TrendChart::PaintPlot(QPainter& painter, const QRect& plot, const TrendView& view,
                           bool anglePlot) const
{
    const SeriesList series = SeriesOf(anglePlot);
    const ChartScale x{view.low, view.high, double(plot.left()), double(plot.right())};
    PaintTimeGrid(painter, plot, view, x, !anglePlot);
    const ValueRange range = RangeOf(view, series, anglePlot);
    QString note = anglePlot && view.byTick ? ViewNote(view) + ' ' : QString();
    note += PlotNote(range);
    if (const auto axis = ValueAxis(range)) {
        const ChartScale y{axis->low, axis->high, double(plot.bottom()), double(plot.top())};
        PaintValueGrid(painter, plot, *axis, y);
        PaintFrame(painter, plot, anglePlot);
        if (!anglePlot && voltageLimit_) {
            PaintLimit(painter, plot, y);
        }
        // Each curve cut to the plot and thinned once: drawn, and kept off by the labels.
        std::vector<SeriesParts> parts;
        for (const Series* s : series) {
            parts.push_back(PartsInPlot(plot, SeriesLine(view, x, y, *s)));
        }
        if (anglePlot && metrics_ && !view.byTick) {
            SeriesParts curves;
            for (const SeriesParts& of : parts) {
                curves.insert(curves.end(), of.begin(), of.end());
            }
            PaintStepFigures(painter, plot, x, y, *metrics_, labels_, curves);
        }
        // The goals' regions, once a frame: shaded under the curves, and the
        // curve's stretches inside them drawn over.
        std::vector<GoalRegion> regions;
        if (anglePlot && !view.byTick && metrics_ && envelope_ && recorder_.size() > 0) {
            regions = RegionsOf(*metrics_, *envelope_, recorder_[recorder_.size() - 1].time);
        }
        if (anglePlot && !view.byTick) {
            PaintGhosts(painter, plot, x, y);
            PaintGoalEnvelope(painter, plot, x, y, regions, labels_);
        }
        PaintCurves(painter, plot, series, parts);
        if (!regions.empty()) {
            PaintBrokenGoalsInView(painter, plot, x, y, regions);
        }
    } else {
        PaintFrame(painter, plot, anglePlot);
    }
    PaintLegend(painter, plot, series, anglePlot && !view.byTick ? GhostLegend(view) : QString());
    PaintNote(painter, plot, note.trimmed());
}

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

void TrendChart::PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                                const ChartScale& y) const
{
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i <= axis.intervals; ++i) {
        const double value = axis.TickValue(i);
        const int row = ToPixel(y.Map(value));
        painter.setPen(grid);
        painter.drawLine(plot.left(), row, plot.right(), row);
        painter.setPen(Qt::darkGray);
        labels_.Draw(painter, QRect(plot.left() - kLeftMargin, row - 8, kLeftMargin - 6, 16),
                     Qt::AlignRight | Qt::AlignVCenter, ValueLabel(value, axis.labelDigits));
    }
}

void TrendChart::PaintTimeGrid(QPainter& painter, const QRect& plot, const TrendView& view,
                               const ChartScale& x, bool labelled) const
{
    const auto step = NiceStep(view.high - view.low, kTimeIntervals);
    if (!step) {
        return;
    }
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Both bounds are small multiples of the step from a whole number of
    // steps: the view is never farther from 0 than a bounded number of spans.
    const double first = std::ceil(view.low / *step);
    const double count = std::floor(view.high / *step) - first;
    const int decimals = DecimalsFor(*step);
    for (int i = 0; i <= std::min(count, double{kMostIntervals}); ++i) {
        const double value = (first + i) * *step;
        const int column = ToPixel(x.Map(value));
        painter.setPen(grid);
        painter.drawLine(column, plot.top(), column, plot.bottom());
        if (labelled) {
            painter.setPen(Qt::darkGray);
            labels_.Draw(painter, QRect(column - 40, plot.bottom() + 4, 80, 16), Qt::AlignCenter,
                         QString::number(value, 'f', decimals) + (view.byTick ? "" : " s"));
        }
    }
    if (labelled && view.byTick) {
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

void TrendChart::DrawParts(QPainter& painter, const SeriesParts& parts)
{
    const QPen pen = painter.pen();
    for (const std::vector<PlotPoint>& part : parts) {
        QPolygonF line;
        line.reserve(static_cast<int>(part.size()));
        for (const PlotPoint& point : part) {
            line.append(QPointF(point.x, point.y));
        }
        // A curve of more points than columns is a band: a hairline draws
        // it alike, where a wide pen's stroker would take many frames.
        const double columns = std::abs(part.back().x - part.front().x) + 1;
        QPen thin = pen;
        if (double(part.size()) > 1.5 * columns) {
            thin.setWidthF(0);
        }
        painter.setPen(thin);
        painter.drawPolyline(line);
    }
    painter.setPen(pen);
}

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
            line.push_back({std::nan(""), std::nan("")});
            previous = nullptr;
            return;
        }
        const bool flat = previous != nullptr && previous->*s.value == value && line.size() > 1 &&
                          line[line.size() - 2].y == line.back().y;
        if (flat) {
            line.back().x = x.Raw(XOf(view, sample));
        } else {
            line.push_back({x.Raw(XOf(view, sample)), y.Raw(value)});
        }
        previous = &sample;
    });
    return line;
}

void TrendChart::PaintCurves(QPainter& painter, const QRect& plot, const SeriesList& series,
                             const std::vector<SeriesParts>& parts)
{
    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    for (std::size_t i = 0; i < series.size(); ++i) {
        painter.setPen(QPen(series[i]->colour, 1, series[i]->style));
        DrawParts(painter, parts[i]);
    }
    painter.restore();
}

void TrendChart::PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series,
                             const QString& ghosts) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int row = plot.top() - 8;
    int left = plot.right();
    if (!ghosts.isEmpty()) {
        const int textWidth = metrics.horizontalAdvance(ghosts);
        left -= textWidth + 26;
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80, 0x90), 2.5));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, ghosts);
    }
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const int textWidth = metrics.horizontalAdvance((*it)->name);
        left -= textWidth + 26;
        painter.setPen(QPen((*it)->colour, 2, (*it)->style));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, (*it)->name);
    }
}

void TrendChart::PaintLimit(QPainter& painter, const QRect& plot, const ChartScale& y) const
{
    const double limit = *voltageLimit_;
    const QRectF band(QPointF(plot.left(), y.Map(limit)), QPointF(plot.right(), y.Map(-limit)));
    painter.fillRect(band.normalized() & QRectF(plot), QColor(0xE0, 0x60, 0x30, 0x18));
    painter.setPen(QPen(QColor(0xC0, 0x50, 0x20), 1, Qt::DashLine));
    for (const double level : {limit, -limit}) {
        const int row = ToPixel(y.Map(level));
        painter.drawLine(plot.left(), row, plot.right(), row);
    }
    labels_.Draw(painter, QRect(plot.left() + 4, ToPixel(y.Map(limit)) + 1, 160, 14),
                 Qt::AlignLeft | Qt::AlignTop, QString("limit \u00B1%1 V").arg(limit, 0, 'g', 4));
}

void TrendChart::PaintNote(QPainter& painter, const QRect& plot, const QString& note) const
{
    if (note.isEmpty()) {
        return;
    }
    const QRect box = plot.adjusted(8, 8, -8, -8);
    const QRect text = painter.fontMetrics().boundingRect(
        box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
    painter.fillRect(text.adjusted(-4, -2, 4, 2), QColor(0xFF, 0xF4, 0xC0));
    painter.setPen(QColor(0x60, 0x40, 0x00));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
}

void TrendChart::PaintMarkers(QPainter& painter, const QRect& top, const QRect& bottom,
                              const TrendView& view) const
{
    constexpr int kLabelRows = 4;
    constexpr int kRowHeight = 14;
    const ChartScale x{view.low, view.high, double(top.left()), double(top.right())};
    const std::vector<TrendMarker>& markers = recorder_.markers();
    // Markers made between the same two ticks share one line and one label.
    std::vector<int> columns;
    std::vector<int> widths;
    QStringList labels;
    for (std::size_t i = 0; i < markers.size();) {
        QStringList same;
        const TrendMarker& first = markers[i];
        for (; i < markers.size() && markers[i].tick == first.tick; ++i) {
            same << QString::fromStdString(markers[i].label);
        }
        const double at = view.byTick ? double(first.tick) : first.time;
        if (at < view.low || (!view.byTick && first.tick < view.markersFrom)) {
            continue;
        }
        columns.push_back(ToPixel(x.Map(at)));
        labels << same.join(", ");
        widths.push_back(painter.fontMetrics().horizontalAdvance(labels.back()) + 4);
    }
    const std::vector<LabelPlace> places =
        PlaceLabels(columns, widths, top.left() + 1, top.right() - 1, kLabelRows);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        painter.drawLine(columns[i], top.top(), columns[i], bottom.bottom());
        if (places[i].shown) {
            painter.setPen(QColor(0x40, 0x40, 0x40));
            labels_.Draw(painter,
                         QRect(places[i].left, top.top() + 2 + places[i].row * kRowHeight,
                               widths[i], kRowHeight),
                         Qt::AlignLeft | Qt::AlignTop, labels[static_cast<int>(i)]);
        }
    }
}

}  // namespace pidmodel
