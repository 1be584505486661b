// The tuning search painted: every feasible design as a dot over the two
// figures of the front, the Pareto front drawn through its designs, and the
// best design ringed.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "analysis/tune.h"

class QPainter;

namespace pidmodel {

struct TuneChart {
    std::vector<DesignPoint> designs;  ///< the feasible designs
    std::vector<DesignPoint> front;    ///< their Pareto front
    std::optional<std::array<int, 3>> best;
    std::array<std::string, 2> keys;  ///< the front's figures: x, then y
    std::string objective;            ///< the key the best is best by
    /// The design chosen on the slider or hovered on the plot, ringed, and
    /// its experiment's angle after each tick from the step (rad), drawn in
    /// a corner beside the front against the step's target.
    std::optional<std::array<int, 3>> selected;
    std::vector<float> selectedStep;
    double stepFrom = 0.0;  ///< rad, the experiment's step
    double stepTo = 1.0;

    /// Paints the chart into `area` of `painter`'s device.
    void Paint(QPainter& painter, const QRect& area) const;
    /// The design whose dot lies nearest `position` (within 8 px) in a chart
    /// painted into `area`, the front's first; none elsewhere.
    [[nodiscard]] std::optional<std::array<int, 3>> DesignAt(QPoint position,
                                                             const QRect& area) const;
    /// Where `design`'s dot lies in a chart painted into `area`; none for a
    /// design missing a figure.
    [[nodiscard]] std::optional<QPointF> DotOf(const DesignPoint& design, const QRect& area) const;
};

/// A figure's name with its unit for an axis or a list, "Overshoot, %", from
/// the step's and the margins' tables; the key itself when neither has it.
QString FigureTitle(std::string_view key);

}  // namespace pidmodel
