/*
 * Grades the latest setpoint step of a live run against a challenge's goals and, once they are
 * met, counts in the background how many designs pass. Ticks of the session feed ShowStep, which
 * rewrites the goals and decides whether the count button is enabled. CountDesigns hands a worker
 * its own copy of the scenario and a shared stop flag, and the watcher brings the result back
 * through the event loop. A new challenge or the panel's end first stops the count and waits for
 * it.
 */
#include "ui/challengepanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

#include "display/livesession.h"
#include "scenario/challenge.h"
#include "scenario/challengesearch.h"
#include "scenario/run.h"

namespace pidmodel {

ChallengePanel::ChallengePanel(LiveSession& live, QWidget* parent)
    : QWidget(parent, Qt::Window), live_(live)
{
    // The goals follow the run, at every fifth tick: often enough to read.
    constexpr std::uint64_t kTicksPerGoalCheck = 5;
    // A hidden panel measures nothing; shown again, it catches up at the next tick count divisible
    // by five. The session is held by reference and must outlive the panel.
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
    // The title and the task are the file's text: shown as text, never as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setObjectName("ChallengeTitle");
    task_ = new QLabel(this);
    task_->setObjectName("ChallengeTask");
    task_->setTextFormat(Qt::PlainText);
    task_->setWordWrap(true);
    goals_ = new QLabel(this);
    goals_->setObjectName("Goals");
    // Rich text carries the colours of the goals, so ShowStep must escape each goal's line before
    // adding it.
    goals_->setTextFormat(Qt::RichText);
    layout->addWidget(title_);
    layout->addWidget(task_);
    layout->addWidget(goals_);
    count_ = new QPushButton("How many designs pass?", this);
    count_->setObjectName("CountDesigns");
    count_->setToolTip(
        "Once you pass: runs this challenge with every whole Kp, Ki and Kd from 0 to 50 and "
        "counts the designs that pass, as grading would");
    count_->setEnabled(false);
    connect(count_, &QPushButton::clicked, this, &ChallengePanel::CountDesigns);
    countText_ = new QLabel(this);
    countText_->setObjectName("DesignCount");
    countText_->setWordWrap(true);
    auto* count = new QHBoxLayout;
    count->addWidget(count_, 0, Qt::AlignTop);
    count->addWidget(countText_, 1);
    layout->addLayout(count);
    layout->addStretch(1);
    connect(&watcher_, &QFutureWatcher<TuneResult>::finished, this, [this] {
        const TuneResult result = watcher_.result();
        // A cancelled search has not covered its designs, so its figures are not shown.
        if (result.cancelled) {
            return;
        }
        // 25 of 200 reads as 12.5 %; a total of 0 is divided by 1 instead.
        countText_->setText(QString("%1 of %2 designs pass this challenge (%3 %).")
                                .arg(result.feasible)
                                .arg(result.total)
                                .arg(100.0 * double(result.feasible) /
                                         double(std::max<std::size_t>(1, result.total)),
                                     0, 'f', 1));
    });
    resize(420, 300);
}

ChallengePanel::~ChallengePanel()
{
    StopCount();
}

void ChallengePanel::StopCount()
{
    // The flag only asks the search to stop; the wait makes sure that none is still running on
    // return. With no count started, it returns at once.
    cancel_->store(true);
    watcher_.waitForFinished();
}

void ChallengePanel::SetChallenge(const Scenario& scenario)
{
    StopCount();
    scenario_ = scenario;
    challenge_ = scenario.challenge.value_or(Challenge{});
    title_->setText(QString::fromStdString(challenge_.title));
    task_->setText(QString::fromStdString(challenge_.task));
    // Cleared before ShowStep, which keeps the button enabled while there is any count text; in
    // this order the button is disabled until the new challenge is passed.
    countText_->clear();
    ShowStep(std::nullopt);
}

void ChallengePanel::CountDesigns()
{
    // Direct calls obey the same conditions as the button: one count at a time, and none while it
    // is disabled.
    if (watcher_.isRunning() || !count_->isEnabled()) {
        return;
    }
    // A fresh flag for each count: StopCount leaves the old one raised, which would cancel the new
    // search from its start.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    countText_->setText("Counting\u2026");
    watcher_.setFuture(QtConcurrent::run([scenario = scenario_, cancel = cancel_] {
        return SearchChallenge(scenario, 0, cancel.get());
    }));
}

void ChallengePanel::WaitForCount()
{
    // The wait alone does not run the finished handler; processing events does, so that CountText
    // holds the result.
    watcher_.waitForFinished();
    QCoreApplication::processEvents();
}

QString ChallengePanel::CountText() const
{
    return countText_->text();
}

namespace {

QString Text(std::string_view text)
{
    // The size is passed because a string view need not end in a null character.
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
    // A key with no known metric is shown as it stands, without a unit.
    const MetricField* field = FindMetric(goal.key);
    const QString unit = field ? UnitAfter(*field) : QString();
    QString name = field ? Text(field->name) : QString::fromStdString(goal.key);
    if (goal.key == kImpliedTargetKey) {
        name = "|" + name + "|";
    }
    if (goal.implied) {
        name = "Reaches the target (implied by the task): " + name;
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
    // False without a step, so that even an empty list of goals cannot enable the count.
    bool allMet = metrics.has_value();
    for (const GoalResult& goal : Grade(challenge_.goals, metrics)) {
        text += QString("<span style='color:%1'>%2 %3</span><br>")
                    .arg(goal.met ? "#207020" : "#B02020", goal.met ? "\u2714" : "\u2718",
                         GoalLine(goal.goal, goal.value).toHtmlEscaped());
        allMet = allMet && goal.met;
    }
    const Simulation& simulation = live_.simulation();
    const double dc = simulation.State().DcVoltage;
    // The warning leaves `allMet` alone: a step can pass and still be warned of. With 24 V DC, a
    // peak of 30 V brings it up unless the voltage limit is on. A challenge that hides the motor
    // gets it without the DC figure, which would give the motor away.
    if (metrics && !simulation.Options().voltageLimit && metrics->peakVoltage > dc) {
        text += QString(
                    "<span style='color:#805000'>Peak voltage %1 V, above the motor's DC "
                    "voltage%2: in feedback control the model applies any voltage, which the "
                    "motor as built could not.</span><br>")
                    .arg(metrics->peakVoltage, 0, 'g', 4)
                    .arg(challenge_.hideMotor ? QString() : QString(" of %1 V").arg(dc, 0, 'g', 4));
    }
    // Once a count has begun, its text keeps the button enabled, even when a later step misses a
    // goal.
    count_->setEnabled(allMet || !countText_->text().isEmpty());
    goals_->setText(text);
}

// Returns the label's markup, with its spans and escaped characters, not the plain text a reader
// sees.
QString ChallengePanel::GoalsText() const
{
    return goals_->text();
}

}  // namespace pidmodel
