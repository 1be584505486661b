/*
 * Draws a round lamp and keeps its accessible description in step with what is drawn. A setter
 * that really changes a value refreshes the description and asks for a repaint; paintEvent then
 * draws from the same two fields.
 */
#include "ui/lamp.h"
#include "display/arenaview.h"

#include <QPainter>

namespace pidmodel {

Lamp::Lamp(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    ShowState();
}

void Lamp::SetFillColour(QColor colour)
{
    if (colour != fillColour_) {
        fillColour_ = colour;
        ShowState();
        update();
    }
}

void Lamp::SetFillSolid(bool solid)
{
    if (solid != fillSolid_) {
        fillSolid_ = solid;
        ShowState();
        update();
    }
}

QString Lamp::StateText() const
{
    if (!fillSolid_) {
        return "hollow: feedback control";
    }
    // The mask drops the alpha byte: opaque black, 0xFF000000, becomes 0.
    const QRgb rgb = fillColour_.rgb() & 0xFFFFFF;
    return rgb == ArenaView::kLampOn    ? "on, green"
           : rgb == ArenaView::kLampOff ? "off, red"
                                        : fillColour_.name();
}

void Lamp::ShowState()
{
    setAccessibleDescription(StateText());
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fillSolid_ ? QBrush(fillColour_) : Qt::NoBrush);
    // Half a pixel in on each side keeps the 1-pixel outline inside the widget: a width of 17 is
    // drawn from 0.5 to 16.5.
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace pidmodel
