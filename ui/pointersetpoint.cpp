/*
 * Turns mouse events on the canvas into changes of the live session. The constructor installs this
 * object as the canvas's event filter, and each accepted position is made logical before it is
 * sent.
 */
#include "ui/pointersetpoint.h"

#include <QMouseEvent>

#include "activity/livesession.h"
#include "display/canvas.h"

namespace pidmodel {

PointerSetpoint::PointerSetpoint(LiveSession& live, Canvas& canvas, QObject* parent)
    : QObject(parent), live_(live), canvas_(canvas)
{
    canvas_.installEventFilter(this);
}

void PointerSetpoint::SetpointFromPointer(QPointF logical)
{
    live_.Apply(PointerChange({static_cast<float>(logical.x()), static_cast<float>(logical.y())}));
}

bool PointerSetpoint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &canvas_) {
        return false;
    }
    const auto type = event->type();
    // Qt sends the second of two quick presses as a double click, which would otherwise be lost.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        SetpointFromPointer(canvas_.ToLogical(static_cast<QMouseEvent*>(event)->position()));
    } else if (type == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Equality, not a bit test: left and right held together do not drag.
        if (move->buttons() == Qt::LeftButton) {
            SetpointFromPointer(canvas_.ToLogical(move->position()));
        }
    }
    // False lets the canvas handle the event too.
    return false;
}

}  // namespace pidmodel
