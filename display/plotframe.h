// The frame of a chart: its plot rectangle inside the margins, the mapping
// of values onto it (linear, or logarithmic for frequencies), and the axes
// drawn with their ticks, labels, units and grid.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <initializer_list>
#include <vector>

#include "display/polylineclip.h"

class QPainter;

namespace pidmodel {

/// One axis: its range, whether it is logarithmic (decades), and its name
/// with the unit, e.g. "ω, rad/s".
struct FrameAxis {
    double low = 0.0;
    double high = 1.0;
    bool log = false;
    QString title;
};

class PlotFrame {
public:
    /// A frame in `area` with room for the tick labels and the titles; a
    /// range that is not usable (not finite, empty, a log range not above 0)
    /// becomes 0 to 1.
    PlotFrame(const QRect& area, FrameAxis x, FrameAxis y);

    /// The pixel of (x, y), unclamped: cut curves to `Box()` before drawing.
    [[nodiscard]] QPointF Raw(double x, double y) const;
    /// The pixel of (x, y), clamped into the painter's range.
    [[nodiscard]] QPointF Map(double x, double y) const;
    [[nodiscard]] const QRectF& Plot() const { return plot_; }
    [[nodiscard]] PlotBox Box() const;

    /// The white plot with its grid, the ticks and their labels, and the titles.
    void PaintAxes(QPainter& painter) const;
    /// `points` (values) as a polyline cut to the plot.
    void PaintCurve(QPainter& painter, const std::vector<PlotPoint>& values) const;

    /// The ticks of an axis: round values in its range (1, 2 and 5 times a
    /// power of ten, or decades for a log axis).
    [[nodiscard]] static std::vector<double> Ticks(const FrameAxis& axis);

private:
    [[nodiscard]] double X(double x) const;
    [[nodiscard]] double Y(double y) const;

    QRectF plot_;
    FrameAxis x_;
    FrameAxis y_;
};

/// A tick's label as a person writes it: as short as shows it, "0.001", "10",
/// "10⁴", "2.5×10⁻⁵", with a true minus sign.
QString TickLabel(double value);

/// The points `values` of `frame` in pixels, where the labels must not lie.
std::vector<PlotPoint> InPixels(const PlotFrame& frame, const std::vector<PlotPoint>& values);

/// Draws `text` beside the first of `anchors` (pixels) where no curve of
/// `curves` (pixels) crosses it, or not at all (false); its outline joins
/// `curves`, so that the next label keeps off it.
bool DrawClearLabel(QPainter& painter, const PlotFrame& frame,
                    std::initializer_list<QPointF> anchors, const QString& text,
                    std::vector<std::vector<PlotPoint>>& curves);

}  // namespace pidmodel
