// The Tuning Lab's gain map pane: the map of step experiments over two gains
// with its settings, computed in the background, cancelled and started again
// as the setup changes.
#pragma once

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "analysis/gainmap.h"
#include "core/setup.h"
#include "core/simulation.h"
#include "ui/backgroundjob.h"

class QComboBox;
class QDoubleSpinBox;

namespace pidmodel {

class GainMapView;

/// What the pane computes in the background: the map's cells and which of
/// them the linear view calls stable.
struct MapResult {
    std::vector<MapCell> cells;
    std::vector<bool> stable;
};

class MapPane : public QWidget {
    Q_OBJECT

public:
    /// A pane over `simulation`, the live one, whose map it computes.
    explicit MapPane(const Simulation& simulation, QWidget* parent = nullptr);
    /// Cancels the map being computed and waits for it to stop.
    ~MapPane() override;

    /// The map's axes, colouring figure, step (rad) and horizon (s): also
    /// the experiment the lab's predictions and rules run.
    [[nodiscard]] MapSettings Settings() const;
    /// Computes the map of the simulation as it is now; a map still being
    /// computed is cancelled and this one follows it. Where only the axes'
    /// gains changed since the map shown, it is the same map: only its
    /// current cell moves.
    void Start();
    /// Stops the map being computed: its cells not yet begun are left out.
    void Cancel();
    /// Waits for the map being computed.
    void Wait();
    [[nodiscard]] bool Running() const { return job_.Running(); }
    [[nodiscard]] GainMapView& map() { return *map_; }

signals:
    /// The user chose the cell of `gains` (Kp, Ki, Kd).
    void cellChosen(const std::array<int, 3>& gains);

private:
    void CreateSettings();
    void ShowResult(MapResult result);

    const Simulation& simulation_;
    GainMapView* map_ = nullptr;
    QComboBox* axes_ = nullptr;
    QComboBox* metric_ = nullptr;
    QDoubleSpinBox* step_ = nullptr;
    QDoubleSpinBox* horizon_ = nullptr;
    // What a map is of: the setup with the axes' gains at 0, and the
    // experiment's axes, step and horizon.
    struct MapOrigin {
        Setup setup;
        MapAxes axes = MapAxes::ProportionalDerivative;
        double step = 0.0;
        double horizon = 0.0;
        bool operator==(const MapOrigin&) const = default;
    };
    [[nodiscard]] MapOrigin OriginNow() const;
    MapOrigin computing_;             // of the map being computed
    std::optional<MapOrigin> shown_;  // of the map on screen, whole
    BackgroundJob<MapResult> job_{[this](MapResult result) { ShowResult(std::move(result)); }};
};

}  // namespace pidmodel
