#include "display/trendchart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/paintextents.h"
#include "display/pixel.h"
#include "display/slidingpicture.h"
#include "display/trendchartparts.h"

// The trend chart's kept picture: scrolled as the view moves on, with only
// its new strip drawn.
namespace pidmodel {

using namespace trendchart;

std::array<QRect, 3> TrendChart::MovingParts(const QRect& area, const Layout& layout)
{
    return {layout.top.Interior(), layout.bottom.Interior(),
            SlidingBand(TimeBand(area, layout), layout)};
}

QRect TrendChart::SlidingBand(const QRect& band, const Layout& layout)
{
    return QRect(QPoint(layout.bottom.Interior().left(), band.top()), band.bottomRight());
}

// The band of the time labels, below the plots.
QRect TrendChart::TimeBand(const QRect& area, const Layout& layout)
{
    return QRect(QPoint(area.left(), layout.bottom.rect.bottom() + 1), area.bottomRight());
}

// What of the bands around the plots changes as the view moves `moved`
// logical pixels: where markers are in view, the gap between the plots and
// the frames' rows, which their lines cross (with the ends of the value
// labels beside them), and of the time labels
// those that come and go at the ends when the rest moved with the view, or
// all of them.
QRegion TrendChart::MovingBands(const QRect& area, const Layout& layout,
                                std::optional<int> moved) const
{
    const QRect& top = layout.top.rect;
    const QRect& bottom = layout.bottom.rect;
    const QRect band = TimeBand(area, layout);
    QRegion bands = moved ? MovedLabels(layout, *moved, band) : QRegion(band);
    if (!layer_->key.markers.empty()) {
        bands +=
            QRect(QPoint(area.left(), top.bottom() + 1), QPoint(area.right(), bottom.top() - 1));
        // The markers' lines cross the plots' frames too.
        for (const int row : {top.top(), top.bottom(), bottom.top(), bottom.bottom()}) {
            bands += QRect(area.left(), row - 1, area.width(), 3);
        }
    }
    return bands;
}

QRegion TrendChart::MovedLabels(const Layout& layout, int moved, const QRect& band) const
{
    // Right of the plots' left edge the labels move with the view: those
    // that stay are where the scroll took them, those that come or go
    // change, and so do the columns the scroll left behind where a label
    // reaches them. Left of it, beside the value labels that reach into the
    // band, they stay put: every label there is painted again.
    const QRect sliding = SlidingBand(band, layout);
    const QRegion still = QRegion(band) - sliding;
    std::vector<std::pair<double, QRect>> before;
    QRegion changed;
    for (const TimeLine& line : TimeGrid(layer_->layout)) {
        const QRect box = TimeLabelBox(layer_->layout.bottom.rect, line.column);
        changed += still & box;
        before.emplace_back(line.value, box.translated(-moved, 0));
    }
    std::vector<std::pair<double, QRect>> after;
    for (const TimeLine& line : TimeGrid(layout)) {
        const QRect box = TimeLabelBox(layout.bottom.rect, line.column);
        changed += still & box;
        after.emplace_back(line.value, box);
    }
    QRegion reach;
    for (const auto& [labels, others] : {std::pair{&before, &after}, std::pair{&after, &before}}) {
        for (const auto& label : *labels) {
            reach += label.second;
            if (std::find(others->begin(), others->end(), label) == others->end()) {
                changed += label.second;
            }
        }
    }
    const QRect left(QPoint(band.right() - moved + 1, band.top()), band.bottomRight());
    return (changed + (reach & left)) & band;
}

TrendChart::LayerKey TrendChart::KeyOf(const QRect& area, double pixelRatio,
                                       const Layout& layout) const
{
    const TrendView& view = layout.view;
    LayerKey key;
    key.size = area.size();
    key.pixelRatio = pixelRatio;
    key.span = span_;
    key.byTick = view.byTick;
    const std::array<const Plot*, 2> plots{&layout.top, &layout.bottom};
    for (std::size_t i = 0; i < plots.size(); ++i) {
        if (const auto& axis = plots[i]->axis) {
            key.axes[i] = {axis->low, axis->high, axis->tick, double(axis->labelDigits)};
        }
        key.series[i] = plots[i]->series;
        key.thin[i] = plots[i]->thin;
    }
    key.voltageLimit = voltageLimit_;
    key.limitUnnamed = limitUnnamed_;
    key.ghostLegend = view.byTick ? QString() : GhostLegend(view);
    key.ghostsSet = ghostsSet_;
    for (const GhostRun& ghost : ghosts_) {
        const GhostPlacement place = PlaceGhost(ghost, metrics_, view.low);
        key.ghostPlaces.insert(key.ghostPlaces.end(), {place.at, place.scale, place.offset});
    }
    for (const TrendMarker& marker : recorder_.markers()) {
        const double at = view.byTick ? double(marker.tick) : marker.time;
        if (at >= view.low && (view.byTick || marker.tick >= view.markersFrom)) {
            key.markers.push_back(marker.tick);
            key.markerText = key.markerText * 31 + std::hash<std::string>{}(marker.label);
        }
    }
    return key;
}

std::optional<int> TrendChart::ScrollTo(const Layout& layout, const LayerKey& key) const
{
    const std::size_t size = recorder_.size();
    if (!layer_ || !(layer_->key == key) || layout.view.byTick || size == 0) {
        return std::nullopt;
    }
    // The newest sample drawn is still there as it was: the recording grew.
    const std::uint64_t latest = recorder_[size - 1].tick;
    if (latest < layer_->lastTick || latest - layer_->lastTick >= size) {
        return std::nullopt;
    }
    const TrendSample& drawn = recorder_[size - 1 - std::size_t(latest - layer_->lastTick)];
    if (drawn.tick != layer_->lastTick || drawn.time != layer_->lastTime ||
        drawn.Angle != layer_->lastAngle) {
        return std::nullopt;
    }
    const double pixels = (layout.view.low - layer_->low) / layout.perPixel;
    const double whole = std::round(pixels);
    const double width = layout.top.Interior().width() * layout.pixelRatio;
    if (!(whole >= 0.0) || std::abs(pixels - whole) > 1e-6 || whole >= width) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

void TrendChart::PaintIncremental(QPainter& painter, const QRect& area) const
{
    static_cast<void>(PrepareFrame(*painter.device(), painter.font(), area));
    PaintPrepared(painter, area, area);
}

TrendFrame TrendChart::PrepareFrame(const QPaintDevice& device, const QFont& font,
                                    const QRect& area) const
{
    const double ratio = device.devicePixelRatioF();
    Layout layout = LayoutOf(area, ratio);
    LayerKey key = KeyOf(area, ratio, layout);
    const std::optional<int> scroll = ScrollTo(layout, key);
    TrendFrame frame;
    if (scroll) {
        frame = ScrollLayer(font, area, layout, *scroll);
    } else {
        ++wholePictures_;
        layer_ = std::make_unique<Layer>();
        layer_->key = std::move(key);
        // Opaque, as the chart is: it goes to the screen as a plain copy.
        layer_->image = QImage(DeviceRect(QRect(QPoint(0, 0), area.size()), ratio).size(),
                               QImage::Format_RGB32);
        layer_->image.setDevicePixelRatio(ratio);
        QPainter layer(&layer_->image);
        layer.setFont(font);
        layer.translate(-area.topLeft());
        PaintSurround(layer, area, layout);
        PaintInteriors(layer, layout, std::nullopt);
        layer.end();
        std::vector<QRect> parts;
        for (const QRect& part : MovingParts(area, layout)) {
            parts.push_back(DeviceRect(part.translated(-area.topLeft()), ratio));
        }
        layer_->moving =
            std::make_unique<SlidingPicture>(layer_->image.size(), ratio, std::move(parts));
        layer_->moving->Take(layer_->image, layer_->moving->Parts());
        frame.changed = area;
    }
    layer_->low = layout.view.low;
    if (recorder_.size() > 0) {
        const TrendSample& newest = recorder_[recorder_.size() - 1];
        layer_->lastTick = newest.tick;
        layer_->lastTime = newest.time;
        layer_->lastAngle = newest.Angle;
    }
    layer_->layout = std::move(layout);
    layer_->area = area;
    // The overlays painted before go, where the scroll took them too.
    const QRegion overlays = OverlayExtents(device, font);
    if (scroll) {
        frame.changed += layer_->overlays;
        for (const QRect& inside : frame.scrolled) {
            frame.changed += (layer_->overlays & inside).translated(-frame.scroll, 0);
        }
        frame.changed += overlays;
    }
    layer_->overlays = overlays;
    return frame;
}

TrendFrame TrendChart::ScrollLayer(const QFont& font, const QRect& area, const Layout& layout,
                                   int pixels) const
{
    const double ratio = layout.pixelRatio;
    const std::array<QRect, 3> moving = MovingParts(area, layout);
    // A screen can move what it shows by whole logical pixels only; the
    // time labels move with the view exactly then, and are painted afresh
    // otherwise.
    const int step = static_cast<int>(std::lround(ratio));
    const bool movable = pixels > 0 && ratio == step && pixels % step == 0;
    TrendFrame frame;
    if (movable) {
        frame.scroll = pixels / step;
        frame.scrolled.assign(moving.begin(), moving.end());
    }
    layer_->moving->Slide(pixels);
    const QRegion bands =
        pixels > 0 ? MovingBands(area, layout, movable ? std::optional(frame.scroll) : std::nullopt)
                   : QRegion();
    frame.changed = bands;
    const std::optional<std::pair<double, double>> strip = NewStrip(layout, pixels);
    QRegion painted = bands;
    for (const QRect& inside : {moving[0], moving[1]}) {
        const QRect part =
            strip ? QRect(QPoint(static_cast<int>(std::floor(strip->first)), inside.top()),
                          QPoint(static_cast<int>(std::ceil(strip->second)) - 1, inside.bottom())) &
                        inside
                  : QRect();
        painted += part;
        frame.changed += pixels > 0 && !movable ? inside : part;
    }
    // Painted over the picture's parts as they are now, and kept with them.
    QRegion pixelsPainted;
    for (const QRect& part : painted) {
        pixelsPainted += DeviceRect(part.translated(-area.topLeft()), ratio);
    }
    layer_->moving->Give(layer_->image, pixelsPainted);
    QPainter layer(&layer_->image);
    layer.setFont(font);
    layer.translate(-area.topLeft());
    if (pixels > 0) {
        PaintSurround(layer, area, layout, &bands);
    }
    if (strip) {
        PaintInteriors(layer, layout, *strip);
    }
    layer.end();
    layer_->moving->Take(layer_->image, pixelsPainted);
    return frame;
}

std::optional<std::pair<double, double>> TrendChart::NewStrip(const Layout& layout,
                                                              int pixels) const
{
    // The new pixels, and the curves' last stretch before them; with no
    // scroll, nothing changed beyond the newest sample's pen.
    const double ratio = layout.pixelRatio;
    const double right = layout.top.Interior().right() + 1;
    const double drawn = layout.top.x.Raw(layer_->lastTime);
    const double from =
        std::floor((std::min(drawn, right - pixels / ratio) - kStripOverlap) * ratio) / ratio;
    double to = right;
    if (pixels == 0 && recorder_.size() > 0) {
        const double newest = layout.top.x.Raw(recorder_[recorder_.size() - 1].time);
        to = std::min(right, std::ceil((newest + kStripOverlap) * ratio) / ratio);
    }
    if (to <= from) {
        return std::nullopt;
    }
    return std::pair{from, to};
}

QRegion TrendChart::OverlayExtents(const QPaintDevice& device, const QFont& font) const
{
    PaintExtents extents(device);
    QPainter painter(&extents);
    painter.setFont(font);
    PaintOverlays(painter, layer_->layout);
    painter.end();
    return extents.Region() & layer_->area;
}

void TrendChart::PaintPrepared(QPainter& painter, const QRect& area, const QRegion& within) const
{
    const double ratio = painter.device()->devicePixelRatioF();
    if (!layer_ || layer_->area != area || layer_->key.pixelRatio != ratio) {
        static_cast<void>(PrepareFrame(*painter.device(), painter.font(), area));
    }
    painter.save();
    // Rectangle by rectangle, each clipped to itself: a plain copy, where
    // a clip of many rectangles would blend the picture span by span.
    const SlidingPicture& moving = *layer_->moving;
    for (const QRect& part : within& area) {
        const QRect source = DeviceRect(part.translated(-area.topLeft()), ratio);
        painter.setClipRect(part);
        const auto at = [&](const QRect& piece) {
            return QPointF(piece.topLeft()) / ratio + area.topLeft();
        };
        for (const QRect& piece : moving.Parts() & source) {
            painter.drawImage(at(piece), moving.Buffer(), moving.InBuffer(piece));
        }
        for (const QRect& piece : QRegion(source) - moving.Parts()) {
            painter.drawImage(at(piece), layer_->image, piece);
        }
    }
    painter.setClipping(false);
    // Within the places kept for them, which the next frame paints again.
    painter.setClipRegion(layer_->overlays & within, Qt::IntersectClip);
    PaintOverlays(painter, layer_->layout);
    painter.restore();
}

}  // namespace pidmodel
