// The trend's ghosts as the chart draws them: each kept run, prediction or
// past before a branch with its colour, and where it is drawn over the
// latest step.
#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

#include "core/ghost.h"
#include "core/stepmetrics.h"

namespace pidmodel {

/// A step response kept to compare with: the angle from its step on, drawn
/// under the live curves aligned at the latest step.
struct GhostRun {
    GhostTrace trace;  ///< the response kept, as the shelf holds it
    QString label;     ///< its gains, options and metrics
    QColor colour;
};

/// Where a ghost is drawn: its time t at `at + t` on the axis, its angle a
/// at `Angle(a)`.
struct GhostPlacement {
    double at = 0.0;      ///< s on the axis where its times count from
    double scale = 1.0;   ///< the live step's size over its own
    double offset = 0.0;  ///< rad
    [[nodiscard]] double Angle(double angle) const { return offset + scale * angle; }
    /// Drawn other than as it ran.
    [[nodiscard]] bool Scaled() const { return scale != 1.0 || offset != 0.0; }
};

/// A ghost over the latest step `latest`: from that step's start to its end,
/// its response scaled as a share of its own step's way, so that a ghost of
/// an upward step never reads as a response to a downward one. Before any
/// step it starts at `leftEdge` (s) as it ran; a branch's old future, or a
/// ghost of no step, keeps its own angles.
GhostPlacement PlaceGhost(const GhostRun& ghost, const std::optional<StepMetrics>& latest,
                          double leftEdge);

/// The shelf's ghosts as the chart draws them: the kept ones in five colours
/// by turn, a prediction teal, the past before a branch grey.
std::vector<GhostRun> GhostRuns(const GhostShelf& shelf);

}  // namespace pidmodel
