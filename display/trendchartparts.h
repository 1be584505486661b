// The trend chart's pieces shared by the files that make it: its layout's
// constants, the frame's layout and plots, and the kept picture. Within the
// display only.
#pragma once

#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <QRect>
#include <QRegion>

#include "display/trendchart.h"

namespace pidmodel::trendchart {

constexpr int kLeftMargin = 56;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 22;
constexpr int kGap = 26;
constexpr int kBottomMargin = 24;
constexpr int kValueIntervals = 5;
constexpr double kValueMargin = 0.05;  ///< of the values' span, above and below them
constexpr int kTimeIntervals = 6;
constexpr int kMostTimeDecimals = 6;
constexpr int kTimeLabelWidth = 80;  ///< a time label's box, centred on its time

// Decimals that show every multiple of `step` exactly enough.
inline int DecimalsFor(double step)
{
    return std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, kMostTimeDecimals);
}

// A tick value in `digits` significant digits, its exponent kept short
// ("-1.5e34") to fit the margin.
inline QString ValueLabel(double value, int digits)
{
    return QString::number(value, 'g', digits).replace("e+", "e");
}

// A part of a curve as Qt draws it.
QPolygonF PolygonOf(const std::vector<PlotPoint>& part);
// The dash offset that makes `pen`'s pattern, drawn from `x` (pixels), count
// from `origin`: dashes keep their place wherever the drawing starts.
double DashOffsetAt(const QPen& pen, double x, double origin);
// `rect` (logical pixels) in device pixels, every pixel it touches.
QRect DeviceRect(const QRect& rect, double ratio);

}  // namespace pidmodel::trendchart

namespace pidmodel {

// A curve: what it reads from a sample, how it is drawn, and its name.
struct TrendChart::Series {
    float TrendSample::*value;
    QColor colour;
    Qt::PenStyle style;
    const char* name;
};

// One plot of a frame: where it lies, its curves and its scales.
struct TrendChart::Plot {
    QRect rect;
    bool angle = true;
    SeriesList series;
    ValueRange range;
    std::optional<PlotAxis> axis;  ///< none: no value it could show
    ChartScale x;
    ChartScale y;       ///< with `axis`
    bool thin = false;  ///< more samples in view than columns: its curves are hairlines
    /// Its curves over the whole view, each series' parts, where the step's
    /// labels must keep off them (made once a frame, drawn from when whole).
    std::vector<std::vector<std::vector<PlotPoint>>> curves;
    [[nodiscard]] QRect Interior() const { return rect.adjusted(1, 1, -1, -1); }
};

// A frame of the chart: the view and both plots.
struct TrendChart::Layout {
    TrendView view;
    Plot top;
    Plot bottom;
    double pixelRatio = 1.0;  ///< device pixels a logical one
    double dashOrigin = 0.0;  ///< x (logical pixels) of model time 0
    double perPixel = 0.0;    ///< s a device pixel, by model time

    // The x (logical pixels) of a vertical line at `at` on the time axis: a
    // whole device pixel counted from model time 0, so that a line keeps its
    // pixel as the view scrolls and wherever it is drawn from.
    [[nodiscard]] double Column(double at) const
    {
        const double edge = std::round(view.low / perPixel);
        const double device =
            std::round(top.rect.left() * pixelRatio) + (std::round(at / perPixel) - edge);
        return (device + 0.25) / pixelRatio;
    }
};

}  // namespace pidmodel
