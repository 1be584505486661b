/*
 * Turns chart values into pixels and paints the frame, the curves and their labels with that one
 * mapping. The constructor takes the margins off the area and replaces ranges that cannot be
 * mapped, so the painting methods need not check them. The axes must be painted first because they
 * fill the plot with white, then the curves, then the labels, which avoid curves already converted
 * to pixels.
 */
#include "display/plotframe.h"

#include "display/markerlayout.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "display/pixel.h"
#include "display/plotaxis.h"
#include "display/textcolours.h"

namespace pidmodel {
namespace {

// Margins in pixels. The left one holds the y tick labels and the rotated title, the bottom one
// the x tick labels with the title a text height below them.
constexpr int kLeftMargin = 52;
constexpr int kBottomMargin = 34;
constexpr int kTopMargin = 8;
constexpr int kRightMargin = 10;
constexpr int kTargetIntervals = 5;

bool Usable(const FrameAxis& axis)
{
    return std::isfinite(axis.low) && std::isfinite(axis.high) && axis.high > axis.low &&
           (!axis.log || axis.low > 0.0);
}

// A logarithmic axis falls back to 1 to 10, as 0 has no logarithm; the title and the kind of axis
// stay.
FrameAxis Checked(FrameAxis axis)
{
    if (!Usable(axis)) {
        axis.low = axis.log ? 1.0 : 0.0;
        axis.high = axis.log ? 10.0 : 1.0;
    }
    return axis;
}

// The fraction of the axis at `value`: 0 at `low`, 1 at `high`, and beyond these for values
// outside. On a log axis from 1 to 100, the value 10 gives (1 - 0) / (2 - 0) = 0.5.
double Position(const FrameAxis& axis, double value)
{
    if (axis.log) {
        return (std::log10(value) - std::log10(axis.low)) /
               (std::log10(axis.high) - std::log10(axis.low));
    }
    return (value - axis.low) / (axis.high - axis.low);
}

}  // namespace

QString TickLabel(double value)
{
    // The 'g' format switches to an exponent from 10000 up and below 0.0001, so 1000 stays "1000"
    // and 10000 arrives here as "1e+04".
    QString text = QString::number(value, 'g', 4);
    const qsizetype e = text.indexOf('e');
    if (e >= 0) {
        // 1e+04 as a person writes it: 10⁴, and 2.5e-05 as 2.5×10⁻⁵.
        static const QString kSuperscripts = QString::fromUtf8("⁰¹²³⁴⁵⁶⁷⁸⁹");
        const QString mantissa = text.left(e);
        const int exponent = text.mid(e + 1).toInt();
        QString power;
        for (const QChar digit : QString::number(std::abs(exponent))) {
            power += kSuperscripts[digit.digitValue()];
        }
        // A mantissa of 1 is dropped and one of -1 leaves its sign, so -1e+04 becomes -10⁴.
        text = (mantissa == "1"    ? QString()
                : mantissa == "-1" ? QString("-")
                                   : mantissa + QChar(0x00D7)) +
               "10" + (exponent < 0 ? QString(QChar(0x207B)) : QString()) + power;
    }
    return text.replace('-', QChar(0x2212));
}

// An area of 400 by 300 leaves a plot of 338 by 258.
PlotFrame::PlotFrame(const QRect& area, FrameAxis x, FrameAxis y)
    : plot_(QRectF(area).adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin)),
      x_(Checked(std::move(x))),
      y_(Checked(std::move(y)))
{
}

double PlotFrame::X(double x) const
{
    return plot_.left() + Position(x_, x) * plot_.width();
}

double PlotFrame::Y(double y) const
{
    // Pixel rows grow downwards, so larger values are subtracted from the bottom edge.
    return plot_.bottom() - Position(y_, y) * plot_.height();
}

QPointF PlotFrame::Raw(double x, double y) const
{
    return {X(x), Y(y)};
}

QPointF PlotFrame::Map(double x, double y) const
{
    // Clamping moves a far point and would tilt the segment leading to it, so curves use `Raw` and
    // are cut instead.
    return ClampPixel(Raw(x, y));
}

PlotBox PlotFrame::Box() const
{
    return {plot_.left(), plot_.top(), plot_.right(), plot_.bottom()};
}

std::vector<double> PlotFrame::Ticks(const FrameAxis& given)
{
    const FrameAxis axis = Checked(given);
    std::vector<double> ticks;
    if (axis.log) {
        // The 1e-9 keeps a bound that is itself a power of ten when its logarithm is slightly off.
        // A range within one decade, such as 2 to 9, gives first = 1 and last = 0 and so no ticks.
        const int first = static_cast<int>(std::ceil(std::log10(axis.low) - 1e-9));
        const int last = static_cast<int>(std::floor(std::log10(axis.high) + 1e-9));
        for (int decade = first; decade <= last && ticks.size() < 40; ++decade) {
            ticks.push_back(std::pow(10.0, decade));
        }
        return ticks;
    }
    const auto step = NiceStep(axis.high - axis.low, kTargetIntervals);
    if (!step) {
        return ticks;
    }
    // Starts at the first multiple of the step not below `low`: with a step of 2, 0.3 to 9.7 gives
    // 2, 4, 6 and 8. The small allowance keeps a tick on `high` despite the rounding that repeated
    // addition gathers.
    for (double v = std::ceil(axis.low / *step) * *step; v <= axis.high + 1e-9 * *step;
         v += *step) {
        // A sum that should cancel to 0 may leave a tiny remainder, which would be labelled with a
        // long exponent.
        ticks.push_back(std::abs(v) < 1e-9 * *step ? 0.0 : v);
        // Also ends the loop when `v` is so large that adding the step no longer changes it.
        if (ticks.size() > 40) {
            break;
        }
    }
    return ticks;
}

void PlotFrame::PaintAxes(QPainter& painter) const
{
    painter.fillRect(plot_, Qt::white);
    const QFontMetrics metrics = painter.fontMetrics();
    for (const double t : Ticks(x_)) {
        const double px = X(t);
        painter.setPen(QColor(0xE4, 0xE4, 0xE4));
        painter.drawLine(QPointF(px, plot_.top()), QPointF(px, plot_.bottom()));
        painter.setPen(Qt::darkGray);
        painter.drawLine(QPointF(px, plot_.bottom()), QPointF(px, plot_.bottom() + 4));
        painter.setPen(QColor(textcolour::kTick));
        const QString label = TickLabel(t);
        // The point given to drawText is the text's baseline, hence the ascent.
        painter.drawText(QPointF(px - metrics.horizontalAdvance(label) / 2.0,
                                 plot_.bottom() + 5 + metrics.ascent()),
                         label);
    }
    for (const double t : Ticks(y_)) {
        const double py = Y(t);
        painter.setPen(QColor(0xE4, 0xE4, 0xE4));
        painter.drawLine(QPointF(plot_.left(), py), QPointF(plot_.right(), py));
        painter.setPen(Qt::darkGray);
        painter.drawLine(QPointF(plot_.left() - 4, py), QPointF(plot_.left(), py));
        painter.setPen(QColor(textcolour::kTick));
        const QString label = TickLabel(t);
        painter.drawText(QPointF(plot_.left() - 6 - metrics.horizontalAdvance(label),
                                 py + metrics.ascent() / 2.0 - 1),
                         label);
    }
    painter.setPen(Qt::gray);
    // Without this, drawRect would fill the plot with the painter's brush and hide the grid.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot_);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot_.left(), plot_.bottom() + 4 + metrics.height(), plot_.width(),
                            metrics.height()),
                     Qt::AlignCenter, x_.title);
    // The turned coordinates last only until restore. After the rotation x runs up the page, so
    // the rectangle's width is the plot's height, centred on its middle. The black pen and empty
    // brush were set before the save and remain for the caller.
    painter.save();
    painter.translate(plot_.left() - kLeftMargin + 2, plot_.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-plot_.height() / 2, 0, plot_.height(), metrics.height()),
                     Qt::AlignCenter, y_.title);
    painter.restore();
}

// Uses the painter's current pen and brush; a brush left set would fill the curve's path.
void PlotFrame::PaintCurve(QPainter& painter, const std::vector<PlotPoint>& values) const
{
    std::vector<PlotPoint> pixels;
    pixels.reserve(values.size());
    for (const PlotPoint& v : values) {
        // A value that cannot be mapped becomes a NaN point rather than being skipped, so the line
        // breaks there instead of joining its neighbours.
        const bool shown = std::isfinite(v.x) && std::isfinite(v.y) && (!x_.log || v.x > 0.0) &&
                           (!y_.log || v.y > 0.0);
        const QPointF p = shown ? Raw(v.x, v.y) : QPointF(std::nan(""), std::nan(""));
        pixels.push_back({p.x(), p.y()});
    }
    for (const std::vector<PlotPoint>& part : ClipPolyline(pixels, Box())) {
        QPainterPath path;
        for (std::size_t i = 0; i < part.size(); ++i) {
            const QPointF p(part[i].x, part[i].y);
            i == 0 ? path.moveTo(p) : path.lineTo(p);
        }
        painter.drawPath(path);
    }
}

// The curves in pixels, where the labels must not lie.
std::vector<PlotPoint> InPixels(const PlotFrame& frame, const std::vector<PlotPoint>& values)
{
    // Values without a logarithm need no test here: they come out non-finite, which the clipping
    // functions take as a break.
    std::vector<PlotPoint> pixels;
    pixels.reserve(values.size());
    for (const PlotPoint& value : values) {
        const QPointF pixel = frame.Raw(value.x, value.y);
        pixels.push_back({pixel.x(), pixel.y()});
    }
    return pixels;
}

// Draws `text` beside the first of `anchors` (pixels) where no curve
// crosses it, or not at all; its outline joins `curves`, so that the next
// label keeps off it.
bool DrawClearLabel(QPainter& painter, const PlotFrame& frame,
                    std::initializer_list<QPointF> anchors, const QString& text,
                    std::vector<std::vector<PlotPoint>>& curves)
{
    const QFontMetricsF metrics = painter.fontMetrics();
    // The order of the anchors is their preference. `curves` changes only when a label is drawn.
    for (const QPointF anchor : anchors) {
        const auto box = ClearPlace({anchor.x(), anchor.y()}, metrics.horizontalAdvance(text) + 2,
                                    metrics.height(), curves, frame.Box());
        if (box) {
            painter.drawText(
                QRectF(box->left, box->top, box->right - box->left, box->bottom - box->top),
                Qt::AlignCenter, text);
            // The first corner is repeated to close the outline; otherwise its left side would be
            // open to the next label.
            curves.push_back({{box->left, box->top},
                              {box->right, box->top},
                              {box->right, box->bottom},
                              {box->left, box->bottom},
                              {box->left, box->top}});
            return true;
        }
    }
    return false;
}

}  // namespace pidmodel
