// A challenge's task and goals, each shown as met or not for the latest step.
#pragma once

#include <QFutureWatcher>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

#include "analysis/tune.h"
#include "core/stepmetrics.h"
#include "scenario/scenario.h"

class QLabel;
class QPushButton;

namespace pidmodel {

class LiveSession;

class ChallengePanel : public QWidget {
    Q_OBJECT

public:
    /// A window of its own that follows the latest step of `live`.
    explicit ChallengePanel(LiveSession& live, QWidget* parent = nullptr);
    /// Stops a count under way and waits for it.
    ~ChallengePanel() override;

    /// Shows the challenge `scenario` holds.
    void SetChallenge(const Scenario& scenario);
    /// Shows each goal against the latest step's figures (none: no step yet).
    void ShowStep(const std::optional<StepMetrics>& metrics);
    [[nodiscard]] QString GoalsText() const;
    /// Once every goal is met: how many of all the designs pass, counted in
    /// the background on the challenge's own experiment.
    void CountDesigns();
    void WaitForCount();
    [[nodiscard]] QString CountText() const;

private:
    void StopCount();

    const LiveSession& live_;
    Scenario scenario_;
    Challenge challenge_;
    QPushButton* count_ = nullptr;
    QLabel* countText_ = nullptr;
    QFutureWatcher<TuneResult> watcher_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    QLabel* title_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* goals_ = nullptr;
};

}  // namespace pidmodel
