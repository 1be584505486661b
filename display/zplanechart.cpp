/*
 * Draws the z-plane of a sampled control loop and finds the locus dot under the mouse. Shown picks
 * the visible range and FrameOf fits it into a square, and painting, PixelOf and DotAt all go
 * through these two, so they agree only for the same area and zoom. PaintPlane lays down the
 * allowed region, the grid, the unit circle, the locus and its notes; PaintPoles adds the poles
 * and the legend and must come after it, since the plane starts by filling the whole area.
 * PoleRegion holds the test for a single pole, with the same bounds the green region is painted
 * from.
 */
#include "display/zplanechart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/markerlayout.h"
#include "display/plotaxis.h"
#include "display/plotframe.h"
#include "display/textcolours.h"

namespace pidmodel {
namespace {

constexpr double kPlaneReach = 1.25;  // the whole plane: |Re|, |Im| up to this
// On the whole plane a line of ζ is labelled where its angle is this.
constexpr double kLabelAngle = 0.3 * std::numbers::pi;

const QColor kGridColour(0xC8, 0xC8, 0xD8);
const QColor kPoleColour(0xC0, 0x10, 0x10);
const QColor kLocusColour(0x30, 0x60, 0xC0);
const QColor kCrossingColour(0xE0, 0x80, 0x00);
const QColor kAllowedColour(0x40, 0xB0, 0x60, 0x40);

// z = e^{sΔt} for s = ωn·(−ζ + j√(1 − ζ²)).
std::complex<double> OnDampingLine(double zeta, double wn, double dt)
{
    // The modulus is e^(-ζ·ωn·Δt) and the angle ωn·√(1 − ζ²)·Δt. The damping must not exceed 1, or
    // the root is taken of a negative number.
    return std::exp(std::complex(-zeta * wn, wn * std::sqrt(1 - zeta * zeta)) * dt);
}

// A line's points as plot values, upper half and its mirror.
void PaintLine(QPainter& painter, const PlotFrame& frame,
               const std::vector<std::complex<double>>& line)
{
    // Callers work out the upper half only; the lower one follows because the grid is symmetric
    // about the real axis.
    std::vector<PlotPoint> upper, lower;
    for (const auto& z : line) {
        upper.push_back({z.real(), z.imag()});
        lower.push_back({z.real(), -z.imag()});
    }
    frame.PaintCurve(painter, upper);
    frame.PaintCurve(painter, lower);
}

// Where to label a line: its last point inside the view, walking out from z = 1.
std::optional<std::complex<double>> LabelPoint(const std::vector<std::complex<double>>& line,
                                               const ZPlaneChart::View& view)
{
    std::optional<std::complex<double>> last;
    for (const auto& z : line) {
        if (z.real() < view.left || z.real() > view.right || z.imag() > view.reach * 0.96 ||
            z.imag() < 0.0) {
            // Stops at the first point outside instead of skipping it, so a line that leaves the
            // view and comes back is labelled where it first leaves. If the first point is already
            // outside there is no label. The factor 0.96 keeps the anchor a little below the top
            // edge.
            break;
        }
        last = z;
    }
    return last;
}

// Writes `text` beside `anchor` (pixels) where it clears every label written
// before it: above right, else below right, above left, below left; not at
// all where none of them is clear, the line unlabelled then.
void WriteClear(QPainter& painter, QPointF anchor, const QString& text, std::vector<QRectF>& taken)
{
    const QFontMetricsF metrics(painter.font());
    if (const auto box = ClearOfLabels(
            anchor, QSizeF(metrics.horizontalAdvance(text), metrics.height()), taken)) {
        painter.drawText(*box, Qt::AlignLeft | Qt::AlignTop, text);
        taken.push_back(*box);
    }
}

void PaintDampingLines(QPainter& painter, const PlotFrame& frame, const ZPlaneChart::View& view,
                       double dt, std::vector<QRectF>& taken)
{
    for (int tenth = 1; tenth <= 9; tenth += 2) {
        const double zeta = tenth / 10.0;
        const double wd = std::sqrt(1 - zeta * zeta);
        std::vector<std::complex<double>> line;
        for (int i = 0; i <= 200; ++i) {
            // The natural frequency runs up to π / (Δt·√(1 − ζ²)), where the angle reaches π.
            // Point i therefore lies at the angle π·i / 200, whatever ζ and Δt are, and the line
            // ends on the negative real axis.
            line.push_back(OnDampingLine(zeta, std::numbers::pi / (dt * wd) * i / 200.0, dt));
        }
        painter.setPen(kGridColour);
        PaintLine(painter, frame, line);
        const double slope = zeta / wd;
        // On the line the modulus is e^(-slope·angle), so the label point follows directly: for ζ
        // = 0.5 the slope is 0.577 and at 0.3π the modulus is about 0.58. A view that starts right
        // of 0 may not contain that angle, so there the line is followed to the edge of the view.
        const auto at = view.left < 0.0
                            ? std::optional(std::polar(std::exp(-slope * kLabelAngle), kLabelAngle))
                            : LabelPoint(line, view);
        if (at) {
            painter.setPen(QColor(textcolour::kSpecNote));
            WriteClear(painter, frame.Map(at->real(), at->imag()),
                       QString("\u03B6 %1").arg(zeta, 0, 'f', 1), taken);
        }
    }
}

void PaintFrequencyLines(QPainter& painter, const PlotFrame& frame, const ZPlaneChart::View& view,
                         double dt, std::vector<QRectF>& taken)
{
    // Round values of ωn up to the angle the view reaches.
    const double widest = std::min(std::numbers::pi, std::atan2(view.reach, view.left)) / dt;
    const double reach = view.left > 0.0 ? std::atan2(view.reach, view.left) / dt : widest;
    // The step is chosen from the frequencies in view, so a zoomed view gets finer lines than the
    // whole plane.
    const auto step = NiceStep(std::min(reach, std::numbers::pi / dt), 5);
    if (!step) {
        return;
    }
    // Lines go up to the angle π, which is ωn = π / Δt, and there are at most 40. With Δt = 0.01 s
    // and a step of 50 rad/s, 314.16 / 50 gives 6 lines, 50 to 300. The 1e-9 keeps a quotient that
    // rounding left just under a whole number from losing its last line.
    const double lines = std::min(40.0, std::floor(std::numbers::pi / dt / *step + 1e-9));
    for (int k = 1; k <= static_cast<int>(lines); ++k) {
        const double wn = k * *step;
        std::vector<std::complex<double>> line;
        for (int i = 0; i <= 60; ++i) {
            // At the angle 0 the point is e^(-ωn·Δt) on the real axis, at π/2 it is on the unit
            // circle; in between the damping is the cosine of the angle.
            const double angle = std::numbers::pi / 2 * i / 60.0;
            line.push_back(std::exp(std::complex(-std::cos(angle), std::sin(angle)) * wn * dt));
        }
        std::reverse(line.begin(), line.end());  // from the unit circle inwards
        painter.setPen(kGridColour);
        PaintLine(painter, frame, line);
        const std::complex<double> top = line.front();
        if (top.real() >= view.left && top.real() <= view.right && top.imag() <= view.reach) {
            painter.setPen(QColor(textcolour::kSpecNote));
            WriteClear(painter, frame.Map(top.real(), top.imag()),
                       QString("\u03C9n %1").arg(TickLabel(wn)), taken);
        }
    }
}

// The allowed region: |z| ≤ min(e^{−σΔt}, e^{−ζ/√(1 − ζ²)·|θ|}).
void PaintAllowed(QPainter& painter, const PlotFrame& frame, const PoleRegion& region, double dt)
{
    const double radius = region.Radius(dt);
    // Held below 1 because the slope divides by √(1 − ζ²). PoleRegion::Allows uses the same limit,
    // and the two must stay alike for the painted region to match the test. With a damping of 0
    // the slope is 0 and the region is a plain disc.
    const double zeta = std::clamp(region.damping, 0.0, 0.999);
    const double slope = zeta / std::sqrt(1 - zeta * zeta);
    QPainterPath outline;
    for (int i = 0; i <= 360; ++i) {
        // Goes from -π to π in steps of one degree. Both ends have the same modulus, so the
        // outline closes on the negative real axis.
        const double theta = std::numbers::pi * (i / 180.0 - 1.0);
        const double r = std::min(radius, std::exp(-slope * std::abs(theta)));
        const QPointF p = frame.Map(r * std::cos(theta), r * std::sin(theta));
        i == 0 ? outline.moveTo(p) : outline.lineTo(p);
    }
    outline.closeSubpath();
    painter.save();
    painter.setClipRect(frame.Plot());
    painter.fillPath(outline, kAllowedColour);
    painter.restore();
}

void PaintLegend(QPainter& painter, const QRectF& plot, const ZPlaneChart& chart)
{
    const int rows = chart.allowed ? 4 : 3;
    painter.fillRect(QRectF(plot.left() + 2, plot.top() + 2, 300, 15.0 * rows + 6),
                     QColor(255, 255, 255, 215));
    double y = plot.top() + 14;
    // Each call draws one row and moves `y` down by 15, so the order of the calls is the order of
    // the rows, and `rows` above must match their number. A mark sets its own pen, which is why
    // black is set again before the text.
    const auto entry = [&](const QString& text, auto mark) {
        mark(QPointF(plot.left() + 12, y - 4));
        painter.setPen(Qt::black);
        painter.drawText(QPointF(plot.left() + 24, y), text);
        y += 15;
    };
    entry("poles now", [&](QPointF p) {
        painter.setPen(QPen(kPoleColour, 2));
        painter.drawLine(p + QPointF(-4, -4), p + QPointF(4, 4));
        painter.drawLine(p + QPointF(-4, 4), p + QPointF(4, -4));
    });
    entry(chart.locusLabel, [&](QPointF p) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLocusColour);
        painter.drawEllipse(p, 2.5, 2.5);
        painter.setBrush(Qt::NoBrush);
    });
    entry("lines of \u03B6 (damping ratio), \u03C9n (rad/s)", [&](QPointF p) {
        painter.setPen(QPen(kGridColour, 2));
        painter.drawLine(p + QPointF(-6, 0), p + QPointF(6, 0));
    });
    if (chart.allowed) {
        entry(QString("allowed: \u03B6 \u2265 %1, settling \u2264 %2 s")
                  .arg(chart.allowed->damping, 0, 'g', 3)
                  .arg(chart.allowed->settling, 0, 'g', 3),
              [&](QPointF p) {
                  painter.fillRect(QRectF(p - QPointF(6, 5), QSizeF(12, 10)), kAllowedColour);
              });
    }
}

}  // namespace

// Takes 4 / settling as the decay rate, the usual 2 % rule (e^-4 is about 0.018). A settling time
// of 2 s at a step of 0.01 s gives e^(-0.02), about 0.98. The settling time must be positive for
// the radius to stay below 1.
double PoleRegion::Radius(double integrationTime) const
{
    return std::exp(-4.0 / settling * integrationTime);
}

bool PoleRegion::Allows(std::complex<double> z, double integrationTime) const
{
    const double zeta = std::clamp(damping, 0.0, 0.999);
    const double slope = zeta / std::sqrt(1 - zeta * zeta);
    // The stricter bound counts, and a pole exactly on it is allowed. With a damping of 0.5 and a
    // wide enough radius, the limit at the angle π/2 is about 0.404: 0.4j passes and 0.5j does
    // not. The absolute angle treats a conjugate pair alike.
    return std::abs(z) <=
           std::min(Radius(integrationTime), std::exp(-slope * std::abs(std::arg(z))));
}

ZPlaneChart::View ZPlaneChart::Shown() const
{
    if (zoomed) {
        // The half height is half the width, so both axes span the same range, as on the whole
        // plane.
        return {kZoomLeft, kZoomRight, (kZoomRight - kZoomLeft) / 2};
    }
    return {-kPlaneReach, kPlaneReach, kPlaneReach};
}

namespace {

// The plane's frame: a square in the middle of `area`.
PlotFrame FrameOf(const ZPlaneChart::View& view, const QRect& area)
{
    const int side = std::min(area.width(), area.height());
    // Centred across the area but kept at its top: an area of 400 by 300 gives a square of 300
    // that starts 50 px from the left.
    const QRect square(area.left() + (area.width() - side) / 2, area.top(), side, side);
    return PlotFrame(square, {view.left, view.right, false, "Re z"},
                     {-view.reach, view.reach, false, "Im z"});
}

}  // namespace

std::optional<ZPlaneChart::LocusDot> ZPlaneChart::DotAt(QPoint position, const QRect& area) const
{
    const PlotFrame frame = FrameOf(Shown(), area);
    std::optional<LocusDot> nearest;
    double least = 10.0 * 10.0;
    for (const LocusDot& dot : locus) {
        const QPointF d = frame.Map(dot.z.real(), dot.z.imag()) - QPointF(position);
        const double distance = QPointF::dotProduct(d, d);
        // Squared pixels, and strictly less: an offset of (6, 8) gives exactly 100 and is not
        // picked. Of dots equally near, the first in `locus` wins.
        if (distance < least) {
            least = distance;
            nearest = dot;
        }
    }
    return nearest;
}

QPointF ZPlaneChart::PixelOf(const LocusDot& dot, const QRect& area) const
{
    return FrameOf(Shown(), area).Map(dot.z.real(), dot.z.imag());
}

void ZPlaneChart::Paint(QPainter& painter, const QRect& area) const
{
    PaintPlane(painter, area);
    PaintPoles(painter, area);
}

void ZPlaneChart::PaintPlane(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, QColor(0xF4, 0xF4, 0xF4));
    painter.setRenderHint(QPainter::Antialiasing);
    const View view = Shown();
    const PlotFrame frame = FrameOf(view, area);
    frame.PaintAxes(painter);
    // The grid divides by the time step, so one that is not positive is replaced by the start
    // value.
    const double dt = integrationTime > 0.0 ? integrationTime : kStartIntegrationTime;
    // Painted before the grid, the circle and the locus, so that they stay visible over its tint.
    if (allowed) {
        PaintAllowed(painter, frame, *allowed, dt);
    }
    // The lines' numbers are written clear of each other, ζ's first.
    std::vector<QRectF> taken;
    PaintDampingLines(painter, frame, view, dt, taken);
    PaintFrequencyLines(painter, frame, view, dt, taken);
    painter.setPen(QPen(Qt::black, 1.2));
    std::vector<PlotPoint> circle;
    // Half a degree a step; the last point repeats the first and closes the circle.
    for (int i = 0; i <= 720; ++i) {
        circle.push_back(
            {std::cos(std::numbers::pi * i / 360.0), std::sin(std::numbers::pi * i / 360.0)});
    }
    frame.PaintCurve(painter, circle);
    painter.save();
    painter.setClipRect(frame.Plot());
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLocusColour);
    for (const LocusDot& dot : locus) {
        painter.drawEllipse(frame.Map(dot.z.real(), dot.z.imag()), 2.2, 2.2);
    }
    painter.setBrush(Qt::NoBrush);
    // Crossings first; a label that would lie on one drawn already is left out.
    std::vector<QPointF> labelled;
    for (const bool crossings : {true, false}) {
        for (const LocusNote& note : notes) {
            if (note.crossing != crossings) {
                continue;
            }
            const QPointF p = frame.Map(note.z.real(), note.z.imag());
            painter.setPen(QPen(note.crossing ? kCrossingColour : kLocusColour.darker(150), 1.5));
            if (note.crossing) {
                painter.drawEllipse(p, 5.0, 5.0);
            }
            // Compares the marked points, not the text boxes: a note 30 px across and 10 px down
            // from a labelled one loses its text, one 30 px across and 20 px down keeps it. A
            // crossing's ring is drawn either way.
            const bool crowded = std::any_of(labelled.begin(), labelled.end(), [&](QPointF q) {
                return std::abs(q.x() - p.x()) < 40.0 && std::abs(q.y() - p.y()) < 13.0;
            });
            if (!crowded) {
                // Right of the point, or left of it where the plot ends first.
                const double width = painter.fontMetrics().horizontalAdvance(note.label);
                const double x =
                    p.x() + 7 + width > frame.Plot().right() ? p.x() - 7 - width : p.x() + 7;
                painter.drawText(QPointF(x, p.y() - 5), note.label);
                labelled.push_back(p);
            }
        }
    }
    painter.restore();
}

void ZPlaneChart::PaintPoles(QPainter& painter, const QRect& area) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const PlotFrame frame = FrameOf(Shown(), area);
    // The inner save() holds only the clip and the pole pen, so that the legend is drawn unclipped
    // and over the poles. The outer one gives the caller back its own settings.
    painter.save();
    painter.setClipRect(frame.Plot());
    painter.setPen(QPen(kPoleColour, 2));
    for (const Pole& pole : poles) {
        const QPointF p = frame.Map(pole.z.real(), pole.z.imag());
        painter.drawLine(p + QPointF(-5, -5), p + QPointF(5, 5));
        painter.drawLine(p + QPointF(-5, 5), p + QPointF(5, -5));
    }
    painter.restore();
    PaintLegend(painter, frame.Plot(), *this);
    painter.restore();
}

}  // namespace pidmodel
