// The lab's frequency view: the Bode and Nyquist plots of the loop broken at
// the plant's input, and its margins as readouts, for the setup in force.
#pragma once

#include <QWidget>

#include <complex>
#include <optional>

#include "core/simulation.h"
#include "display/bodechart.h"
#include "display/nyquistchart.h"

class QComboBox;
class QLabel;

namespace pidmodel {

class ChartWidget;

class FrequencyView : public QWidget {
    Q_OBJECT

public:
    explicit FrequencyView(QWidget* parent = nullptr);

    /// Shows the loop of `simulation`'s setup, or why it has none.
    void Show(const Simulation& simulation);
    /// The relay's measured point −1/N(a) on the plant's curve, or none.
    void SetRelayPoint(std::optional<std::complex<double>> point);

    [[nodiscard]] QString Readouts() const;
    [[nodiscard]] const BodeChart& bode() const { return bode_; }
    [[nodiscard]] const NyquistChart& nyquist() const { return nyquist_; }

private:
    BodeChart bode_;
    NyquistChart nyquist_;
    ChartWidget* bodePlot_ = nullptr;
    ChartWidget* nyquistPlot_ = nullptr;
    QComboBox* view_ = nullptr;
    QLabel* readouts_ = nullptr;
};

/// The margins as a student reads them, each figure with its name and unit,
/// and what the loop's stability makes of them.
QString MarginsText(const LoopMargins& margins);
/// The peaks of the closed loop's disturbance responses as a student reads
/// them; empty where the closed loop has none (it is unstable).
QString PeaksText(const DisturbancePeaks& peaks);

}  // namespace pidmodel
