// The lab's frequency view: the Bode and Nyquist plots of the loop broken at
// the plant's input, and its margins as readouts, for the setup in force.
#pragma once

#include <QWidget>

#include <complex>
#include <optional>

#include "core/simulation.h"
#include "display/bodechart.h"
#include "display/nyquistchart.h"
#include "ui/backgroundjob.h"

class QComboBox;

namespace pidmodel {

class SteadyLabel;

class ChartWidget;

/// What the frequency view shows of one setup, computed apart from the
/// widget (in the background for a long sensor delay).
struct FrequencyFigures {
    BodeChart bode;
    std::vector<std::complex<double>> loop;   ///< L along the rows
    std::vector<std::complex<double>> plant;  ///< the relay's plant along them
    QString readouts;
};
FrequencyFigures ComputeFrequency(const Simulation& simulation);

class FrequencyView : public QWidget {
    Q_OBJECT

public:
    explicit FrequencyView(QWidget* parent = nullptr);
    /// Waits for a computation under way, whose result is then dropped.
    ~FrequencyView() override;

    /// Shows the loop of `simulation`'s setup, or why it has none: at once,
    /// or beyond `kLongestDelayInFrame` ticks of sensor delay computed in the
    /// background, a result older than the latest setup dropped.
    void Show(const Simulation& simulation);
    /// Waits for a computation under way and shows its result, for tests.
    void Wait();
    /// The relay's measured point −1/N(a) on the plant's curve, or none.
    void SetRelayPoint(std::optional<std::complex<double>> point);

    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] const BodeChart& bode() const { return bode_; }
    [[nodiscard]] const NyquistChart& nyquist() const { return nyquist_; }

private:
    void Apply(FrequencyFigures figures);

    BodeChart bode_;
    NyquistChart nyquist_;
    ChartWidget* bodePlot_ = nullptr;
    ChartWidget* nyquistPlot_ = nullptr;
    QComboBox* view_ = nullptr;
    SteadyLabel* readouts_ = nullptr;
    BackgroundJob<FrequencyFigures> job_{[this](FrequencyFigures figures) { Apply(figures); }};
};

/// The margins as a student reads them, each figure with its name and unit,
/// and what the loop's stability makes of them.
QString MarginsText(const LoopMargins& margins);
/// The peaks of the closed loop's disturbance responses as a student reads
/// them; empty where the closed loop has none (it is unstable).
QString PeaksText(const DisturbancePeaks& peaks);

}  // namespace pidmodel
