/*
 * Keeps the picture in an image of device pixels and changes it by XORing white masks onto it.
 * Logical coordinates are turned into a Shape in device pixels, MaskOf finds or renders its mask,
 * and Invert applies it and asks for a repaint, which copies the exposed parts of the image to the
 * widget. Inverting the same mask twice restores the pixels, so a figure is erased by drawing it
 * again with equal coordinates, pen and image size.
 */
#include "display/canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

#include "display/pixel.h"

namespace pidmodel {

Canvas::Canvas(QWidget* parent) : QWidget(parent)
{
    // Qt then skips clearing the background before a paint event, which paintEvent allows because
    // it fills the exposed region from the image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitImage();
}

void Canvas::SetLogicalWindow(double x1, double y1, double x2, double y2)
{
    // With y1 above y2 the height is negative, and that sign is what turns y upwards in ToPixel:
    // for a top of 5 and a height of −10, y = 5 maps to row 0 and y = −5 to the bottom. Neither
    // side may be zero, as ToPixel divides by both.
    window_ = QRectF(x1, y1, x2 - x1, y2 - y1);
}

QPointF Canvas::ToPixel(QPointF logical) const
{
    return {(logical.x() - window_.left()) * width() / window_.width(),
            (logical.y() - window_.top()) * height() / window_.height()};
}

QPointF Canvas::ToLogical(QPointF pixel) const
{
    return {window_.left() + pixel.x() * window_.width() / width(),
            window_.top() + pixel.y() * window_.height() / height()};
}

QPointF Canvas::ToDevice(QPointF logical) const
{
    return ClampPixel(ToPixel(logical) * scale_);
}

void Canvas::FitImage()
{
    const double scale = devicePixelRatioF();
    const QSize deviceSize(pidmodel::ToPixel(width() * scale), pidmodel::ToPixel(height() * scale));
    if (deviceSize == image_.size() && scale == scale_) {
        return;
    }
    QImage fitted(deviceSize, QImage::Format_RGB32);
    fitted.fill(kBackground);
    // At an unchanged scale the old picture is kept from the top-left corner and not stretched.
    // Logical points now map to other pixels, so figures drawn before a resize can be erased only
    // by ClearCanvas.
    if (scale == scale_) {
        QPainter(&fitted).drawImage(0, 0, image_);
    }
    image_ = fitted;
    scale_ = scale;
    // Masks are clipped to the image's bounds, so those made for the old size no longer fit.
    masks_.clear();
}

void Canvas::ClearCanvas()
{
    FitImage();
    image_.fill(kBackground);
    currentPosition_ = QPointF(0.0, 0.0);
    update();
}

void Canvas::SetPenWidth(int width)
{
    penWidth_ = width;
}

void Canvas::DrawSegment(double x1, double y1, double x2, double y2)
{
    Invert(MaskOf(SegmentShape(QLineF(x1, y1, x2, y2))));
    currentPosition_ = QPointF(x2, y2);
}

void Canvas::DrawDisc(double x, double y, double r)
{
    Invert(MaskOf(DiscShape({x, y}, r)));
    currentPosition_ = QPointF(x, y);
}

void Canvas::DrawBox(double x1, double y1, double x2, double y2)
{
    const QRectF box = QRectF(ToDevice({x1, y1}), ToDevice({x2, y2})).normalized();
    Invert(MaskOf({Shape::Kind::Box, {box.x(), box.y(), box.width(), box.height()}, DevicePen()}));
    currentPosition_ = QPointF(x2, y2);
}

void Canvas::MoveDisc(QPointF from, QPointF to, double r)
{
    Move(DiscShape(from, r), DiscShape(to, r));
    currentPosition_ = to;
}

void Canvas::MoveSegment(const QLineF& from, const QLineF& to)
{
    Move(SegmentShape(from), SegmentShape(to));
    currentPosition_ = to.p2();
}

int Canvas::DevicePen() const
{
    // At least one device pixel. A pen of 2 at a scale of 1.5 gives 3.
    return std::max(1, pidmodel::ToPixel(penWidth_ * scale_));
}

Canvas::Shape Canvas::SegmentShape(const QLineF& line) const
{
    const QPointF from = ToDevice(line.p1());
    const QPointF to = ToDevice(line.p2());
    return {Shape::Kind::Segment, {from.x(), from.y(), to.x(), to.y()}, DevicePen()};
}

Canvas::Shape Canvas::DiscShape(QPointF centre, double r) const
{
    // The radius follows the smaller of the two scales, so a bob on the arm
    // keeps clear of the setpoint mark in every direction; whole-pixel centre
    // and radius keep the circle symmetric on screen.
    const QPoint middle = pidmodel::ToPixel(ToDevice(centre));
    const double scale =
        std::min(width() / std::abs(window_.width()), height() / std::abs(window_.height()));
    // A widget of 600 by 400 over a window of 12 by 10 has scales of 50 and 40; a radius of 0.5
    // then gives 20 pixels, or 40 on a screen with ratio 2.
    const int radius = pidmodel::ToPixel(r * scale * scale_);
    return {Shape::Kind::Disc,
            {double(middle.x()), double(middle.y()), double(radius), 0.0},
            DevicePen()};
}

// Returns a copy, not a reference: in Move the first mask may be the oldest one kept, and fetching
// the second can push it out. A hit does not move a mask forward, so age counts from rendering.
Canvas::Mask Canvas::MaskOf(const Shape& shape)
{
    for (const Mask& kept : masks_) {
        if (kept.shape == shape) {
            return kept;
        }
    }
    masks_.push_front(Render(shape));
    if (masks_.size() > kMasksKept) {
        masks_.pop_back();
    }
    return masks_.front();
}

Canvas::Mask Canvas::Render(const Shape& shape) const
{
    // The four numbers are read in three ways here, and only the reading that matches the kind is
    // used.
    const auto& [a, b, c, d] = shape.place;
    const QLineF line(a, b, c, d);
    const QRect circle(static_cast<int>(a - c), static_cast<int>(b - c), static_cast<int>(2 * c),
                       static_cast<int>(2 * c));
    const QRectF box(a, b, c, d);
    QRectF bounds;
    switch (shape.kind) {
        case Shape::Kind::Segment:
            bounds = QRectF(line.p1(), line.p2()).normalized();
            break;
        case Shape::Kind::Disc:
            bounds = circle;
            break;
        case Shape::Kind::Box:
            bounds = box;
            break;
    }
    // Leaves room for half the pen's width, the square caps and the mitred corners, which reach
    // past the bare geometry.
    const int margin = shape.pen + 2;
    Mask mask{shape,
              bounds.toAlignedRect().adjusted(-margin, -margin, margin, margin) & image_.rect(),
              {}};
    // A figure wholly outside the image keeps a null mask image, which Invert takes as nothing to
    // do.
    if (mask.area.isEmpty()) {
        return mask;
    }
    mask.image = QImage(mask.area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.image.fill(Qt::transparent);
    QPainter painter(&mask.image);
    painter.translate(-mask.area.topLeft());
    painter.setPen(QPen(Qt::white, shape.pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    switch (shape.kind) {
        case Shape::Kind::Segment:
            painter.drawLine(line);
            break;
        case Shape::Kind::Disc:
            painter.setBrush(QBrush(Qt::white, Qt::DiagCrossPattern));
            painter.drawEllipse(circle);
            break;
        case Shape::Kind::Box:
            painter.drawRect(box);
            break;
    }
    return mask;
}

void Canvas::Invert(const Mask& mask)
{
    if (mask.image.isNull()) {
        return;
    }
    QPainter painter(&image_);
    // White flips all colour bits and transparent pixels flip none: 0xE0E0E0 becomes 0x1F1F1F, and
    // a second pass brings it back.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(mask.area.topLeft(), mask.image);
    update(QRectF(QPointF(mask.area.topLeft()) / scale_, QSizeF(mask.area.size()) / scale_)
               .toAlignedRect());
}

void Canvas::Move(const Shape& from, const Shape& to)
{
    if (from == to) {
        return;
    }
    const Mask erased = MaskOf(from);
    const Mask drawn = MaskOf(to);
    // Different shapes can still cover the same pixels, as when an end moves by a fraction of a
    // pixel. Inverting twice would change nothing and only cost a repaint.
    if (erased.area == drawn.area && erased.image == drawn.image) {
        return;
    }
    Invert(erased);
    Invert(drawn);
}

void Canvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const QRect& exposed : event->region()) {
        // The exposed region is in window pixels and the image in device pixels, hence the scaling
        // of the source.
        const QRectF source(QPointF(exposed.topLeft()) * scale_, QSizeF(exposed.size()) * scale_);
        painter.drawImage(QRectF(exposed), image_, source);
    }
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    FitImage();
    QWidget::resizeEvent(event);
}

}  // namespace pidmodel
