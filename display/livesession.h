// The session the windows share, with signals for what changed. A window
// shows the session and sends the user's edits through `Apply`; it listens
// instead of being called.
#pragma once

#include <QObject>

#include <optional>

#include "core/session.h"

namespace pidmodel {

class LiveSession : public QObject {
    Q_OBJECT

public:
    explicit LiveSession(Session& session, QObject* parent = nullptr);

    [[nodiscard]] Session& session() { return session_; }
    [[nodiscard]] const Session& session() const { return session_; }
    [[nodiscard]] const Simulation& simulation() const { return session_.simulation(); }
    [[nodiscard]] const TrendRecorder& recorder() const { return session_.recorder(); }
    [[nodiscard]] const GhostShelf& ghosts() const { return session_.ghosts(); }

    /// Applies the user's `change` and tells every window.
    AppliedChange Apply(const Change& change);
    /// What follows a tick that ran to its end: its record (`ticked`), then
    /// the scenario's events due (`changed` for each).
    void AfterTick();
    /// Opens an experiment (see `Session::Open`) and plays its first events.
    AppliedChange Open(const ArmStart& start, const Change& setup,
                       std::vector<ScenarioEvent> events,
                       std::optional<Disturbance> disturbance = std::nullopt);
    /// Branches back to recorded sample `index` (see `Session::BranchAt`);
    /// false when it is out of range.
    bool BranchAt(std::size_t index);
    /// The relay on the arm, or the controller back.
    void SetRelay(std::optional<RelayControl> relay);
    /// "Keep": the latest step as a ghost; false when there is none.
    bool KeepGhost();
    void AddGhost(Ghost ghost);
    void RemoveGhost(std::size_t index);
    void ClearGhosts();
    /// "Change Motor Properties" opened: the next picture starts afresh.
    void OpenMotorProperties() { session_.simulation().OpenMotorProperties(); }

signals:
    /// The setup changed: `applied` says how, by its markers and faults.
    void changed(const pidmodel::AppliedChange& applied);
    /// A tick ran to its end and was recorded.
    void ticked(const pidmodel::TickRecord& record);
    /// An opening or a branch: anything may differ, the recording included.
    void restarted();
    /// A ghost came or went.
    void ghostsChanged();

private:
    void PlayDue();

    Session& session_;
};

}  // namespace pidmodel
