/*
 * Turns the state after a tick into a picture of the arm, bob and setpoint mark. The session's
 * ticked signal runs Draw, which wraps DrawScene so that an arithmetic fault halts the session
 * instead of leaving the slot. The points computed in one tick are handed back through
 * RememberDrawing and serve the next tick as the figures to move away from. FreshFrame tells
 * whether there is such an earlier picture.
 */
#include "display/arenaview.h"

#include <QLineF>
#include <QPointF>

#include <cmath>

#include "activity/livesession.h"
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

// Scales the inner end away from the centre, so both ends lie on one ray. An earlier mark's outer
// end can thus be worked out again from its remembered inner end alone.
LogicalPoint MarkOuterEnd(LogicalPoint inner)
{
    LogicalPoint outer;
    Store(outer.x, double{inner.x} * kMarkLengthFactor, ModelField::SetpointMark);
    Store(outer.y, double{inner.y} * kMarkLengthFactor, ModelField::SetpointMark);
    return outer;
}

}  // namespace

ArenaView::ArenaView(LiveSession& live, Canvas& canvas, QObject* parent)
    : QObject(parent), live_(live), canvas_(canvas)
{
    connect(&live_, &LiveSession::ticked, this, &ArenaView::Draw);
}

void ArenaView::Clear()
{
    // This wipes the figures too, so the next DrawScene needs FreshFrame nonzero; otherwise it
    // would move figures that are no longer on the canvas.
    canvas_.ClearCanvas();
    canvas_.DrawBox(-kArenaHalfSide, -kArenaHalfSide, kArenaHalfSide, kArenaHalfSide);
}

void ArenaView::Draw()
{
    try {
        DrawScene();
    } catch (const ArithmeticFault& fault) {
        // A fault inside DrawSetpointMark skips the line that restores the width, so it is
        // restored here.
        canvas_.SetPenWidth(1);
        live_.Halt(fault);
    }
}

void ArenaView::DrawScene()
{
    const ModelState& state = live_.simulation().State();
    const LogicalPoint arm = OnCircle(kArmLength, state.Angle, ModelField::ArmEnd);
    DrawArmAndBob(arm);
    emit lampColourChanged(QColor(state.OnOffVoltage == 0.0f ? kLampOff : kLampOn));
    const LogicalPoint mark = OnCircle(kMarkRadius, state.Setpoint, ModelField::SetpointMark);
    DrawSetpointMark(mark);
    // Must come last: the two drawing calls above still read the previous points from the state.
    live_.RememberDrawing(arm, mark);
}

void ArenaView::DrawArmAndBob(LogicalPoint end)
{
    // The previous tick's figures are erased as the new ones are drawn.
    const ModelState& state = live_.simulation().State();
    const QPointF to(end.x, end.y);
    if (state.FreshFrame != 0) {
        canvas_.DrawDisc(to.x(), to.y(), kBobRadius);
        canvas_.DrawSegment(0.0, 0.0, to.x(), to.y());
        return;
    }
    const QPointF from(state.LastArmEnd.x, state.LastArmEnd.y);
    canvas_.MoveDisc(from, to, kBobRadius);
    canvas_.MoveSegment(QLineF(QPointF(), from), QLineF(QPointF(), to));
}

void ArenaView::DrawSetpointMark(LogicalPoint inner)
{
    const ModelState& state = live_.simulation().State();
    canvas_.SetPenWidth(kMarkPenWidth);
    const LogicalPoint outer = MarkOuterEnd(inner);
    const QLineF to(inner.x, inner.y, outer.x, outer.y);
    if (state.FreshFrame != 0) {
        canvas_.DrawSegment(to.x1(), to.y1(), to.x2(), to.y2());
    } else {
        const LogicalPoint last = state.LastSetpointMark;
        const LogicalPoint lastOuter = MarkOuterEnd(last);
        canvas_.MoveSegment(QLineF(last.x, last.y, lastOuter.x, lastOuter.y), to);
    }
    canvas_.SetPenWidth(1);
}

}  // namespace pidmodel
