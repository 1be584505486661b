// The gain map painted as a heat map of the step experiments' figures, with
// the gains in force and the linear stability boundary over it.
#pragma once

#include <QString>

#include <QBrush>
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QRectF>

#include <array>
#include <functional>
#include <vector>

#include "analysis/gainmap.h"

class QPainter;

namespace pidmodel {

struct GainMapChart {
    std::vector<MapCell> cells;
    MapSettings settings;
    std::array<int, 3> current{};  ///< the gains in force, marked
    std::vector<bool> stable;      ///< which cells the poles call stable
    int cursor = -1;               ///< the keyboard's cell, framed; −1 for none
    /// Why there are no cells, shown in their place; empty while computing.
    QString note;

    /// Paints the map into `area` of `painter`'s device over `background`.
    void Paint(QPainter& painter, const QRect& area, const QBrush& background) const;
    /// The index of the cell at `position` in a chart painted into `area`, or −1.
    [[nodiscard]] int CellAt(QPoint position, const QRect& area) const;
    /// The square of the cell of the axes' gains (first, second) in a chart
    /// painted into `area`.
    [[nodiscard]] static QRectF CellRect(int first, int second, const QRect& area);
    /// The square of the cells in a chart painted into `area`.
    [[nodiscard]] static QRect MapArea(const QRect& area);

private:
    void PaintBoundary(QPainter& painter, const QRect& whole) const;
    void PaintCurrent(QPainter& painter, const QRect& whole) const;
    void PaintCursor(QPainter& painter, const QRect& whole) const;
    void PaintAxes(QPainter& painter, const QRect& whole) const;
    // The colour bar with its title and unit, the colours without a figure,
    // the boundary and the gains in force.
    void PaintLegend(QPainter& painter, const QRect& whole, double low, double high,
                     const std::function<QColor(double)>& colourOf) const;
};

}  // namespace pidmodel
