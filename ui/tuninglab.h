// The Tuning Lab: the poles of the sampled loop on the z-plane, and the gain
// map of step experiments, both of the simulation's own model with every
// loop option in force. A view: it reads the simulation and reports the
// gains a click on the map chooses.
#pragma once

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/gainmap.h"
#include "analysis/poles.h"
#include "analysis/relay.h"
#include "core/simulation.h"
#include "ui/trendplot.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

namespace pidmodel {

/// The z-plane: the unit circle, lines of constant damping ratio and natural
/// frequency mapped by z = e^{sΔt}, the locus of the poles as Kp runs over
/// 0 to 50, and the poles.
class ZPlane : public QWidget {
    Q_OBJECT

public:
    explicit ZPlane(QWidget* parent = nullptr);
    void SetPoles(std::vector<Pole> poles, std::vector<std::complex<double>> locus,
                  double integrationTime);
    [[nodiscard]] QSize sizeHint() const override { return {340, 340}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Pole> poles_;
    std::vector<std::complex<double>> locus_;
    double integrationTime_ = 0.04;
};

/// The gain map as a heat map, with the current gains and the linear
/// stability boundary over it; hover shows a cell, a click chooses it.
class GainMapView : public QWidget {
    Q_OBJECT

public:
    explicit GainMapView(QWidget* parent = nullptr);
    void SetMap(std::vector<MapCell> cells, const MapSettings& settings);
    /// The gains in force, marked, and which cells the poles call stable.
    void SetCurrent(const std::array<int, 3>& gains, std::vector<bool> stable);
    [[nodiscard]] const std::vector<MapCell>& Cells() const { return cells_; }
    [[nodiscard]] QSize sizeHint() const override { return {400, 400}; }
    /// The value a cell is coloured by, or nothing (fault, unsettled).
    [[nodiscard]] static std::optional<double> Score(const MapCell& cell, MapMetric metric);

signals:
    /// The user clicked a cell: its Kp, Ki and Kd.
    void cellChosen(std::array<int, 3> gains);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] QRect MapArea() const;
    [[nodiscard]] int CellAt(QPoint position) const;

    std::vector<MapCell> cells_;
    MapSettings settings_;
    std::array<int, 3> current_{};
    std::vector<bool> stable_;
};

/// What the lab computes in the background: the map's cells and which of
/// them the linear view calls stable.
struct MapResult {
    std::vector<MapCell> cells;
    std::vector<bool> stable;
};

class TuningLab : public QWidget {
    Q_OBJECT

public:
    explicit TuningLab(const Simulation& simulation, QWidget* parent = nullptr);
    /// Cancels the map being computed and waits for it to stop.
    ~TuningLab() override;

    /// Brings the poles and the map up to the simulation's setup, if it
    /// changed since the last time: poles at once, the map in the background.
    void Refresh();
    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] GainMapView& map() { return *map_; }
    /// Waits for the map being computed, for tests.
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

signals:
    /// A cell of the map or a rule was chosen: apply its gains.
    void gainsChosen(std::array<int, 3> gains);
    /// The predicted response of the gains a click chose, to show as a ghost.
    void predicted(const pidmodel::GhostRun& ghost);
    /// "Show on the arm": play the relay experiment live, or stop it.
    void relayOnArm(bool on);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void CreateControls();
    void CreateRelayPane(QLayout& layout);
    [[nodiscard]] QString PoleText(const std::optional<std::vector<Pole>>& poles) const;
    void StartMap();
    void Predict(const std::array<int, 3>& gains, const QString& what);
    [[nodiscard]] MapSettings Settings() const;

    const Simulation& simulation_;
    ZPlane* plane_ = nullptr;
    GainMapView* map_ = nullptr;
    QLabel* readouts_ = nullptr;
    QComboBox* axes_ = nullptr;
    QComboBox* metric_ = nullptr;
    QDoubleSpinBox* step_ = nullptr;
    QDoubleSpinBox* horizon_ = nullptr;
    QLabel* relayText_ = nullptr;
    QLabel* liveRelay_ = nullptr;
    QTableWidget* rules_ = nullptr;
    QFutureWatcher<MapResult> watcher_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<Simulation> shown_;  // the setup the lab shows
    bool mapStale_ = false;
};

}  // namespace pidmodel
