// The session the windows share, with its clock and with signals for what
// changed. It owns the tick: every 40 ms the session ticks once and every
// window hears of it. A window shows the session and sends the user's edits
// through `Apply`; it listens instead of being called.
#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

#include "core/arithmeticfault.h"
#include "core/session.h"

namespace pidmodel {

class LiveSession : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 40;

    explicit LiveSession(Session& session, QObject* parent = nullptr);

    [[nodiscard]] const Session& session() const { return session_; }
    [[nodiscard]] const Simulation& simulation() const { return session_.simulation(); }
    [[nodiscard]] const TrendRecorder& recorder() const { return session_.recorder(); }
    [[nodiscard]] const GhostShelf& ghosts() const { return session_.ghosts(); }

    /// One tick of the session (see `Session::Tick`), then the scenario's
    /// changes due at the boundary it reached; bound to the timer. `ticked`
    /// follows every tick whose arm moved, `faulted` a tick that failed.
    void Tick();
    /// Runs the clock, unless the user paused it.
    void Run();
    /// The user's pause: the clock stops, as `Freeze` stops it, and stays
    /// stopped until resumed, across a freeze too.
    void SetPaused(bool paused);
    [[nodiscard]] bool Paused() const { return paused_; }
    /// The motor dialog's freeze: the clock stops until `Run`, and the next
    /// tick draws a fresh picture.
    void Freeze();
    /// Stops the clock at `fault`, met while drawing the tick; `faulted` says so.
    void Halt(const ArithmeticFault& fault);
    /// What the arena drew this tick, its drawing memory (see
    /// `Simulation::RememberDrawing`): not a change of the setup.
    void RememberDrawing(LogicalPoint armEnd, LogicalPoint setpointMark);

    /// Applies the user's `change` and tells every window, unless it did
    /// nothing (a pointer on the setpoint the bar holds already, say).
    AppliedChange Apply(const Change& change);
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

    /// Ticks at `ticksPerInterval` times real time (1 and up): the clock's
    /// every 40 ms runs that many ticks, the same ticks a slower pace runs.
    void SetPace(int ticksPerInterval);
    [[nodiscard]] int Pace() const { return pace_; }

    /// The periodic timer that runs `Tick`.
    [[nodiscard]] QTimer& Timer1() { return timer_; }

signals:
    /// The setup changed: `applied` says how, by its markers and faults.
    void changed(const pidmodel::AppliedChange& applied);
    /// A tick moved the arm: recorded when `tick.outcome` is complete; after
    /// a failing control step the arm has moved all the same, and `faulted`
    /// follows.
    void ticked(const pidmodel::TickResult& tick);
    /// A tick failed at `fault`: the clock has stopped.
    void faulted(const pidmodel::ArithmeticFault& fault);
    /// The clock started or stopped: a pause, a freeze, a fault or a run.
    void clockChanged(bool running);
    /// The user's pause was set or lifted (see `SetPaused`).
    void pausedChanged(bool paused);
    /// An opening or a branch: anything may differ, the recording included.
    void restarted();
    /// A ghost came or went.
    void ghostsChanged();

private:
    void PlayDue();
    void StopClock();
    // The clock's interval: `pace_` ticks, while the clock runs.
    void OnInterval();

    Session& session_;
    QTimer timer_;
    bool paused_ = false;
    int pace_ = 1;
};

}  // namespace pidmodel
