#include "ui/challengepanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "display/livesession.h"
#include "scenario/run.h"

namespace pidmodel {

ChallengePanel::ChallengePanel(LiveSession& live, QWidget* parent) : QWidget(parent, Qt::Window)
{
    // The goals follow the run, at every fifth tick: often enough to read.
    constexpr std::uint64_t kTicksPerGoalCheck = 5;
    connect(&live, &LiveSession::ticked, this, [this, &live] {
        if (isVisible() && live.simulation().Ticks() % kTicksPerGoalCheck == 0) {
            ShowStep(MeasureLatestStep(live.recorder()));
        }
    });
    setObjectName("ChallengePanel");
    setWindowTitle("Challenge \u2013 PID Controller Model");
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont bold = title_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title_->setFont(bold);
    task_ = new QLabel(this);
    task_->setWordWrap(true);
    goals_ = new QLabel(this);
    goals_->setObjectName("Goals");
    goals_->setTextFormat(Qt::RichText);
    layout->addWidget(title_);
    layout->addWidget(task_);
    layout->addWidget(goals_);
    layout->addStretch(1);
    resize(420, 260);
}

void ChallengePanel::SetChallenge(const Challenge& challenge)
{
    challenge_ = challenge;
    title_->setText(QString::fromStdString(challenge.title));
    task_->setText(QString::fromStdString(challenge.task));
    ShowStep(std::nullopt);
}

void ChallengePanel::ShowStep(const std::optional<StepMetrics>& metrics)
{
    QString text = metrics ? QString("For the latest step:<br>")
                           : QString(
                                 "No step yet: the goals are measured on the latest "
                                 "setpoint step.<br>");
    for (const auto& [key, limit] : challenge_.goals) {
        const auto value = MetricValue(metrics, key);
        const bool met = value && std::abs(*value) <= limit;
        text += QString("<span style='color:%1'>%2 %3: %4 (at most %5)</span><br>")
                    .arg(met ? "#207020" : "#B02020", met ? "\u2714" : "\u2718",
                         QString::fromStdString(key),
                         value ? QString::number(*value, 'g', 4) : QString("\u2014"))
                    .arg(limit, 0, 'g', 4);
    }
    goals_->setText(text);
}

QString ChallengePanel::GoalsText() const
{
    return goals_->text();
}

}  // namespace pidmodel
