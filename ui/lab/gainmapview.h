// The gain map as a heat map of the step experiments' figures, with the gains
// in force and the linear stability boundary over it.
#pragma once

#include <QWidget>

#include <array>
#include <vector>

#include "display/gainmapchart.h"

namespace pidmodel {

/// The gain map as a heat map, with the current gains and the linear
/// stability boundary over it; hover shows a cell, a click chooses it.
class GainMapView : public QWidget {
    Q_OBJECT

public:
    explicit GainMapView(QWidget* parent = nullptr);
    void SetMap(std::vector<MapCell> cells, const MapSettings& settings);
    /// Why the map has no cells (empty: it is being computed).
    void SetNote(const QString& note);
    [[nodiscard]] QString Note() const { return chart_.note; }
    /// The gains in force, marked, and which cells the poles call stable.
    void SetCurrent(const std::array<int, 3>& gains, std::vector<bool> stable);
    [[nodiscard]] const std::vector<MapCell>& Cells() const { return chart_.cells; }
    [[nodiscard]] const std::array<int, 3>& Current() const { return chart_.current; }
    [[nodiscard]] const std::vector<bool>& Stable() const { return chart_.stable; }
    /// The centre of the cell of the two gains of the axes (first, second), in pixels.
    [[nodiscard]] QPoint CellCentre(int first, int second) const;
    [[nodiscard]] QSize sizeHint() const override { return {400, 400}; }
    /// The cell under the keyboard's cursor, in words: its gains and figures.
    [[nodiscard]] QString CursorText() const;
    /// The index of that cell among `Cells()`, or −1 before a key placed it.
    [[nodiscard]] int Cursor() const { return chart_.cursor; }

signals:
    /// The user clicked a cell: its Kp, Ki and Kd.
    void cellChosen(std::array<int, 3> gains);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    /// The arrows move the cell cursor (from the gains in force), Enter applies it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] QString CellText(const MapCell& cell) const;
    void MoveCursor(int byFirst, int bySecond);

    GainMapChart chart_;
};

}  // namespace pidmodel
