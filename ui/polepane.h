// The Tuning Lab's pole pane: the sampled loop's poles on the z-plane with
// the Kp locus, the region a damping and a settling time allow, and the
// readouts that say what the poles mean.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "analysis/poles.h"
#include "core/simulation.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;

namespace pidmodel {

class ZPlane;

class PolePane : public QWidget {
    Q_OBJECT

public:
    explicit PolePane(QWidget* parent = nullptr);

    /// Shows the poles of `simulation`'s loop, and what they mean for a
    /// response over `horizon` s (the map's).
    void Show(const Simulation& simulation, double horizon);
    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] ZPlane& plane() { return *plane_; }

signals:
    /// The shaded region changed: the readouts say whether the poles meet it.
    void regionChanged();

private:
    void ShowAllowedRegion();
    [[nodiscard]] QString PoleText(const Simulation& simulation,
                                   const std::optional<std::vector<Pole>>& poles,
                                   double horizon) const;

    ZPlane* plane_ = nullptr;
    QCheckBox* zoom_ = nullptr;
    QCheckBox* shade_ = nullptr;
    QDoubleSpinBox* damping_ = nullptr;
    QDoubleSpinBox* settling_ = nullptr;
    QLabel* readouts_ = nullptr;
};

}  // namespace pidmodel
