/*
 * Edits the goals, objective, front and free gains of a search over whole gains, runs the search
 * as a job and lets the user walk through its front. The search button emits searchAsked; Start
 * then copies the simulation and the settings, and keeps them so that later drawing matches what
 * was searched. ShowResult fills the chart and has ShowFront set up the slider from it. A move of
 * the slider and a click on a dot both end in designChosen, while hovering goes to Select, which
 * draws a predicted step without applying anything.
 */
#include "ui/lab/tuneview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

#include "core/change.h"
#include "core/numbertext.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/describedview.h"
#include "ui/namedcombobox.h"

namespace pidmodel {
namespace {

// Columns of the goals grid. The headings in CreateGoals are written in this same order and must
// be moved along with it.
enum GoalColumn { kFigureColumn, kRelationColumn, kLimitColumn };

// "132 651": a count grouped by thousands with a thin space, as the README writes it.
QString Grouped(std::size_t count)
{
    QString digits = QString::number(count);
    // Works from the right, so an insertion does not shift the places still to come: 1234567 is
    // split at 4 and then at 1. The index is signed, so a count of two digits starts at −1 and
    // skips the loop.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) {
        digits.insert(at, QChar(0x2009));
    }
    return digits;
}

// A figure's glossary explanation, by the name its title begins with.
QString FigureTip(const std::string& key)
{
    const QString title = FigureTitle(key);
    // Titles carry their unit after a comma, and the glossary knows the bare name: "Overshoot, %"
    // is looked up as "Overshoot".
    return ExplainedIfKnown(title.section(", ", 0, 0).toStdString());
}

// Lists the figures by title and stores each key as the item's data, which KeyOf reads back.
// Without margins, figures where larger is better are left out: the objective is minimized, and
// the least of such a figure would be the worst design.
QComboBox* FigureChoice(QWidget* parent, bool withMargins, const std::string& chosen)
{
    auto* box = new NamedComboBox(parent);
    for (const std::string& key : TuneKeys()) {
        if (withMargins || !LargerIsBetter(key)) {
            box->addItem(FigureTitle(key), QString::fromStdString(key));
            box->setItemData(box->count() - 1, FigureTip(key), Qt::ToolTipRole);
        }
    }
    // findData gives −1 for a key that is unknown or was left out above; the first figure is
    // chosen then.
    box->setCurrentIndex(std::max(0, box->findData(QString::fromStdString(chosen))));
    return box;
}

std::string KeyOf(const QComboBox& box)
{
    return box.currentData().toString().toStdString();
}

}  // namespace

// Builds the view from top to bottom. The goals come first because AddGoal, called at the end,
// needs their grid and the "Add goal" button.
TuneView::TuneView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateGoals());
    auto* form = new QFormLayout;
    objective_ = FigureChoice(this, false, std::string(kDefaultObjective));
    objective_->setObjectName("TuneObjective");
    form->addRow("Best by the least", objective_);
    auto* axes = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        front_[i] = FigureChoice(this, true, std::string(kDefaultFront[i]));
        front_[i]->setObjectName(i == 0 ? "TuneFrontX" : "TuneFrontY");
        front_[i]->setAccessibleName(i == 0 ? "Front of" : "Front against");
        axes->addWidget(front_[i], 1);
        if (i == 0) {
            axes->addWidget(new QLabel("against", this));
        }
    }
    form->addRow("Front of", axes);
    free_ = new NamedComboBox(this);
    free_->setObjectName("TuneAxes");
    // The order must match `choices` in Settings, which turns the index into flags. The counts are
    // those of 51 values, 0 to 50, per free gain: 51³ = 132 651 and 51² = 2 601.
    free_->addItems({"Kp, Ki and Kd (132\u2009651 designs)", "Kp and Kd (2\u2009601 designs)",
                     "Kp and Ki (2\u2009601 designs)", "Ki and Kd (2\u2009601 designs)"});
    free_->setToolTip("The gains the search varies from 0 to 50; the others stay as they are");
    form->addRow("Vary", free_);
    limitToDc_ = new QCheckBox(this);
    limitToDc_->setObjectName("TuneLimitVoltage");
    limitToDc_->setChecked(true);
    limitToDc_->setToolTip(TipParagraph(
        "In feedback control the model applies any voltage the controller asks for, so a "
        "derivative kick of hundreds of volts looks free. The motor as built saturates at its "
        "DC voltage: with this on, the search runs with that voltage limit, and a design "
        "applied from here sets it in Loop Options too, so that the window runs what the "
        "search ran."));
    form->addRow("Drive", limitToDc_);
    layout->addLayout(form);
    auto* bar = new QHBoxLayout;
    search_ = new QPushButton("Search every design", this);
    search_->setObjectName("TuneSearch");
    search_->setToolTip(
        "Runs the gain map's step experiment (its step and horizon) at every whole value from "
        "0 to 50 of the gains it varies");
    // One button both starts and stops. It does not start the search itself, since the step and
    // horizon that Start needs are not known here; ShowResult puts the caption back.
    connect(search_, &QPushButton::clicked, this, [this] {
        if (job_.Running()) {
            job_.Stop();
        } else {
            emit searchAsked();
        }
    });
    bar->addWidget(search_, 0, Qt::AlignTop);
    result_ = new QLabel("Set the goals, then search every design.", this);
    result_->setObjectName("TuneResult");
    result_->setToolTip(Explained({"feasible design"}));
    result_->setWordWrap(true);
    bar->addWidget(result_, 1);
    layout->addLayout(bar);
    chart_ = new TuneChartView(this);
    // Evaluated when the description is asked for, so it follows the latest search. The test of
    // summary_ also guards FrontText, which reads labels that CreateSlider has yet to make at this
    // point.
    DescribeView(*chart_, "The search's designs and their front", [this] {
        return summary_.isEmpty() ? QString("No search yet.") : summary_ + " " + FrontText();
    });
    chart_->setToolTip(
        TipParagraph("Each dot is a feasible design, placed by the two figures of the front; a "
                     "larger margin counts as better. Click a dot to apply its gains and see "
                     "its predicted step on the trend.") +
        Explained({"feasible design", "Pareto front"}));
    connect(chart_, &TuneChartView::designChosen, this, &TuneView::designChosen);
    connect(chart_, &TuneChartView::designHovered, this,
            [this](std::optional<std::array<int, 3>> gains) {
                // Leaving the plot shows the slider's design again.
                const int at = slider_->value();
                const auto& front = chart_->Chart().front;
                // A hovered design wins. Otherwise the slider's design is drawn, provided the
                // slider is enabled and its value lies within the front; a disabled slider stands
                // at 0 without having chosen anything.
                Select(gains ? gains
                       : slider_->isEnabled() && at >= 0 && at < int(front.size())
                           ? std::optional(front[std::size_t(at)].gains)
                           : std::nullopt);
            });
    layout->addWidget(chart_, 1);
    layout->addWidget(CreateSlider());
    AddGoal({std::string(figure::kOvershoot), 10.0, false});
    AddGoal({std::string(figure::kSettlingTime), 2.5, false});
}

QWidget* TuneView::CreateGoals()
{
    auto* box = new QWidget(this);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; the scroll area below takes ownership of it.
    auto* grid = new QWidget;
    grid->setObjectName("TuneGoals");
    grid->setAccessibleName("Goals");
    grid->setToolTip(TipParagraph(
        "A design is feasible when it meets every goal; an undefined figure (never settled, "
        "say) meets none. Margins are those of the experiment's linear loop."));
    // The layout is in place before setWidget, as QScrollArea needs it to be for the contents to
    // show.
    goalsGrid_ = new QGridLayout(grid);
    goalsGrid_->setContentsMargins(2, 2, 2, 2);
    int column = 0;
    for (const char* heading : {"Goal: the figure", "is", "the limit"}) {
        goalsGrid_->addWidget(new QLabel(heading, grid), 0, column++);
    }
    goalsGrid_->setColumnStretch(kFigureColumn, 1);
    auto* scroll = new QScrollArea(box);
    scroll->setObjectName("TuneGoalsScroll");
    scroll->setAccessibleName("Goals");
    scroll->setWidget(grid);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes to the editors inside
    // More goals than fit this height scroll inside the box and do not push the chart down.
    scroll->setMaximumHeight(150);
    auto* table = new QVBoxLayout;
    table->addWidget(scroll, 1);
    implied_ = new QLabel(
        "Implied by the task: every design must also reach its target (|steady-state error| "
        "\u2264 2 % of the step, unless a goal limits it) and have an asymptotically stable "
        "linear loop.",
        box);
    implied_->setObjectName("TuneImpliedGoals");
    implied_->setWordWrap(true);
    implied_->setToolTip(TipParagraph(
        "A task on a step means reaching its target, and a design whose linear loop is not "
        "asymptotically stable holds no position: every design must meet these as well."));
    table->addWidget(implied_);
    layout->addLayout(table, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton("Add goal", box);
    add->setObjectName("AddTuneGoal");
    // A new row starts as "phase margin at least 45", a complete goal that takes part in the next
    // search even if it is not edited.
    connect(add, &QPushButton::clicked, this, [this] { AddGoal({"phaseMargin_deg", 45.0, true}); });
    addGoal_ = add;
    auto* remove = new QPushButton("Remove goal", box);
    remove->setObjectName("RemoveTuneGoal");
    remove->setToolTip("Removes the goal last edited, else the last goal");
    connect(remove, &QPushButton::clicked, this, &TuneView::RemoveGoal);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return box;
}

// Appends one row of editors below the others. Settings reads the goals straight from these
// widgets, so no second copy of them has to be kept in step.
void TuneView::AddGoal(const Goal& goal)
{
    QWidget* grid = goalsGrid_->parentWidget();
    GoalRow row;
    row.figure = FigureChoice(grid, true, goal.key);
    row.relation = new NamedComboBox(grid);
    row.relation->addItems({"at most", "at least"});
    row.relation->setCurrentIndex(goal.atLeast ? 1 : 0);
    row.limit = new QDoubleSpinBox(grid);
    // Range and decimals come before the value: a spin box starts with 0 to 99.99 and two
    // decimals, and would clamp or round the goal's limit.
    row.limit->setRange(-1e6, 1e6);
    row.limit->setDecimals(3);
    row.limit->setValue(goal.limit);
    // QGridLayout does not give rows back after a removal, so this index is always below the rows
    // in use, and a row emptied earlier is simply left unused.
    const int at = goalsGrid_->rowCount();
    goalsGrid_->addWidget(row.figure, at, kFigureColumn);
    goalsGrid_->addWidget(row.relation, at, kRelationColumn);
    goalsGrid_->addWidget(row.limit, at, kLimitColumn);
    for (QWidget* editor : {static_cast<QWidget*>(row.figure), static_cast<QWidget*>(row.relation),
                            static_cast<QWidget*>(row.limit)}) {
        // Lets eventFilter note which goal was edited last, which RemoveGoal needs.
        editor->installEventFilter(this);
        editor->show();
    }
    // Tab takes the new row after the row before it, as it is read, and the
    // first row before "Add goal".
    // (Qt orders only widgets that take focus: the first row follows the
    // last such widget before "Add goal".)
    QWidget* before = goals_.empty() ? addGoal_->previousInFocusChain() : goals_.back().limit;
    // Steps back past widgets that refuse focus. The chain is a ring, so meeting "Add goal" again
    // ends the search when there is nothing before it that takes focus. The last row's limit takes
    // focus, and the loop then ends at once.
    while (before->focusPolicy() == Qt::NoFocus && before != addGoal_) {
        before = before->previousInFocusChain();
    }
    QWidget::setTabOrder(before, row.figure);
    QWidget::setTabOrder(row.figure, row.relation);
    QWidget::setTabOrder(row.relation, row.limit);
    // The limit's accessible name quotes the chosen figure, so it has to be written again when the
    // choice changes.
    connect(row.figure, &QComboBox::currentIndexChanged, this, &TuneView::NameGoalRows);
    goals_.push_back(row);
    NameGoalRows();
}

// Removes the goal that last had the focus. Having no goals left is allowed: Settings then passes
// an empty list.
void TuneView::RemoveGoal()
{
    if (goals_.empty()) {
        return;
    }
    // Clamped so that the index stays within the list whatever focusedGoal_ holds.
    const std::size_t index = std::min(focusedGoal_, goals_.size() - 1);
    for (QWidget* editor : {static_cast<QWidget*>(goals_[index].figure),
                            static_cast<QWidget*>(goals_[index].relation),
                            static_cast<QWidget*>(goals_[index].limit)}) {
        goalsGrid_->removeWidget(editor);
        // Off the layout now but deleted once control is back in the event loop, so events already
        // on their way still find a live editor. The row is erased just below, and eventFilter no
        // longer matches it.
        editor->deleteLater();
    }
    goals_.erase(goals_.begin() + std::ptrdiff_t(index));
    // The next removal takes the last goal unless another is focused first: with three goals and
    // the first focused, two clicks remove the first and then the third.
    focusedGoal_ = goals_.empty() ? 0 : goals_.size() - 1;
    // The goals after the removed one have moved up, so their numbers have to be written again.
    NameGoalRows();
}

// Each editor named by its goal's number and what it sets, "Goal 1: the
// figure", and the row's figure in its limit's name: "Goal 1: limit on Overshoot, %".
void TuneView::NameGoalRows()
{
    // Object names count from 0, like the index, and the spoken names from 1: the first limit is
    // "TuneGoalLimit0" and "Goal 1: limit on …".
    for (std::size_t i = 0; i < goals_.size(); ++i) {
        const QString goal = QString("Goal %1: ").arg(i + 1);
        goals_[i].figure->setObjectName(QString("TuneGoalFigure%1").arg(i));
        goals_[i].relation->setObjectName(QString("TuneGoalRelation%1").arg(i));
        goals_[i].limit->setObjectName(QString("TuneGoalLimit%1").arg(i));
        goals_[i].figure->setAccessibleName(goal + "the figure");
        goals_[i].relation->setAccessibleName(goal + "at most or at least");
        goals_[i].limit->setAccessibleName(goal + "limit on " + goals_[i].figure->currentText());
    }
}

bool TuneView::eventFilter(QObject* watched, QEvent* event)
{
    // Pressing "Remove goal" moves the focus away from the editors, so the row has to be
    // remembered when focus arrives. Losing the focus leaves focusedGoal_ as it was.
    if (event->type() == QEvent::FocusIn) {
        for (std::size_t i = 0; i < goals_.size(); ++i) {
            if (watched == goals_[i].figure || watched == goals_[i].relation ||
                watched == goals_[i].limit) {
                focusedGoal_ = i;
            }
        }
    }
    // The event is passed on, since the filter merely watches; returning true here would keep the
    // focus from the editor.
    return QWidget::eventFilter(watched, event);
}

// Reads the editors as they stand. The step and the horizon are not among them and are filled in
// by Start.
TuneSettings TuneView::Settings() const
{
    TuneSettings settings;
    for (const GoalRow& row : goals_) {
        settings.goals.push_back(
            {KeyOf(*row.figure), row.limit->value(), row.relation->currentIndex() == 1});
    }
    settings.minimize = KeyOf(*objective_);
    settings.front = {KeyOf(*front_[0]), KeyOf(*front_[1])};
    // Flags for Kp, Ki and Kd, in the order of the items of free_: the second item, "Kp and Kd",
    // is {true, false, true}.
    const std::array<bool, 3> choices[] = {
        {true, true, true}, {true, false, true}, {true, true, false}, {false, true, true}};
    // A combo box without a selection gives −1, which is read as the first choice, all three
    // gains.
    settings.free = choices[std::max(0, free_->currentIndex())];
    return settings;
}

namespace {

// The DC voltage (V), where Loop Options sets no voltage limit and it is above 0.
std::optional<float> OfferedLimit(const Simulation& live)
{
    const float dc = live.State().DcVoltage;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // voltages.
    if (live.Options().voltageLimit || !(dc > 0.0f)) {
        return std::nullopt;
    }
    return dc;
}

}  // namespace

void TuneView::ShowSetup(const Simulation& live)
{
    // The row stays: where it has nothing to offer, it says why.
    const auto limit = OfferedLimit(live);
    const std::optional<float>& set = live.Options().voltageLimit;
    // Disabling the box leaves its check mark alone, so the user's choice is still there when a
    // limit can be offered again.
    limitToDc_->setEnabled(limit.has_value());
    if (limit) {
        // With motorHidden_ set, the texts leave out the number, so the voltage is not given away
        // here.
        limitToDc_->setText(motorHidden_ ? QString("Limit the voltage to the motor's DC voltage")
                                         : QString("Limit the voltage to the DC voltage (%1 V)")
                                               .arg(QString::fromStdString(FormatNumber(*limit))));
    } else if (set) {
        limitToDc_->setText(motorHidden_ ? QString("The loop limits the voltage already")
                                         : QString("The loop limits the voltage already (%1 V)")
                                               .arg(QString::fromStdString(FormatNumber(*set))));
    } else {
        limitToDc_->setText("No DC voltage to limit the voltage to");
    }
}

// Begins a search with the given step and horizon on a copy of `live`; a call while one is running
// is ignored, so the stored settings keep describing the running search.
void TuneView::Start(const Simulation& live, double step, double horizon)
{
    if (job_.Running()) {
        return;
    }
    // The limit is applied to this copy, so the live simulation stays as it is while the search
    // runs.
    Simulation searched = live;
    // The offer is worked out again and not taken from the box alone: a box can be checked yet
    // disabled, and then no limit is added.
    searchedLimit_ = limitToDc_->isChecked() ? OfferedLimit(live) : std::nullopt;
    if (searchedLimit_) {
        ApplyChange(searched, VoltageLimitChange(*searchedLimit_));
    }
    TuneSettings settings = Settings();
    settings.step = step;
    settings.horizon = horizon;
    // These copies are what ShowResult, OnSlider and Select go by, because the editors and the
    // live setup may change before the results are looked at.
    searched_ = settings;
    searchedSetup_ = searched;
    searchedStep_ = step;
    searchedHorizon_ = horizon;
    search_->setText("Stop the search");
    result_->setText("Searching every design\u2026");
    // The job gets its own copies, as it goes on after Start has returned. The flag is handed to
    // Tune so that a stop can reach the search while it runs.
    job_.Start([searched, settings](const std::atomic<bool>& stop) {
        return Tune(searched, settings, 0, &stop);
    });
}

void TuneView::ShowResult(const TuneResult& result)
{
    search_->setText("Search every design");
    // A stopped search leaves the chart and summary_ as they were; just the button and the message
    // change.
    if (result.cancelled) {
        result_->setText("The search was stopped.");
        return;
    }
    const TuneSettings& settings = searched_;
    TuneChart chart;
    chart.designs = result.designs;
    chart.front = result.front;
    chart.best = result.best;
    // The two figures the dots are placed by come from the stored settings, so axes chosen during
    // the search do not mislabel its results.
    chart.keys = settings.front;
    chart.objective = settings.minimize;
    QString text = QString("%1 of %2 designs meet the goals (%3 %).")
                       .arg(Grouped(result.feasible), Grouped(result.total))
                       .arg(SharePercent(result.feasible, result.total));
    // There may be no best design; the text then ends after the count. A best design whose figure
    // is undefined gets a dash for its value.
    if (result.best) {
        const auto value = FigureOf(result.bestFigures, settings.minimize);
        text += QString(" Best by the least %1: Kp %2, Ki %3, Kd %4 (%5).")
                    .arg(FigureTitle(settings.minimize))
                    .arg((*result.best)[0])
                    .arg((*result.best)[1])
                    .arg((*result.best)[2])
                    .arg(value ? QString::number(*value, 'g', 4) : QString("\u2014"));
    }
    // Kept without the hint about clicking, so that MarkStale and the chart's description can
    // build on the bare figures.
    summary_ = text + QString(" Searched in %1 s.").arg(result.seconds, 0, 'f', 2);
    result_->setText(summary_ + " Click a dot to apply its gains.");
    // The chart is handed over first, because ShowFront reads the front back from it.
    chart_->SetChart(std::move(chart));
    ShowFront();
}

QWidget* TuneView::CreateSlider()
{
    auto* box = new QWidget(this);
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    slider_ = new QSlider(Qt::Horizontal, box);
    slider_->setObjectName("FrontSlider");
    slider_->setAccessibleName("Designs along the front");
    slider_->setToolTip(TipParagraph(
        "Runs along the Pareto front of the latest search, from one end to the other: each "
        "step applies the next design on the front at once, as a click on its dot does, and "
        "draws its step beside the front. The arrow keys step one design; no search runs while "
        "it moves."));
    // QSlider's default page step of 10 would skip designs; with 1, the page keys also visit each
    // of them.
    slider_->setPageStep(1);
    // Stays off until ShowFront has a front of at least two designs.
    slider_->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        ends_[i] = new QLabel(box);
        ends_[i]->setObjectName(i == 0 ? "FrontSliderStart" : "FrontSliderEnd");
    }
    along_ = new QLabel("Search to choose along the front.", box);
    along_->setObjectName("FrontSliderDesign");
    along_->setWordWrap(true);
    layout->addWidget(ends_[0], 0, 0);
    layout->addWidget(slider_, 0, 1);
    layout->addWidget(ends_[1], 0, 2);
    layout->addWidget(along_, 1, 0, 1, 3);
    layout->setColumnStretch(1, 1);
    connect(slider_, &QSlider::valueChanged, this, &TuneView::OnSlider);
    return box;
}

namespace {

// What the end of the front that is best in `key` is: faster, more robust,
// or the least of the figure.
QString EndWord(const std::string& key)
{
    // A word where the figure has a plain meaning, and otherwise "most" or "least" with its title,
    // so the least overshoot reads "least Overshoot, %".
    if (key == figure::kSettlingTime || key == figure::kRiseTime) {
        return "faster";
    }
    if (key == figure::kSensitivityPeak || IsMarginKey(key)) {
        return "more robust";
    }
    return LargerIsBetter(key) ? "most " + FigureTitle(key) : "least " + FigureTitle(key);
}

}  // namespace

// Fits the slider, its end labels and the text below it to the chart's present front, without
// applying a design.
void TuneView::ShowFront()
{
    const std::vector<DesignPoint>& front = chart_->Chart().front;
    // Setting the range or the value can emit valueChanged, which OnSlider would take for the
    // user's move and answer by applying a design.
    const QSignalBlocker quiet(slider_);
    // Sliding needs two designs. With fewer, the labels of an earlier front are cleared as well
    // and the selection is dropped.
    if (front.size() < 2) {
        slider_->setEnabled(false);
        slider_->setRange(0, 0);
        for (QLabel* end : ends_) {
            end->clear();
        }
        along_->setText(front.empty()
                            ? QString("No design meets the goals: no front to slide along.")
                            : QString("The front holds one design: nothing to slide "
                                      "along; it is the best in both figures."));
        Select(std::nullopt);
        return;
    }
    slider_->setEnabled(true);
    slider_->setRange(0, int(front.size()) - 1);
    slider_->setValue(0);
    // The front runs by its first figure; each end is the best in one figure.
    const std::array<std::string, 2>& keys = searched_.front;
    const auto better = [&](int k, const DesignPoint& a, const DesignPoint& b) {
        return LargerIsBetter(keys[k]) ? a.front[k] > b.front[k] : a.front[k] < b.front[k];
    };
    // The direction of the front is found by comparing its two ends in the first figure. With
    // overshoot and settling time as the figures and 2 % first against 9 % last, the start is the
    // better in overshoot, so the left end reads "least Overshoot, %" and the right one "faster".
    const int startKey = better(0, front.front(), front.back()) ? 0 : 1;
    ends_[0]->setText(EndWord(keys[startKey]) + " ←");
    ends_[1]->setText("→ " + EndWord(keys[1 - startKey]));
    slider_->setAccessibleName(QString("Along the front, from %1 to %2")
                                   .arg(EndWord(keys[startKey]), EndWord(keys[1 - startKey])));
    along_->setText(
        QString("Move along the front (%1 designs) to apply each at once.").arg(front.size()));
}

// Describes the design under the slider, draws its predicted step and then asks for its gains to
// be applied.
void TuneView::OnSlider(int index)
{
    const std::vector<DesignPoint>& front = chart_->Chart().front;
    if (index < 0 || index >= int(front.size())) {
        return;
    }
    const DesignPoint design = front[std::size_t(index)];  // applying it may show a new chart
    const auto figure = [&](int k) {
        return QString("%1 %2")
            .arg(FigureTitle(searched_.front[k]))
            .arg(design.front[k] ? QString::number(*design.front[k], 'g', 4) : QString("—"));
    };
    along_->setText(QString("Kp %1, Ki %2, Kd %3: %4; %5 (design %6 of %7 along the front).")
                        .arg(design.gains[0])
                        .arg(design.gains[1])
                        .arg(design.gains[2])
                        .arg(figure(0), figure(1))
                        .arg(index + 1)
                        .arg(front.size()));
    Select(design.gains);
    emit designChosen(design.gains);
}

// Rings the design and draws its step, or clears both for an empty value. Nothing is applied, so
// hovering can use it too.
void TuneView::Select(std::optional<std::array<int, 3>> gains)
{
    std::vector<float> step;
    double to = 0.0;
    // Before the first search there is no setup to run the experiment on, and the step stays
    // empty.
    if (gains && searchedSetup_) {
        MapSettings settings;
        settings.step = searchedStep_;
        settings.horizon = searchedHorizon_;
        // Runs the experiment again for this one design, on the setup as searched with any voltage
        // limit included, so the curve belongs to the figures on the chart even if the live setup
        // has moved on.
        step = ExperimentAngles(*searchedSetup_,
                                {double((*gains)[0]), double((*gains)[1]), double((*gains)[2])},
                                settings);
        // The setpoint is where the step ends, and the start is reckoned back from it: a setpoint
        // of 0.5 with a step of 0.2 is drawn from 0.3 to 0.5.
        to = searchedSetup_->State().Setpoint;
    }
    chart_->SetSelected(gains, std::move(step), to - searchedStep_, to);
}

QString TuneView::FrontText() const
{
    // Read in the order on screen: the left end, the current design, the right end.
    return ends_[0]->text() + " | " + along_->text() + " | " + ends_[1]->text();
}

void TuneView::MarkStale()
{
    // There is nothing to call stale before a search has given designs, and while one runs the
    // label must go on saying so.
    if (!chart_->Chart().designs.empty() && !job_.Running()) {
        // Starts from summary_ and not from the label, so repeated calls give the same text and do
        // not pile up sentences.
        result_->setText(summary_ + " The setup has changed since: search again to follow it.");
    }
}

void TuneView::WaitForSearch()
{
    job_.Wait();
}

QString TuneView::ResultText() const
{
    return result_->text();
}

TuneView::~TuneView() = default;

}  // namespace pidmodel
