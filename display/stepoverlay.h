// A step's figures drawn over its response on the trend: the settling band
// around the final value, the 10 % and 90 % points, the peak, and a
// challenge's envelope of goals.
#pragma once

#include <QRect>

#include <optional>

#include "core/stepmetrics.h"
#include "display/chartscale.h"
#include "display/labelcache.h"

class QPainter;

namespace pidmodel {

/// A challenge's goals drawn on the latest step: the overshoot allowed, the
/// settling band from the settling-time limit on, and the rise-time limit.
struct GoalEnvelope {
    std::optional<double> overshootPercent;
    std::optional<double> settlingTime;  ///< s from the step
    std::optional<double> riseTime;      ///< s from the step
};

/// The settling band (once at rest), the 10 % and 90 % points and the peak of `step`.
void PaintStepFigures(QPainter& painter, const QRect& plot, const ChartScale& x,
                      const ChartScale& y, const StepMetrics& step, LabelCache& labels);

/// The overshoot allowed, the settling band from the settling-time limit on,
/// and the rise-time limit, on `step`.
void PaintGoalEnvelope(QPainter& painter, const QRect& plot, const ChartScale& x,
                       const ChartScale& y, const StepMetrics& step, const GoalEnvelope& goals,
                       LabelCache& labels);

}  // namespace pidmodel
