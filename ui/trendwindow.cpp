/*
 * Builds the trend window around a live session and keeps its chart, step figures, voltage note
 * and ghost list in step with it. The session's signals drive it: Advance counts ticks until a
 * frame is due, a change refreshes at once, a restart drops the cursor first, and a ghost change
 * rebuilds the list. Refresh measures the latest step, hands the results to the chart and the
 * labels, and lets the plot advance last. Exports are made in memory before a file is written. The
 * session is held by reference and must outlive the window.
 */
#include "ui/trendwindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <sstream>

#include "analysis/poles.h"
#include "core/numbertext.h"
#include "core/stepmetrics.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "display/svgimage.h"
#include "scenario/savefile.h"
#include "ui/describedview.h"
#include "ui/namedcombobox.h"
#include "ui/runcomparisonwindow.h"
#include "ui/savedialog.h"
#include "ui/steadylabel.h"
#include "ui/trendplot.h"

namespace pidmodel {
namespace {

// Up to the ten minutes the recording keeps; a long span holds more samples
// than columns, and its curves are drawn as hairline bands.
constexpr double kSpans[] = {10.0, 30.0, 60.0, 120.0, 300.0, 600.0};

// A model time or duration to the tick's precision.
QString Seconds(double value, int decimals)
{
    return QString::number(value, 'f', decimals) + " s";
}

// An angle as a person reads it: 4 significant digits, and below a
// microradian, which the float angle cannot tell from rounding, 0.
QString AngleText(double radians)
{
    // 5e-7 gives 0 and 1.23456 gives 1.235. Without the cut-off, rounding noise would show as
    // figures such as 3e-08.
    return QString::number(std::abs(radians) < 1e-6 ? 0.0 : radians, 'g', 4);
}

// The step's own figures: where it went, how it rose, overshot and settled.
QString DescribeResponse(const StepMetrics& m, int decimals)
{
    const auto seconds = [decimals](double value) { return Seconds(value, decimals); };
    QString text = QString("Step from %1 to %2 rad at %3: ")
                       .arg(AngleText(m.initial), AngleText(m.target))
                       .arg(seconds(m.stepTime));
    // A growing swing has its own text and skips the figures below, except for the rise time,
    // which may still be known.
    if (m.growing) {
        return text + QString(
                          "unstable: the swing grows (each of the last %1 half-swings at least "
                          "%2 times the one before), so it has no overshoot or settling time; "
                          "rise time %3")
                          .arg(kGrowingSwings)
                          .arg(kSwingGrowth)
                          .arg(m.riseTime ? seconds(*m.riseTime) : QString("\u2014"));
    }
    text += m.finalValue ? QString("at rest at %1 rad; ").arg(AngleText(*m.finalValue))
                         : QString("not at rest yet, so measured against the setpoint; ");
    text += m.riseTime ? "rise time " + seconds(*m.riseTime) : QString("rise time \u2014");
    text += m.overshoot ? QString(", overshoot %1 %").arg(*m.overshoot, 0, 'f', 1)
                        : QString(", overshoot \u2014");
    // Three cases: a measured time, a dash for a step at rest without one, and "not settled yet"
    // while there is no final value.
    if (m.settlingTime) {
        text += ", settling time " + seconds(*m.settlingTime);
    } else if (m.finalValue) {
        text += ", settling time \u2014";
    } else {
        text += ", not settled yet";
    }
    if (m.steadyStateError) {
        text += QString(", steady-state error %1 rad").arg(*m.steadyStateError, 0, 'g', 3);
    }
    return text;
}

// Chooses between two texts for a missing step; otherwise it adds the integrals, the effort and,
// where they apply, the switchings and the cut to what DescribeResponse says.
QString Describe(const std::optional<StepMetrics>& m, int decimals, const TrendRecorder& recorder)
{
    // More ticks than samples means that old samples were dropped: after 5000 ticks with 3000
    // samples kept, the first 2000 are gone, and a step may have been among them.
    if (!m && recorder.Ticks() > recorder.size()) {
        return QString(
                   "No setpoint step within the recording, which keeps the last %1 samples: an "
                   "older step has left it. Move the setpoint to measure the response.")
            .arg(QLocale::system().toString(qulonglong(recorder.size())));
    }
    if (!m) {
        return QStringLiteral(
            "No setpoint step in feedback control yet: move the setpoint to "
            "measure the response.");
    }
    QString text = DescribeResponse(*m, decimals);
    text += QString(". IAE %1 rad\u00B7s, ITAE %2 rad\u00B7s\u00B2")
                .arg(m->iae, 0, 'g', 4)
                .arg(m->itae, 0, 'g', 4);
    text += QString(
                ". Effort: \u222B|V| dt %1 V\u00B7s, \u222BV\u00B2 dt %2 V\u00B2\u00B7s, "
                "peak %3 V")
                .arg(m->effortAbs, 0, 'g', 4)
                .arg(m->effortSquared, 0, 'g', 4)
                .arg(m->peakVoltage, 0, 'g', 4);
    if (m->switchings > 0) {
        text += QString(", %1 switchings").arg(m->switchings);
    }
    if (m->cutAt) {
        text += QString(
                    ". Measured up to %1 only: the gains, a load, the motor or a kick changed "
                    "there, so what follows is no longer this step's response")
                    .arg(Seconds(*m->cutAt, decimals));
    }
    return text + ".";
}

}  // namespace

// The rows stand in the order they are added to the layout, but the tool bar is filled late:
// CreateToolBar connects its controls to plot_, which has to exist by then. ShowGhosts and Refresh
// come last because they use the labels, the span box and the ghost list.
TrendWindow::TrendWindow(LiveSession& live, QWidget* parent)
    : ToolWindow(parent), live_(live), recorder_(live.recorder()), simulation_(live.simulation())
{
    // ToolWindow keeps the window's place in the settings under this name, so another name would
    // lose the kept place.
    setObjectName("TrendWindow");
    setWindowTitle("Trend \u2013 PID Controller Model");
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    plot_ = new TrendPlot(recorder_, this);
    plot_->setObjectName("TrendPlot");
    // The function reads cursor_ and metrics_, which are made further down, so it must not run
    // before the constructor has got past them.
    DescribeView(*plot_, "Trend plot", [this] {
        const QString cursor = CursorText();
        return cursor.isEmpty() ? MetricsText() : cursor + " " + MetricsText();
    });
    layout->addWidget(plot_, 1);
    metrics_ = new SteadyLabel(this, SteadyLabel::Lines::Wrapped);
    metrics_->label()->setObjectName("Metrics");
    metrics_->SetAccessibleName("Step figures");
    metrics_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    metrics_->label()->setToolTip(
        TipParagraph(
            "Step information of the latest setpoint step (setpoint changes less than 0.5 s "
            "apart are one step). Once the arm has come to rest (its last second within 0.1 % "
            "of the step, and the run, continued unchanged from now until its motion dies "
            "away, at most 120 s, staying within that band too), its final value is the "
            "reference; before, the setpoint is, and there is no settling time. The green band is "
            "the \u00B12 % band. IAE and ITAE integrate "
            "the error by the trapezoid rule; the effort sums the voltage held over each tick.") +
        Explained(
            {"rise time", "overshoot", "settling time", "steady-state error", "IAE", "ITAE"}));
    layout->addWidget(metrics_);
    voltageNote_ = new QLabel(this);
    voltageNote_->setObjectName("VoltageNote");
    voltageNote_->setWordWrap(true);
    voltageNote_->setStyleSheet("QLabel { color: #805000; }");
    voltageNote_->hide();
    layout->addWidget(voltageNote_);
    auto* cursorRow = new QHBoxLayout;
    cursor_ = new QLabel(
        "Press or drag on the chart to look back: arrows step a tick, Page keys "
        "a second.",
        this);
    cursor_->setObjectName("CursorValues");
    cursor_->setWordWrap(true);
    branch_ = new QPushButton("Branch here", this);
    branch_->setObjectName("BranchHere");
    branch_->setToolTip(
        "Goes back to the exact state at the cursor; what came after becomes "
        "a ghost, and the run goes on from there");
    // ShowCursor enables it once there is a cursor to branch at.
    branch_->setEnabled(false);
    connect(branch_, &QPushButton::clicked, this, [this] {
        if (const auto index = plot_->Cursor()) {
            live_.BranchAt(*index);
        }
    });
    cursorRow->addWidget(cursor_, 1);
    cursorRow->addWidget(branch_);
    layout->addLayout(cursorRow);
    connect(plot_, &TrendPlot::cursorMoved, this, &TrendWindow::ShowCursor);
    ghostList_ = new QVBoxLayout;
    ghostList_->setSpacing(0);
    layout->addLayout(ghostList_);
    CreateToolBar(*bar);
    resize(760, 560);
    // A hidden window skips the measuring and painting for a tick.
    connect(&live_, &LiveSession::ticked, this, [this] {
        if (isVisible()) {
            Advance();
        }
    });
    connect(&live_, &LiveSession::changed, this, [this] {
        if (isVisible()) {
            Refresh();
        }
    });
    // Runs while hidden too: the cursor is an index into the recording, and after a restart it
    // would point at another sample or at none. It is cleared before Refresh so that no frame is
    // prepared with the old index.
    connect(&live_, &LiveSession::restarted, this, [this] {
        ClearCursor();
        Refresh();
    });
    // Also taken while hidden, so that the indices held by the list's buttons stay in line with
    // the ghosts.
    connect(&live_, &LiveSession::ghostsChanged, this, &TrendWindow::ShowGhosts);
    ShowGhosts();
    Refresh();
}

void TrendWindow::CreateToolBar(QHBoxLayout& bar)
{
    bar.addWidget(new QLabel("Span", this));
    span_ = new NamedComboBox(this);
    span_->setObjectName("Span");
    span_->setAccessibleName("Span");
    // 60 reads "60 s" and 120 reads "2 min". The items must keep the order of kSpans, since the
    // box's index is used directly as an index into it.
    for (const double seconds : kSpans) {
        span_->addItem(
            seconds < 120.0 ? QString("%1 s").arg(seconds) : QString("%1 min").arg(seconds / 60.0),
            seconds);
    }
    // Chosen before the connection is made, so SetSpan is not called: this entry, 30 s, has to
    // agree with the span the plot starts with.
    span_->setCurrentIndex(1);
    connect(span_, &QComboBox::currentIndexChanged, this,
            [this](int index) { plot_->SetSpan(kSpans[index]); });
    bar.addWidget(span_);
    terms_ = new QCheckBox("P, I and D terms", this);
    terms_->setObjectName("ShowTerms");
    connect(terms_, &QCheckBox::toggled, plot_, &TrendPlot::SetShowTerms);
    bar.addWidget(terms_);
    auto* keep = new QPushButton("Keep", this);
    keep->setObjectName("KeepGhost");
    keep->setToolTip(
        "Keeps the latest step response as a ghost under the live curves "
        "(up to five)");
    connect(keep, &QPushButton::clicked, this, &TrendWindow::KeepLatestStep);
    bar.addWidget(keep);
    auto* clear = new QPushButton("Clear", this);
    clear->setObjectName("ClearGhosts");
    clear->setToolTip("Removes every ghost run");
    connect(clear, &QPushButton::clicked, this, &TrendWindow::ClearGhosts);
    bar.addWidget(clear);
    auto* compare = new QPushButton("Compare…", this);
    compare->setObjectName("CompareRuns");
    compare->setToolTip(
        "The kept runs and the live one side by side: gains, loop options, every step figure "
        "and the margins");
    connect(compare, &QPushButton::clicked, this, [this] { ShowComparison(); });
    bar.addWidget(compare);
    bar.addStretch(1);
    exportAll_ = new QCheckBox("Export all samples", this);
    exportAll_->setObjectName("ExportAll");
    bar.addWidget(exportAll_);
    auto* csv = new QPushButton("Save CSV\u2026", this);
    csv->setObjectName("SaveCsv");
    connect(csv, &QPushButton::clicked, this, &TrendWindow::AskAndSaveCsv);
    bar.addWidget(csv);
    auto* image = new QPushButton("Save Image\u2026", this);
    image->setObjectName("SaveImage");
    connect(image, &QPushButton::clicked, this, &TrendWindow::AskAndSaveImage);
    bar.addWidget(image);
}

void TrendWindow::ShowVoltageNote()
{
    const auto& beyond = live_.session().FirstBeyondSupply();
    // The label is hidden rather than emptied; VoltageNote() goes by that.
    voltageNote_->setVisible(beyond.has_value());
    if (!beyond) {
        return;
    }
    voltageNote_->setText(
        QString("At %1 the controller applied %2 V, beyond the DC Voltage of %3 V. That is "
                "no fault: the DC voltage is what \u201COn/Off Control\u201D switches on, "
                "and in feedback control the voltage is not limited unless Loop Options sets "
                "a voltage limit.")
            .arg(Seconds(beyond->time, TickDecimals(simulation_.State().IntegrationTime)))
            .arg(beyond->voltage, 0, 'g', 4)
            .arg(beyond->dcVoltage, 0, 'g', 4));
}

// If kTicksPerFrame were 3, two ticks would be counted and the third would refresh. Refresh resets
// the count, so a refresh for another reason also puts off the next frame.
void TrendWindow::Advance()
{
    if (++ticksSinceFrame_ >= kTicksPerFrame) {
        Refresh();
    }
}

void TrendWindow::Refresh()
{
    ticksSinceFrame_ = 0;
    const auto metrics = rest_.LatestStep(recorder_, simulation_);
    // This reaches the chart past the plot's own setters, so no repaint is asked for here.
    // plot_->Advance() at the end does that, and has to stay after the calls that change the
    // chart.
    plot_->chart().SetMetrics(metrics);
    const LoopOptions& options = simulation_.Options();
    // The last flag is set only when the motor is hidden and the voltage limit is the DC voltage.
    plot_->chart().SetLoopView(options.MeasuresOtherThanTheAngle(), options.voltageLimit,
                               motorHidden_ && LimitIsDcVoltage(simulation_));
    metrics_->SetText(
        Describe(metrics, TickDecimals(simulation_.State().IntegrationTime), recorder_));
    ShowVoltageNote();
    plot_->Advance();
}

// The comparison window is made on the first call, as a child of this one, and reused afterwards.
// raise() brings one that is already open to the front.
RunComparisonWindow& TrendWindow::ShowComparison()
{
    if (comparison_ == nullptr) {
        comparison_ = new RunComparisonWindow(live_, this);
    }
    comparison_->show();
    comparison_->raise();
    return *comparison_;
}

// A refusal puts its message in place of the step figures, where it stays until the next Refresh.
// On success nothing is updated here: the list follows the session's ghostsChanged signal.
bool TrendWindow::KeepLatestStep()
{
    if (!live_.KeepGhost()) {
        metrics_->SetText("No step to keep yet: move the setpoint in feedback control first.");
        return false;
    }
    return true;
}

void TrendWindow::RemoveGhost(std::size_t index)
{
    live_.RemoveGhost(index);
}

void TrendWindow::ClearGhosts()
{
    live_.ClearGhosts();
}

void TrendWindow::ShowGhosts()
{
    const std::vector<Ghost>& shelf = live_.ghosts().All();
    // newestGhost_ keeps the highest serial seen, so a removal does not pass for an arrival: with
    // 5 seen, removing it leaves 4 at the back, and 4 > 5 is false.
    if (!shelf.empty() && shelf.back().serial > newestGhost_) {
        newestGhost_ = shelf.back().serial;
        if (shelf.back().kind == GhostKind::Predicted) {
            BringLatestStepIntoView();
        }
    }
    plot_->SetGhosts(GhostRuns(live_.ghosts()));
    // The list is rebuilt whole because its buttons carry positions, and those shift: once ghost 0
    // is removed, the former ghost 1 is at 0.
    while (QLayoutItem* item = ghostList_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<GhostRun>& ghosts = plot_->Ghosts();
    for (std::size_t i = 0; i < ghosts.size(); ++i) {
        // A name of the ghost, such as a student's, shows its "&" as it is.
        auto* remove = new QPushButton("\u2715 " + PlainCaption(ghosts[i].label), this);
        remove->setObjectName(QString("Ghost%1").arg(i));
        remove->setToolTip("Removes this ghost run");
        remove->setFlat(true);
        QPalette palette = remove->palette();
        // The button takes its curve's colour, with the brightness divided by 1.3.
        palette.setColor(QPalette::ButtonText, ghosts[i].colour.darker(130));
        remove->setPalette(palette);
        // i is captured by value, since the loop is over when the button is clicked. It indexes
        // the session's ghosts, so GhostRuns has to keep their order.
        connect(remove, &QPushButton::clicked, this, [this, i] { RemoveGhost(i); });
        ghostList_->addWidget(remove);
    }
}

// Widens the span until the latest step is in view, and does not narrow it. With the latest sample
// at 100 s, the step at 30 s and a span of 30 s, the view starts at 70 s; 60 s would start it at
// 40 s, and 120 s reaches back past the step, so 2 min is chosen. A step older than the longest
// span stays out of view.
void TrendWindow::BringLatestStepIntoView()
{
    const auto step = LatestStep(recorder_, simulation_);
    if (!step || recorder_.size() == 0) {
        return;  // before any step a ghost starts at the left edge
    }
    const double latest = recorder_[recorder_.size() - 1].time;
    const int longest = static_cast<int>(std::size(kSpans)) - 1;
    int index = span_->currentIndex();
    while (index < longest && latest - kSpans[index] > step->stepTime) {
        ++index;
    }
    // A changed index reaches the plot through the box's signal; setting the same index again
    // emits nothing.
    span_->setCurrentIndex(index);
}

// Widens the span but does not narrow it: 45 s asked for while 10 s is shown picks 60 s, and a
// request beyond 600 s gets 600 s.
void TrendWindow::ShowAtLeast(double seconds)
{
    const int longest = static_cast<int>(std::size(kSpans)) - 1;
    int index = span_->currentIndex();
    while (index < longest && kSpans[index] < seconds) {
        ++index;
    }
    span_->setCurrentIndex(index);
}

// The text is a snapshot of the sample, which Refresh does not rewrite. A given index must be
// below recorder_.size().
void TrendWindow::ShowCursor(std::optional<std::size_t> index)
{
    branch_->setEnabled(index.has_value());
    if (!index) {
        cursor_->setText("No cursor: press or drag on the chart to look back.");
        return;
    }
    const TrendSample& s = recorder_[*index];
    // Each arg call fills the lowest-numbered marker left, so the calls must follow the order of
    // the numbers; %10 is read as marker ten, not as %1 and a 0.
    cursor_->setText(QString("At %1 s (tick %2): setpoint %3 rad, angle %4 rad, velocity %5 rad/s, "
                             "voltage %6 V (P %7, I %8, D %9), %10")
                         .arg(s.time, 0, 'f', TickDecimals(simulation_.State().IntegrationTime))
                         .arg(s.tick)
                         .arg(s.Setpoint, 0, 'g', 5)
                         .arg(s.Angle, 0, 'g', 5)
                         .arg(s.AngularVelocity, 0, 'g', 4)
                         .arg(s.AppliedVoltage, 0, 'g', 4)
                         .arg(s.ProportionalTerm, 0, 'g', 4)
                         .arg(s.IntegralTerm, 0, 'g', 4)
                         .arg(s.DerivativeTerm, 0, 'g', 4)
                         .arg(s.ControlMode == ControlMode::Feedback ? "feedback" : "on/off"));
}

// The plot's SetCursor emits no cursorMoved, so the label and the branch button are brought up to
// date by a direct call.
void TrendWindow::ClearCursor()
{
    plot_->SetCursor(std::nullopt);
    ShowCursor(std::nullopt);
}

QString TrendWindow::CursorText() const
{
    return cursor_->text();
}

QString TrendWindow::MetricsText() const
{
    return metrics_->label()->text();
}

QString TrendWindow::VoltageNote() const
{
    // isHidden() tells the label's own state. isVisible() would also be false while the whole
    // window is closed, and a note that is set would be lost.
    return voltageNote_->isHidden() ? QString() : voltageNote_->text();
}

bool TrendWindow::SaveCsv(const QString& path, bool all)
{
    const auto [first, last] =
        all ? std::pair<std::size_t, std::size_t>{0, recorder_.size()} : plot_->SamplesInView();
    std::ostringstream text;
    // The setup the first row's tick ran with, as `--run` heads its CSV: the
    // state kept beside that sample; the setup now without a row.
    const StateHistory& history = live_.session().history();
    // A copy, since Restore on the session's own simulation would set the run back.
    Simulation headed = simulation_;
    // The history is indexed like the recorder: if the first row is sample 120, its setup comes
    // from history[120].
    if (first < last && first < history.size()) {
        headed.Restore(history[first]);
    }
    TrendParameters parameters = ParametersOf(SetupOf(headed));
    // The hidden motor is a flag of this window, not part of the simulation's setup, so it is
    // added here.
    parameters.motorHidden = motorHidden_;
    WriteTrendCsv(text, recorder_, first, last, parameters);
    const std::string bytes = text.str();
    // A short write counts as a failure too, hence the comparison with the full length.
    const auto failure = SaveWhole(path, [&](QIODevice& file) {
        return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
    });
    if (failure) {
        ReportFailure(path, *failure);
    }
    return !failure;
}

bool TrendWindow::SaveImage(const QString& path)
{
    // At least the plot's size hint, 720 by 440: a plot of 1000 by 400 is saved as 1000 by 440.
    const QSize size = plot_->size().expandedTo(plot_->sizeHint());
    // Encoded in memory first: the encoder then never meets a failing write,
    // which it does not recover from cleanly.
    QByteArray bytes;
    // The path's ending alone decides: "trend.SVG" gives an SVG, and another ending, or none,
    // gives a PNG.
    if (path.endsWith(".svg", Qt::CaseInsensitive)) {
        bytes =
            SvgImage(size, plot_->font(), "Trend",
                     [this](QPainter& painter, const QRect& area) { plot_->Paint(painter, area); });
    } else {
        QImage image(size, QImage::Format_RGB32);
        {
            // The inner block ends the painter before the image is encoded. A new QImage holds
            // undefined pixels, so Paint has to cover the whole area.
            QPainter painter(&image);
            painter.setFont(plot_->font());
            plot_->Paint(painter, image.rect());
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(bytes) == bytes.size(); });
    if (failure) {
        ReportFailure(path, *failure);
    }
    return !failure;
}

// open() does not wait for an answer, so the caller returns false while the box is still up. One
// box is made and reused, so a second failure replaces the text of the first.
void TrendWindow::ReportFailure(const QString& path, const QString& reason)
{
    if (failure_ == nullptr) {
        failure_ = new QMessageBox(QMessageBox::Warning, windowTitle(), {}, QMessageBox::Ok, this);
        failure_->setObjectName("ExportFailure");
        // A path that contains markup is then shown as it is written.
        failure_->setTextFormat(Qt::PlainText);
    }
    failure_->setText(QString("Could not save \u201c%1\u201d: %2. Nothing was saved and the "
                              "recording is kept: choose another place.")
                          .arg(QDir::toNativeSeparators(path), reason));
    failure_->open();
}

void TrendWindow::AskAndSaveCsv()
{
    const QString path =
        AskPath(this, PathUse::Save, "Save CSV", "trend.csv", "CSV files (*.csv);;All files (*)");
    // With an empty path nothing is written. The check box is read here, after the dialog, not
    // when the button was pressed.
    if (!path.isEmpty()) {
        SaveCsv(path, exportAll_->isChecked());
    }
}

void TrendWindow::AskAndSaveImage()
{
    const QString path =
        AskPath(this, PathUse::Save, "Save Image", "trend.png",
                "PNG images (*.png);;SVG images, for slides and print (*.svg);;All files (*)");
    // The filter picked in the dialog is not passed on: SaveImage goes by the path.
    if (!path.isEmpty()) {
        SaveImage(path);
    }
}

}  // namespace pidmodel
