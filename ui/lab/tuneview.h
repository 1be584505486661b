// The lab's "Tune" view: a teacher's goals and an objective, the search over
// every whole gain triple, and its feasible designs over two figures with
// the Pareto front and the best design; a click on a design chooses it.
#pragma once

#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "analysis/tune.h"
#include "core/simulation.h"
#include "display/tunechart.h"
#include "ui/backgroundjob.h"
#include "ui/lab/tunechartview.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QDoubleSpinBox;
class QGridLayout;

namespace pidmodel {

class TuneView : public QWidget {
    Q_OBJECT

public:
    explicit TuneView(QWidget* parent = nullptr);
    /// Cancels a search under way and waits for it to stop.
    ~TuneView() override;

    /// Searches every design of `live`'s setup with the map's step
    /// experiment of `step` rad and `horizon` s, in the background.
    void Start(const Simulation& live, double step, double horizon);
    /// The setup changed: the shown search is of another one.
    void MarkStale();
    /// Shows `live`'s setup: where Loop Options sets no voltage limit and
    /// the DC voltage is above 0, offers that voltage as the search's limit.
    void ShowSetup(const Simulation& live);
    /// A challenge hides the motor: the offer names the DC voltage without
    /// its value. Shown at the next `ShowSetup`.
    void SetMotorHidden(bool hidden) { motorHidden_ = hidden; }
    /// The voltage limit (V) the latest search added to the setup, which a
    /// design applied from it takes along; none where it added none.
    [[nodiscard]] std::optional<float> SearchedVoltageLimit() const { return searchedLimit_; }
    /// The goals, objective and front as the controls set them.
    [[nodiscard]] TuneSettings Settings() const;
    /// Adds a goal row: `key` at most (or at least) `limit`.
    void AddGoal(const Goal& goal);
    void WaitForSearch();
    [[nodiscard]] QString ResultText() const;
    [[nodiscard]] TuneChartView& chart() { return *chart_; }
    /// The slider along the latest search's front.
    [[nodiscard]] QSlider& frontSlider() { return *slider_; }
    [[nodiscard]] QString FrontText() const;
    /// The goals the latest search met, which a design chosen from it meets.
    [[nodiscard]] const std::vector<Goal>& SearchedGoals() const { return searched_.goals; }

signals:
    /// The user asked for a search of the lab's setup.
    void searchAsked();
    /// The user clicked a design: its Kp, Ki and Kd.
    void designChosen(std::array<int, 3> gains);

private:
    QWidget* CreateGoals();
    QWidget* CreateSlider();
    void ShowResult(const TuneResult& result);
    void ShowFront();
    void OnSlider(int index);
    // Rings `gains` on the plot and draws its experiment's step beside the front.
    void Select(std::optional<std::array<int, 3>> gains);

    // One goal's editors, a row of the goals' grid.
    struct GoalRow {
        QComboBox* figure = nullptr;
        QComboBox* relation = nullptr;
        QDoubleSpinBox* limit = nullptr;
    };
    void RemoveGoal();
    void NameGoalRows();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The goals' editors in a grid of their own, not in a table's cells, so
    // that Tab and a screen reader reach each as a control of the window.
    QGridLayout* goalsGrid_ = nullptr;
    QWidget* addGoal_ = nullptr;  // "Add goal", which Tab reaches after the goals
    std::vector<GoalRow> goals_;
    std::size_t focusedGoal_ = 0;  // the row "Remove goal" removes: the one last in focus
    QLabel* implied_ = nullptr;    // the goals every design meets beside the table's
    QCheckBox* limitToDc_ =
        nullptr;  // search the motor as it is driven: saturating at the DC voltage
    bool motorHidden_ = false;
    std::optional<float> searchedLimit_;
    QComboBox* objective_ = nullptr;
    QComboBox* free_ = nullptr;
    std::array<QComboBox*, 2> front_{};
    QPushButton* search_ = nullptr;
    QLabel* result_ = nullptr;
    TuneChartView* chart_ = nullptr;
    QSlider* slider_ = nullptr;
    std::array<QLabel*, 2> ends_{};            // which end of the slider is which
    QLabel* along_ = nullptr;                  // the design on the slider, its figures and place
    std::optional<Simulation> searchedSetup_;  // the setup searched, its voltage limit in
    double searchedStep_ = 1.0;                // rad
    double searchedHorizon_ = 10.0;            // s
    TuneSettings searched_;                    // what the latest search was asked
    QString summary_;                          // what it found
    BackgroundJob<TuneResult> job_{[this](const TuneResult& result) { ShowResult(result); }};
};

}  // namespace pidmodel
