/*
 * Runs a relay experiment on the live session's simulation and turns the result into a paragraph
 * and, where it proposes rules, a grid with one Apply button per rule. Run drives this: it
 * describes the result, remembers the setup it was measured on, emits the measured point, clears
 * the old rows and has FillRules build new ones. FollowSetup later compares the remembered setup
 * with the live one and, on a difference, withdraws the point and disables the buttons.
 * Independently of that table, a toggle puts a relay on the live session itself, and its ticks
 * refresh a second label through ShowLive.
 */
#include "ui/lab/relaypane.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "activity/livesession.h"
#include "core/change.h"
#include "display/glossary.h"

namespace pidmodel {

namespace {

// Four significant digits and the unit, so 6.28318 with "s" reads "6.283 s".
QString Figure(double value, const char* unit)
{
    return QString("%1 %2").arg(value, 0, 'g', 4).arg(unit);
}

// Degrees to a tenth, with a true minus sign.
QString Degrees(double value)
{
    // The 'f' format writes no exponent, so the one hyphen that can occur is the leading sign:
    // -171.26 becomes "−171.3°".
    return QString::number(value, 'f', 1).replace('-', QChar(0x2212)) + "\u00B0";
}

// What the relay measured, and what it earns the name of.
QString RelayDescription(const RelayResult& relay)
{
    // Builds the paragraph in steps, each guarded by the optionals it reads, so a partial result
    // still gives whole sentences.
    const PolesUltimate& poles = relay.poles;
    QString text = QString("Relay of \u00B1%1 V").arg(relay.relayAmplitude, 0, 'g', 4);
    // Received below commanded means the voltage limit cut the relay's swing. The gain 4d/(πa)
    // then rests on the smaller d, and the text has to say so.
    if (relay.receivedAmplitude < relay.relayAmplitude) {
        text += QString(" (the voltage limit lets the plant receive \u00B1%1 V, the d used below)")
                    .arg(relay.receivedAmplitude, 0, 'g', 4);
    }
    // The four figures are dereferenced together below, so one missing figure is enough to report
    // no cycle.
    if (relay.amplitude && relay.period && relay.phase && relay.pointGain) {
        text += QString(
                    ": a cycle of amplitude a = %1 and period %2%3, the point of the plant's "
                    "response at phase %4 with gain 4d/(\u03C0a) = %5.")
                    .arg(Figure(*relay.amplitude, "rad"), Figure(*relay.period, "s"),
                         relay.regular ? QString() : QString(" (the cycle did not repeat)"),
                         Degrees(*relay.phase), Figure(*relay.pointGain, "V/rad"));
    } else {
        text += ": no cycle to measure.";
    }
    // Tests ultimateGain alone and then dereferences period as well: a result that carries an
    // ultimate gain must carry a period too.
    if (relay.ultimateGain) {
        text += QString(" That point lies at \u2212180\u00B0, so Ku = %1 and Tu = %2.")
                    .arg(Figure(*relay.ultimateGain, "V/rad"), Figure(*relay.period, "s"));
    }
    // This sentence comes from the poles and not from the relay, so it is written even when no
    // cycle was measured. The difference is stored as a fraction: 0.031 is shown as "3.1 %".
    text +=
        poles.gain
            ? QString(
                  " At the setpoint, the poles give Ku = %1 V/rad%2 (the upper critical gain, "
                  "where the loop stops being stable as Kp grows)%3.")
                  .arg(*poles.gain, 0, 'g', 4)
                  .arg(poles.period ? QString(", Tu = %1 s").arg(*poles.period, 0, 'g', 4)
                                    : QString())
                  .arg(relay.polesDifference ? QString("; the relay's point lies %1 % from it")
                                                   .arg(100.0 * *relay.polesDifference, 0, 'f', 1)
                                             : QString())
            : QString(
                  " At the setpoint, no Kp up to 1e6 brings the poles to the unit circle: "
                  "the loop has no ultimate gain, and the relay proposes no rule.");
    // The full stop is added here, so a note is expected to come without one.
    if (!relay.note.empty()) {
        text += " Note: " + QString::fromStdString(relay.note) + ".";
    }
    return text;
}

// A predicted step's overshoot and settling, or what stops them.
QString Prediction(const MapCell& cell)
{
    // A fault is reported before the metrics are looked at, so figures left in the cell are not
    // shown for it.
    if (cell.outcome == CellOutcome::Fault) {
        return "fault";
    }
    const auto& m = cell.metrics;
    // The two figures can be absent independently. An overshoot of 4.26 that settles at 1.2 s
    // reads "4.3 %, 1.20 s"; a cell without metrics reads "—, not settled".
    const QString overshoot =
        m && m->overshoot ? QString("%1 %").arg(*m->overshoot, 0, 'f', 1) : QString("\u2014");
    const QString settling = m && m->settlingTime ? QString("%1 s").arg(*m->settlingTime, 0, 'f', 2)
                                                  : QString("not settled");
    return overshoot + ", " + settling;
}

// Ms and the phase margin of a rule's rounded gains, or why there are none.
QString RobustnessText(const Robustness& r)
{
    // A missing sensitivity peak is how an unstable loop is told apart here. A missing phase
    // margin alone is no such sign and becomes a dash, as in "1.35, —".
    if (!r.sensitivityPeak) {
        return "unstable";
    }
    return QString("%1, %2")
        .arg(*r.sensitivityPeak, 0, 'f', 2)
        .arg(r.phaseMargin ? QString("%1\u00B0").arg(*r.phaseMargin, 0, 'f', 1)
                           : QString("\u2014"));
}

}  // namespace

// Keeps `live` by reference, so the session must outlive the pane. `settings` is kept as a
// function and called afresh whenever rules are computed.
RelayPane::RelayPane(LiveSession& live, std::function<MapSettings()> settings, QWidget* parent)
    : QWidget(parent), live_(live), settings_(std::move(settings))
{
    // Installed before the two Create calls because both fetch it through layout(). Their order is
    // also the order on screen: the bar, the live label, then the rules.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    CreateBar();
    CreateRules();
    // The label keeps its waiting text until a tick brings a measured cycle. The simulation's
    // relay is tested too, since its amplitude is the d of the formula in ShowLive.
    connect(&live_, &LiveSession::ticked, this, [this](const TickResult& tick) {
        const auto& relay = live_.simulation().Relay();
        if (tick.relay && tick.relay->cycle && relay) {
            ShowLive(tick.relay->cycle->amplitude, tick.relay->cycle->period, relay->amplitude);
        }
    });
}

void RelayPane::CreateBar()
{
    auto* bar = new QHBoxLayout;
    auto* run = new QPushButton("Relay test", this);
    run->setObjectName("RelayTest");
    run->setToolTip(
        "The loop closed by a relay of \u00B1d around the holding voltage: its cycle of "
        "amplitude a measures the plant's point of gain 4d/(\u03C0a) at the phase "
        "\u2212180\u00B0 + arcsin(\u03B5/a); at \u2212180\u00B0 that gain is Ku, and the "
        "cycle's period Tu. It starts from rest at the setpoint. Rules are proposed only from a "
        "cycle that repeats and whose Ku lies within 15 % of the poles' at the setpoint.");
    connect(run, &QPushButton::clicked, this, &RelayPane::Run);
    bar->addWidget(run, 0, Qt::AlignTop);
    auto* onArm = new QPushButton("Show on the arm", this);
    onArm->setObjectName("ShowRelayOnArm");
    onArm->setCheckable(true);
    onArm->setToolTip(
        "Plays the relay experiment live on the main window, with the "
        "switchings, the amplitude and the period marked on the trend");
    // Both directions pass through here. The waiting text is written again on each toggle, so the
    // figures of an earlier run do not reappear, and an empty optional takes the relay off the
    // session.
    connect(onArm, &QPushButton::toggled, this, [this, onArm](bool on) {
        onArm->setText(on ? "Stop on the arm" : "Show on the arm");
        onArm_->setVisible(on);
        onArm_->setText("On the arm: waiting for the first whole cycle\u2026");
        // The DC voltage is read at the moment of the toggle; a later change of it is not picked
        // up until the button is toggled again.
        live_.SetRelay(on ? std::optional(RelayControl{live_.simulation().State().DcVoltage, 0.0f})
                          : std::nullopt);
    });
    bar->addWidget(onArm, 0, Qt::AlignTop);
    text_ = new QLabel("Run the relay test to estimate the ultimate gain and period.", this);
    text_->setObjectName("RelayResult");
    text_->setWordWrap(true);
    text_->setToolTip(Explained({"ultimate gain", "ultimate period"}));
    bar->addWidget(text_, 1);
    // The cast holds because the constructor installs a QVBoxLayout before calling this; another
    // kind of layout there would break it.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(bar);
    onArm_ = new QLabel(this);
    onArm_->setObjectName("LiveRelay");
    onArm_->setWordWrap(true);
    onArm_->hide();
    layout->addWidget(onArm_);
}

void RelayPane::CreateRules()
{
    rulesBox_ = new QWidget(this);
    rulesBox_->setObjectName("TuningRules");
    rulesBox_->setAccessibleName("Tuning rules");
    rulesGrid_ = new QGridLayout(rulesBox_);
    rulesGrid_->setContentsMargins(0, 0, 0, 0);
    rulesGrid_->setHorizontalSpacing(12);
    int column = 0;
    for (const char* heading :
         {"Rule", "Kp, Ki, Kd", "Scroll bars", "Predicted: overshoot, settling",
          "With the exact gains", "Ms, phase margin"}) {
        // The headings take columns 0 to 5 of grid row 0. FillRules relies on that: rule i goes to
        // grid row i + 1 and its button to column 6.
        auto* label = new QLabel(QString("<b>%1</b>").arg(heading), rulesBox_);
        rulesGrid_->addWidget(label, 0, column++);
    }
    // Looks up the last heading by position, so this must follow the loop and the index must move
    // with the list of headings.
    rulesGrid_->itemAtPosition(0, 5)->widget()->setToolTip(
        Explained({"sensitivity peak Ms", "phase margin"}));
    // The button column takes the spare width, so the text columns stay as narrow as their
    // contents.
    rulesGrid_->setColumnStretch(6, 1);
    // Wider than the pane, the rules scroll sideways on their own, as a
    // table's columns do, instead of widening the lab.
    rulesScroll_ = new QScrollArea(this);
    rulesScroll_->setObjectName("TuningRulesScroll");
    // The scroll area takes ownership of the box. The box already has its layout, as Qt asks: a
    // layout added after this call would leave the contents invisible.
    rulesScroll_->setWidget(rulesBox_);
    rulesScroll_->setWidgetResizable(true);
    rulesScroll_->setFrameShape(QFrame::NoFrame);
    // No vertical bar is needed because Run fixes the height to that of the whole grid.
    rulesScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rulesScroll_->setFocusPolicy(Qt::NoFocus);  // Tab goes to the buttons inside
    rulesScroll_->hide();
    layout()->addWidget(rulesScroll_);
}

// Both lookups are checked: an index out of range throws std::out_of_range, and so does a negative
// one, which turns into a huge size_t. The button is no cell, so column 6 throws as well.
QString RelayPane::RuleText(int row, int column) const
{
    return rules_.at(std::size_t(row)).cells.at(std::size_t(column))->text();
}

void RelayPane::FollowSetup()
{
    // Nothing happens before the first test. Clearing plant_ also makes later calls return at
    // once, so the stale sentence is added once per measurement.
    if (plant_ && *plant_ != SetupBesideGains(live_.simulation())) {
        plant_.reset();  // the plant changed: the relay's point is not of this one
        emit pointMeasured(std::nullopt);
        MarkStale();
    }
}

// Appends to whatever the label shows, so a second call would repeat the sentence; FollowSetup
// prevents that by clearing plant_ first. The rows stay readable and lose just their buttons.
void RelayPane::MarkStale()
{
    text_->setText(text_->text() +
                   " The setup has changed since: run the relay test again to follow it.");
    for (const RuleRow& row : rules_) {
        row.apply->setEnabled(false);
    }
}

// Replaces the previous result as a whole. The old buttons are deleted directly, so a handler of
// ruleChosen must not call this while the click is still being delivered.
void RelayPane::Run()
{
    const Simulation& simulation = live_.simulation();
    const RelayResult relay = RunRelay(simulation, {});
    text_->setText(RelayDescription(relay));
    // Stored before the signal below, so a handler that leads to FollowSetup already compares with
    // the setup of this measurement.
    plant_ = SetupBesideGains(simulation);
    // pointGain is in volts per radian, the inverse of the plant's own gain, hence the reciprocal;
    // the phase goes from degrees to radians. A gain of 20 at −180° gives a magnitude of 0.05 at
    // −π, the point −0.05 on the real axis. With either figure missing, the empty value takes an
    // earlier point off.
    emit pointMeasured(relay.pointGain && relay.phase
                           ? std::optional(std::polar(1.0 / *relay.pointGain,
                                                      *relay.phase * std::numbers::pi / 180))
                           : std::nullopt);
    // Deleting a widget also takes it out of its layout. Done at once and not with deleteLater, it
    // keeps the old rows out of the height measured below and out of the cells about to be reused.
    for (const RuleRow& row : rules_) {
        for (QLabel* cell : row.cells) {
            delete cell;
        }
        delete row.apply;
    }
    // The pointers in the rows dangle from here on, so they go before anything else can read them.
    rules_.clear();
    rulesScroll_->setVisible(relay.ProposesRules());
    if (relay.ProposesRules()) {
        FillRules(relay);
        // Measured after FillRules, since the height depends on the new rows. The horizontal bar's
        // height is added whether or not the bar is showing, so that it never covers the last
        // rule.
        rulesScroll_->setFixedHeight(rulesBox_->sizeHint().height() +
                                     rulesScroll_->horizontalScrollBar()->sizeHint().height());
    }  // else no rule from a cycle that is not the loop's own, or not at −180°
}

// Call this only once ProposesRules has held, as Run does: ultimateGain and period are
// dereferenced without a test. The old rows must be gone, because the grid rows are filled from 1
// again.
void RelayPane::FillRules(const RelayResult& relay)
{
    const std::vector<TuningRow> rows =
        TuningRules(live_.simulation(), *relay.ultimateGain, *relay.period, settings_());
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TuningRow& row = rows[std::size_t(i)];
        // This reference is good for one pass of the loop: the next emplace_back may move the
        // vector's storage. The click handler below therefore captures values and not the row.
        RuleRow& shown = rules_.emplace_back();
        const auto cell = [&](int column, const QString& text) {
            auto* label = new QLabel(text, rulesBox_);
            label->setTextFormat(Qt::PlainText);
            rulesGrid_->addWidget(label, i + 1, column);
            // A child made under a visible parent starts hidden, and a layout counts hidden
            // widgets as empty. Shown now, the label is part of the height Run measures next.
            label->show();
            shown.cells[std::size_t(column)] = label;
        };
        cell(0, QString::fromStdString(row.rule));
        cell(1, QString("%1, %2, %3")
                    .arg(row.kp, 0, 'g', 4)
                    .arg(row.ki, 0, 'g', 4)
                    .arg(row.kd, 0, 'g', 4));
        // These are the whole gains that Apply sends, with their reservations in the same cell:
        // "12, 30, 50 (clipped at 50)".
        cell(2, QString("%1, %2, %3%4%5")
                    .arg(row.rounded[0])
                    .arg(row.rounded[1])
                    .arg(row.rounded[2])
                    .arg(row.clipped ? " (clipped at 50)" : "")
                    .arg(row.termsChanged ? " (rounding changes its terms)" : ""));
        cell(3, Prediction(row.predicted));
        cell(4, Prediction(row.exactPredicted));
        // Where the rule's exact gains are unstable and only their rounding is
        // not, the row says so in words.
        const bool barely = row.Fragile() && row.ExactUnstable();
        // `barely` is tested first because it is a special case of Fragile; the other way round
        // its longer explanation would never appear.
        cell(5, RobustnessText(row.predicted.robustness) +
                    (barely ? QString(" (the exact rule is unstable; its rounding is barely "
                                      "stable, Ms above 2)")
                     : row.Fragile() ? QString(" (fragile: Ms above 2)")
                                     : QString()));
        // A caveat qualifies the rule's name, yet it is put on the predicted step, beside the
        // figures that contradict the name.
        if (!row.caveat.empty()) {
            shown.cells[3]->setText(shown.cells[3]->text() + " (the name cannot hold)");
            shown.cells[3]->setToolTip(QString::fromStdString(row.caveat));
        }
        if (row.termsChanged) {
            shown.cells[2]->setToolTip(
                "Rounding to whole gains drops or adds a term: the scroll bars' controller "
                "is another kind than the rule's.");
        }
        // A design the linear loop calls unstable or fragile says so on its button.
        auto* apply = new QPushButton(row.Unstable()  ? "Apply (unstable)"
                                      : barely        ? "Apply (barely stable)"
                                      : row.Fragile() ? "Apply (fragile)"
                                                      : "Apply",
                                      rulesBox_);
        if (barely) {
            apply->setToolTip(
                "The rule's exact gains make the linear loop unstable; rounded to whole gains "
                "it is stable, but with a sensitivity peak above 2: barely.");
        }
        apply->setObjectName(QString("ApplyRule%1").arg(i));
        // Eight buttons read "Apply": each is named by its rule and gains.
        apply->setAccessibleName(
            QString("Apply %1: Kp, Ki, Kd %2")
                .arg(QString::fromStdString(row.rule), shown.cells[2]->text()));
        // The accessible name replaces the caption for a screen reader, so the caption's warning,
        // such as "Apply (fragile)", is passed on as the description.
        apply->setAccessibleDescription(apply->text());
        // Copied because `rows` ends with this function, while the button can be clicked long
        // after.
        const std::array<int, 3> gains = row.rounded;
        const QString rule = QString::fromStdString(row.rule);
        connect(apply, &QPushButton::clicked, this,
                [this, gains, rule] { emit ruleChosen(gains, rule); });
        rulesGrid_->addWidget(apply, i + 1, 6, Qt::AlignLeft);
        apply->show();
        shown.apply = apply;
    }
}

// Uses the live relay's own amplitude as d. With a = 0.2 rad and d = 12 V, Ku = 48 / (π·0.2) =
// 76.39 V/rad. The marker %1 stands twice in the text and one arg call fills both.
void RelayPane::ShowLive(double amplitude, double period, double relayAmplitude)
{
    onArm_->setText(QString("On the arm: a = %1 rad, Tu = %2 s, so Ku = 4\u00B7d / "
                            "(\u03C0\u00B7a) = 4\u00B7%3 / (\u03C0\u00B7%1) = %4 V/rad.")
                        .arg(amplitude, 0, 'g', 4)
                        .arg(period, 0, 'g', 4)
                        .arg(relayAmplitude, 0, 'g', 4)
                        .arg(4 * relayAmplitude / (std::numbers::pi * amplitude), 0, 'g', 4));
}

QString RelayPane::Text() const
{
    return text_->text();
}

}  // namespace pidmodel
