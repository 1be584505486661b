// A step's figures drawn over its response on the trend: the settling band
// around the final value, the 10 % and 90 % points, the peak, and the
// regions a challenge's or the Tune tab's goals forbid.
#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/goal.h"
#include "core/stepmetrics.h"
#include "display/chartscale.h"
#include "display/labelcache.h"
#include "display/polylineclip.h"

class QFontMetrics;
class QPainter;

namespace pidmodel {

/// A challenge's goals drawn on the latest step: the overshoot allowed, the
/// settling band from the settling-time limit on, and the rise-time limit.
struct GoalEnvelope {
    std::optional<double> overshootPercent;
    std::optional<double> settlingTime;  ///< s from the step
    std::optional<double> riseTime;      ///< s from the step
    /// The steady-state error's limit in magnitude (rad), where a goal sets
    /// one; else the target band every task on a step implies, 2 % of it.
    std::optional<double> steadyStateError;
};

/// A region a goal forbids, in the plot's own units: model time from `from`
/// to `to` (s) and angle from `low` to `high` (rad), an open end infinite.
struct GoalRegion {
    std::string_view key;  ///< the figure whose goal forbids it
    double from = 0.0;
    double to = 0.0;
    double low = 0.0;
    double high = 0.0;
    [[nodiscard]] bool Holds(double time, double angle) const
    {
        return time >= from && time <= to && angle > low && angle < high;
    }
};

/// The regions `goals` forbid on `step` up to model time `end`, each from
/// the definition of its figure, against the reference the figures use (the
/// final value once at rest, else the target): beyond the overshoot limit
/// past it; outside the settling band about it after the settling-time
/// limit; short of 90 % of the way from the rise-time deadline (the 10 %
/// passage and the limit; the step itself where it never passed 10 %) to
/// the first 90 % passage; and, over the rest's last `kSettledHold`, outside
/// the band about the target that the steady-state error's limit allows.
std::vector<GoalRegion> RegionsOf(const StepMetrics& step, const GoalEnvelope& goals, double end);

/// A marked point of a step and its label's place.
struct StepMark {
    enum class Kind { Rise, Peak } kind = Kind::Rise;
    PlotPoint point;             ///< pixels
    QString text;                ///< "10 %", "90 %" or "peak"
    std::optional<PlotBox> box;  ///< where its label goes; none where no place is clear
};

/// The marks of `step` inside `plot`: where the output passed 10 % and 90 %
/// of the way, and the peak where it overshoots (at 0 % there is none). Each
/// label goes beside its point where it crosses none of `curves` (pixels),
/// no mark and no label placed before it, and lies inside the plot (see
/// `ClearPlace`); a label with no such place is left out.
std::vector<StepMark> StepMarks(const QRect& plot, const ChartScale& x, const ChartScale& y,
                                const StepMetrics& step, const QFontMetrics& font,
                                std::vector<std::vector<PlotPoint>> curves);

/// The envelope of a challenge's or the Tune tab's `goals`: the upper
/// limits it draws, by the keys of the step figures they limit
/// (overshoot_pct, settlingTime_s, riseTime_s, steadyStateError_rad); lower
/// limits and other figures have no place on it.
GoalEnvelope EnvelopeOf(std::span<const Goal> goals);

/// The settling band (once at rest), then the marks of `step` and their
/// labels, kept off `curves` (pixels).
void PaintStepFigures(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const StepMetrics& step, LabelCache& labels,
                      const std::vector<std::vector<PlotPoint>>& curves = {});

/// `regions` (see `RegionsOf`) shaded, with their limits' lines and labels.
void PaintGoalEnvelope(QPainter& painter, const QRect& plot, const ChartScale& x,
                       const ChartScale& y, const std::vector<GoalRegion>& regions,
                       LabelCache& labels);

/// The stretches of the curve through `times` and `angles` (mapped by `x`
/// and `y`) that lie in one of `regions`, drawn in the warning colour.
void PaintBrokenGoals(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const std::vector<GoalRegion>& regions,
                      std::span<const double> times, std::span<const float> angles);

}  // namespace pidmodel
