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

namespace pidmodel {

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

    /// Paints the whole chart into `area` of `painter`'s device.
    void Paint(QPainter& painter, const QRect& area) const;
    /// Samples [first, last) of the recorder that lie in view.
    [[nodiscard]] std::pair<std::size_t, std::size_t> SamplesInView() const;

    [[nodiscard]] QSize sizeHint() const override { return {720, 440}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Axis;
    struct Series;
    using SeriesList = std::vector<const Series*>;

    [[nodiscard]] SeriesList SeriesOf(bool anglePlot) const;
    [[nodiscard]] Axis TimeAxis(const QRect& plot) const;
    [[nodiscard]] Axis ValueAxis(const SeriesList& series, bool anglePlot, const QRect& plot) const;
    void PaintPlot(QPainter& painter, const QRect& plot, bool anglePlot) const;
    void PaintGrid(QPainter& painter, const QRect& plot, const Axis& x, const Axis& y,
                   bool anglePlot) const;
    void PaintCurves(QPainter& painter, const QRect& plot, const Axis& x, const Axis& y,
                     const SeriesList& series) const;
    void PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series) const;
    void PaintMarkers(QPainter& painter, const QRect& top, const QRect& bottom) const;
    void PaintMetrics(QPainter& painter, const QRect& plot, const Axis& y) const;
    // Draws `text` aligned in `box`, its layout kept for the next frames.
    void DrawLabel(QPainter& painter, const QRect& box, Qt::Alignment alignment,
                   const QString& text) const;

    const TrendRecorder& recorder_;
    double span_ = kDefaultSpan;
    bool showTerms_ = false;
    std::optional<StepMetrics> metrics_;
    mutable QHash<QString, QStaticText> labels_;
};

}  // namespace pidmodel
