// The Tune tab's chart as a widget: the scatter of the search's feasible
// designs, painted from its chart; a click picks the nearest design.
#pragma once

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "display/tunechart.h"

namespace pidmodel {

/// The scatter of the search's feasible designs; a click picks the nearest.
class TuneChartView : public QWidget {
    Q_OBJECT

public:
    explicit TuneChartView(QWidget* parent = nullptr);
    void SetChart(TuneChart chart);
    /// Rings `gains` (none: no design) and draws `step`, its experiment's
    /// angle after each tick, against the step from `stepFrom` to `stepTo` (rad).
    void SetSelected(std::optional<std::array<int, 3>> gains, std::vector<float> step,
                     double stepFrom, double stepTo);
    [[nodiscard]] const TuneChart& Chart() const { return chart_; }
    [[nodiscard]] QSize sizeHint() const override { return {420, 360}; }

signals:
    void designChosen(std::array<int, 3> gains);
    /// The pointer came over a design, or left every one (none).
    void designHovered(std::optional<std::array<int, 3>> gains);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TuneChart chart_;
    std::optional<std::array<int, 3>> hovered_;
};

}  // namespace pidmodel
