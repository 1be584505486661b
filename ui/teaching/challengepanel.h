// A challenge's task and goals, each shown as met or not by the challenge's
// own experiment: the run `--check` makes, with the gains it was run with.
#pragma once

#include <optional>

#include "analysis/tune.h"
#include "core/loop.h"
#include "core/stepmetrics.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "ui/backgroundjob.h"
#include "ui/toolwindow.h"

class QLabel;
class QPushButton;

namespace pidmodel {

class LiveSession;

class ChallengePanel : public ToolWindow {
    Q_OBJECT

public:
    /// A window of its own beside the window that runs `live`.
    explicit ChallengePanel(LiveSession& live, QWidget* parent = nullptr);
    /// Stops a count under way and waits for it.
    ~ChallengePanel() override;

    /// Shows the challenge `scenario` holds, not yet run.
    void SetChallenge(const Scenario& scenario);
    /// Shows the verdict of the challenge's experiment run with `answer`,
    /// which the session has just opened.
    void ShowCheck(const ChallengeReport& report, const ChallengeAnswer& answer);
    /// The verdict shown, if the challenge has been run.
    [[nodiscard]] const std::optional<ChallengeReport>& Check() const { return check_; }
    /// Whether the gains (or the loop options the challenge allows) have
    /// changed since the run the verdict is of.
    [[nodiscard]] bool Stale() const;
    [[nodiscard]] QString GoalsText() const;
    /// Once every goal is met: how many of all the designs pass, counted in
    /// the background on the challenge's own experiment.
    void CountDesigns();
    void WaitForCount();
    [[nodiscard]] QString CountText() const;

signals:
    /// "Run the challenge with my gains" was pressed.
    void runRequested();

private:
    void StopCount();
    void ShowStale();
    void ShowCount(const TuneResult& result);

    const LiveSession& live_;
    Scenario scenario_;
    Challenge challenge_;
    QPushButton* count_ = nullptr;
    QLabel* countText_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* goals_ = nullptr;
    QLabel* stale_ = nullptr;
    std::optional<ChallengeReport> check_;
    ChallengeAnswer answer_;   // the gains the verdict is of
    LoopOptions loopOptions_;  // and the loop options
    BackgroundJob<TuneResult> countJob_{[this](const TuneResult& result) { ShowCount(result); }};
};

}  // namespace pidmodel
