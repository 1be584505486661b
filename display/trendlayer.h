// The trend's kept picture: the chart's scene drawn once into an image,
// then, as the view moves on, scrolled by whole device pixels with only the
// strip it brings into view drawn, each part asked of the scene. Where
// anything else changed (the size, the scales, the curves shown, the ghosts,
// the markers in view, a recording that did other than grow) it is drawn
// whole. What moves while a response evolves (the overlays) is painted over
// it each frame, within the places recorded for it.
#pragma once

#include <QRect>
#include <QRegion>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "display/trendchart.h"

class QFont;
class QPaintDevice;
class QPainter;

namespace pidmodel {

class TrendLayer {
public:
    /// The picture of `scene`, which outlives it.
    explicit TrendLayer(const TrendChart& scene);
    ~TrendLayer();
    TrendLayer(const TrendLayer&) = delete;
    TrendLayer& operator=(const TrendLayer&) = delete;

    /// See `TrendChart::PaintIncremental`.
    void PaintIncremental(QPainter& painter, const QRect& area);
    /// See `TrendChart::PrepareFrame`.
    [[nodiscard]] TrendFrame PrepareFrame(const QPaintDevice& device, const QFont& font,
                                          const QRect& area);
    /// See `TrendChart::PaintPrepared`.
    void PaintPrepared(QPainter& painter, const QRect& area, const QRegion& within);
    /// The picture goes: the next frame draws it whole.
    void Forget();
    /// How many times the picture has been drawn whole.
    [[nodiscard]] std::uint64_t WholePictures() const { return wholePictures_; }

private:
    using Layout = TrendChart::Layout;
    struct Key;
    struct Picture;

    [[nodiscard]] Key KeyOf(const QRect& area, double pixelRatio, const Layout& layout) const;
    [[nodiscard]] static QRect TimeBand(const QRect& area, const Layout& layout);
    // What moves as the view scrolls: the plots' insides and the time band
    // right of their left edge.
    [[nodiscard]] static std::array<QRect, 3> MovingParts(const QRect& area, const Layout& layout);
    // The part of the time band `band` that moves with the view.
    [[nodiscard]] static QRect SlidingBand(const QRect& band, const Layout& layout);
    [[nodiscard]] QRegion MovingBands(const QRect& area, const Layout& layout,
                                      std::optional<int> moved) const;
    // What changes in the time labels' band when the view moves `moved`
    // pixels left.
    [[nodiscard]] QRegion MovedLabels(const Layout& layout, int moved, const QRect& band) const;
    // Whether the picture can scroll to `layout`, and by how many device pixels.
    [[nodiscard]] std::optional<int> ScrollTo(const Layout& layout, const Key& key) const;
    // Scrolls the picture `pixels` (device) to `layout` and draws what that
    // brings into view in `font`; says what changed but the overlays.
    [[nodiscard]] TrendFrame ScrollLayer(const QFont& font, const QRect& area, const Layout& layout,
                                         int pixels);
    // The columns (logical pixels, from and to) of the plots' insides that a
    // scroll of `pixels` (device) paints afresh, if any.
    [[nodiscard]] std::optional<std::pair<double, double>> NewStrip(const Layout& layout,
                                                                    int pixels) const;
    // Where the overlays of the picture's layout are painted on `device` in `font`.
    [[nodiscard]] QRegion OverlayExtents(const QPaintDevice& device, const QFont& font) const;

    const TrendChart& scene_;
    std::unique_ptr<Picture> picture_;
    std::uint64_t wholePictures_ = 0;
};

}  // namespace pidmodel
