// The trend chart, painted from the recording: setpoint and angle (rad)
// above, the applied voltage and optionally the P, I and D terms (V) below,
// against model time, with event markers, the latest step's figures, ghost
// runs and a challenge's envelope. One `Paint` serves the window, the image
// export and the benchmark.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/ghost.h"
#include "core/stepmetrics.h"
#include "core/trendrecorder.h"
#include "display/chartscale.h"
#include "display/countedrange.h"
#include "display/labelcache.h"
#include "display/plotaxis.h"
#include "display/polylineclip.h"
#include "display/stepoverlay.h"
#include "display/trendghosts.h"
#include "display/trendview.h"

class QFont;
class QPaintDevice;
class QPainter;

namespace pidmodel {

class TrendLayer;

/// What of a chart's picture changed since the frame prepared before it,
/// in logical pixels of the device it is painted on.
struct TrendFrame {
    int scroll = 0;               ///< how far `scrolled` moved to the left
    std::vector<QRect> scrolled;  ///< the plots' insides and time labels, moved as they were
    QRegion changed;              ///< what to paint afresh once they have moved
};

class TrendChart {
public:
    static constexpr double kDefaultSpan = 30.0;

    explicit TrendChart(const TrendRecorder& recorder);
    ~TrendChart();
    TrendChart(const TrendChart&) = delete;
    TrendChart& operator=(const TrendChart&) = delete;

    /// The time span shown, s, ending at the latest sample.
    void SetSpan(double seconds) { span_ = seconds; }
    [[nodiscard]] double Span() const { return span_; }
    /// Whether the voltage plot also shows the P, I and D terms.
    void SetShowTerms(bool show) { showTerms_ = show; }
    /// The step whose band, 10 % and 90 % points and peak are drawn, if any.
    void SetMetrics(const std::optional<StepMetrics>& metrics) { metrics_ = metrics; }
    /// The goal envelope to draw on the latest step, or none.
    void SetEnvelope(std::optional<GoalEnvelope> envelope)
    {
        envelope_ = envelope;
        envelopeNote_.clear();
    }
    [[nodiscard]] const std::optional<GoalEnvelope>& Envelope() const { return envelope_; }
    /// What the graded run missed that no region shows ("not at rest"),
    /// written beside the regions until the envelope is set again.
    void SetEnvelopeNote(const QString& note) { envelopeNote_ = note; }
    [[nodiscard]] const QString& EnvelopeNote() const { return envelopeNote_; }
    /// The sample the cursor stands on (an index of the recorder), or none.
    void SetCursor(std::optional<std::size_t> index);
    [[nodiscard]] std::optional<std::size_t> Cursor() const { return cursor_; }
    /// The ghost runs to draw, oldest first.
    void SetGhosts(std::vector<GhostRun> ghosts)
    {
        ghosts_ = std::move(ghosts);
        ++ghostsSet_;
    }
    [[nodiscard]] const std::vector<GhostRun>& Ghosts() const { return ghosts_; }
    /// Shows the measured angle beside the true one (noise or delay on), and
    /// the voltage limit (V) with the requested voltage beside the applied;
    /// `limitUnnamed`: the limit is a hidden motor's DC voltage, and its
    /// label says so without the value.
    void SetLoopView(bool measured, std::optional<float> voltageLimit, bool limitUnnamed = false);
    /// The text layouts and the picture kept from frame to frame go (the font changed).
    void ForgetLabels();

    /// Paints the whole chart into `area` of `painter`'s device. The view
    /// advances in whole pixels of the device: its left edge is a whole
    /// number of pixels' time from 0.
    void Paint(QPainter& painter, const QRect& area) const;
    /// Paints what `Paint` does, from a picture kept between calls: the grid,
    /// the curves, the ghosts and the markers are drawn into an image that
    /// scrolls as the view advances, and only its new strip is drawn. It is
    /// drawn whole when the area, the span, a scale, a curve's thinning,
    /// the ghosts or the markers in view change, or the recording does
    /// other than grow. What moves while a response evolves (the step's
    /// figures, the goals' regions, the notes and the cursor) is
    /// drawn over it each time.
    void PaintIncremental(QPainter& painter, const QRect& area) const;
    /// The first half of `PaintIncremental`: brings the kept picture up to
    /// date for the chart painted into `area` of `device` in `font`, and says
    /// what changed since the frame prepared before. A picture of that frame
    /// whose plots' insides are moved as the result says, then painted by
    /// `PaintPrepared` within its changed region, is this frame's picture.
    [[nodiscard]] TrendFrame PrepareFrame(const QPaintDevice& device, const QFont& font,
                                          const QRect& area) const;
    /// The second half of `PaintIncremental`: paints the frame prepared last
    /// within `within` of `area` (prepares one first if that was for another
    /// area or pixel ratio).
    void PaintPrepared(QPainter& painter, const QRect& area, const QRegion& within) const;
    /// How far a strip drawn by `PaintIncremental` reaches left of the new
    /// pixels (logical pixels): a curve's pen and its joins lie within it.
    static constexpr int kStripOverlap = 3;
    /// How many times `PaintIncremental` has drawn its picture whole.
    [[nodiscard]] std::uint64_t WholePictures() const;
    /// The view of the recording the chart shows now.
    [[nodiscard]] TrendView View() const { return ViewOf(recorder_, span_); }
    /// Samples [first, last) of the recorder that lie in view.
    [[nodiscard]] std::pair<std::size_t, std::size_t> SamplesInView() const;
    /// The legend's entry for the ghosts in `view` when some are drawn scaled
    /// to the latest step ("ghosts scaled to this step, 1.5 → 0 rad"), else empty.
    [[nodiscard]] QString GhostLegend(const TrendView& view) const;
    /// Whether the chart runs against the tick count instead of model time,
    /// as it does while model time does not run forward at a readable pace.
    [[nodiscard]] bool ByTick() const { return View().byTick; }
    /// What the chart says instead of an axis or a curve it cannot draw, or
    /// nothing; one sentence each, joined.
    [[nodiscard]] QString Notes() const;
    /// The sample nearest to pixel column `column` of a chart painted into `area`.
    [[nodiscard]] std::optional<std::size_t> SampleAt(int column, const QRect& area) const;

private:
    struct Series;
    using SeriesList = std::vector<const Series*>;
    struct Plot;
    struct Layout;
    friend class TrendLayer;

    [[nodiscard]] Layout LayoutOf(const QRect& area, double pixelRatio) const;
    [[nodiscard]] TrendView PlotView(const QRect& plot, double pixelRatio) const;
    // The plots' insides: grid, limit, ghosts, curves and markers, inside
    // `strip` (x, logical pixels) when given.
    void PaintInteriors(QPainter& painter, const Layout& layout,
                        std::optional<std::pair<double, double>> strip) const;
    void PaintInterior(QPainter& painter, const Layout& layout, const Plot& plot,
                       std::optional<std::pair<double, double>> strip) const;
    // Around the insides: frames, scales' labels, units, legends and the
    // markers' lines; only within `only` when given.
    void PaintSurround(QPainter& painter, const QRect& area, const Layout& layout,
                       const QRegion* only = nullptr) const;
    // The surround within `clip`, which is `part` alone when given.
    void PaintSurroundWithin(QPainter& painter, const QRect& area, const Layout& layout,
                             const QRegion& clip, const QRect* part) const;
    // Over the rest: the step's figures, the goals' regions, the limit's
    // label, the markers' labels, notes and the cursor.
    void PaintOverlays(QPainter& painter, const Layout& layout) const;
    [[nodiscard]] SeriesList SeriesOf(bool anglePlot) const;
    [[nodiscard]] ValueRange RangeOf(const TrendView& view, const SeriesList& series,
                                     bool anglePlot) const;
    // The range of `series` over the samples in `view`.
    [[nodiscard]] ValueRange SampleRange(const TrendView& view, const SeriesList& series,
                                         bool anglePlot) const;
    [[nodiscard]] static std::optional<PlotAxis> ValueAxis(const ValueRange& range);
    [[nodiscard]] QString ViewNote(const TrendView& view) const;
    [[nodiscard]] static QString PlotNote(const ValueRange& range);
    // The value grid's lines, or its labels (only those that meet `within`, if given).
    void PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                        const ChartScale& y, bool lines, const QRegion* within = nullptr) const;
    void PaintTimeGrid(QPainter& painter, const QRect& plot, const Layout& layout, bool lines,
                       const QRegion* within = nullptr) const;
    // A time grid line: its time (s, or ticks) and its column (logical pixels).
    struct TimeLine {
        double value = 0.0;
        double column = 0.0;
    };
    [[nodiscard]] std::optional<double> TimeStep(const TrendView& view) const;
    [[nodiscard]] std::vector<TimeLine> TimeGrid(const Layout& layout) const;
    // The box of the time label of a grid line, below `plot`.
    [[nodiscard]] static QRect TimeLabelBox(const QRect& plot, double column);
    void PaintFrame(QPainter& painter, const QRect& plot, bool anglePlot) const;
    // The pixels of series `s` in view, unclipped; a value not finite breaks it.
    [[nodiscard]] std::vector<PlotPoint> SeriesLine(const TrendView& view, const ChartScale& x,
                                                    const ChartScale& y, const Series& s) const;
    // A curve's parts inside the plot, in pixels, thinned as they are drawn.
    using SeriesParts = std::vector<std::vector<PlotPoint>>;
    static SeriesParts PartsInPlot(const QRect& plot, const std::vector<PlotPoint>& points);
    // Draws `parts[i]` of each of `series` in its pen, a hairline where
    // `thin`; a dashed pen's pattern counts from `dashOrigin` (x, pixels).
    static void PaintCurves(QPainter& painter, const Plot& plot,
                            const std::vector<SeriesParts>& parts, double dashOrigin,
                            std::optional<std::pair<double, double>> strip);
    static void DrawParts(QPainter& painter, const SeriesParts& parts);
    static void DrawDashedParts(QPainter& painter, const SeriesParts& parts, double dashOrigin,
                                std::optional<std::pair<double, double>> strip);
    void PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series,
                     const QString& ghosts) const;
    void PaintMarkers(QPainter& painter, const Layout& layout, bool lines, bool labelled) const;
    void PaintNote(QPainter& painter, const QRect& plot, const QString& note) const;
    void PaintLimit(QPainter& painter, const QRect& plot, const ChartScale& y,
                    double dashOrigin) const;
    void PaintLimitLabel(QPainter& painter, const QRect& plot, const ChartScale& y) const;
    void PaintGhosts(QPainter& painter, const QRect& plot, const ChartScale& x,
                     const ChartScale& y) const;
    // The latest step's samples in view that lie in one of `regions`, in
    // the warning colour.
    void PaintBrokenGoalsInView(QPainter& painter, const QRect& plot, const ChartScale& x,
                                const ChartScale& y, const std::vector<GoalRegion>& regions) const;
    // Draws the parts of the curve through `points` (pixels) that lie in `plot`.
    static void DrawClipped(QPainter& painter, const QRect& plot,
                            const std::vector<PlotPoint>& points);
    void PaintCursor(QPainter& painter, const Layout& layout) const;

    const TrendRecorder& recorder_;
    double span_ = kDefaultSpan;
    bool showTerms_ = false;
    std::optional<StepMetrics> metrics_;
    bool showMeasured_ = false;
    std::vector<GhostRun> ghosts_;
    std::optional<GoalEnvelope> envelope_;
    QString envelopeNote_;
    std::optional<std::size_t> cursor_;
    std::optional<float> voltageLimit_;
    bool limitUnnamed_ = false;
    mutable LabelCache labels_;
    std::uint64_t ghostsSet_ = 0;                     ///< counts `SetGhosts`
    mutable std::array<CountedRange, 2> keptRanges_;  ///< the angle's, the voltage's
    std::unique_ptr<TrendLayer> layer_;               ///< the kept picture
};

}  // namespace pidmodel
