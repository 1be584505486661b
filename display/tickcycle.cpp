/*
 * Runs the model from a timer: each timeout advances the simulation one step, draws the arm, bob
 * and setpoint mark when the outcome allows, and hands the drawn points back to the simulation.
 * The next drawing repeats those points to erase them, so what is drawn and what is remembered
 * must match. A fault in the step or in the drawing stops the timer and is signalled in place of
 * `ticked`.
 */
#include "display/tickcycle.h"

#include <cmath>

#include "core/arithmeticfault.h"
#include "display/canvas.h"
#include "display/scene.h"

namespace pidmodel {
namespace {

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

TickCycle::TickCycle(Simulation& simulation, Canvas& canvas, QObject* parent)
    : QObject(parent), simulation_(simulation), canvas_(canvas)
{
    timer_.setObjectName("Timer1");
    timer_.setInterval(kIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &TickCycle::Tick);
}

void TickCycle::ActivateScene()
{
    canvas_.ClearCanvas();
    if (!paused_) {
        timer_.start();
    }
    canvas_.DrawBox(-kArenaHalfSide, -kArenaHalfSide, kArenaHalfSide, kArenaHalfSide);
}

void TickCycle::SetPaused(bool paused)
{
    // Remembered so that `ActivateScene` doesn't start the timer while paused.
    paused_ = paused;
    if (paused) {
        timer_.stop();
    } else {
        timer_.start();
    }
}

void TickCycle::Tick()
{
    const StepOutcome outcome = simulation_.Step();
    try {
        // Drawn before the step's own fault is looked at, since an outcome may carry one and still
        // be drawable.
        if (outcome.Drawable()) {
            DrawScene();
        }
    } catch (const ArithmeticFault& fault) {
        Stop(fault);
        return;
    }
    if (outcome.fault) {
        Stop(*outcome.fault);
        return;
    }
    emit ticked();
}

void TickCycle::DrawScene()
{
    const ModelState& state = simulation_.State();
    const LogicalPoint arm = OnCircle(kArmLength, state.Angle, ModelField::ArmEnd);
    DrawArmAndBob(arm);
    emit lampColourChanged(QColor(state.OnOffVoltage == 0.0f ? kLampOff : kLampOn));
    const LogicalPoint mark = OnCircle(kMarkRadius, state.Setpoint, ModelField::SetpointMark);
    DrawSetpointMark(mark);
    // Must come last: both drawing calls above still read the previous points from the state.
    simulation_.RememberDrawing(arm, mark);
}

void TickCycle::DrawArmAndBob(LogicalPoint end)
{
    // New figures first, then the previous ones again, which erases them.
    canvas_.DrawDisc(end.x, end.y, kBobRadius);
    canvas_.DrawSegment(0.0, 0.0, end.x, end.y);
    // Skipped on a fresh frame, when a repeat would add a figure where there is none to erase.
    if (simulation_.State().FreshFrame == 0) {
        const LogicalPoint last = simulation_.State().LastArmEnd;
        canvas_.DrawSegment(0.0, 0.0, last.x, last.y);
        canvas_.DrawDisc(last.x, last.y, kBobRadius);
    }
}

void TickCycle::DrawSetpointMark(LogicalPoint inner)
{
    canvas_.SetPenWidth(kMarkPenWidth);
    const LogicalPoint outer = MarkOuterEnd(inner);
    canvas_.DrawSegment(inner.x, inner.y, outer.x, outer.y);
    if (simulation_.State().FreshFrame == 0) {
        const LogicalPoint last = simulation_.State().LastSetpointMark;
        // Worked out again from the remembered inner end by the same function, so it matches the
        // end drawn before.
        const LogicalPoint lastOuter = MarkOuterEnd(last);
        canvas_.DrawSegment(last.x, last.y, lastOuter.x, lastOuter.y);
    }
    canvas_.SetPenWidth(1);
}

void TickCycle::Stop(const ArithmeticFault& fault)
{
    timer_.stop();
    // A fault raised within `DrawSetpointMark` skips that method's own reset of the pen.
    canvas_.SetPenWidth(1);
    emit faulted(fault);
}

}  // namespace pidmodel
