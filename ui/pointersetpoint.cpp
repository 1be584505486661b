#include "ui/pointersetpoint.h"

#include <QMouseEvent>

#include "core/arithmeticfault.h"
#include "display/canvas.h"
#include "ui/faultadvice.h"

namespace pidmodel {

PointerSetpoint::PointerSetpoint(Simulation& simulation, Canvas& canvas, QObject* parent)
    : QObject(parent), simulation_(simulation), canvas_(canvas)
{
    canvas_.installEventFilter(this);
}

void PointerSetpoint::SetpointFromPointer(QPointF logical)
{
    try {
        const auto value =
            simulation_.PointAt(static_cast<float>(logical.x()), static_cast<float>(logical.y()));
        if (value) {
            emit pointedAt(*value);
        }
    } catch (const ArithmeticFault& fault) {
        emit faulted(DescribeFault(fault, simulation_.State(), FaultContext::Pointer));
    }
}

bool PointerSetpoint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &canvas_) {
        return false;
    }
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        SetpointFromPointer(canvas_.ToLogical(static_cast<QMouseEvent*>(event)->position()));
    } else if (type == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        if (move->buttons() == Qt::LeftButton) {
            SetpointFromPointer(canvas_.ToLogical(move->position()));
        }
    }
    return false;
}

}  // namespace pidmodel
