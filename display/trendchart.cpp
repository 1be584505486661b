#include "display/trendchart.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <QRegion>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "display/markerlayout.h"
#include "display/paintextents.h"
#include "display/pixel.h"
#include "display/polylineclip.h"
#include "display/slidingpicture.h"

namespace pidmodel {

namespace {

constexpr int kLeftMargin = 56;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 22;
constexpr int kGap = 26;
constexpr int kBottomMargin = 24;
constexpr int kValueIntervals = 5;
constexpr int kTimeIntervals = 6;
constexpr int kMostTimeDecimals = 6;
constexpr int kTimeLabelWidth = 80;  ///< a time label's box, centred on its time

// Decimals that show every multiple of `step` exactly enough.
int DecimalsFor(double step)
{
    return std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, kMostTimeDecimals);
}

// A tick value in `digits` significant digits, its exponent kept short
// ("-1.5e34") to fit the margin.
QString ValueLabel(double value, int digits)
{
    return QString::number(value, 'g', digits).replace("e+", "e");
}

}  // namespace

// A curve: what it reads from a sample, how it is drawn, and its name.
struct TrendChart::Series {
    float TrendSample::*value;
    QColor colour;
    Qt::PenStyle style;
    const char* name;
};

// One plot of a frame: where it lies, its curves and its scales.
struct TrendChart::Plot {
    QRect rect;
    bool angle = true;
    SeriesList series;
    ValueRange range;
    std::optional<PlotAxis> axis;  ///< none: no value it could show
    ChartScale x;
    ChartScale y;       ///< with `axis`
    bool thin = false;  ///< more samples in view than columns: its curves are hairlines
    /// Its curves over the whole view, each series' parts, where the step's
    /// labels must keep off them (made once a frame, drawn from when whole).
    std::vector<std::vector<std::vector<PlotPoint>>> curves;
    [[nodiscard]] QRect Interior() const { return rect.adjusted(1, 1, -1, -1); }
};

// A frame of the chart: the view and both plots.
struct TrendChart::Layout {
    TrendView view;
    Plot top;
    Plot bottom;
    double pixelRatio = 1.0;  ///< device pixels a logical one
    double dashOrigin = 0.0;  ///< x (logical pixels) of model time 0
    double perPixel = 0.0;    ///< s a device pixel, by model time

    // The x (logical pixels) of a vertical line at `at` on the time axis: a
    // whole device pixel counted from model time 0, so that a line keeps its
    // pixel as the view scrolls and wherever it is drawn from.
    [[nodiscard]] double Column(double at) const
    {
        const double edge = std::round(view.low / perPixel);
        const double device =
            std::round(top.rect.left() * pixelRatio) + (std::round(at / perPixel) - edge);
        return (device + 0.25) / pixelRatio;
    }
};

// What the kept picture was drawn for: when any of it differs, it is drawn whole.
struct TrendChart::LayerKey {
    QSize size;
    double pixelRatio = 1.0;
    double span = 0.0;
    bool byTick = false;
    std::array<std::optional<std::array<double, 4>>, 2> axes;  ///< low, high, tick, digits
    std::array<SeriesList, 2> series;
    std::array<bool, 2> thin{};
    std::optional<float> voltageLimit;
    bool limitUnnamed = false;
    std::uint64_t ghostsSet = 0;
    std::vector<double> ghostPlaces;     ///< each ghost's placement
    std::vector<std::uint64_t> markers;  ///< ticks of the markers in view
    std::size_t markerText = 0;          ///< their labels, hashed
    QString ghostLegend;                 ///< the legend's entry for the ghosts
    bool operator==(const LayerKey&) const = default;
};

// The picture kept between frames, and the newest sample in it.
struct TrendChart::Layer {
    QImage image;                            ///< all of the picture but its moving parts
    std::unique_ptr<SlidingPicture> moving;  ///< the plots' insides and the time labels' band
    LayerKey key;
    QRect area;        ///< where it goes, logical pixels
    Layout layout;     ///< the frame it was brought up to
    QRegion overlays;  ///< where that frame's overlays go
    double low = 0.0;  ///< s, the view's left edge it was drawn for
    std::uint64_t lastTick = 0;
    double lastTime = 0.0;
    float lastAngle = 0.0f;
};

TrendChart::TrendChart(const TrendRecorder& recorder) : recorder_(recorder) {}

TrendChart::~TrendChart() = default;

void TrendChart::ForgetLabels()
{
    labels_.Clear();
    layer_.reset();
}

void TrendChart::SetCursor(std::optional<std::size_t> index)
{
    cursor_ = index && *index < recorder_.size() ? index : std::nullopt;
}

std::optional<std::size_t> TrendChart::SampleAt(int column, const QRect& area) const
{
    const Layout layout = LayoutOf(area, 1.0);
    const TrendView& view = layout.view;
    const QRect& plot = layout.top.rect;
    const double x = view.low + (view.high - view.low) * (column - plot.left()) /
                                    std::max(plot.right() - plot.left(), 1);
    return NearestSample(recorder_, view, x);
}

void TrendChart::SetLoopView(bool measured, std::optional<float> voltageLimit, bool limitUnnamed)
{
    showMeasured_ = measured;
    voltageLimit_ = voltageLimit;
    limitUnnamed_ = limitUnnamed;
}

std::pair<std::size_t, std::size_t> TrendChart::SamplesInView() const
{
    const TrendView view = View();
    return {view.first, view.last};
}

TrendView TrendChart::PlotView(const QRect& plot, double pixelRatio) const
{
    TrendView view = View();
    const double pixels = (plot.right() - plot.left()) * pixelRatio;
    if (view.byTick || !(pixels > 0.0)) {
        return view;
    }
    const double span = span_;
    const double perPixel = span / pixels;
    const double low = std::ceil(view.low / perPixel) * perPixel;
    if (!std::isfinite(low) || low < view.low - perPixel) {
        return view;
    }
    view.low = low;
    view.high = low + span;
    // From the sample before the left edge, so that each curve runs to it.
    view.first = recorder_.FirstAtOrAfter(low);
    if (view.first > recorder_.ForwardFrom()) {
        --view.first;
    }
    return view;
}

TrendChart::Layout TrendChart::LayoutOf(const QRect& area, double pixelRatio) const
{
    Layout layout;
    layout.pixelRatio = pixelRatio;
    const int plotsHeight = area.height() - kTopMargin - kGap - kBottomMargin;
    const int left = area.left() + kLeftMargin;
    const int width = area.width() - kLeftMargin - kRightMargin;
    layout.top.rect = QRect(left, area.top() + kTopMargin, width, plotsHeight * 3 / 5);
    layout.bottom.rect =
        QRect(left, layout.top.rect.bottom() + kGap, width, plotsHeight - layout.top.rect.height());
    layout.bottom.angle = false;
    layout.view = PlotView(layout.top.rect, pixelRatio);
    const TrendView& view = layout.view;
    for (Plot* plot : {&layout.top, &layout.bottom}) {
        const QRect& rect = plot->rect;
        plot->series = SeriesOf(plot->angle);
        plot->x = ChartScale{view.low, view.high, double(rect.left()), double(rect.right())};
        plot->range = RangeOf(view, plot->series, plot->angle);
        plot->axis = ValueAxis(plot->range);
        if (plot->axis) {
            plot->y = ChartScale{plot->axis->low, plot->axis->high, double(rect.bottom()),
                                 double(rect.top())};
        }
        // A curve of more samples than 1.5 a column is a band: a hairline
        // draws it alike, where a wider pen's stroker would take long.
        plot->thin = double(view.last - view.first) > 1.5 * (rect.right() - rect.left() + 1);
        if (plot->axis && plot->angle && !view.byTick && metrics_) {
            for (const Series* s : plot->series) {
                plot->curves.push_back(PartsInPlot(rect, SeriesLine(view, plot->x, plot->y, *s)));
            }
        }
    }
    layout.dashOrigin = layout.top.x.Raw(0.0);
    // Of the span as set, not of the view's bounds less their rounding: a
    // line at a round time keeps its pixel from frame to frame.
    const double pixels = (layout.top.rect.right() - layout.top.rect.left()) * pixelRatio;
    layout.perPixel = (view.byTick ? view.high - view.low : span_) / std::max(pixels, 1e-9);
    return layout;
}

void TrendChart::Paint(QPainter& painter, const QRect& area) const
{
    const Layout layout = LayoutOf(area, painter.device()->devicePixelRatioF());
    // The surround first: a device that does not clip (an SVG) draws its
    // background over the insides, which then draw over it.
    PaintSurround(painter, area, layout);
    PaintInteriors(painter, layout, std::nullopt);
    PaintOverlays(painter, layout);
}

namespace {

// A part of a curve as Qt draws it.
QPolygonF PolygonOf(const std::vector<PlotPoint>& part)
{
    QPolygonF line;
    line.reserve(static_cast<int>(part.size()));
    for (const PlotPoint& point : part) {
        line.append(QPointF(point.x, point.y));
    }
    return line;
}

// The dash offset that makes `pen`'s pattern, drawn from `x` (pixels), count
// from `origin`: dashes keep their place wherever the drawing starts.
double DashOffsetAt(const QPen& pen, double x, double origin)
{
    double period = 0.0;
    for (const qreal length : pen.dashPattern()) {
        period += length;
    }
    if (!(period > 0.0)) {
        return 0.0;
    }
    const double offset = std::fmod((x - origin) / std::max(pen.widthF(), 1.0), period);
    return offset < 0.0 ? offset + period : offset;
}

// `rect` (logical pixels) in device pixels, every pixel it touches.
QRect DeviceRect(const QRect& rect, double ratio)
{
    const int left = static_cast<int>(std::floor(rect.left() * ratio));
    const int top = static_cast<int>(std::floor(rect.top() * ratio));
    const int right = static_cast<int>(std::ceil((rect.right() + 1) * ratio));
    const int bottom = static_cast<int>(std::ceil((rect.bottom() + 1) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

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

void TrendChart::PaintInteriors(QPainter& painter, const Layout& layout,
                                std::optional<std::pair<double, double>> strip) const
{
    PaintInterior(painter, layout, layout.top, strip);
    PaintInterior(painter, layout, layout.bottom, strip);
    painter.save();
    QRegion inside = QRegion(layout.top.Interior()) + QRegion(layout.bottom.Interior());
    if (strip) {
        const QRect area = layout.top.rect.united(layout.bottom.rect);
        const int left = static_cast<int>(std::floor(strip->first));
        const int right = static_cast<int>(std::ceil(strip->second)) - 1;
        inside &= QRegion(QRect(QPoint(left, area.top()), QPoint(right, area.bottom())));
    }
    painter.setClipRegion(inside, Qt::IntersectClip);
    PaintMarkers(painter, layout, true, false);
    painter.restore();
}

void TrendChart::PaintInterior(QPainter& painter, const Layout& layout, const Plot& plot,
                               std::optional<std::pair<double, double>> strip) const
{
    TrendView view = layout.view;
    QRectF inside(plot.Interior());
    if (strip) {
        inside.setLeft(std::max(inside.left(), strip->first));
        inside.setRight(std::min(inside.right(), strip->second));
        // Its curves from the sample before the strip's overlap.
        const double from = view.low + (strip->first - kStripOverlap - plot.rect.left()) *
                                           (view.high - view.low) /
                                           std::max(plot.rect.right() - plot.rect.left(), 1);
        std::size_t first = recorder_.FirstAtOrAfter(from);
        first = first > view.first ? first - 1 : view.first;
        view.first = std::max(view.first, first);
    }
    if (inside.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(inside, Qt::IntersectClip);
    painter.fillRect(inside, Qt::white);
    const QRegion insideRegion(inside.toAlignedRect());
    PaintTimeGrid(painter, plot.rect, layout, true, strip ? &insideRegion : nullptr);
    if (plot.axis) {
        PaintValueGrid(
            painter,
            plot.rect.adjusted(ToPixel(std::floor(inside.left())) - plot.rect.left(), 0, 0, 0),
            *plot.axis, plot.y, true);
        if (!plot.angle && voltageLimit_) {
            PaintLimit(painter, plot.rect, plot.y, layout.dashOrigin);
        }
        if (plot.angle && !view.byTick) {
            PaintGhosts(painter, plot.rect, plot.x, plot.y);
        }
        if (!strip && !plot.curves.empty()) {
            PaintCurves(painter, plot, plot.curves, layout.dashOrigin, strip);
        } else {
            std::vector<SeriesParts> parts;
            for (const Series* s : plot.series) {
                parts.push_back(PartsInPlot(plot.rect, SeriesLine(view, plot.x, plot.y, *s)));
            }
            PaintCurves(painter, plot, parts, layout.dashOrigin, strip);
        }
    }
    painter.restore();
}

void TrendChart::PaintSurround(QPainter& painter, const QRect& area, const Layout& layout,
                               const QRegion* only) const
{
    QRegion around(area);
    around -= QRegion(layout.top.Interior());
    around -= QRegion(layout.bottom.Interior());
    if (!only) {
        PaintSurroundWithin(painter, area, layout, around, nullptr);
        return;
    }
    // Rectangle by rectangle: Qt strokes and fills within one rectangle
    // fast, within many span by span.
    for (const QRect& part : around&* only) {
        PaintSurroundWithin(painter, area, layout, QRegion(part), &part);
    }
}

void TrendChart::PaintSurroundWithin(QPainter& painter, const QRect& area, const Layout& layout,
                                     const QRegion& clip, const QRect* part) const
{
    const QRegion* within = part != nullptr ? &clip : nullptr;
    painter.save();
    painter.setClipRegion(clip, Qt::IntersectClip);
    painter.fillRect(part != nullptr ? *part : area, Qt::white);
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        PaintFrame(painter, plot->rect, plot->angle);
        if (plot->axis) {
            PaintValueGrid(painter, plot->rect, *plot->axis, plot->y, false, within);
        }
    }
    PaintTimeGrid(painter, layout.bottom.rect, layout, false, within);
    PaintMarkers(painter, layout, true, false);
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        // A legend lies in the row above its plot.
        if (!within || within->intersects(QRect(area.left(), plot->rect.top() - kTopMargin,
                                                area.width(), kTopMargin))) {
            PaintLegend(painter, plot->rect, plot->series,
                        plot->angle && !layout.view.byTick ? GhostLegend(layout.view) : QString());
        }
    }
    painter.restore();
}

void TrendChart::PaintOverlays(QPainter& painter, const Layout& layout) const
{
    const TrendView& view = layout.view;
    for (const Plot* plot : {&layout.top, &layout.bottom}) {
        const bool angle = plot->angle;
        QString note = angle && view.byTick ? ViewNote(view) + ' ' : QString();
        note += PlotNote(plot->range);
        if (plot->axis && !angle && voltageLimit_) {
            PaintLimitLabel(painter, plot->rect, plot->y);
        }
        if (plot->axis && angle && !view.byTick && metrics_) {
            // The step's labels kept off the curves.
            SeriesParts curves;
            for (const SeriesParts& parts : plot->curves) {
                curves.insert(curves.end(), parts.begin(), parts.end());
            }
            PaintStepFigures(painter, plot->rect, plot->x, plot->y, *metrics_, labels_, curves);
            if (envelope_ && !envelopeNote_.isEmpty()) {
                note += envelopeNote_ + ' ';
            }
            if (envelope_ && recorder_.size() > 0) {
                const std::vector<GoalRegion> regions =
                    RegionsOf(*metrics_, *envelope_, recorder_[recorder_.size() - 1].time);
                PaintGoalEnvelope(painter, plot->rect, plot->x, plot->y, regions, labels_);
                if (!regions.empty()) {
                    PaintBrokenGoalsInView(painter, plot->rect, plot->x, plot->y, regions);
                }
            }
        }
        PaintNote(painter, plot->rect, note.trimmed());
    }
    PaintMarkers(painter, layout, false, true);
    PaintCursor(painter, layout);
}

void TrendChart::PaintCursor(QPainter& painter, const Layout& layout) const
{
    if (!cursor_ || *cursor_ >= recorder_.size()) {
        return;
    }
    const double column = layout.Column(XOf(layout.view, recorder_[*cursor_]));
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    painter.drawLine(QPointF(column, layout.top.rect.top()),
                     QPointF(column, layout.bottom.rect.bottom()));
}

TrendChart::SeriesList TrendChart::SeriesOf(bool anglePlot) const
{
    static const Series angle[] = {
        {&TrendSample::Setpoint, QColor(0xC0, 0x40, 0x00), Qt::DashLine, "Setpoint"},
        {&TrendSample::Angle, QColor(0x00, 0x40, 0xC0), Qt::SolidLine, "Angle"},
        {&TrendSample::MeasuredAngle, QColor(0x50, 0xA0, 0xE0), Qt::DotLine, "Measured"},
    };
    static const Series voltage[] = {
        {&TrendSample::AppliedVoltage, QColor(0x20, 0x20, 0x20), Qt::SolidLine, "Voltage"},
        {&TrendSample::ProportionalTerm, QColor(0xD0, 0x30, 0x30), Qt::SolidLine, "P"},
        {&TrendSample::IntegralTerm, QColor(0x30, 0xA0, 0x30), Qt::SolidLine, "I"},
        {&TrendSample::DerivativeTerm, QColor(0x90, 0x30, 0xC0), Qt::SolidLine, "D"},
        {&TrendSample::RequestedVoltage, QColor(0x90, 0x90, 0x90), Qt::DotLine, "Requested"},
    };
    SeriesList series;
    if (anglePlot) {
        series = {&angle[0], &angle[1]};
        if (showMeasured_) {
            series.push_back(&angle[2]);
        }
    } else {
        series = {&voltage[0]};
        if (voltageLimit_) {
            series.push_back(&voltage[4]);
        }
        if (showTerms_) {
            series.insert(series.end(), {&voltage[1], &voltage[2], &voltage[3]});
        }
    }
    return series;
}

ValueRange TrendChart::RangeOf(const TrendView& view, const SeriesList& series,
                               bool anglePlot) const
{
    ValueRange range = SampleRange(view, series, anglePlot);
    if (anglePlot && metrics_ && !view.byTick) {
        range.Add(metrics_->target);
        range.Add(metrics_->initial);
    }
    if (anglePlot && !view.byTick) {
        // The ghosts in view choose the axis too: none is drawn off it.
        for (const GhostRun& ghost : ghosts_) {
            const GhostPlacement place = PlaceGhost(ghost, metrics_, view.low);
            for (std::size_t i = 0; i < ghost.times.size(); ++i) {
                const double x = place.at + ghost.times[i];
                if (x >= view.low && x <= view.high) {
                    range.Add(place.Angle(ghost.angles[i]));
                }
            }
        }
    }
    if (!anglePlot && voltageLimit_ && range.finite > 0) {
        range.Add(*voltageLimit_);
        range.Add(-double{*voltageLimit_});
    }
    return range;
}

// Adds `value` to `kept`'s range, counting the values equal to its ends.
void TrendChart::CountIn(KeptRange& kept, double value)
{
    ValueRange& range = kept.range;
    if (std::isfinite(value)) {
        kept.lows = range.finite == 0 || value < range.low ? 1 : kept.lows + (value == range.low);
        kept.highs =
            range.finite == 0 || value > range.high ? 1 : kept.highs + (value == range.high);
    }
    range.Add(value);
}

// Takes `value`, the oldest counted, out of `kept`'s range; false where that
// needs the range counted afresh (the last of an end's values, or a zero at
// an end, whose sign the next one may not share).
bool TrendChart::CountOut(KeptRange& kept, double value)
{
    ValueRange& range = kept.range;
    if (!std::isfinite(value)) {
        --range.nonFinite;
        return true;
    }
    for (const auto& [end, count] : {std::pair{range.low, &kept.lows}, {range.high, &kept.highs}}) {
        if (value == end && (value == 0.0 || --*count == 0)) {
            return false;
        }
    }
    --range.finite;
    return true;
}

// The samples' part of a plot's range, from the one kept for the frame
// before where the view only moved on: the samples it left are taken out
// and the new ones added, in the order a count of them all would add them,
// so that the range is that count's to the sign of a zero.
ValueRange TrendChart::SampleRange(const TrendView& view, const SeriesList& series,
                                   bool anglePlot) const
{
    std::optional<KeptRange>& kept = keptRanges_[anglePlot ? 0 : 1];
    if (view.first >= view.last) {
        kept.reset();
        return {};
    }
    const auto countFrom = [&](KeptRange from, std::size_t first) {
        recorder_.ForEach(first, view.last, [&](const TrendSample& sample) {
            for (const Series* s : series) {
                CountIn(from, sample.*s->value);
            }
        });
        from.firstTick = recorder_[view.first].tick;
        from.last = recorder_[view.last - 1];
        kept = std::move(from);
        return kept->range;
    };
    const auto countAll = [&] {
        KeptRange fresh;
        fresh.series = series;
        return countFrom(std::move(fresh), view.first);
    };
    const std::uint64_t firstTick = recorder_[view.first].tick;
    if (!kept || kept->series != series || kept->firstTick > firstTick ||
        firstTick - kept->firstTick > view.first || kept->last.tick < firstTick) {
        return countAll();
    }
    // The samples are one a tick: the kept last one lies as many places on.
    const std::uint64_t onward = kept->last.tick - firstTick;
    if (onward >= view.last - view.first) {
        return countAll();
    }
    const TrendSample& last = recorder_[view.first + onward];
    const std::size_t left = view.first - std::size_t(firstTick - kept->firstTick);
    if (last.tick != kept->last.tick || last.time != kept->last.time ||
        recorder_[left].tick != kept->firstTick ||
        !std::all_of(series.begin(), series.end(),
                     [&](const Series* s) { return last.*s->value == kept->last.*s->value; })) {
        return countAll();
    }
    KeptRange moved = *kept;
    for (std::size_t i = left; i < view.first; ++i) {
        for (const Series* s : series) {
            if (!CountOut(moved, recorder_[i].*s->value)) {
                return countAll();
            }
        }
    }
    return countFrom(std::move(moved), view.first + onward + 1);
}

std::optional<PlotAxis> TrendChart::ValueAxis(const ValueRange& range)
{
    if (range.finite == 0) {
        // Nothing recorded yet shows an empty axis; values that are all
        // invalid show none.
        return range.nonFinite == 0 ? FitAxis(0.0, 1.0, kValueIntervals) : std::nullopt;
    }
    return FitAxis(range.low, range.high, kValueIntervals);
}

QString TrendChart::Notes() const
{
    const TrendView view = View();
    QStringList notes;
    if (view.byTick) {
        notes << ViewNote(view);
    }
    for (const bool anglePlot : {true, false}) {
        notes << PlotNote(RangeOf(view, SeriesOf(anglePlot), anglePlot));
    }
    notes.removeAll(QString());
    return notes.join(' ');
}

QString TrendChart::ViewNote(const TrendView& view) const
{
    return QString(
               "Model time is not running forward at a readable pace (the latest tick took "
               "%1 s): the chart shows the last %2 ticks.")
        .arg(view.latestStep, 0, 'g', 4)
        .arg(view.high - view.low, 0, 'f', 0);
}

QString TrendChart::PlotNote(const ValueRange& range)
{
    if (!ValueAxis(range)) {
        return range.finite == 0 ? QString("No finite value to show.")
                                 : QString("The values lie beyond the range an axis can show.");
    }
    if (range.nonFinite > 0) {
        return QString("Values that are not finite are left out.");
    }
    return {};
}

void TrendChart::PaintBrokenGoalsInView(QPainter& painter, const QRect& plot, const ChartScale& x,
                                        const ChartScale& y,
                                        const std::vector<GoalRegion>& regions) const
{
    const auto [first, last] = SamplesInView();
    std::vector<double> times;
    std::vector<float> angles;
    for (std::size_t i = first; i < last; ++i) {
        if (recorder_[i].time >= metrics_->stepTime) {
            times.push_back(recorder_[i].time);
            angles.push_back(recorder_[i].Angle);
        }
    }
    PaintBrokenGoals(painter, plot, x, y, regions, times, angles);
}

void TrendChart::PaintValueGrid(QPainter& painter, const QRect& plot, const PlotAxis& axis,
                                const ChartScale& y, bool lines, const QRegion* within) const
{
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i <= axis.intervals; ++i) {
        const double value = axis.TickValue(i);
        const int row = ToPixel(y.Map(value));
        if (lines) {
            painter.setPen(grid);
            painter.drawLine(plot.left(), row, plot.right(), row);
        } else if (const QRect box(plot.left() - kLeftMargin, row - 8, kLeftMargin - 6, 16);
                   !within || within->intersects(box)) {
            painter.setPen(Qt::darkGray);
            labels_.Draw(painter, box, Qt::AlignRight | Qt::AlignVCenter,
                         ValueLabel(value, axis.labelDigits));
        }
    }
}

std::optional<double> TrendChart::TimeStep(const TrendView& view) const
{
    // The step of the span as set: the bounds' rounding must not change it.
    return NiceStep(view.byTick ? view.high - view.low : span_, kTimeIntervals);
}

std::vector<TrendChart::TimeLine> TrendChart::TimeGrid(const Layout& layout) const
{
    const TrendView& view = layout.view;
    const std::optional<double> step = TimeStep(view);
    if (!step) {
        return {};
    }
    // Both bounds are small multiples of the step from a whole number of
    // steps: the view is never farther from 0 than a bounded number of spans.
    const double first = std::ceil(view.low / *step);
    const double count = std::floor(view.high / *step) - first;
    std::vector<TimeLine> grid;
    for (int i = 0; i <= std::min(count, double{kMostIntervals}); ++i) {
        const double value = (first + i) * *step;
        grid.push_back({value, layout.Column(value)});
    }
    return grid;
}

QRect TrendChart::TimeLabelBox(const QRect& plot, double column)
{
    return {ToPixel(column) - kTimeLabelWidth / 2, plot.bottom() + 4, kTimeLabelWidth, 16};
}

void TrendChart::PaintTimeGrid(QPainter& painter, const QRect& plot, const Layout& layout,
                               bool lines, const QRegion* within) const
{
    const TrendView& view = layout.view;
    const std::optional<double> step = TimeStep(view);
    if (!step) {
        return;
    }
    const QColor grid(0xE4, 0xE4, 0xE4);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int decimals = DecimalsFor(*step);
    for (const auto& [value, column] : TimeGrid(layout)) {
        if (lines) {
            if (!within ||
                within->intersects(QRect(ToPixel(column) - 1, plot.top(), 3, plot.height()))) {
                painter.setPen(grid);
                painter.drawLine(QPointF(column, plot.top()), QPointF(column, plot.bottom()));
            }
        } else if (const QRect box = TimeLabelBox(plot, column);
                   !within || within->intersects(box)) {
            painter.setPen(Qt::darkGray);
            labels_.Draw(painter, box, Qt::AlignCenter,
                         QString::number(value, 'f', decimals) + (view.byTick ? "" : " s"));
        }
    }
    if (!lines && view.byTick) {
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(plot.right() - 80, plot.bottom() + 4, 80, 16),
                     Qt::AlignRight | Qt::AlignTop, "ticks");
    }
}

void TrendChart::PaintFrame(QPainter& painter, const QRect& plot, bool anglePlot) const
{
    painter.setPen(Qt::gray);
    painter.drawRect(plot);
    painter.setPen(Qt::black);
    labels_.Draw(painter, QRect(plot.left() - kLeftMargin, plot.top() - kTopMargin + 2, 200, 16),
                 Qt::AlignLeft | Qt::AlignTop, anglePlot ? "rad" : "V");
}

TrendChart::SeriesParts TrendChart::PartsInPlot(const QRect& plot,
                                                const std::vector<PlotPoint>& points)
{
    const PlotBox box{double(plot.left()), double(plot.top()), double(plot.right()),
                      double(plot.bottom())};
    std::vector<std::vector<PlotPoint>> parts;
    for (const std::vector<PlotPoint>& clipped : ClipPolyline(points, box)) {
        parts.push_back(Decimated(clipped));
    }
    return parts;
}

void TrendChart::DrawClipped(QPainter& painter, const QRect& plot,
                             const std::vector<PlotPoint>& points)
{
    DrawParts(painter, PartsInPlot(plot, points));
}

void TrendChart::DrawParts(QPainter& painter, const SeriesParts& parts)
{
    const QPen pen = painter.pen();
    for (const std::vector<PlotPoint>& part : parts) {
        const QPolygonF line = PolygonOf(part);
        // A curve of more points than columns is a band: a hairline draws
        // it alike, where a wide pen's stroker would take many frames.
        const double columns = std::abs(part.back().x - part.front().x) + 1;
        QPen thin = pen;
        if (double(part.size()) > 1.5 * columns) {
            thin.setWidthF(0);
        }
        painter.setPen(thin);
        painter.drawPolyline(line);
    }
    painter.setPen(pen);
}

std::vector<PlotPoint> TrendChart::SeriesLine(const TrendView& view, const ChartScale& x,
                                              const ChartScale& y, const Series& s) const
{
    std::vector<PlotPoint> line;
    line.reserve(std::min<std::size_t>(view.last - view.first, 1 << 20));
    // Inside a run of equal values only the run's ends are needed; a value
    // that is not finite breaks the curve.
    const TrendSample* previous = nullptr;
    recorder_.ForEach(view.first, view.last, [&](const TrendSample& sample) {
        const float value = sample.*s.value;
        if (!std::isfinite(value)) {
            line.push_back({std::nan(""), std::nan("")});
            previous = nullptr;
            return;
        }
        const bool flat = previous != nullptr && previous->*s.value == value && line.size() > 1 &&
                          line[line.size() - 2].y == line.back().y;
        if (flat) {
            line.back().x = x.Raw(XOf(view, sample));
        } else {
            line.push_back({x.Raw(XOf(view, sample)), y.Raw(value)});
        }
        previous = &sample;
    });
    return line;
}

void TrendChart::PaintCurves(QPainter& painter, const Plot& plot,
                             const std::vector<SeriesParts>& parts, double dashOrigin,
                             std::optional<std::pair<double, double>> strip)
{
    painter.save();
    painter.setClipRect(plot.Interior(), Qt::IntersectClip);
    for (std::size_t i = 0; i < plot.series.size(); ++i) {
        const Series& s = *plot.series[i];
        painter.setPen(QPen(s.colour, plot.thin ? 0 : 1, s.style));
        if (s.style == Qt::SolidLine) {
            for (const std::vector<PlotPoint>& part : parts[i]) {
                painter.drawPolyline(PolygonOf(part));
            }
        } else {
            DrawDashedParts(painter, parts[i], dashOrigin, strip);
        }
    }
    painter.restore();
}

void TrendChart::DrawDashedParts(QPainter& painter, const SeriesParts& parts, double dashOrigin,
                                 std::optional<std::pair<double, double>> strip)
{
    // Each segment on its own, its pattern counted from where model time 0
    // lies: a strip drawn later continues the pattern of the whole.
    QPen pen = painter.pen();
    const double from =
        strip ? strip->first - kStripOverlap : -std::numeric_limits<double>::infinity();
    for (const std::vector<PlotPoint>& part : parts) {
        for (std::size_t i = 1; i < part.size(); ++i) {
            const PlotPoint& a = part[i - 1];
            const PlotPoint& b = part[i];
            if (std::max(a.x, b.x) < from) {
                continue;
            }
            pen.setDashOffset(DashOffsetAt(pen, a.x, dashOrigin));
            painter.setPen(pen);
            painter.drawLine(QPointF(a.x, a.y), QPointF(b.x, b.y));
        }
    }
}

void TrendChart::PaintLegend(QPainter& painter, const QRect& plot, const SeriesList& series,
                             const QString& ghosts) const
{
    const int row = plot.top() - 8;
    int left = plot.right();
    if (!ghosts.isEmpty()) {
        const int textWidth = labels_.Width(painter, ghosts);
        left -= textWidth + 26;
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80, 0x90), 2.5));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, ghosts);
    }
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        const int textWidth = labels_.Width(painter, (*it)->name);
        left -= textWidth + 26;
        painter.setPen(QPen((*it)->colour, 2, (*it)->style));
        painter.drawLine(left, row, left + 16, row);
        painter.setPen(Qt::black);
        labels_.Draw(painter, QRect(left + 20, row - 8, textWidth + 4, 16),
                     Qt::AlignLeft | Qt::AlignVCenter, (*it)->name);
    }
}

void TrendChart::PaintLimit(QPainter& painter, const QRect& plot, const ChartScale& y,
                            double dashOrigin) const
{
    const double limit = *voltageLimit_;
    const QRectF band(QPointF(plot.left(), y.Map(limit)), QPointF(plot.right(), y.Map(-limit)));
    painter.fillRect(band.normalized() & QRectF(plot), QColor(0xE0, 0x60, 0x30, 0x18));
    // Its dashes counted from model time 0, as the curves' are: they keep
    // their place as the view scrolls.
    QPen dashes(QColor(0xC0, 0x50, 0x20), 1, Qt::DashLine);
    dashes.setDashOffset(DashOffsetAt(dashes, plot.left(), dashOrigin));
    painter.setPen(dashes);
    for (const double level : {limit, -limit}) {
        const int row = ToPixel(y.Map(level));
        painter.drawLine(plot.left(), row, plot.right(), row);
    }
}

void TrendChart::PaintLimitLabel(QPainter& painter, const QRect& plot, const ChartScale& y) const
{
    const double limit = *voltageLimit_;
    painter.setPen(QColor(0xC0, 0x50, 0x20));
    labels_.Draw(painter, QRect(plot.left() + 4, ToPixel(y.Map(limit)) + 1, 160, 14),
                 Qt::AlignLeft | Qt::AlignTop,
                 limitUnnamed_ ? QString("limit \u00B1 the motor's DC voltage")
                               : QString("limit \u00B1%1 V").arg(limit, 0, 'g', 4));
}

void TrendChart::PaintNote(QPainter& painter, const QRect& plot, const QString& note) const
{
    if (note.isEmpty()) {
        return;
    }
    const QRect box = plot.adjusted(8, 8, -8, -8);
    const QRect text = painter.fontMetrics().boundingRect(
        box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
    painter.fillRect(text.adjusted(-4, -2, 4, 2), QColor(0xFF, 0xF4, 0xC0));
    painter.setPen(QColor(0x60, 0x40, 0x00));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, note);
}

void TrendChart::PaintMarkers(QPainter& painter, const Layout& layout, bool lines,
                              bool labelled) const
{
    constexpr int kLabelRows = 4;
    constexpr int kRowHeight = 14;
    const TrendView& view = layout.view;
    const QRect& top = layout.top.rect;
    const std::vector<TrendMarker>& markers = recorder_.markers();
    // Markers made between the same two ticks share one line and one label.
    std::vector<double> columns;
    std::vector<int> at;
    std::vector<int> widths;
    QStringList labels;
    for (std::size_t i = 0; i < markers.size();) {
        const std::size_t begin = i;
        const TrendMarker& first = markers[i];
        while (i < markers.size() && markers[i].tick == first.tick) {
            ++i;
        }
        const double time = view.byTick ? double(first.tick) : first.time;
        if (time < view.low || (!view.byTick && first.tick < view.markersFrom)) {
            continue;
        }
        columns.push_back(std::min(layout.Column(time), top.right() + 0.25));
        at.push_back(ToPixel(columns.back()));
        if (labelled) {
            QStringList same;
            for (std::size_t k = begin; k < i; ++k) {
                same << QString::fromStdString(markers[k].label);
            }
            labels << same.join(", ");
            widths.push_back(painter.fontMetrics().horizontalAdvance(labels.back()) + 4);
        }
    }
    const std::vector<LabelPlace> places =
        labelled ? PlaceLabels(at, widths, top.left() + 1, top.right() - 1, kLabelRows)
                 : std::vector<LabelPlace>();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (lines) {
            painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1, Qt::DotLine));
            painter.drawLine(QPointF(columns[i], top.top()),
                             QPointF(columns[i], layout.bottom.rect.bottom()));
        }
        if (labelled && places[i].shown) {
            painter.setPen(QColor(0x40, 0x40, 0x40));
            labels_.Draw(painter,
                         QRect(places[i].left, top.top() + 2 + places[i].row * kRowHeight,
                               widths[i], kRowHeight),
                         Qt::AlignLeft | Qt::AlignTop, labels[static_cast<int>(i)]);
        }
    }
}

}  // namespace pidmodel
