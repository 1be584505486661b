/*
 * Stands in for a paint surface and gathers the region that drawing on it would cover. The painter
 * hands its calls to the engine, which reduces each one to a bounding rectangle, maps that to the
 * device, widens it and joins it to the region. Lines, rectangles and ellipses arrive as paths or
 * polygons through the base engine's defaults. The region only grows, so several painters used in
 * turn on one device build up one result.
 */
#include "display/paintextents.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>

#include <algorithm>
#include <cmath>

namespace pidmodel {

// Takes every call a painter makes untransformed and unclipped (it claims
// every feature) and keeps the device rectangle each one covers.
class PaintExtents::Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Nothing is stored here, because the pen, transform and clip are read from the painter at
    // each drawing call.
    void updateState(const QPaintEngineState&) override {}
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    // A Bézier curve stays within the hull of its control points, so their rectangle covers the
    // path without finding the curve's true bounds. It may be larger than the curve.
    void drawPath(const QPainterPath& path) override { AddShape(path.controlPointRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        AddShape(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPixmap(const QRectF& rect, const QPixmap&, const QRectF&) override { Add(rect, 0.0); }
    void drawImage(const QRectF& rect, const QImage&, const QRectF&,
                   Qt::ImageConversionFlags) override
    {
        Add(rect, 0.0);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap&, const QPointF&) override
    {
        Add(rect, 0.0);
    }
    void drawTextItem(const QPointF& at, const QTextItem& text) override
    {
        // Text is placed by its baseline, so the box starts one ascent higher: at y 100 with
        // ascent 12 and descent 4 it runs from 88 to 104.
        Add(QRectF(at.x(), at.y() - text.ascent(), text.width(), text.ascent() + text.descent()),
            0.0);
    }

    QRegion region;

private:
    // A shape's bounds widened by half its pen (a miter reaches a pen's
    // width past a corner, so the whole width).
    void AddShape(const QRectF& bounds)
    {
        const QPen& pen = painter()->pen();
        double reach = 0.0;
        if (pen.style() != Qt::NoPen) {
            // A pen of width 0 still draws a one-pixel line. A cosmetic pen ignores the transform,
            // any other grows with the larger of its two axis scales: width 3 under a scale of 2
            // reaches 6 pixels.
            const double width = std::max(pen.widthF(), 1.0);
            const QTransform& transform = painter()->combinedTransform();
            reach = pen.isCosmetic()
                        ? width
                        : width * std::max(std::hypot(transform.m11(), transform.m12()),
                                           std::hypot(transform.m21(), transform.m22()));
        }
        Add(bounds, reach);
    }

    // `rect` (the painter's coordinates) on the device, `reach` (device
    // pixels) and the margin around it, within the clip.
    void Add(const QRectF& rect, double reach)
    {
        const QTransform transform = painter()->combinedTransform();
        const double out = reach + PaintExtents::kMargin;
        QRectF on = transform.mapRect(rect).adjusted(-out, -out, out, out);
        // The clip is widened by the same margin, so antialiased pixels along its border stay in
        // the region.
        if (painter()->hasClipping()) {
            on &= transform.mapRect(painter()->clipBoundingRect())
                      .adjusted(-kMargin, -kMargin, kMargin, kMargin);
        }
        if (!on.isEmpty()) {
            region += on.toAlignedRect();
        }
    }
};

// The measures are copied, so `like` need not outlive this device, and later changes to it are not
// followed.
PaintExtents::PaintExtents(const QPaintDevice& like)
    : engine_(std::make_unique<Engine>()),
      width_(like.width()),
      height_(like.height()),
      dpiX_(like.logicalDpiX()),
      dpiY_(like.logicalDpiY()),
      physicalDpiX_(like.physicalDpiX()),
      physicalDpiY_(like.physicalDpiY())
{
}

// Defined here, where `Engine` is complete, as the `unique_ptr` needs to delete it.
PaintExtents::~PaintExtents() = default;

const QRegion& PaintExtents::Region() const
{
    return engine_->region;
}

QPaintEngine* PaintExtents::paintEngine() const
{
    return engine_.get();
}

int PaintExtents::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            return static_cast<int>(std::lround(width_ * 25.4 / dpiX_));
        case PdmHeightMM:
            return static_cast<int>(std::lround(height_ * 25.4 / dpiY_));
        case PdmNumColors:
            return 1 << 24;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return dpiX_;
        case PdmDpiY:
            return dpiY_;
        case PdmPhysicalDpiX:
            return physicalDpiX_;
        case PdmPhysicalDpiY:
            return physicalDpiY_;
        case PdmDevicePixelRatioScaled:
            // The ratio is reported multiplied by this scale, so the bare scale means a ratio of 1
            // and the region stays in logical pixels.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace pidmodel
