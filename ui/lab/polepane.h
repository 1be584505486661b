// The Tuning Lab's pole pane: the sampled loop's poles on the z-plane with
// the locus over a parameter of the user's choice (Kp by default) and its
// crossings of the unit circle, the region a damping and a settling time allow, and the
// readouts that say what the poles mean.
#pragma once

#include <QWidget>

#include <optional>
#include <vector>

#include "analysis/locus.h"
#include "analysis/poles.h"
#include "core/change.h"
#include "core/setup.h"
#include "core/simulation.h"
#include "display/zplanechart.h"
#include "ui/backgroundjob.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace pidmodel {

class SteadyLabel;

class ZPlane;

/// What the z-plane shows of the locus of one setup, computed apart from the
/// widget (in the background for a long sensor delay).
struct LocusFigures {
    std::vector<ZPlaneChart::LocusDot> points;
    std::vector<ZPlaneChart::LocusNote> notes;
    QString label;  ///< the legend's words
    QString text;   ///< what the readouts say of its crossings
    bool draggable = true;
};
LocusFigures ComputeLocusFigures(const Simulation& simulation, const LocusParameter& parameter,
                                 double from, double to);

class PolePane : public QWidget {
    Q_OBJECT

public:
    explicit PolePane(QWidget* parent = nullptr);
    /// Waits for a locus under way, whose result is then dropped.
    ~PolePane() override;

    /// When the locus follows a change of the setup beside its own parameter.
    enum class LocusTiming {
        Now,         ///< at once: its parameter or range was chosen
        AfterBurst,  ///< at `FollowLocus`, once the setup has stopped changing
    };
    /// Shows the poles of `simulation`'s loop, and what they mean for a
    /// response over `horizon` s (the map's); the locus as `timing` says (at
    /// once the first time).
    void Show(const Simulation& simulation, double horizon,
              LocusTiming timing = LocusTiming::AfterBurst);
    /// Brings the locus up to `simulation`'s setup, if it changed beside the
    /// locus's own parameter.
    void FollowLocus(const Simulation& simulation);
    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] ZPlane& plane() { return *plane_; }
    /// Where a challenge hides the motor, its characteristics are not offered
    /// for the locus.
    void SetMotorHidden(bool hidden);
    /// Waits for a locus computed in the background and shows it, for tests.
    void Wait();
    /// What the locus says of the loop's stability over its range.
    [[nodiscard]] QString LocusText() const { return locusText_; }

signals:
    /// The shaded region changed: the readouts say whether the poles meet it.
    void regionChanged();

signals:
    /// The locus's parameter or range changed: the pane wants the setup again.
    void locusChanged();
    /// A pole was dragged along its branch: the change that sets the
    /// parameter there, snapped to what its control holds.
    void parameterDragged(const Change& change);

private:
    void ShowAllowedRegion();
    void FillParameters();
    void OnParameterChosen();
    [[nodiscard]] const LocusParameter* Parameter() const;
    void ShowLocus(const Simulation& simulation);
    void OnDragged(double value);
    // A locus computed in the background: shown, with its readouts.
    void OnLocusComputed(LocusFigures figures);
    void ApplyLocus(LocusFigures figures);
    [[nodiscard]] QString PoleText(const Simulation& simulation,
                                   const std::optional<std::vector<Pole>>& poles,
                                   double horizon) const;

    ZPlane* plane_ = nullptr;
    QCheckBox* zoom_ = nullptr;
    QCheckBox* shade_ = nullptr;
    QDoubleSpinBox* damping_ = nullptr;
    QDoubleSpinBox* settling_ = nullptr;
    SteadyLabel* readouts_ = nullptr;
    QComboBox* parameter_ = nullptr;
    QDoubleSpinBox* from_ = nullptr;
    QDoubleSpinBox* to_ = nullptr;
    bool motorHidden_ = false;
    QString locusText_;
    QString dragText_;  // what the last drag set, and how it snapped
    QString poleText_;  // what the readouts say of the poles
    // What a locus was computed of: the setup with its parameter at the
    // range's start, for the locus does not change with its own parameter.
    struct LocusOrigin {
        Setup setup;
        const LocusParameter* parameter = nullptr;
        double from = 0.0;
        double to = 0.0;
        bool operator==(const LocusOrigin&) const = default;
    };
    [[nodiscard]] std::optional<LocusOrigin> OriginOf(const Simulation& simulation) const;
    std::optional<LocusOrigin> locusOrigin_;  // of the locus shown or being computed
    int generation_ = 0;                      // loci asked for
    BackgroundJob<LocusFigures> job_{
        [this](LocusFigures figures) { OnLocusComputed(std::move(figures)); }};
};

}  // namespace pidmodel
