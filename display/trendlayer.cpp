#include "display/trendlayer.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "display/paintextents.h"
#include "display/pixel.h"
#include "display/slidingpicture.h"
#include "display/trendchartparts.h"

namespace pidmodel {

using namespace trendchart;

// What the kept picture was drawn for: when any of it differs, it is drawn whole.
struct TrendLayer::Key {
    QSize size;
    double pixelRatio = 1.0;
    double span = 0.0;
    bool byTick = false;
    std::array<std::optional<std::array<double, 4>>, 2> axes;  ///< low, high, tick, digits
    std::array<TrendChart::SeriesList, 2> series;
    std::array<bool, 2> thin{};
    std::optional<float> voltageLimit;
    bool limitUnnamed = false;
    std::uint64_t ghostsSet = 0;
    std::vector<double> ghostPlaces;     ///< each ghost's placement
    std::vector<std::uint64_t> markers;  ///< ticks of the markers in view
    std::size_t markerText = 0;          ///< their labels, hashed
    QString ghostLegend;                 ///< the legend's entry for the ghosts
    bool operator==(const Key&) const = default;
};

// The picture kept between frames, and the newest sample in it.
struct TrendLayer::Picture {
    QImage image;                            ///< all of the picture but its moving parts
    std::unique_ptr<SlidingPicture> moving;  ///< the plots' insides and the time labels' band
    Key key;
    QRect area;        ///< where it goes, logical pixels
    Layout layout;     ///< the frame it was brought up to
    QRegion overlays;  ///< where that frame's overlays go
    double low = 0.0;  ///< s, the view's left edge it was drawn for
    std::uint64_t lastTick = 0;
    double lastTime = 0.0;
    float lastAngle = 0.0f;
};

TrendLayer::TrendLayer(const TrendChart& scene) : scene_(scene) {}

TrendLayer::~TrendLayer() = default;

void TrendLayer::Forget()
{
    picture_.reset();
}

std::array<QRect, 3> TrendLayer::MovingParts(const QRect& area, const Layout& layout)
{
    return {layout.top.Interior(), layout.bottom.Interior(),
            SlidingBand(TimeBand(area, layout), layout)};
}

QRect TrendLayer::SlidingBand(const QRect& band, const Layout& layout)
{
    return QRect(QPoint(layout.bottom.Interior().left(), band.top()), band.bottomRight());
}

// The band of the time labels, below the plots.
QRect TrendLayer::TimeBand(const QRect& area, const Layout& layout)
{
    return QRect(QPoint(area.left(), layout.bottom.rect.bottom() + 1), area.bottomRight());
}

// What of the bands around the plots changes as the view moves `moved`
// logical pixels: where markers are in view, the gap between the plots and
// the frames' rows, which their lines cross (with the ends of the value
// labels beside them), and of the time labels
// those that come and go at the ends when the rest moved with the view, or
// all of them.
QRegion TrendLayer::MovingBands(const QRect& area, const Layout& layout,
                                std::optional<int> moved) const
{
    const QRect& top = layout.top.rect;
    const QRect& bottom = layout.bottom.rect;
    const QRect band = TimeBand(area, layout);
    QRegion bands = moved ? MovedLabels(layout, *moved, band) : QRegion(band);
    if (!picture_->key.markers.empty()) {
        bands +=
            QRect(QPoint(area.left(), top.bottom() + 1), QPoint(area.right(), bottom.top() - 1));
        // The markers' lines cross the plots' frames too.
        for (const int row : {top.top(), top.bottom(), bottom.top(), bottom.bottom()}) {
            bands += QRect(area.left(), row - 1, area.width(), 3);
        }
    }
    return bands;
}

QRegion TrendLayer::MovedLabels(const Layout& layout, int moved, const QRect& band) const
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
    for (const TrendChart::TimeLine& line : scene_.TimeGrid(picture_->layout)) {
        const QRect box = TrendChart::TimeLabelBox(picture_->layout.bottom.rect, line.column);
        changed += still & box;
        before.emplace_back(line.value, box.translated(-moved, 0));
    }
    std::vector<std::pair<double, QRect>> after;
    for (const TrendChart::TimeLine& line : scene_.TimeGrid(layout)) {
        const QRect box = TrendChart::TimeLabelBox(layout.bottom.rect, line.column);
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

TrendLayer::Key TrendLayer::KeyOf(const QRect& area, double pixelRatio, const Layout& layout) const
{
    const TrendView& view = layout.view;
    Key key;
    key.size = area.size();
    key.pixelRatio = pixelRatio;
    key.span = scene_.span_;
    key.byTick = view.byTick;
    const std::array<const TrendChart::Plot*, 2> plots{&layout.top, &layout.bottom};
    for (std::size_t i = 0; i < plots.size(); ++i) {
        if (const auto& axis = plots[i]->axis) {
            key.axes[i] = {axis->low, axis->high, axis->tick, double(axis->labelDigits)};
        }
        key.series[i] = plots[i]->series;
        key.thin[i] = plots[i]->thin;
    }
    key.voltageLimit = scene_.voltageLimit_;
    key.limitUnnamed = scene_.limitUnnamed_;
    key.ghostLegend = view.byTick ? QString() : scene_.GhostLegend(view);
    key.ghostsSet = scene_.ghostsSet_;
    for (const GhostRun& ghost : scene_.ghosts_) {
        const GhostPlacement place = PlaceGhost(ghost, scene_.metrics_, view.low);
        key.ghostPlaces.insert(key.ghostPlaces.end(), {place.at, place.scale, place.offset});
    }
    for (const TrendMarker& marker : scene_.recorder_.markers()) {
        const double at = view.byTick ? double(marker.tick) : marker.time;
        if (at >= view.low && (view.byTick || marker.tick >= view.markersFrom)) {
            key.markers.push_back(marker.tick);
            key.markerText = key.markerText * 31 + std::hash<std::string>{}(marker.label);
        }
    }
    return key;
}

std::optional<int> TrendLayer::ScrollTo(const Layout& layout, const Key& key) const
{
    const std::size_t size = scene_.recorder_.size();
    if (!picture_ || !(picture_->key == key) || layout.view.byTick || size == 0) {
        return std::nullopt;
    }
    // The newest sample drawn is still there as it was: the recording grew.
    const std::uint64_t latest = scene_.recorder_[size - 1].tick;
    if (latest < picture_->lastTick || latest - picture_->lastTick >= size) {
        return std::nullopt;
    }
    const TrendSample& drawn =
        scene_.recorder_[size - 1 - std::size_t(latest - picture_->lastTick)];
    if (drawn.tick != picture_->lastTick || drawn.time != picture_->lastTime ||
        drawn.Angle != picture_->lastAngle) {
        return std::nullopt;
    }
    const double pixels = (layout.view.low - picture_->low) / layout.perPixel;
    const double whole = std::round(pixels);
    const double width = layout.top.Interior().width() * layout.pixelRatio;
    if (!(whole >= 0.0) || std::abs(pixels - whole) > 1e-6 || whole >= width) {
        return std::nullopt;
    }
    return static_cast<int>(whole);
}

void TrendLayer::PaintIncremental(QPainter& painter, const QRect& area)
{
    static_cast<void>(PrepareFrame(*painter.device(), painter.font(), area));
    PaintPrepared(painter, area, area);
}

TrendFrame TrendLayer::PrepareFrame(const QPaintDevice& device, const QFont& font,
                                    const QRect& area)
{
    const double ratio = device.devicePixelRatioF();
    Layout layout = scene_.LayoutOf(area, ratio);
    Key key = KeyOf(area, ratio, layout);
    const std::optional<int> scroll = ScrollTo(layout, key);
    TrendFrame frame;
    if (scroll) {
        frame = ScrollLayer(font, area, layout, *scroll);
    } else {
        ++wholePictures_;
        picture_ = std::make_unique<Picture>();
        picture_->key = std::move(key);
        // Opaque, as the chart is: it goes to the screen as a plain copy.
        picture_->image = QImage(DeviceRect(QRect(QPoint(0, 0), area.size()), ratio).size(),
                                 QImage::Format_RGB32);
        picture_->image.setDevicePixelRatio(ratio);
        QPainter layer(&picture_->image);
        layer.setFont(font);
        layer.translate(-area.topLeft());
        scene_.PaintSurround(layer, area, layout);
        scene_.PaintInteriors(layer, layout, std::nullopt);
        layer.end();
        std::vector<QRect> parts;
        for (const QRect& part : MovingParts(area, layout)) {
            parts.push_back(DeviceRect(part.translated(-area.topLeft()), ratio));
        }
        picture_->moving =
            std::make_unique<SlidingPicture>(picture_->image.size(), ratio, std::move(parts));
        picture_->moving->Take(picture_->image, picture_->moving->Parts());
        frame.changed = area;
    }
    picture_->low = layout.view.low;
    if (scene_.recorder_.size() > 0) {
        const TrendSample& newest = scene_.recorder_[scene_.recorder_.size() - 1];
        picture_->lastTick = newest.tick;
        picture_->lastTime = newest.time;
        picture_->lastAngle = newest.Angle;
    }
    picture_->layout = std::move(layout);
    picture_->area = area;
    // The overlays painted before go, where the scroll took them too.
    const QRegion overlays = OverlayExtents(device, font);
    if (scroll) {
        frame.changed += picture_->overlays;
        for (const QRect& inside : frame.scrolled) {
            frame.changed += (picture_->overlays & inside).translated(-frame.scroll, 0);
        }
        frame.changed += overlays;
    }
    picture_->overlays = overlays;
    return frame;
}

TrendFrame TrendLayer::ScrollLayer(const QFont& font, const QRect& area, const Layout& layout,
                                   int pixels)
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
    picture_->moving->Slide(pixels);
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
    picture_->moving->Give(picture_->image, pixelsPainted);
    QPainter layer(&picture_->image);
    layer.setFont(font);
    layer.translate(-area.topLeft());
    if (pixels > 0) {
        scene_.PaintSurround(layer, area, layout, &bands);
    }
    if (strip) {
        scene_.PaintInteriors(layer, layout, *strip);
    }
    layer.end();
    picture_->moving->Take(picture_->image, pixelsPainted);
    return frame;
}

std::optional<std::pair<double, double>> TrendLayer::NewStrip(const Layout& layout,
                                                              int pixels) const
{
    // The new pixels, and the curves' last stretch before them; with no
    // scroll, nothing changed beyond the newest sample's pen.
    const double ratio = layout.pixelRatio;
    const double right = layout.top.Interior().right() + 1;
    const double drawn = layout.top.x.Raw(picture_->lastTime);
    const double from =
        std::floor((std::min(drawn, right - pixels / ratio) - TrendChart::kStripOverlap) * ratio) /
        ratio;
    double to = right;
    if (pixels == 0 && scene_.recorder_.size() > 0) {
        const double newest = layout.top.x.Raw(scene_.recorder_[scene_.recorder_.size() - 1].time);
        to = std::min(right, std::ceil((newest + TrendChart::kStripOverlap) * ratio) / ratio);
    }
    if (to <= from) {
        return std::nullopt;
    }
    return std::pair{from, to};
}

QRegion TrendLayer::OverlayExtents(const QPaintDevice& device, const QFont& font) const
{
    PaintExtents extents(device);
    QPainter painter(&extents);
    painter.setFont(font);
    scene_.PaintOverlays(painter, picture_->layout);
    painter.end();
    return extents.Region() & picture_->area;
}

void TrendLayer::PaintPrepared(QPainter& painter, const QRect& area, const QRegion& within)
{
    const double ratio = painter.device()->devicePixelRatioF();
    if (!picture_ || picture_->area != area || picture_->key.pixelRatio != ratio) {
        static_cast<void>(PrepareFrame(*painter.device(), painter.font(), area));
    }
    painter.save();
    // Rectangle by rectangle, each clipped to itself: a plain copy, where
    // a clip of many rectangles would blend the picture span by span.
    const SlidingPicture& moving = *picture_->moving;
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
            painter.drawImage(at(piece), picture_->image, piece);
        }
    }
    painter.setClipping(false);
    // Within the places kept for them, which the next frame paints again.
    painter.setClipRegion(picture_->overlays & within, Qt::IntersectClip);
    scene_.PaintOverlays(painter, picture_->layout);
    painter.restore();
}

}  // namespace pidmodel
