// The trend's ghosts: their colours, where each is drawn over the latest
// step, the legend's word on their scaling, and their painting.
#include "display/trendghosts.h"

#include <QPainter>

#include <algorithm>

#include "display/trendchart.h"

namespace pidmodel {

namespace {

// The switch returns at once for a prediction or a branch, so only a kept run reaches the table.
QColor GhostColour(const Ghost& ghost)
{
    static const QColor kept[] = {{0xE0, 0x80, 0x20},
                                  {0x20, 0xA0, 0x60},
                                  {0xA0, 0x40, 0xC0},
                                  {0x80, 0x80, 0x20},
                                  {0xD0, 0x40, 0x80}};
    switch (ghost.kind) {
        case GhostKind::Predicted:
            return {0x40, 0x90, 0xB0};
        case GhostKind::Branch:
            return {0x80, 0x80, 0x80};
        case GhostKind::Kept:
            break;
    }
    // The colour hangs on the serial alone, so a kept run holds its colour when others come or go;
    // serials 2 and 7 share one, as 7 % 5 = 2.
    return kept[static_cast<std::size_t>(ghost.serial) % std::size(kept)];
}

}  // namespace

std::vector<GhostRun> GhostRuns(const GhostShelf& shelf)
{
    std::vector<GhostRun> runs;
    for (const Ghost& ghost : shelf.All()) {
        runs.push_back({ghost.trace, QString::fromStdString(ghost.label), GhostColour(ghost)});
    }
    return runs;
}

GhostPlacement PlaceGhost(const GhostRun& ghost, const std::optional<StepMetrics>& latest,
                          double leftEdge)
{
    // Its times are already on the axis, so the default placement (0, scale 1, offset 0) leaves it
    // untouched.
    if (ghost.trace.atModelTime) {
        return {};
    }
    if (!latest) {
        return {leftEdge};
    }
    const double own = ghost.trace.stepTo - ghost.trace.stepFrom;
    // A step of no size would divide by zero below, so such a ghost is only shifted in time.
    if (own == 0.0) {
        return {latest->stepTime};
    }
    const double scale = (latest->target - latest->initial) / own;
    // Maps the ghost's start onto the live start and its target onto the live target. A ghost of 0
    // to 1 over a live step of 1.5 to 0 has scale -1.5 and offset 1.5, so its overshoot to 1.2 is
    // drawn at -0.3.
    return {latest->stepTime, scale, latest->initial - scale * ghost.trace.stepFrom};
}

QString TrendChart::GhostLegend(const TrendView& view) const
{
    const bool scaled = std::any_of(ghosts_.begin(), ghosts_.end(), [&](const GhostRun& ghost) {
        return PlaceGhost(ghost, metrics_, view.low).Scaled();
    });
    if (!scaled) {
        return {};
    }
    // `metrics_` holds a value here: without a latest step `PlaceGhost` returns no scaled
    // placement.
    return QString("ghosts scaled to this step, %1 \u2192 %2 rad")
        .arg(metrics_->initial, 0, 'g', 4)
        .arg(metrics_->target, 0, 'g', 4);
}

void TrendChart::PaintGhosts(QPainter& painter, const QRect& plot, const ChartScale& x,
                             const ChartScale& y) const
{
    painter.save();
    // Intersecting narrows a clip the painter already has instead of replacing it.
    painter.setClipRect(plot.adjusted(1, 1, -1, -1), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const GhostRun& ghost : ghosts_) {
        std::vector<PlotPoint> line;
        const GhostPlacement place = PlaceGhost(ghost, metrics_, x.low);
        // Needs an angle for each time, as both are read by the same index.
        for (std::size_t i = 0; i < ghost.trace.times.size(); ++i) {
            line.push_back({x.Raw(place.at + ghost.trace.times[i]),
                            y.Raw(place.Angle(ghost.trace.angles[i]))});
        }
        QColor colour = ghost.colour;
        colour.setAlpha(0x90);
        painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        DrawClipped(painter, plot, line);
    }
    painter.restore();
}

}  // namespace pidmodel
