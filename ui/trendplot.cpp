#include "ui/trendplot.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pidmodel {
namespace {

constexpr int kLeftMargin = 56;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 22;
constexpr int kGap = 26;
constexpr int kBottomMargin = 24;

// A step of 1, 2 or 5 times a power of ten giving about `count` intervals.
double NiceStep(double range, int count)
{
    const double raw = range / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= raw) {
            return factor * power;
        }
    }
    return 10 * power;
}

}  // namespace

// A curve: what it reads from a sample, how it is drawn, and its name.
struct TrendPlot::Series {
    float TrendSample::*value;
    QColor colour;
    Qt::PenStyle style;
    const char* name;
};

// A linear mapping from values to pixels, with round tick marks.
struct TrendPlot::Axis {
    double low = 0.0;
    double high = 1.0;
    double tick = 0.2;
    double pixelLow = 0.0;
    double pixelHigh = 1.0;

    static Axis Fitted(double low, double high, double pixelLow, double pixelHigh, int ticks)
    {
        if (!(high > low)) {
            low -= 0.5;
            high += 0.5;
        }
        Axis axis;
        axis.tick = NiceStep(high - low, ticks);
        axis.low = std::floor(low / axis.tick) * axis.tick;
        axis.high = std::ceil(high / axis.tick) * axis.tick;
        axis.pixelLow = pixelLow;
        axis.pixelHigh = pixelHigh;
        return axis;
    }
    [[nodiscard]] double Map(double value) const
    {
        return pixelLow + (value - low) * (pixelHigh - pixelLow) / (high - low);
    }
};

TrendPlot::TrendPlot(const TrendRecorder& recorder, QWidget* parent)
    : QWidget(parent), recorder_(recorder)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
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

std::pair<std::size_t, std::size_t> TrendPlot::SamplesInView() const
{
    return {recorder_.FirstAtOrAfter(recorder_.Time() - span_), recorder_.size()};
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
    PaintPlot(painter, top, true);
    PaintPlot(painter, bottom, false);
    PaintMarkers(painter, top, bottom);
}

TrendPlot::SeriesList TrendPlot::SeriesOf(bool anglePlot) const
{
    static const Series angle[] = {
        {&TrendSample::Setpoint, QColor(0xC0, 0x40, 0x00), Qt::DashLine, "Setpoint"},
        {&TrendSample::Angle, QColor(0x00, 0x40, 0xC0), Qt::SolidLine, "Angle"},
    };
    static const Series voltage[] = {
        {&TrendSample::AppliedVoltage, QColor(0x20, 0x20, 0x20), Qt::SolidLine, "Voltage"},
        {&TrendSample::ProportionalTerm, QColor(0xD0, 0x30, 0x30), Qt::SolidLine, "P"},
        {&TrendSample::IntegralTerm, QColor(0x30, 0xA0, 0x30), Qt::SolidLine, "I"},
        {&TrendSample::DerivativeTerm, QColor(0x90, 0x30, 0xC0), Qt::SolidLine, "D"},
    };
    SeriesList series;
    if (anglePlot) {
        series = {&angle[0], &angle[1]};
    } else {
        series = {&voltage[0]};
        if (showTerms_) {
            series.insert(series.end(), {&voltage[1], &voltage[2], &voltage[3]});
        }
    }
    return series;
}

TrendPlot::Axis TrendPlot::TimeAxis(const QRect& plot) const
{
    const double now = std::max(recorder_.Time(), span_);
    return {now - span_, now, NiceStep(span_, 6), double(plot.left()), double(plot.right())};
}

TrendPlot::Axis TrendPlot::ValueAxis(const SeriesList& series, bool anglePlot,
                                     const QRect& plot) const
{
    const auto [first, last] = SamplesInView();
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    recorder_.ForEach(first, last, [&](const TrendSample& sample) {
        for (const Series* s : series) {
            low = std::min(low, double{sample.*s->value});
            high = std::max(high, double{sample.*s->value});
        }
    });
    if (anglePlot && metrics_) {
        low = std::min({low, metrics_->target, metrics_->initial});
        high = std::max({high, metrics_->target, metrics_->initial});
    }
    if (!std::isfinite(low)) {
        low = 0.0;
        high = 1.0;
    }
    return Axis::Fitted(low, high, plot.bottom(), plot.top(), 5);
}

void TrendPlot::PaintPlot(QPainter& painter, const QRect& plot, bool anglePlot) const
{
    const SeriesList series = SeriesOf(anglePlot);
    const Axis x = TimeAxis(plot);
    const Axis y = ValueAxis(series, anglePlot, plot);
    PaintGrid(painter, plot, x, y, anglePlot);
    if (anglePlot && metrics_) {
        PaintMetrics(painter, plot, y);
    }
    PaintCurves(painter, plot, x, y, series);
    PaintLegend(painter, plot, series);
}

void TrendPlot::PaintGrid(QPainter& painter, const QRect& plot, const Axis& x, const Axis& y,
                          bool anglePlot) const
{
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (double v = y.low; v <= y.high + y.tick / 2; v += y.tick) {
        const int row = qRound(y.Map(v));
        painter.setPen(grid);
        painter.drawLine(plot.left(), row, plot.right(), row);
        painter.setPen(Qt::darkGray);
        const QString label = QString::number(std::abs(v) < y.tick / 1e6 ? 0.0 : v, 'g', 4);
        DrawLabel(painter, QRect(plot.left() - kLeftMargin, row - 8, kLeftMargin - 6, 16),
                  Qt::AlignRight | Qt::AlignVCenter, label);
    }
    for (double t = std::ceil(x.low / x.tick) * x.tick; t <= x.high; t += x.tick) {
        const int column = qRound(x.Map(t));
        painter.setPen(grid);
        painter.drawLine(column, plot.top(), column, plot.bottom());
        if (!anglePlot) {
            painter.setPen(Qt::darkGray);
            DrawLabel(painter, QRect(column - 30, plot.bottom() + 4, 60, 16), Qt::AlignCenter,
                      QString::number(t, 'f', 0) + " s");
        }
    }
    painter.setPen(Qt::gray);
    painter.drawRect(plot);
    painter.setPen(Qt::black);
    DrawLabel(painter, QRect(plot.left() - kLeftMargin, plot.top() - kTopMargin + 2, 200, 16),
              Qt::AlignLeft | Qt::AlignTop, anglePlot ? "rad" : "V");
}

void TrendPlot::PaintCurves(QPainter& painter, const QRect& plot, const Axis& x, const Axis& y,
                            const SeriesList& series) const
{
    const auto [first, last] = SamplesInView();
    painter.save();
    painter.setClipRect(plot.adjusted(1, 1, -1, -1));
    QPolygonF line;
    line.reserve(static_cast<int>(last - first));
    for (const Series* s : series) {
        line.clear();
        // Inside a run of equal values only the run's ends are needed.
        const TrendSample* previous = nullptr;
        recorder_.ForEach(first, last, [&](const TrendSample& sample) {
            const bool flat = previous != nullptr && previous->*s->value == sample.*s->value &&
                              line.size() > 1 && line[line.size() - 2].y() == line.back().y();
            if (flat) {
                line.back().setX(x.Map(sample.time));
            } else {
                line.append(QPointF(x.Map(sample.time), y.Map(sample.*s->value)));
            }
            previous = &sample;
        });
        painter.setPen(QPen(s->colour, 1, s->style));
        painter.drawPolyline(line);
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

void TrendPlot::PaintMetrics(QPainter& painter, const QRect& plot, const Axis& y) const
{
    const StepMetrics& m = *metrics_;
    const Axis x = TimeAxis(plot);
    const double band = std::abs(m.target - m.initial) * kSettlingBand;
    const double from = std::max(x.Map(m.stepTime), double(plot.left()));
    const QRectF strip(QPointF(from, y.Map(m.target + band)),
                       QPointF(plot.right(), y.Map(m.target - band)));
    painter.fillRect(strip.normalized(), QColor(0x30, 0xA0, 0x30, 0x40));
    const QPointF peak(x.Map(m.stepTime + m.peakTime), y.Map(m.peakValue));
    if (plot.contains(peak.toPoint())) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(peak, 4, 4);
        DrawLabel(painter, QRect(peak.toPoint() + QPoint(7, 2), QSize(40, 14)),
                  Qt::AlignLeft | Qt::AlignTop, "peak");
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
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

void TrendPlot::PaintMarkers(QPainter& painter, const QRect& top, const QRect& bottom) const
{
    const Axis x = TimeAxis(top);
    int lastLabelEnd = std::numeric_limits<int>::min();
    int row = 0;
    for (const TrendMarker& marker : recorder_.markers()) {
        if (marker.time < x.low) {
            continue;
        }
        const int column = qRound(x.Map(marker.time));
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
        painter.drawLine(column, top.top(), column, bottom.bottom());
        // Labels that would overlap the previous one step down a line.
        const QString label = QString::fromStdString(marker.label);
        row = column < lastLabelEnd ? (row + 1) % 4 : 0;
        const QRect text(column + 3, top.top() + 2 + row * 14, 160, 14);
        painter.setPen(QColor(0x40, 0x40, 0x40));
        DrawLabel(painter, text, Qt::AlignLeft | Qt::AlignTop, label);
        lastLabelEnd = column + 3 + painter.fontMetrics().horizontalAdvance(label) + 4;
    }
}

}  // namespace pidmodel
