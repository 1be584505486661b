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
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitImage();
}

void Canvas::SetLogicalWindow(double x1, double y1, double x2, double y2)
{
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
    if (scale == scale_) {
        QPainter(&fitted).drawImage(0, 0, image_);
    }
    image_ = fitted;
    scale_ = scale;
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
    const QPointF from = ToDevice({x1, y1});
    const QPointF to = ToDevice({x2, y2});
    Invert(QRectF(from, to).normalized(), [&](QPainter& painter) { painter.drawLine(from, to); });
    currentPosition_ = QPointF(x2, y2);
}

void Canvas::DrawDisc(double x, double y, double r)
{
    // The radius follows the smaller of the two scales, so a bob on the arm
    // keeps clear of the setpoint mark in every direction; whole-pixel centre
    // and radius keep the circle symmetric on screen.
    const QPoint centre = pidmodel::ToPixel(ToDevice({x, y}));
    const double scale =
        std::min(width() / std::abs(window_.width()), height() / std::abs(window_.height()));
    const int radius = pidmodel::ToPixel(r * scale * scale_);
    const QRect circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    Invert(circle, [&](QPainter& painter) {
        painter.setBrush(QBrush(Qt::white, Qt::DiagCrossPattern));
        painter.drawEllipse(circle);
    });
    currentPosition_ = QPointF(x, y);
}

void Canvas::DrawBox(double x1, double y1, double x2, double y2)
{
    const QRectF box = QRectF(ToDevice({x1, y1}), ToDevice({x2, y2})).normalized();
    Invert(box, [&](QPainter& painter) { painter.drawRect(box); });
    currentPosition_ = QPointF(x2, y2);
}

void Canvas::Invert(const QRectF& bounds, const std::function<void(QPainter&)>& paint)
{
    // All in device pixels: the pen is `penWidth_` pixels of the window.
    const int pen = std::max(1, pidmodel::ToPixel(penWidth_ * scale_));
    const int margin = pen + 2;
    const QRect area =
        bounds.toAlignedRect().adjusted(-margin, -margin, margin, margin) & image_.rect();
    if (area.isEmpty()) {
        return;
    }
    QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.translate(-area.topLeft());
        painter.setPen(QPen(Qt::white, pen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        paint(painter);
    }
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(area.topLeft(), mask);
    update(QRectF(QPointF(area.topLeft()) / scale_, QSizeF(area.size()) / scale_).toAlignedRect());
}

void Canvas::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const QRect& exposed : event->region()) {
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
