/*
 * Wraps a session so that its changes are announced by Qt signals. Each operation acts on the
 * session first and emits afterwards, so a directly connected slot that reads the session finds
 * the new state. Opening, branching and ticking end by playing the scenario events that are due,
 * each announced by its own `changed`.
 */
#include "display/livesession.h"

namespace pidmodel {

// The session is held by reference and not owned, so it must outlive this object.
LiveSession::LiveSession(Session& session, QObject* parent) : QObject(parent), session_(session) {}

AppliedChange LiveSession::Apply(const Change& change)
{
    AppliedChange applied = session_.Apply(change);
    emit changed(applied);
    return applied;
}

void LiveSession::PlayDue()
{
    for (const AppliedChange& applied : session_.PlayDue()) {
        emit changed(applied);
    }
}

void LiveSession::AfterTick()
{
    const TickRecord record = session_.Record();
    // Goes out before the due events are played, so listeners get the tick's record ahead of any
    // setup change that follows it.
    emit ticked(record);
    PlayDue();
}

AppliedChange LiveSession::Open(const ArmStart& start, const Change& setup,
                                std::vector<ScenarioEvent> events,
                                std::optional<Disturbance> disturbance)
{
    AppliedChange applied = session_.Open(start, setup, std::move(events), disturbance);
    emit restarted();
    emit changed(applied);
    PlayDue();
    return applied;
}

bool LiveSession::BranchAt(std::size_t index)
{
    const auto future = session_.BranchAt(index);
    if (!future) {
        // A refused index emits nothing and plays no events.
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
    session_.SetRelay(relay);
    // Carries an empty `AppliedChange`: listeners learn only that the setup differs.
    emit changed({});
}

bool LiveSession::KeepGhost()
{
    const bool kept = session_.KeepGhost();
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
