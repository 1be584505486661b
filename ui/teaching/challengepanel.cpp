/*
 * Shows a challenge's task, the verdict of its last run and, after a pass, the share of designs
 * that would pass too. SetChallenge resets the panel; the run itself is left to whoever receives
 * runRequested, and ShowCheck then takes the report and the answer it was made with. That answer
 * and the loop options are kept, so that each change of the live session can be compared with them
 * and the stale note shown or hidden. The count runs as a background job on its own copy of the
 * scenario.
 */
#include "ui/teaching/challengepanel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <cmath>

#include "activity/livesession.h"
#include "display/qtext.h"
#include "scenario/run.h"
#include "teaching/challenge.h"
#include "teaching/challengesearch.h"
#include "ui/announcer.h"

namespace pidmodel {

ChallengePanel::ChallengePanel(LiveSession& live, QWidget* parent) : ToolWindow(parent), live_(live)
{
    // Each change the session reports checks the verdict again, so the note also disappears when
    // the gains return to those of the run.
    connect(&live, &LiveSession::changed, this, &ChallengePanel::ShowStale);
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
    goals_->setTextFormat(Qt::RichText);
    layout->addWidget(title_);
    layout->addWidget(task_);
    layout->addWidget(goals_);
    stale_ = new QLabel(this);
    stale_->setObjectName("ChallengeStale");
    stale_->setWordWrap(true);
    stale_->setStyleSheet("color: #805000");
    stale_->hide();
    layout->addWidget(stale_);
    auto* run = new QPushButton("Run the challenge with my gains (F5)", this);
    run->setObjectName("RunChallengeButton");
    run->setToolTip(
        "Runs the challenge again from its start with the gains you have now (and your loop "
        "options, where the challenge allows them), exactly as grading runs it, and plays it "
        "on the trend");
    connect(run, &QPushButton::clicked, this, &ChallengePanel::runRequested);
    layout->addWidget(run, 0, Qt::AlignLeft);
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
    resize(420, 300);
}

ChallengePanel::~ChallengePanel() = default;

void ChallengePanel::ShowCount(const TuneResult& result)
{
    // A cancelled search has covered only part of the designs, so its share would mislead.
    if (result.cancelled) {
        return;
    }
    countText_->setText(QString("%1 of %2 designs pass this challenge (%3 %).")
                            .arg(result.feasible)
                            .arg(result.total)
                            .arg(SharePercent(result.feasible, result.total)));
}

void ChallengePanel::StopCount()
{
    countJob_.Drop();
}

void ChallengePanel::SetChallenge(const Scenario& scenario)
{
    // The count is dropped before anything else changes, or a result for the previous challenge
    // could appear under the new one's title.
    StopCount();
    scenario_ = scenario;
    // A scenario without a challenge gives a default one here, so the rest of the panel never has
    // to test for it.
    challenge_ = scenario.challenge.value_or(Challenge{});
    title_->setText(QString::fromStdString(challenge_.title));
    task_->setText(QString::fromStdString(challenge_.task));
    countText_->clear();
    check_.reset();
    count_->setEnabled(false);
    goals_->setText("Not run yet.");
    stale_->hide();
}

void ChallengePanel::CountDesigns()
{
    // The method is public, so it checks the button's state itself: a call before a pass, or
    // during a count, does nothing.
    if (countJob_.Running() || !count_->isEnabled()) {
        return;
    }
    countText_->setText("Counting\u2026");
    // The scenario is captured by value because the search runs in the background, while
    // SetChallenge may replace scenario_. The stop flag lets a dropped count end early.
    countJob_.Start([scenario = scenario_](const std::atomic<bool>& stop) {
        return SearchChallenge(scenario, 0, &stop);
    });
}

void ChallengePanel::WaitForCount()
{
    countJob_.Wait();
}

QString ChallengePanel::CountText() const
{
    return countText_->text();
}

namespace {

// " %", " s" or nothing: what follows a figure of `field`.
QString UnitAfter(const MetricField& field)
{
    return field.unit().empty() ? QString() : " " + ToQString(field.unit());
}

// A goal and its measure as a person reads them: "Overshoot \u2264 10 %: 77.97 %",
// the steady-state error in magnitude.
QString GoalLine(const Goal& goal, const std::optional<double>& value)
{
    const MetricField* field = FindMetric(goal.key);
    const QString unit = field ? UnitAfter(*field) : QString();
    QString name = field ? ToQString(field->name()) : QString::fromStdString(goal.key);
    if (goal.key == kImpliedTargetKey) {
        name = "|" + name + "|";
    }
    if (goal.implied) {
        name = "Reaches the target (implied by the task): " + name;
    }
    const QString measured =
        value ? QString::fromStdString(ValueBesideLimit(*value, goal.limit)) + unit
              : QString("\u2014");
    // Each arg call fills the lowest markers left: the name and relation take %1 and %2, the limit
    // %3, the unit and measure %4 and %5. The last two go in by one call, so a percent sign in the
    // unit is not taken for a marker.
    return QString("%1 %2 %3%4: %5")
        .arg(name, ToQString(Relation(goal)))
        .arg(goal.limit, 0, 'g', 4)
        .arg(unit, measured);
}

}  // namespace

void ChallengePanel::ShowCheck(const ChallengeReport& report, const ChallengeAnswer& answer)
{
    check_ = report;
    answer_ = answer;
    // The options are read from the live session, not from the answer, so this must be called
    // while the session still holds those the run was made with.
    loopOptions_ = live_.simulation().Options();
    QString text = QString("The challenge run with Kp %1, Ki %2, Kd %3, as grading runs it:<br>")
                       .arg(answer.gains[0])
                       .arg(answer.gains[1])
                       .arg(answer.gains[2]);
    const ChallengeVerdict verdict = report.Verdict();
    if (verdict == ChallengeVerdict::NotGraded) {
        // The label renders rich text, so text from the report is escaped; a "<" in a goal line
        // would otherwise be read as the start of a tag.
        text += QString::fromStdString("Not graded: " + report.notGraded + ".").toHtmlEscaped();
    }
    for (const GoalResult& goal : report.goals) {
        text += QString("<span style='color:%1'>%2 %3</span><br>")
                    .arg(goal.met ? "#207020" : "#B02020", goal.met ? "\u2714" : "\u2718",
                         GoalLine(goal.goal, goal.value).toHtmlEscaped());
    }
    for (const std::string& line : ReportRemarks(report)) {
        text += "<span style='color:#805000'>" + QString::fromStdString(line).toHtmlEscaped() +
                "</span><br>";
    }
    if (verdict != ChallengeVerdict::NotGraded) {
        text += verdict == ChallengeVerdict::Passed ? QString("<b>Passed.</b>")
                                                    : QString("<b>Not passed.</b>");
    }
    // The button also stays enabled once there is a count text: after a pass and a count, a later
    // failing run does not take the count away. SetChallenge clears that text, which locks the
    // button again for a new challenge.
    count_->setEnabled(verdict == ChallengeVerdict::Passed || !countText_->text().isEmpty());
    goals_->setText(text);
    ShowStale();
    Announcer::Instance().Announce(*goals_, PlainText(text));
}

bool ChallengePanel::Stale() const
{
    if (!check_) {
        return false;
    }
    const Simulation& simulation = live_.simulation();
    const ModelState& s = simulation.State();
    const std::array<float, 3> gains{s.ProportionalGain, s.IntegralGain, s.DerivativeGain};
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // The model holds its gains as float, so the answer's are narrowed before comparing. A
        // gain of 0.1 in double precision differs from 0.1 as a float, and would make a fresh
        // verdict look stale at once.
        if (gains[i] != static_cast<float>(answer_.gains[i])) {
            return true;
        }
    }
    // Changed loop options count only where the challenge lets the student choose them; elsewhere
    // they leave the verdict current.
    return challenge_.allows == ChallengeAllows::GainsAndLoop &&
           !(simulation.Options() == loopOptions_);
}

void ChallengePanel::ShowStale()
{
    stale_->setText(
        "Your gains have changed since this run, so the verdict above is of the gains it "
        "names: press F5 (Run the challenge with my gains) to grade yours.");
    stale_->setVisible(Stale());
}

QString ChallengePanel::GoalsText() const
{
    return goals_->text();
}

}  // namespace pidmodel
