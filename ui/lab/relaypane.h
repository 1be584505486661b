// The Tuning Lab's relay pane: the relay test on a copy of the model, the
// table of tuning rules it proposes, and the relay played on the arm.
#pragma once

#include <QWidget>

#include <array>
#include <complex>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/gainmap.h"
#include "analysis/relay.h"
#include "core/setup.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;

namespace pidmodel {

class LiveSession;

class RelayPane : public QWidget {
    Q_OBJECT

public:
    /// A pane over `live`; the rules' predicted steps run the experiment
    /// `settings` gives (the map's).
    RelayPane(LiveSession& live, std::function<MapSettings()> settings, QWidget* parent = nullptr);

    /// Runs the relay experiment on a copy of the model and fills the table
    /// of tuning rules.
    void Run();
    /// Follows the live setup: a result measured on another plant is marked
    /// stale, its rules disabled and its point taken off.
    void FollowSetup();
    [[nodiscard]] QString Text() const;
    /// The rules proposed by the latest relay test.
    [[nodiscard]] int RuleCount() const { return int(rules_.size()); }
    /// The text of rule `row` in `column` (0 to 5: the rule, its gains, the
    /// scroll bars', the predicted step, with the exact gains, robustness).
    [[nodiscard]] QString RuleText(int row, int column) const;

signals:
    /// The user applies the rule `rule`, rounded to the whole `gains`.
    void ruleChosen(const std::array<int, 3>& gains, const QString& rule);
    /// The plant's point the relay measured, as 1/L on the Nyquist plot; none
    /// without one or when it went stale.
    void pointMeasured(std::optional<std::complex<double>> point);

private:
    void CreateBar();
    void CreateRules();
    void MarkStale();
    void FillRules(const RelayResult& relay);
    void ShowLive(double amplitude, double period, double relayAmplitude);

    LiveSession& live_;
    std::function<MapSettings()> settings_;
    QLabel* text_ = nullptr;
    QLabel* onArm_ = nullptr;
    // One proposed rule: its cells and its "Apply" button, a row of the grid.
    struct RuleRow {
        std::array<QLabel*, 6> cells{};
        QPushButton* apply = nullptr;
    };
    // The rules in a grid of labels and buttons, not a table's cells, so that
    // Tab and a screen reader reach each "Apply" as a control of the window.
    QWidget* rulesBox_ = nullptr;
    QScrollArea* rulesScroll_ = nullptr;
    QGridLayout* rulesGrid_ = nullptr;
    std::vector<RuleRow> rules_;
    std::optional<Setup> plant_;  // the plant the relay's point was measured on
};

}  // namespace pidmodel
