// The Tuning Lab: the poles of the sampled loop on the z-plane with their
// verdict, and three tabs: the frequency response (Bode and Nyquist, the
// margins), the gain map of step experiments, and the tuning search (Tune);
// under them the relay test with its table of tuning rules. All of the
// simulation's own model with every loop option in force. A view: it reads
// the simulation, computes only the tab on screen, and applies the gains a
// map cell, a design or a rule chooses through the one edit path.
#pragma once

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "analysis/relay.h"
#include "core/change.h"
#include "core/simulation.h"
#include "ui/toolwindow.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace pidmodel {

class FrequencyView;
class GainMapView;
class TuneView;
class LiveSession;
class ZPlane;

/// What the lab computes in the background: the map's cells and which of
/// them the linear view calls stable.
struct MapResult {
    std::vector<MapCell> cells;
    std::vector<bool> stable;
};

class TuningLab : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own over `live`: it follows the session's setup, and
    /// a gain it chooses goes to the session as the user's change.
    explicit TuningLab(LiveSession& live, QWidget* parent = nullptr);
    /// Cancels the map being computed and waits for it to stop.
    ~TuningLab() override;

    /// Brings the lab up to the simulation's setup, if it changed since the
    /// last time: the poles at once; the frequency view and the map (in the
    /// background) when their tab is on screen, else once it is shown.
    void Refresh();
    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] GainMapView& map() { return *map_; }
    /// Waits for the map being computed and brings the frequency view up to
    /// date, for tests.
    void WaitForMap();
    /// Stops the map being computed: its cells not yet begun are left out.
    void CancelMap();
    /// Whether a map is being computed now.
    [[nodiscard]] bool MapRunning() const { return watcher_.isRunning(); }
    /// Runs the relay experiment on a copy of the model and fills the table
    /// of tuning rules.
    void RunRelayTest();
    [[nodiscard]] QString RelayText() const;
    /// What the relay played on the arm measured for its latest cycle.
    void ShowLiveRelay(double amplitude, double period, double relayAmplitude);
    [[nodiscard]] QTableWidget& rules() { return *rules_; }
    [[nodiscard]] FrequencyView& frequency() { return *frequency_; }
    [[nodiscard]] ZPlane& plane() { return *plane_; }
    [[nodiscard]] TuneView& tune() { return *tune_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The relay's result is of another plant: says so and disables its rules.
    void MarkRelayStale();
    void CreateControls();
    QLayout* CreatePlanePane();
    QWidget* CreateMapPane();
    void CreateRelayPane(QLayout& layout);
    // The region of allowed poles shaded on the z-plane, as its controls set it.
    void ShowAllowedRegion();
    [[nodiscard]] QString PoleText(const std::optional<std::vector<Pole>>& poles) const;
    void StartMap();
    // Tab `index` came on screen: it computes what changed while it was hidden.
    void ShowTab(int index);
    // Applies `gains` (a cell's or a rule's, named by `what`) and puts their
    // predicted response on the trend as a ghost.
    void Choose(const std::array<int, 3>& gains, const QString& what,
                std::optional<float> voltageLimit = std::nullopt);
    [[nodiscard]] MapSettings Settings() const;

    LiveSession& live_;
    const Simulation& simulation_;
    ZPlane* plane_ = nullptr;
    QCheckBox* zoom_ = nullptr;
    QCheckBox* shade_ = nullptr;
    QDoubleSpinBox* damping_ = nullptr;
    QDoubleSpinBox* settling_ = nullptr;
    FrequencyView* frequency_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    GainMapView* map_ = nullptr;
    TuneView* tune_ = nullptr;
    QWidget* mapPane_ = nullptr;
    QLabel* readouts_ = nullptr;
    QComboBox* axes_ = nullptr;
    QComboBox* metric_ = nullptr;
    QDoubleSpinBox* step_ = nullptr;
    QDoubleSpinBox* horizon_ = nullptr;
    QLabel* relayText_ = nullptr;
    QLabel* liveRelay_ = nullptr;
    QTableWidget* rules_ = nullptr;
    QFutureWatcher<MapResult> watcher_;
    // The frequency view follows a burst of changes once, when it ends.
    QTimer frequencyDue_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<Setup> shown_;       // the setup the lab shows
    std::optional<Setup> relayPlant_;  // the plant the relay's point was measured on
    std::optional<Setup> tunedSetup_;  // the setup, gains aside, the latest search tried
    bool mapStale_ = false;
    // A tab's work waits while the tab is hidden: it runs when it is shown.
    bool mapOutdated_ = false;
    bool frequencyOutdated_ = false;
};

}  // namespace pidmodel
