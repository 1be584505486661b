// A challenge's task and goals, each shown as met or not for the latest step.
#pragma once

#include <QWidget>

#include <optional>

#include "core/stepmetrics.h"
#include "scenario/scenario.h"

class QLabel;

namespace pidmodel {

class LiveSession;

class ChallengePanel : public QWidget {
    Q_OBJECT

public:
    /// A window of its own that follows the latest step of `live`.
    explicit ChallengePanel(LiveSession& live, QWidget* parent = nullptr);

    void SetChallenge(const Challenge& challenge);
    /// Shows each goal against the latest step's figures (none: no step yet).
    void ShowStep(const std::optional<StepMetrics>& metrics);
    [[nodiscard]] QString GoalsText() const;

private:
    Challenge challenge_;
    QLabel* title_ = nullptr;
    QLabel* task_ = nullptr;
    QLabel* goals_ = nullptr;
};

}  // namespace pidmodel
