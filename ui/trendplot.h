// The strip chart of the trend window: setpoint and angle (rad) above, the
// applied voltage and optionally the P, I and D terms (V) below, against
// model time, with event markers and the latest step's metrics.
#pragma once

#include <QHash>
#include <QStaticText>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/stepmetrics.h"
#include "core/trendrecorder.h"
#include "ui/plotaxis.h"
#include "ui/polylineclip.h"

namespace pidmodel {

/// A step response kept to compare with: the angle from its step on, drawn
/// under the live curves aligned at the latest step.
struct GhostRun {
    std::vector<double> times;  ///< s from its step
    std::vector<float> angles;  ///< rad
    QString label;              ///< its gains, options and metrics
    QColor colour;
    bool atModelTime = false;  ///< the times are model times (a branch's old future)
};

/// A challenge's goals drawn on the latest step: the overshoot allowed, the
/// settling band from the settling-time limit on, and the rise-time limit.
struct GoalEnvelope {
    std::optional<double> overshootPercent;
    std::optional<double> settlingTime;  ///< s from the step
    std::optional<double> riseTime;      ///< s from the step
};

class TrendPlot : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDefaultSpan = 30.0;

    explicit TrendPlot(const TrendRecorder& recorder, QWidget* parent = nullptr);

    /// The time span shown, s, ending at the latest sample.
    void SetSpan(double seconds);
    [[nodiscard]] double Span() const { return span_; }
    /// Whether the voltage plot also shows the P, I and D terms.
    void SetShowTerms(bool show);
    /// The step whose band and peak are drawn, if any.
    void SetMetrics(const std::optional<StepMetrics>& metrics);
    /// The goal envelope to draw on the latest step, or none.
    void SetEnvelope(std::optional<GoalEnvelope> envelope);
    /// The sample the cursor stands on (an index of the recorder), or none.
    void SetCursor(std::optional<std::size_t> index);
    [[nodiscard]] std::optional<std::size_t> Cursor() const { return cursor_; }
    /// The ghost runs to draw, oldest first.
    void SetGhosts(std::vector<GhostRun> ghosts);
    [[nodiscard]] const std::vector<GhostRun>& Ghosts() const { return ghosts_; }
    /// Shows the measured angle beside the true one (noise or delay on), and
    /// the voltage limit (V) with the requested voltage beside the applied.
    void SetLoopView(bool measured, std::optional<float> voltageLimit);

    /// Paints the whole chart into `area` of `painter`'s device.
    void Paint(QPainter& painter, const QRect& area) const;
    /// Samples [first, last) of the recorder that lie in view.
    [[nodiscard]] std::pair<std::size_t, std::size_t> SamplesInView() const;
    /// Whether the chart runs against the tick count instead of model time,
    /// as it does while model time does not run forward at a readable pace.
    [[nodiscard]] bool ByTick() const;
    /// What the chart says instead of an axis or a curve it cannot draw, or
    /// nothing; one sentence each, joined.
    [[nodiscard]] QString Notes() const;

    /// Model time shown at once must span at least this many ticks, or the
    /// chart runs against the tick count.
    static constexpr int kFewestTicksInSpan = 10;
    /// Model time beyond this many spans from 0 cannot be told apart at the
    /// span's resolution: the chart runs against the tick count.
    static constexpr double kFarthestTimeInSpans = 1e12;
    /// The tick the span is counted in when the chart runs by tick, s.
    static constexpr double kNominalTick = 0.04;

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

private:
    struct Scale;
    struct Series;
    struct View;
    using SeriesList = std::vector<const Series*>;

    [[nodiscard]] View CurrentView() const;
    [[nodiscard]] SeriesList SeriesOf(bool anglePlot) const;
    [[nodiscard]] ValueRange RangeOf(const View& view, const SeriesList& series,
                                     bool anglePlot) const;
    [[nodiscard]] static std::optional<PlotAxis> ValueAxis(const ValueRange& range);
    [[nodiscard]] QString ViewNote(const View& view) const;
    [[nodiscard]] static QString PlotNote(const ValueRange& range);
    [[nodiscard]] static double XOf(const View& view, const TrendSample& sample);
    void PaintPlot(QPainter& painter, const QRect& plot, const View& view, bool anglePlot) const;
    void PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                        const Scale& y) const;
    void PaintTimeGrid(QPainter& painter, const QRect& plot, const View& view, const Scale& x,
                       bool labelled) const;
    void PaintFrame(QPainter& painter, const QRect& plot, bool anglePlot) const;
    void PaintCurves(QPainter& painter, const QRect& plot, const View& view, const Scale& x,
                     const Scale& y, const SeriesList& series) const;
    void PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series) const;
    void PaintMarkers(QPainter& painter, const QRect& top, const QRect& bottom,
                      const View& view) const;
    void PaintMetrics(QPainter& painter, const QRect& plot, const Scale& x, const Scale& y) const;
    void PaintNote(QPainter& painter, const QRect& plot, const QString& note) const;
    void PaintLimit(QPainter& painter, const QRect& plot, const Scale& y) const;
    void PaintGhosts(QPainter& painter, const QRect& plot, const Scale& x, const Scale& y) const;
    // Where a ghost's times count from on the axis of `view`, s.
    [[nodiscard]] double GhostOrigin(const GhostRun& ghost, const View& view) const;
    // Draws the parts of the curve through `points` (pixels) that lie in `plot`.
    static void DrawClipped(QPainter& painter, const QRect& plot,
                            const std::vector<PlotPoint>& points);
    void PaintCursor(QPainter& painter, const QRect& top, const QRect& bottom,
                     const View& view) const;
    // The sample nearest to column `x` of the widget.
    [[nodiscard]] std::optional<std::size_t> SampleAt(int x) const;
    void MoveCursor(std::optional<std::size_t> index);
    void PaintEnvelope(QPainter& painter, const QRect& plot, const Scale& x, const Scale& y) const;
    // Draws `text` aligned in `box`, its layout kept for the next frames.
    void DrawLabel(QPainter& painter, const QRect& box, Qt::Alignment alignment,
                   const QString& text) const;

    const TrendRecorder& recorder_;
    double span_ = kDefaultSpan;
    bool showTerms_ = false;
    std::optional<StepMetrics> metrics_;
    bool showMeasured_ = false;
    std::vector<GhostRun> ghosts_;
    std::optional<GoalEnvelope> envelope_;
    std::optional<std::size_t> cursor_;
    std::optional<float> voltageLimit_;
    mutable QHash<QString, QStaticText> labels_;
};

}  // namespace pidmodel
