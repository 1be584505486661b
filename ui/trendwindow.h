// The trend window: the recorded response against model time, the latest
// step's metrics, and export of the samples as CSV and of the chart as PNG.
#pragma once

#include <QWidget>

#include "activity/livesession.h"
#include "analysis/poles.h"
#include "core/simulation.h"
#include "core/trendrecorder.h"
#include "ui/toolwindow.h"
#include "ui/trendplot.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;

namespace pidmodel {

class SteadyLabel;

class RunComparisonWindow;
class TrendPlot;

class TrendWindow : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own over `live`, kept with `parent` (it closes when
    /// the program ends). It follows the session by itself.
    explicit TrendWindow(LiveSession& live, QWidget* parent = nullptr);

    /// Repaints the chart at every `kTicksPerFrame`-th tick: 12.5 frames a
    /// second at the 40 ms tick, which scrolls smoothly at a fraction of the cost.
    static constexpr int kTicksPerFrame = 2;

    /// Brings the chart and the metrics up to the latest sample.
    void Refresh();
    /// Widens the span, if need be, to the shortest that shows `seconds`
    /// (the longest there is where none does): a lesson's whole run.
    void ShowAtLeast(double seconds);
    /// Called at each tick: refreshes every `kTicksPerFrame`-th time.
    void Advance();
    /// Writes the samples in view, or all with `all`, to `path`. On failure
    /// says why in a message, leaves any existing file as it was and returns false.
    bool SaveCsv(const QString& path, bool all);
    /// Writes the chart to `path`: SVG for a name ending in .svg, else PNG;
    /// failures as for `SaveCsv`.
    bool SaveImage(const QString& path);

    [[nodiscard]] TrendPlot& plot() { return *plot_; }
    /// The most ghost runs kept at once.
    static constexpr std::size_t kMostGhosts = GhostShelf::kMost;
    /// "Keep": freezes the latest step response as a ghost run; returns
    /// whether there was a step to keep. The oldest ghost goes beyond five.
    bool KeepLatestStep();
    /// "Compare…": the kept runs and the live one side by side, opened.
    RunComparisonWindow& ShowComparison();
    /// Removes the cursor from the chart.
    void ClearCursor();
    /// The values at the cursor, or why there are none.
    [[nodiscard]] QString CursorText() const;

    /// Hides the motor characteristics from the CSV (a challenge's).
    void SetMotorHidden(bool hidden) { motorHidden_ = hidden; }
    /// Removes ghost `index`, counted from the oldest.
    void RemoveGhost(std::size_t index);
    void ClearGhosts();
    [[nodiscard]] QString MetricsText() const;
    /// The note on a feedback voltage beyond the DC voltage; empty until one passed it.
    [[nodiscard]] QString VoltageNote() const;

private:
    void CreateToolBar(QHBoxLayout& bar);
    void ShowCursor(std::optional<std::size_t> index);
    void AskAndSaveCsv();
    void AskAndSaveImage();
    void ReportFailure(const QString& path, const QString& reason);
    // Where the feedback voltage first passed the DC voltage, and why nothing
    // stops it there.
    void ShowVoltageNote();
    // The session's ghosts, on the chart and in the list.
    void ShowGhosts();
    // Widens the span, if need be, until it shows the latest step, where a
    // new prediction is drawn.
    void BringLatestStepIntoView();

    LiveSession& live_;
    const TrendRecorder& recorder_;
    const Simulation& simulation_;
    TrendPlot* plot_ = nullptr;
    QComboBox* span_ = nullptr;
    QCheckBox* terms_ = nullptr;
    QCheckBox* exportAll_ = nullptr;
    // The latest step's figures, new every frame: a label that does not lay
    // the window out again for a text of the same height.
    SteadyLabel* metrics_ = nullptr;
    QLabel* voltageNote_ = nullptr;
    QLabel* cursor_ = nullptr;
    QPushButton* branch_ = nullptr;
    QVBoxLayout* ghostList_ = nullptr;  // one removable line a ghost
    bool motorHidden_ = false;
    LiveRest rest_;  // the latest step's rest, remembered while nothing changes
    QMessageBox* failure_ = nullptr;
    RunComparisonWindow* comparison_ = nullptr;
    int ticksSinceFrame_ = 0;
    int newestGhost_ = -1;  // the serial of the newest ghost shown so far
};

}  // namespace pidmodel
