#include "ui/trendplot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "display/pixel.h"
#include "ui/markerlayout.h"
#include "ui/polylineclip.h"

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
struct TrendPlot::Series {
    float TrendSample::*value;
    QColor colour;
    Qt::PenStyle style;
    const char* name;
};

// A linear mapping from values to pixels, clamped to the painter's range.
struct TrendPlot::Scale {
    double low = 0.0;
    double high = 1.0;
    double pixelLow = 0.0;
    double pixelHigh = 1.0;

    [[nodiscard]] double Map(double value) const { return ClampPixel(Raw(value)); }
    /// The pixel of `value`, unclamped: for curves, cut to the plot before drawing.
    [[nodiscard]] double Raw(double value) const
    {
        return pixelLow + (value - low) * (pixelHigh - pixelLow) / (high - low);
    }
};

// The samples in view, and what the horizontal axis counts: model time in s,
// or ticks while model time does not run forward at a readable pace.
struct TrendPlot::View {
    std::size_t first = 0;
    std::size_t last = 0;
    bool byTick = false;
    double low = 0.0;
    double high = 1.0;
    double latestStep = 0.0;        // model time of the latest tick, s
    std::uint64_t markersFrom = 0;  // earlier markers have no place on this axis
};

TrendPlot::TrendPlot(const TrendRecorder& recorder, QWidget* parent)
    : QWidget(parent), recorder_(recorder)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);  // the cursor keys
    setMinimumSize(360, 240);
}

void TrendPlot::SetSpan(double seconds)
{
    span_ = seconds;
    update();
}

void TrendPlot::SetShowTerms(bool show)
{
    showTerms_ = show;
    update();
}

void TrendPlot::SetMetrics(const std::optional<StepMetrics>& metrics)
{
    metrics_ = metrics;
}

void TrendPlot::SetEnvelope(std::optional<GoalEnvelope> envelope)
{
    envelope_ = envelope;
    update();
}

void TrendPlot::SetCursor(std::optional<std::size_t> index)
{
    cursor_ = index && *index < recorder_.size() ? index : std::nullopt;
    update();
}

void TrendPlot::MoveCursor(std::optional<std::size_t> index)
{
    SetCursor(index);
    emit cursorMoved(cursor_);
}

std::optional<std::size_t> TrendPlot::SampleAt(int column) const
{
    const View view = CurrentView();
    if (view.last <= view.first) {
        return std::nullopt;
    }
    const int left = kLeftMargin;
    const int width = this->width() - kLeftMargin - kRightMargin;
    const double x = view.low + (view.high - view.low) * (column - left) / std::max(width, 1);
    std::size_t best = view.first;
    for (std::size_t i = view.first; i < view.last; ++i) {
        if (std::abs(XOf(view, recorder_[i]) - x) < std::abs(XOf(view, recorder_[best]) - x)) {
            best = i;
        }
    }
    return best;
}

void TrendPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setFocus();
        MoveCursor(SampleAt(ToPixel(event->position().x())));
    }
}

void TrendPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::LeftButton) {
        MoveCursor(SampleAt(ToPixel(event->position().x())));
    }
}

void TrendPlot::keyPressEvent(QKeyEvent* event)
{
    if (recorder_.size() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t last = recorder_.size() - 1;
    const std::size_t at = cursor_.value_or(last);
    // A second of model time from the cursor, in samples, at least one.
    const auto second = [&](int direction) {
        std::size_t i = at;
        const double from = recorder_[at].time;
        while (direction < 0 ? i > 0 : i < last) {
            i += direction;
            if (std::abs(recorder_[i].time - from) >= 1.0) {
                break;
            }
        }
        return i;
    };
    switch (event->key()) {
        case Qt::Key_Left:
            MoveCursor(at > 0 ? at - 1 : 0);
            break;
        case Qt::Key_Right:
            MoveCursor(std::min(at + 1, last));
            break;
        case Qt::Key_PageUp:
            MoveCursor(second(-1));
            break;
        case Qt::Key_PageDown:
            MoveCursor(second(+1));
            break;
        case Qt::Key_Escape:
            MoveCursor(std::nullopt);
            break;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TrendPlot::SetGhosts(std::vector<GhostRun> ghosts)
{
    ghosts_ = std::move(ghosts);
    update();
}

void TrendPlot::SetLoopView(bool measured, std::optional<float> voltageLimit)
{
    showMeasured_ = measured;
    voltageLimit_ = voltageLimit;
}

TrendPlot::View TrendPlot::CurrentView() const
{
    View view;
    const std::size_t size = recorder_.size();
    const double now = recorder_.Time();
    view.last = size;
    if (size >= 2) {
        view.latestStep = now - recorder_[size - 2].time;
    }
    const std::size_t forward = recorder_.ForwardFrom();
    const bool covered = forward == 0 || recorder_[forward].time <= now - span_;
    const bool paced = size < 2 || view.latestStep * kFewestTicksInSpan <= span_;
    const bool resolved = std::abs(now) <= span_ * kFarthestTimeInSpans;
    if (covered && paced && resolved) {
        view.high = std::max(now, span_);
        view.low = view.high - span_;
        view.first = recorder_.FirstAtOrAfter(now - span_);
        view.markersFrom = size > 0 ? recorder_[forward].tick : 0;
        return view;
    }
    const auto ticks = static_cast<std::size_t>(std::lround(span_ / kNominalTick));
    view.byTick = true;
    view.high = double(std::max<std::uint64_t>(recorder_.Ticks(), ticks));
    view.low = view.high - double(ticks);
    view.first = size > ticks ? size - ticks : 0;
    return view;
}

std::pair<std::size_t, std::size_t> TrendPlot::SamplesInView() const
{
    const View view = CurrentView();
    return {view.first, view.last};
}

bool TrendPlot::ByTick() const
{
    return CurrentView().byTick;
}

double TrendPlot::XOf(const View& view, const TrendSample& sample)
{
    return view.byTick ? double(sample.tick) : sample.time;
}

void TrendPlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter, rect());
}

void TrendPlot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        labels_.clear();  // laid out in the old font
    }
    QWidget::changeEvent(event);
}

void TrendPlot::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, Qt::white);
    const int plotsHeight = area.height() - kTopMargin - kGap - kBottomMargin;
    const int left = area.left() + kLeftMargin;
    const int width = area.width() - kLeftMargin - kRightMargin;
    const QRect top(left, area.top() + kTopMargin, width, plotsHeight * 3 / 5);
    const QRect bottom(left, top.bottom() + kGap, width, plotsHeight - top.height());
    const View view = CurrentView();
    PaintPlot(painter, top, view, true);
    PaintPlot(painter, bottom, view, false);
    PaintMarkers(painter, top, bottom, view);
    PaintCursor(painter, top, bottom, view);
}

void TrendPlot::PaintCursor(QPainter& painter, const QRect& top, const QRect& bottom,
                            const View& view) const
{
    if (!cursor_ || *cursor_ >= recorder_.size()) {
        return;
    }
    const Scale x{view.low, view.high, double(top.left()), double(top.right())};
    const int column = ToPixel(x.Map(XOf(view, recorder_[*cursor_])));
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    painter.drawLine(column, top.top(), column, bottom.bottom());
}

TrendPlot::SeriesList TrendPlot::SeriesOf(bool anglePlot) const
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

ValueRange TrendPlot::RangeOf(const View& view, const SeriesList& series, bool anglePlot) const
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
            const double at = GhostOrigin(ghost, view);
            for (std::size_t i = 0; i < ghost.times.size(); ++i) {
                const double x = at + ghost.times[i];
                if (x >= view.low && x <= view.high) {
                    range.Add(ghost.angles[i]);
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

std::optional<PlotAxis> TrendPlot::ValueAxis(const ValueRange& range)
{
    if (range.finite == 0) {
        // Nothing recorded yet shows an empty axis; values that are all
        // invalid show none.
        return range.nonFinite == 0 ? FitAxis(0.0, 1.0, kValueIntervals) : std::nullopt;
    }
    return FitAxis(range.low, range.high, kValueIntervals);
}

QString TrendPlot::Notes() const
{
    const View view = CurrentView();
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

QString TrendPlot::ViewNote(const View& view) const
{
    return QString(
               "Model time is not running forward at a readable pace (the latest tick took "
               "%1 s): the chart shows the last %2 ticks.")
        .arg(view.latestStep, 0, 'g', 4)
        .arg(view.high - view.low, 0, 'f', 0);
}

QString TrendPlot::PlotNote(const ValueRange& range)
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

void TrendPlot::PaintPlot(QPainter& painter, const QRect& plot, const View& view,
                          bool anglePlot) const
{
    const SeriesList series = SeriesOf(anglePlot);
    const Scale x{view.low, view.high, double(plot.left()), double(plot.right())};
    PaintTimeGrid(painter, plot, view, x, !anglePlot);
    const ValueRange range = RangeOf(view, series, anglePlot);
    QString note = anglePlot && view.byTick ? ViewNote(view) + ' ' : QString();
    note += PlotNote(range);
    if (const auto axis = ValueAxis(range)) {
        const Scale y{axis->low, axis->high, double(plot.bottom()), double(plot.top())};
        PaintValueGrid(painter, plot, *axis, y);
        PaintFrame(painter, plot, anglePlot);
        if (!anglePlot && voltageLimit_) {
            PaintLimit(painter, plot, y);
        }
        if (anglePlot && metrics_ && !view.byTick) {
            PaintMetrics(painter, plot, x, y);
        }
        if (anglePlot && !view.byTick) {
            PaintGhosts(painter, plot, x, y);
            if (metrics_ && envelope_) {
                PaintEnvelope(painter, plot, x, y);
            }
        }
        PaintCurves(painter, plot, view, x, y, series);
    } else {
        PaintFrame(painter, plot, anglePlot);
    }
    PaintLegend(painter, plot, series);
    PaintNote(painter, plot, note.trimmed());
}

void TrendPlot::PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                               const Scale& y) const
{
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i <= axis.intervals; ++i) {
        const double value = axis.TickValue(i);
        const int row = ToPixel(y.Map(value));
        painter.setPen(grid);
        painter.drawLine(plot.left(), row, plot.right(), row);
        painter.setPen(Qt::darkGray);
        DrawLabel(painter, QRect(plot.left() - kLeftMargin, row - 8, kLeftMargin - 6, 16),
                  Qt::AlignRight | Qt::AlignVCenter, ValueLabel(value, axis.labelDigits));
    }
}

void TrendPlot::PaintTimeGrid(QPainter& painter, const QRect& plot, const View& view,
                              const Scale& x, bool labelled) const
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
            DrawLabel(painter, QRect(column - 40, plot.bottom() + 4, 80, 16), Qt::AlignCenter,
                      QString::number(value, 'f', decimals) + (view.byTick ? "" : " s"));
        }
    }
    if (labelled && view.byTick) {
        painter.setPen(Qt::black);
        DrawLabel(painter, QRect(plot.right() - 80, plot.bottom() + 4, 80, 16),
                  Qt::AlignRight | Qt::AlignTop, "ticks");
    }
}

void TrendPlot::PaintFrame(QPainter& painter, const QRect& plot, bool anglePlot) const
{
    painter.setPen(Qt::gray);
    painter.drawRect(plot);
    painter.setPen(Qt::black);
    DrawLabel(painter, QRect(plot.left() - kLeftMargin, plot.top() - kTopMargin + 2, 200, 16),
              Qt::AlignLeft | Qt::AlignTop, anglePlot ? "rad" : "V");
}

double TrendPlot::GhostOrigin(const GhostRun& ghost, const View& view) const
{
    // Aligned at the latest step, or, before there is one, at the left edge.
    if (ghost.atModelTime) {
        return 0.0;
    }
    return metrics_ ? metrics_->stepTime : view.low;
}

void TrendPlot::DrawClipped(QPainter& painter, const QRect& plot,
                            const std::vector<PlotPoint>& points)
{
    const PlotBox box{double(plot.left()), double(plot.top()), double(plot.right()),
                      double(plot.bottom())};
    const QPen pen = painter.pen();
    for (const std::vector<PlotPoint>& clipped : ClipPolyline(points, box)) {
        const std::vector<PlotPoint> part = Decimated(clipped);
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

void TrendPlot::PaintCurves(QPainter& painter, const QRect& plot, const View& view, const Scale& x,
                            const Scale& y, const SeriesList& series) const
{
    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    std::vector<PlotPoint> line;
    line.reserve(std::min<std::size_t>(view.last - view.first, 1 << 20));
    for (const Series* s : series) {
        painter.setPen(QPen(s->colour, 1, s->style));
        line.clear();
        // Inside a run of equal values only the run's ends are needed; a
        // value that is not finite breaks the curve.
        const TrendSample* previous = nullptr;
        recorder_.ForEach(view.first, view.last, [&](const TrendSample& sample) {
            const float value = sample.*s->value;
            if (!std::isfinite(value)) {
                line.push_back({std::nan(""), std::nan("")});
                previous = nullptr;
                return;
            }
            const bool flat = previous != nullptr && previous->*s->value == value &&
                              line.size() > 1 && line[line.size() - 2].y == line.back().y;
            if (flat) {
                line.back().x = x.Raw(XOf(view, sample));
            } else {
                line.push_back({x.Raw(XOf(view, sample)), y.Raw(value)});
            }
            previous = &sample;
        });
        DrawClipped(painter, plot, line);
    }
    painter.restore();
}

void TrendPlot::PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series) const
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int row = plot.top() - 8;
    int left = plot.right();
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const int textWidth = metrics.horizontalAdvance((*it)->name);
        left -= textWidth + 26;
        painter.setPen(QPen((*it)->colour, 2, (*it)->style));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        DrawLabel(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                  Qt::AlignLeft | Qt::AlignVCenter, (*it)->name);
    }
}

void TrendPlot::PaintMetrics(QPainter& painter, const QRect& plot, const Scale& x,
                             const Scale& y) const
{
    const StepMetrics& m = *metrics_;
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
        for (int i = 0; i < 2; ++i) {
            const QPointF point(x.Map(m.stepTime + starts[i]),
                                y.Map(m.initial + fractions[i] * way));
            if (plot.contains(ToPixel(point))) {
                painter.drawRect(QRectF(point - QPointF(3, 3), QSizeF(6, 6)));
                DrawLabel(painter, QRect(ToPixel(point) + QPoint(6, -16), QSize(40, 14)),
                          Qt::AlignLeft | Qt::AlignTop, i == 0 ? "10 %" : "90 %");
            }
        }
    }
    const QPointF peak(x.Map(m.stepTime + m.peakTime), y.Map(m.peakValue));
    if (plot.contains(ToPixel(peak))) {
        painter.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1.5));
        painter.drawEllipse(peak, 4, 4);
        DrawLabel(painter, QRect(ToPixel(peak) + QPoint(7, 2), QSize(40, 14)),
                  Qt::AlignLeft | Qt::AlignTop, "peak");
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void TrendPlot::PaintGhosts(QPainter& painter, const QRect& plot, const Scale& x,
                            const Scale& y) const
{
    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const View view{0, 0, false, x.low, x.high};
    for (const GhostRun& ghost : ghosts_) {
        std::vector<PlotPoint> line;
        const double at = GhostOrigin(ghost, view);
        for (std::size_t i = 0; i < ghost.times.size(); ++i) {
            line.push_back({x.Raw(at + ghost.times[i]), y.Raw(ghost.angles[i])});
        }
        QColor colour = ghost.colour;
        colour.setAlpha(0x90);
        painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        DrawClipped(painter, plot, line);
    }
    painter.restore();
}

void TrendPlot::PaintEnvelope(QPainter& painter, const QRect& plot, const Scale& x,
                              const Scale& y) const
{
    const StepMetrics& m = *metrics_;
    const GoalEnvelope& goals = *envelope_;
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
        DrawLabel(painter, QRect(column + 3, plot.bottom() - 16, 120, 14),
                  Qt::AlignLeft | Qt::AlignTop, "settled by here");
    }
    if (goals.riseTime) {
        const int column = ToPixel(x.Map(m.stepTime + *goals.riseTime));
        painter.setPen(QPen(QColor(0x30, 0x50, 0xC0), 1, Qt::DashDotLine));
        painter.drawLine(column, plot.top(), column, plot.bottom());
        DrawLabel(painter, QRect(column + 3, plot.bottom() - 30, 120, 14),
                  Qt::AlignLeft | Qt::AlignTop, "risen by here");
    }
}

void TrendPlot::PaintLimit(QPainter& painter, const QRect& plot, const Scale& y) const
{
    const double limit = *voltageLimit_;
    const QRectF band(QPointF(plot.left(), y.Map(limit)), QPointF(plot.right(), y.Map(-limit)));
    painter.fillRect(band.normalized() & QRectF(plot), QColor(0xE0, 0x60, 0x30, 0x18));
    painter.setPen(QPen(QColor(0xC0, 0x50, 0x20), 1, Qt::DashLine));
    for (const double level : {limit, -limit}) {
        const int row = ToPixel(y.Map(level));
        painter.drawLine(plot.left(), row, plot.right(), row);
    }
    DrawLabel(painter, QRect(plot.left() + 4, ToPixel(y.Map(limit)) + 1, 160, 14),
              Qt::AlignLeft | Qt::AlignTop, QString("limit \u00B1%1 V").arg(limit, 0, 'g', 4));
}

void TrendPlot::PaintNote(QPainter& painter, const QRect& plot, const QString& note) const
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

void TrendPlot::DrawLabel(QPainter& painter, const QRect& box, Qt::Alignment alignment,
                          const QString& text) const
{
    constexpr int kMostLabels = 512;
    auto label = labels_.find(text);
    if (label == labels_.end()) {
        if (labels_.size() >= kMostLabels) {
            labels_.clear();
        }
        label = labels_.insert(text, QStaticText(text));
        label->setTextFormat(Qt::PlainText);
        label->prepare(QTransform(), painter.font());
    }
    const QSizeF size = label->size();
    double x = box.left();
    if (alignment & Qt::AlignRight) {
        x = box.right() + 1 - size.width();
    } else if (alignment & Qt::AlignHCenter) {
        x = box.left() + (box.width() - size.width()) / 2;
    }
    double y = box.top();
    if (alignment & Qt::AlignVCenter) {
        y = box.top() + (box.height() - size.height()) / 2;
    }
    painter.drawStaticText(QPointF(x, y), *label);
}

void TrendPlot::PaintMarkers(QPainter& painter, const QRect& top, const QRect& bottom,
                             const View& view) const
{
    constexpr int kLabelRows = 4;
    constexpr int kRowHeight = 14;
    const Scale x{view.low, view.high, double(top.left()), double(top.right())};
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
            DrawLabel(painter,
                      QRect(places[i].left, top.top() + 2 + places[i].row * kRowHeight, widths[i],
                            kRowHeight),
                      Qt::AlignLeft | Qt::AlignTop, labels[static_cast<int>(i)]);
        }
    }
}

}  // namespace pidmodel
