/*
 * Paints an ellipse filling the widget, with a repaint asked for only when the colour or the solid
 * flag really changes.
 */
#include "ui/lamp.h"

#include <QPainter>

namespace pidmodel {

Lamp::Lamp(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void Lamp::SetFillColour(QColor colour)
{
    if (colour != fillColour_) {
        fillColour_ = colour;
        update();
    }
}

void Lamp::SetFillSolid(bool solid)
{
    if (solid != fillSolid_) {
        fillSolid_ = solid;
        update();
    }
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fillSolid_ ? QBrush(fillColour_) : Qt::NoBrush);
    // Half a pixel of inset keeps the 1-pixel outline, centred on its path, within the widget.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pidmodel
