#include "ui/challengepanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "display/livesession.h"
#include "scenario/challenge.h"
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

namespace {

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// " %", " s" or nothing: what follows a figure of `field`.
QString UnitAfter(const MetricField& field)
{
    return field.unit.empty() ? QString() : " " + Text(field.unit);
}

// A goal and its measure as a person reads them: "Overshoot \u2264 10 %: 77.97 %",
// the steady-state error in magnitude.
QString GoalLine(const Goal& goal, const std::optional<double>& value)
{
    const MetricField* field = FindMetric(goal.key);
    const QString unit = field ? UnitAfter(*field) : QString();
    QString name = field ? Text(field->name) : QString::fromStdString(goal.key);
    if (goal.key == "steadyStateError_rad") {
        name = "|" + name + "|";
    }
    const QString measured =
        value ? QString::fromStdString(ValueBesideLimit(*value, goal.limit)) + unit
              : QString("\u2014");
    return QString("%1 %2 %3%4: %5")
        .arg(name, Text(Relation(goal)))
        .arg(goal.limit, 0, 'g', 4)
        .arg(unit, measured);
}

}  // namespace

void ChallengePanel::ShowStep(const std::optional<StepMetrics>& metrics)
{
    QString text = metrics ? QString("For the latest step:<br>")
                           : QString(
                                 "No step yet: the goals are measured on the latest "
                                 "setpoint step.<br>");
    for (const GoalResult& goal : Grade(challenge_.goals, metrics)) {
        text += QString("<span style='color:%1'>%2 %3</span><br>")
                    .arg(goal.met ? "#207020" : "#B02020", goal.met ? "\u2714" : "\u2718",
                         GoalLine(goal.goal, goal.value).toHtmlEscaped());
    }
    goals_->setText(text);
}

QString ChallengePanel::GoalsText() const
{
    return goals_->text();
}

}  // namespace pidmodel
