#include "display/tickcycle.h"

#include <cmath>

#include "core/arithmeticfault.h"
#include "core/controller.h"
#include "core/plant.h"
#include "core/pointer.h"
#include "display/canvas.h"

namespace pidmodel {
namespace {

constexpr double kArmLength = 3.0;
constexpr double kBobRadius = 0.4;
constexpr double kMarkRadius = 3.5;
constexpr double kMarkLengthFactor = 1.1;
constexpr int kMarkPenWidth = 4;

LogicalPoint OnCircle(double radius, float angle, ModelField name)
{
    LogicalPoint point;
    Store(point.x, radius * std::cos(double{angle}), name);
    Store(point.y, radius * std::sin(double{angle}), name);
    return point;
}

LogicalPoint MarkOuterEnd(LogicalPoint inner)
{
    LogicalPoint outer;
    Store(outer.x, double{inner.x} * kMarkLengthFactor, ModelField::SetpointMark);
    Store(outer.y, double{inner.y} * kMarkLengthFactor, ModelField::SetpointMark);
    return outer;
}

}  // namespace

TickCycle::TickCycle(ModelState& state, Canvas& canvas, QObject* parent)
    : QObject(parent), state_(state), canvas_(canvas)
{
    timer_.setObjectName("Timer1");
    timer_.setInterval(kIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TickCycle::Tick);
}

void TickCycle::ActivateScene()
{
    canvas_.ClearCanvas();
    timer_.start();
    canvas_.DrawBox(-kArenaHalfSide, -kArenaHalfSide, kArenaHalfSide, kArenaHalfSide);
}

void TickCycle::Tick()
{
    try {
        StepPlant(state_);
        const LogicalPoint arm = OnCircle(kArmLength, state_.Angle, ModelField::ArmEnd);
        DrawArmAndBob(arm);
        emit lampColourChanged(QColor(state_.OnOffVoltage == 0.0f ? kLampOff : kLampOn));
        state_.LastArmEnd = arm;
        const LogicalPoint mark = OnCircle(kMarkRadius, state_.Setpoint, ModelField::SetpointMark);
        DrawSetpointMark(mark);
        ComputeControl(state_);
    } catch (const ArithmeticFault& fault) {
        Stop(fault);
        return;
    }
    emit ticked();
}

void TickCycle::DrawArmAndBob(LogicalPoint end)
{
    // New figures first, then the previous ones again, which erases them.
    canvas_.DrawDisc(end.x, end.y, kBobRadius);
    canvas_.DrawSegment(0.0, 0.0, end.x, end.y);
    if (state_.FreshFrame == 0) {
        const LogicalPoint last = state_.LastArmEnd;
        canvas_.DrawSegment(0.0, 0.0, last.x, last.y);
        canvas_.DrawDisc(last.x, last.y, kBobRadius);
    }
}

void TickCycle::DrawSetpointMark(LogicalPoint inner)
{
    canvas_.SetPenWidth(kMarkPenWidth);
    const LogicalPoint outer = MarkOuterEnd(inner);
    canvas_.DrawSegment(inner.x, inner.y, outer.x, outer.y);
    if (state_.FreshFrame == 0) {
        const LogicalPoint last = state_.LastSetpointMark;
        const LogicalPoint lastOuter = MarkOuterEnd(last);
        canvas_.DrawSegment(last.x, last.y, lastOuter.x, lastOuter.y);
    } else {
        state_.FreshFrame = 0;
    }
    state_.LastSetpointMark = inner;
    canvas_.SetPenWidth(1);
}

void TickCycle::Stop(const ArithmeticFault& fault)
{
    timer_.stop();
    canvas_.SetPenWidth(1);
    emit faulted(fault);
}

}  // namespace pidmodel
