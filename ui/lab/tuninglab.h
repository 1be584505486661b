// The Tuning Lab: the poles of the sampled loop on the z-plane with their
// verdict (`PolePane`), and three tabs: the frequency response (Bode and
// Nyquist, the margins), the gain map of step experiments (`MapPane`), and
// the tuning search (Tune); under them the relay test with its table of
// tuning rules (`RelayPane`). All of the simulation's own model with every
// loop option in force. A view: the lab brings its panes up to the session's
// setup, computes only the tab on screen, and applies the gains a map cell, a
// design or a rule chooses, with their predicted step as a ghost, through the
// one edit path.
#pragma once

#include <QTimer>

#include <array>
#include <optional>
#include <vector>

#include "core/goal.h"
#include "core/setup.h"
#include "core/simulation.h"
#include "ui/toolwindow.h"

class QTabWidget;

namespace pidmodel {

class FrequencyView;
class GainMapView;
class LiveSession;
class MapPane;
class PolePane;
class RelayPane;
class TuneView;
class ZPlane;

class TuningLab : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own over `live`: it follows the session's setup, and
    /// a gain it chooses goes to the session as the user's change.
    explicit TuningLab(LiveSession& live, QWidget* parent = nullptr);

    /// Brings the lab up to the simulation's setup, if it changed since the
    /// last time: the poles at once; the frequency view and the map (in the
    /// background) when their tab is on screen, once the setup has stopped
    /// changing for a moment, else once it is shown.
    void Refresh();
    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] GainMapView& map();
    /// Waits for the map being computed and brings the frequency view up to
    /// date, for tests.
    void WaitForMap();
    /// Stops the map being computed: its cells not yet begun are left out.
    void CancelMap();
    /// Whether a map is being computed now, or due once the setup stops changing.
    [[nodiscard]] bool MapRunning() const;
    /// Runs the relay experiment on a copy of the model and fills the table
    /// of tuning rules.
    void RunRelayTest();
    [[nodiscard]] QString RelayText() const;
    /// The relay pane's rules: how many, and rule `row`'s text in `column`.
    [[nodiscard]] int RuleCount() const;
    [[nodiscard]] QString RuleText(int row, int column) const;
    [[nodiscard]] FrequencyView& frequency() { return *frequency_; }
    [[nodiscard]] ZPlane& plane();
    [[nodiscard]] PolePane& poles() { return *poles_; }
    /// Where a challenge hides the motor, the locus offers none of its characteristics.
    void SetMotorHidden(bool hidden);
    [[nodiscard]] TuneView& tune() { return *tune_; }

signals:
    /// A design of the Tune tab's search was applied: the goals it was found
    /// to meet, for the trend to draw.
    void tunedGoalsApplied(std::vector<Goal> goals);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void CreateControls();
    void CreateTabs();
    // The setup stopped changing: what waits for it follows.
    void FollowBurst();
    // Tab `index` came on screen: it computes what changed while it was hidden.
    void ShowTab(int index);
    // Applies `gains` (a cell's or a rule's, named by `what`) and puts their
    // predicted response on the trend as a ghost.
    void Choose(const std::array<int, 3>& gains, const QString& what,
                std::optional<float> voltageLimit = std::nullopt);

    LiveSession& live_;
    const Simulation& simulation_;
    PolePane* poles_ = nullptr;
    FrequencyView* frequency_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    MapPane* mapPane_ = nullptr;
    TuneView* tune_ = nullptr;
    RelayPane* relay_ = nullptr;
    // The locus, the frequency view and the map follow a burst of changes
    // once, when it ends.
    QTimer burstEnds_;
    std::optional<Setup> shown_;       // the setup the lab shows
    std::optional<Setup> tunedSetup_;  // the setup, gains aside, the latest search tried
    // A tab's work waits while the tab is hidden: it runs when it is shown.
    bool mapOutdated_ = false;
    bool frequencyOutdated_ = false;
};

}  // namespace pidmodel
