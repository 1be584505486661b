/*
 * Drives the session from a timer and turns what comes back into signals. An interval runs up to
 * `pace_` ticks, and each tick announces its changes, then the moved arm, then either a fault or
 * the scenario's changes now due. Edits, openings and branches go to the session first and are
 * signalled afterwards. The user's pause is kept apart from the timer's state, so a freeze or a
 * fault stops the clock without setting `paused_`.
 */
#include "activity/livesession.h"

#include <algorithm>

#include "analysis/poles.h"

namespace pidmodel {

LiveSession::LiveSession(Session& session, QObject* parent) : QObject(parent), session_(session)
{
    timer_.setObjectName("Timer1");
    timer_.setInterval(kIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &LiveSession::OnInterval);
}

void LiveSession::SetPace(int ticksPerInterval)
{
    // A pace of 0 or below becomes 1; otherwise the clock would run without ticking.
    pace_ = std::max(1, ticksPerInterval);
}

void LiveSession::OnInterval()
{
    // A tick may stop the clock: a fault, or a pause a listener asks for.
    for (int i = 0; i < pace_ && timer_.isActive(); ++i) {
        // At a pace of 5, a fault in the second tick leaves the other three unrun.
        Tick();
    }
}

void LiveSession::Tick()
{
    const TickResult tick = session_.Tick();
    for (const AppliedChange& applied : tick.played) {
        emit changed(applied);
    }
    if (tick.outcome.Drawable()) {
        emit ticked(tick);
    }
    // The clock stops before `faulted`, so listeners find it stopped, and the return leaves due
    // changes unplayed.
    if (tick.outcome.fault) {
        StopClock();
        emit faulted(*tick.outcome.fault);
        return;
    }
    PlayDue();
}

void LiveSession::Run()
{
    // Starting an active timer would restart its interval, and `clockChanged` would repeat without
    // a change.
    if (!paused_ && !timer_.isActive()) {
        timer_.start();
        emit clockChanged(true);
    }
}

void LiveSession::SetPaused(bool paused)
{
    // Set before `Run`, which reads it and would refuse to start on the old value.
    paused_ = paused;
    emit pausedChanged(paused);
    if (paused) {
        StopClock();
    } else {
        Run();
    }
}

void LiveSession::Freeze()
{
    StopClock();
    session_.RequestFreshFrame();
}

void LiveSession::Halt(const ArithmeticFault& fault)
{
    StopClock();
    emit faulted(fault);
}

void LiveSession::StopClock()
{
    if (timer_.isActive()) {
        timer_.stop();
        emit clockChanged(false);
    }
}

void LiveSession::RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark)
{
    session_.RememberDrawing(armEnd, setpointMark);
}

AppliedChange LiveSession::Apply(const Change& change)
{
    AppliedChange applied = session_.Apply(change);
    if (!applied.Empty()) {
        emit changed(applied);
    }
    return applied;
}

void LiveSession::PlayDue()
{
    for (const AppliedChange& applied : session_.PlayDue()) {
        emit changed(applied);
    }
}

AppliedChange LiveSession::Open(const ArmStart& start, const Change& setup,
                                std::vector<ScenarioEvent> events,
                                std::optional<Disturbance> disturbance)
{
    AppliedChange applied = session_.Open(start, setup, std::move(events), disturbance);
    // `restarted` comes first, so listeners can drop the old recording before the new setup
    // arrives. Events due at the start play here, as `Tick` plays them only after it has advanced.
    emit restarted();
    emit changed(applied);
    PlayDue();
    return applied;
}

bool LiveSession::BranchAt(std::size_t index)
{
    const auto future = session_.BranchAt(index);
    if (!future) {
        return false;
    }
    emit restarted();
    if (!future->times.empty()) {
        emit ghostsChanged();
    }
    PlayDue();
    return true;
}

void LiveSession::SetRelay(std::optional<RelayControl> relay)
{
    // Unlike `Apply`, this signals even when the applied change is empty.
    emit changed(session_.SetRelay(relay));
}

bool LiveSession::KeepGhost()
{
    // The step is taken from the recording and the present simulation, so what is kept depends on
    // when this is called.
    const bool kept = session_.KeepGhost(LatestStep(session_.recorder(), session_.simulation()));
    if (kept) {
        emit ghostsChanged();
    }
    return kept;
}

void LiveSession::AddGhost(Ghost ghost)
{
    session_.ghosts().Add(std::move(ghost));
    emit ghostsChanged();
}

void LiveSession::RemoveGhost(std::size_t index)
{
    session_.ghosts().Remove(index);
    emit ghostsChanged();
}

void LiveSession::ClearGhosts()
{
    session_.ghosts().Clear();
    emit ghostsChanged();
}

}  // namespace pidmodel
