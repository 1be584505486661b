// The strip chart of the trend window as a widget: it paints the chart of
// the recording and moves a cursor over it with the pointer and the keys.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "display/trendchart.h"

namespace pidmodel {

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDefaultSpan = TrendChart::kDefaultSpan;

    explicit TrendPlot(const TrendRecorder& recorder, QWidget* parent = nullptr);

    /// What it paints.
    [[nodiscard]] TrendChart& chart() { return chart_; }
    [[nodiscard]] const TrendChart& chart() const { return chart_; }

    /// The time span shown, s, ending at the latest sample.
    void SetSpan(double seconds);
    [[nodiscard]] double Span() const { return chart_.Span(); }
    /// The step whose band, 10 % and 90 % points and peak are drawn, if any.
    void SetMetrics(const std::optional<StepMetrics>& metrics) { chart_.SetMetrics(metrics); }
    /// Whether the voltage plot also shows the P, I and D terms.
    void SetShowTerms(bool show);
    /// The goal envelope to draw on the latest step, or none.
    void SetEnvelope(std::optional<GoalEnvelope> envelope);
    /// The sample the cursor stands on (an index of the recorder), or none.
    void SetCursor(std::optional<std::size_t> index);
    [[nodiscard]] std::optional<std::size_t> Cursor() const { return chart_.Cursor(); }
    /// The ghost runs to draw, oldest first.
    void SetGhosts(std::vector<GhostRun> ghosts);
    [[nodiscard]] const std::vector<GhostRun>& Ghosts() const { return chart_.Ghosts(); }
    /// Shows the recording as it is now: the plots' insides move on the
    /// screen as the view advances, and only what changed is painted.
    void Advance();
    /// Paints the whole chart into `area` of `painter`'s device.
    void Paint(QPainter& painter, const QRect& area) const { chart_.Paint(painter, area); }
    /// Samples [first, last) of the recorder that lie in view.
    [[nodiscard]] std::pair<std::size_t, std::size_t> SamplesInView() const
    {
        return chart_.SamplesInView();
    }
    /// Whether the chart runs against the tick count instead of model time.
    [[nodiscard]] bool ByTick() const { return chart_.ByTick(); }
    /// What the chart says instead of an axis or a curve it cannot draw.
    [[nodiscard]] QString Notes() const { return chart_.Notes(); }

    [[nodiscard]] QSize sizeHint() const override { return {720, 440}; }

signals:
    /// The user moved the cursor: dragged on the chart, or with the keys
    /// (arrows a tick, Page keys a second, Escape removes it).
    void cursorMoved(std::optional<std::size_t> index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// A ring round the plot while it has the keyboard, before any key placed its cursor.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void MoveCursor(std::optional<std::size_t> index);
    // The chart changed: its next frame is prepared as it is painted whole.
    void Changed();

    const TrendRecorder& recorder_;
    TrendChart chart_;
    bool prepared_ = false;  ///< the chart's frame is prepared for what it shows now
};

}  // namespace pidmodel
