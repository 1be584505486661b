/*
 * Paints a Bode chart in two stacked plots over a shared frequency range: magnitudes in dB above,
 * the loop's phase below. Paint first fits the value ranges, then draws axes and limit lines, then
 * the curves, and last the legend, peaks and margins. Curves are also kept as pixel points, so the
 * labels that follow can look for a place clear of them; the curves therefore have to be drawn
 * before any label.
 */
#include "display/bodechart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/plotaxis.h"
#include "display/plotframe.h"

namespace pidmodel {
namespace {

// dB shown at most: far beyond, the curve is cut at the frame.
constexpr double kWidestDb = 120.0;
constexpr int kMostTurnLines = 40;  // lines of −180° (mod 360°) drawn at most

const QColor kLoopColour(0x20, 0x50, 0xB0);
const QColor kSensitivityColour(0xD0, 0x70, 0x10);
const QColor kComplementaryColour(0x20, 0x90, 0x50);
const QColor kMarginColour(0xC0, 0x10, 0x10);
const QColor kLoadColour(0x80, 0x30, 0xA0);
const QColor kNoiseColour(0x60, 0x60, 0x60);

// A magnitude of 10 gives 20 dB and 1 gives 0 dB. Zero gives minus infinity, which RangeOf leaves
// out.
double Db(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

// A range that holds the finite values of `values`, widened to round ticks.
std::pair<double, double> RangeOf(const std::vector<double>& values, double floor, double ceiling)
{
    // The bounds start crossed over, so the first finite value sets both. A value outside the
    // limits counts as the limit: with a ceiling of 120, 300 widens the range to 120 only.
    double low = ceiling;
    double high = floor;
    for (const double v : values) {
        if (std::isfinite(v)) {
            low = std::min(low, std::clamp(v, floor, ceiling));
            high = std::max(high, std::clamp(v, floor, ceiling));
        }
    }
    // Reached when the finite values are all equal or there are none. A lone 3 gives -7 to 13;
    // with no finite value low is still the ceiling, so 120 gives 110 to 130. Either way the range
    // has a width to map onto.
    if (!(high > low)) {
        return {low - 10.0, low + 10.0};
    }
    const auto axis = FitAxis(low, high, 5);
    return axis ? std::pair{axis->low, axis->high} : std::pair{low, high};
}

// The legend in the plot's top right corner, in as many rows as it needs to
// stay inside the plot (clear of the axis's numbers beside it).
void Legend(QPainter& painter, const QRectF& plot,
            std::initializer_list<std::pair<QColor, const char*>> entries)
{
    // The 24 pixels are a 16 pixel line, a 3 pixel gap before the text and 5 pixels after it.
    constexpr double kSample = 24;  // the pen's sample and the gaps about it
    constexpr double kRow = 16;
    const auto widthOf = [&](const char* text) {
        return painter.fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + kSample;
    };
    // Rows from the last entry back, each as wide as the plot allows.
    std::vector<std::vector<std::pair<QColor, const char*>>> rows(1);
    double used = 8;
    for (auto it = std::rbegin(entries); it != std::rend(entries); ++it) {
        // The test for an empty row lets an entry wider than the plot have a row to itself, with
        // no blank row before it.
        if (used + widthOf(it->second) > plot.width() - 4 && !rows.back().empty()) {
            rows.emplace_back();
            used = 8;
        }
        rows.back().push_back(*it);
        used += widthOf(it->second);
    }
    double widest = 0;
    for (const auto& row : rows) {
        double width = 8;
        for (const auto& entry : row) {
            width += widthOf(entry.second);
        }
        widest = std::max(widest, width);
    }
    // The box is held inside the plot even when a row is wider, and is slightly transparent, so
    // curves beneath it still show faintly.
    painter.fillRect(QRectF(std::max(plot.left() + 1, plot.right() - widest - 4), plot.top() + 2,
                            std::min(widest + 2, plot.width() - 2), kRow * double(rows.size()) + 2),
                     QColor(255, 255, 255, 215));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Row 0 holds the last entries and goes to the bottom, so the legend reads in the order
        // given. With two rows, row 0 lies 26 pixels below the plot's top and row 1 lies 10 below.
        const double y = plot.top() + 10 + kRow * double(rows.size() - 1 - r);
        double x = plot.right() - 8;
        for (const auto& [colour, name] : rows[r]) {
            const QString text = QString::fromUtf8(name);
            // Entries were stored last first, so stepping left by each width puts them back in
            // reading order.
            x -= widthOf(name);
            painter.setPen(QPen(colour, 2));
            painter.drawLine(QPointF(x, y), QPointF(x + 16, y));
            painter.setPen(Qt::black);
            painter.drawText(QPointF(x + 19, y + 4), text);
        }
    }
}

// `text` beside the point `at` of `frame`: right of it, or left where it
// would pass the plot's edge; where no place beside it is clear of the curves.
void Label(QPainter& painter, const PlotFrame& frame, QPointF at, const QString& text)
{
    const double width = painter.fontMetrics().horizontalAdvance(text);
    // With the plot's edge at 400, a 50 pixel text at 380 would end at 434, so it starts at 326
    // instead.
    const double x = at.x() + 4 + width > frame.Plot().right() ? at.x() - 4 - width : at.x() + 4;
    painter.drawText(QPointF(x, at.y()), text);
}

// A peak of a disturbance response: a ring at it, and its value in dB
// beside it where no curve (pixels) crosses it.
void PaintPeak(QPainter& painter, const PlotFrame& frame, const QColor& colour,
               const std::optional<double>& omega, const std::optional<double>& value,
               std::vector<std::vector<PlotPoint>>& curves)
{
    // A zero, negative or NaN value has no usable level in dB, so it gets no ring.
    if (!omega || !value || !(*value > 0.0)) {
        return;
    }
    const QPointF at = frame.Map(*omega, Db(*value));
    if (!frame.Plot().contains(at)) {
        return;
    }
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, 3.5, 3.5);
    const QString text = QString("peak %1 dB").arg(Db(*value), 0, 'f', 1);
    if (!DrawClearLabel(painter, frame, {at}, text, curves)) {
        Label(painter, frame, at + QPointF(0, -5), text);
    }
}

}  // namespace

void BodeChart::Paint(QPainter& painter, const QRect& area) const
{
    painter.fillRect(area, QColor(0xF4, 0xF4, 0xF4));
    if (rows.empty()) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Takes the rows to be in order of rising frequency, since the first and last give the axis
    // its ends.
    const double low = rows.front().omega;
    const double high = rows.back().omega;
    std::vector<double> db;
    std::vector<double> phase;
    for (const BodeRow& r : rows) {
        db.push_back(Db(std::abs(r.loop)));
        db.push_back(Db(r.sensitivity));
        db.push_back(Db(r.torqueToAngle));
        db.push_back(Db(r.noiseToVoltage));
        phase.push_back(r.phase);
    }
    const auto [dbLow, dbHigh] = RangeOf(db, -kWidestDb, kWidestDb);
    const auto [phaseLow, phaseHigh] = RangeOf(phase, -1e6, 1e6);
    // With an odd height the lower plot takes the spare pixel: 301 splits into 150 and 151.
    const int half = area.height() / 2;
    const PlotFrame magnitude(QRect(area.left(), area.top(), area.width(), half),
                              {low, high, true, "\u03C9, rad/s"}, {dbLow, dbHigh, false, "dB"});
    const PlotFrame angle(QRect(area.left(), area.top() + half, area.width(), area.height() - half),
                          {low, high, true, "\u03C9, rad/s"},
                          {phaseLow, phaseHigh, false, "phase of L, \u00B0"});
    magnitude.PaintAxes(painter);
    angle.PaintAxes(painter);
    // The limits: 0 dB, and −180° with its turns.
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    magnitude.PaintCurve(painter, {{low, 0.0}, {high, 0.0}});
    // The lowest limit line at or above the range's lower end: from -600 the quotient -1.17 rounds
    // up to -1, giving -540; from -400 it gives -180.
    const double first = -180.0 + 360.0 * std::ceil((phaseLow + 180.0) / 360.0);
    // The phase range may span up to two million degrees, which without the cap would mean over
    // five thousand lines.
    for (int k = 0; k < kMostTurnLines && first + 360.0 * k <= phaseHigh; ++k) {
        angle.PaintCurve(painter, {{low, first + 360.0 * k}, {high, first + 360.0 * k}});
    }
    // The curves in pixels, which the labels keep off.
    std::vector<std::vector<PlotPoint>> onMagnitude;
    std::vector<std::vector<PlotPoint>> onAngle;
    // Draws one curve over all rows and files its pixels under the plot it belongs to, told apart
    // by the frame's address. Passing a copy of a frame would file them under the wrong plot.
    const auto curve = [&](const PlotFrame& frame, const QColor& colour, Qt::PenStyle style,
                           auto value) {
        std::vector<PlotPoint> points;
        for (const BodeRow& r : rows) {
            points.push_back({r.omega, value(r)});
        }
        painter.setPen(QPen(colour, 1.6, style));
        frame.PaintCurve(painter, points);
        (&frame == &magnitude ? onMagnitude : onAngle).push_back(InPixels(frame, points));
    };
    curve(magnitude, kSensitivityColour, Qt::DashLine,
          [](const BodeRow& r) { return Db(r.sensitivity); });
    curve(magnitude, kComplementaryColour, Qt::DotLine,
          [](const BodeRow& r) { return Db(r.complementary); });
    // The first row decides for the whole chart: if its torque response is not finite, both
    // disturbance curves, their legend entries and their peaks are left out.
    const bool closed = std::isfinite(rows.front().torqueToAngle);
    if (closed) {
        curve(magnitude, kLoadColour, Qt::DashDotLine,
              [](const BodeRow& r) { return Db(r.torqueToAngle); });
        curve(magnitude, kNoiseColour, Qt::DashDotDotLine,
              [](const BodeRow& r) { return Db(r.noiseToVoltage); });
    }
    // Drawn after the other magnitudes, so the loop's solid line lies on top where they cross.
    curve(magnitude, kLoopColour, Qt::SolidLine,
          [](const BodeRow& r) { return Db(std::abs(r.loop)); });
    curve(angle, kLoopColour, Qt::SolidLine, [](const BodeRow& r) { return r.phase; });
    if (closed) {
        Legend(painter, magnitude.Plot(),
               {{kLoopColour, "|L|"},
                {kSensitivityColour, "|S|"},
                {kComplementaryColour, "|T|"},
                {kLoadColour, "|PS|/Km"},
                {kNoiseColour, "|CS|"}});
        PaintPeak(painter, magnitude, kLoadColour, peaks.torqueToAngleFrequency,
                  peaks.torqueToAngle, onMagnitude);
        PaintPeak(painter, magnitude, kNoiseColour, peaks.noiseToVoltageFrequency,
                  peaks.noiseToVoltage, onMagnitude);
    } else {
        Legend(painter, magnitude.Plot(),
               {{kLoopColour, "|L|"}, {kSensitivityColour, "|S|"}, {kComplementaryColour, "|T|"}});
    }
    // The margins: the gain margin below 0 dB at the phase crossover, the
    // phase margin above −180° at the gain crossover.
    painter.setPen(QPen(kMarginColour, 2));
    // The nearest row by ratio, not by difference: for 10, a row at 18 (ratio 1.8) beats one at 5
    // (ratio 2). The early return for no rows ensures there is an element to dereference.
    const auto rowAt = [&](double omega) {
        return *std::min_element(rows.begin(), rows.end(), [&](const BodeRow& a, const BodeRow& b) {
            return std::abs(std::log(a.omega / omega)) < std::abs(std::log(b.omega / omega));
        });
    };
    // A phase crossover below the first row lies left of the plot, so its margin is not drawn.
    if (margins.gainMargin && margins.phaseCrossover && *margins.phaseCrossover >= low) {
        const double w = *margins.phaseCrossover;
        // The line's end comes from the nearest row, while the text gives the computed margin, so
        // the two can differ slightly when rows are sparse.
        const double at = Db(std::abs(rowAt(w).loop));
        magnitude.PaintCurve(painter, {{w, at}, {w, 0.0}});
        const QString text = QString("GM %1 dB").arg(*margins.GainMarginDb(), 0, 'f', 1);
        const QPointF beside = magnitude.Map(w, at / 2);
        // The middle of the margin line is offered first, then its end on the curve; if neither is
        // clear, the label goes by the middle regardless.
        if (!DrawClearLabel(painter, magnitude, {beside, magnitude.Map(w, at)}, text,
                            onMagnitude)) {
            Label(painter, magnitude, beside, text);
        }
    }
    if (margins.phaseMargin && margins.gainCrossover) {
        const double w = *margins.gainCrossover;
        const double at = rowAt(w).phase;
        // Subtracting the margin from the curve's own phase finds the right turn of the limit
        // without searching: -130 with a margin of 50 gives -180, and -490 gives -540.
        const double limit = at - *margins.phaseMargin;
        angle.PaintCurve(painter, {{w, limit}, {w, at}});
        const QPointF beside = angle.Map(w, (at + limit) / 2);
        const QString text = QString("PM %1\u00B0").arg(*margins.phaseMargin, 0, 'f', 1);
        if (!DrawClearLabel(painter, angle, {beside, angle.Map(w, limit)}, text, onAngle)) {
            Label(painter, angle, beside, text);
        }
    }
}

}  // namespace pidmodel
