// A step's figures drawn over its response on the trend: the settling band
// around the final value, the 10 % and 90 % points, the peak, and a
// challenge's envelope of goals.
#pragma once

#include <QRect>

#include <QString>

#include <optional>
#include <span>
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
};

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

/// The envelope of a challenge's `goals`: the upper limits it draws, by the
/// keys of the step figures they limit (overshoot_pct, settlingTime_s,
/// riseTime_s); lower limits and other figures have no place on it.
GoalEnvelope EnvelopeOf(std::span<const Goal> goals);

/// The settling band (once at rest), then the marks of `step` and their
/// labels, kept off `curves` (pixels).
void PaintStepFigures(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const StepMetrics& step, LabelCache& labels,
                      const std::vector<std::vector<PlotPoint>>& curves = {});

/// The overshoot allowed, the settling band from the settling-time limit on,
/// and the rise-time limit, on `step`.
void PaintGoalEnvelope(QPainter& painter, const QRect& plot, const ChartScale& x,
                       const ChartScale& y, const StepMetrics& step, const GoalEnvelope& goals,
                       LabelCache& labels);

}  // namespace pidmodel
