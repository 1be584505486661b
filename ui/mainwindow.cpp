/*
 * Joins the live simulation to what the user sees and opens. The constructor makes the picture,
 * controls, actions, menu and status line, then connects them; from there, edits go to live_ as a
 * Change, and its signals bring the result back to the status line, the fault message and the
 * trend. activity_ holds the scenario, lesson or challenge in play, and its signals set which
 * panels show and whether the motor's values are hidden. Tool windows are made on first use and
 * kept, so code that updates them first checks that they exist. The motor dialog is the exception:
 * it is discarded whenever its contents would be out of date.
 */
#include "ui/mainwindow.h"

#include <QScreen>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "analysis/poles.h"
#include "display/arenaview.h"
#include "display/canvas.h"
#include "display/scene.h"
#include "report/labreport.h"
#include "scenario/savefile.h"
#include "teaching/challenge.h"
#include "teaching/lessonprogress.h"
#include "ui/captionfit.h"
#include "ui/describedview.h"
#include "ui/faultadvice.h"
#include "ui/fonts.h"
#include "ui/gainscrollbar.h"
#include "ui/gainstext.h"
#include "ui/icon.h"
#include "ui/lab/tuninglab.h"
#include "ui/lamp.h"
#include "ui/layout.h"
#include "ui/loopoptionswindow.h"
#include "ui/maincontrols.h"
#include "ui/mainmenu.h"
#include "ui/motorpropertiesdialog.h"
#include "ui/objectnames.h"
#include "ui/pointersetpoint.h"
#include "ui/recentfiles.h"
#include "ui/savedsetup.h"
#include "ui/setpointtext.h"
#include "ui/statusline.h"
#include "ui/steadylabel.h"
#include "ui/teaching/challengepanel.h"
#include "ui/teaching/classwindow.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendwindow.h"
#include "ui/twips.h"

namespace pidmodel {

// The order of the steps matters: the arena view and the pointer need the canvas, the lamp's
// connection needs the controls, and the menu needs the named actions.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QMainWindow(parent), live_(session, this), activity_(live_, this)
{
    setObjectName(kMainWindowName);
    setWindowTitle("PID Controller Model");
    setFont(SansFont("MS Sans Serif", 8));
    setStyleSheet("QRadioButton, QCheckBox { spacing: 3px; }");
    // The client area keeps its classic size; the menu bar and the status
    // line lie outside it, as a classic window's menu does.
    area_ = new QWidget(this);
    area_->setObjectName("ClientArea");
    area_->setFixedSize(TwipsToPixels(*this, kMainWindowArea).size());
    setCentralWidget(area_);
    // The window takes its size from its contents and can't be resized by the user, which keeps
    // the client area at its fixed size.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    canvas_ = new Canvas(area_);
    canvas_->setObjectName("Canvas");
    // The sentence is put together from the state at the moment the function is called, so it
    // needs no update on each tick.
    DescribeView(*canvas_, "The arm", [this] {
        const ModelState& s = simulation().State();
        return QString("The arm at %1 rad, the setpoint at %2 rad.")
            .arg(double(s.Angle), 0, 'f', 3)
            .arg(double(s.Setpoint), 0, 'f', 3);
    });
    canvas_->setGeometry(area_->rect());
    arena_ = new ArenaView(live_, *canvas_, this);
    connect(&live_, &LiveSession::faulted, this, [this](const ArithmeticFault& fault) {
        ShowFault(DescribeFault(fault, simulation().State(), FaultContext::Tick));
    });
    controls_ = new MainControls(*area_, live_);
    connect(arena_, &ArenaView::lampColourChanged, &controls_->lamp(), &Lamp::SetFillColour);
    connect(controls_, &MainControls::motorPropertiesClicked, this,
            &MainWindow::OnChangeMotorPropertiesClicked);
    connect(controls_, &MainControls::trendClicked, this, &MainWindow::OnTrendClicked);
    connect(controls_, &MainControls::loopOptionsClicked, this, &MainWindow::OnLoopOptionsClicked);
    connect(controls_, &MainControls::tuningLabClicked, this, &MainWindow::OnTuningLabClicked);
    pointer_ = new PointerSetpoint(live_, *canvas_, this);
    connect(&live_, &LiveSession::changed, this, [this](const AppliedChange& applied) {
        ShowFaults(applied);
        // Covers a motor change that did not come from the dialog's own Accept; that path keeps
        // the dialog and starts the scene again itself.
        if (applied.Made(TrendEvent::MotorProperties) && !accepting_) {
            // As after "Accept": a fresh picture, and a dialog that shows the new values.
            dialog_.reset();
            ActivateScene();
        }
    });
    connect(&live_, &LiveSession::restarted, this, &MainWindow::Restarted);
    connect(&activity_, &Activity::playing, this, &MainWindow::ShowChallenge);
    connect(&activity_, &Activity::pagePlaying, this, &MainWindow::ShowLessonPage);
    connect(&live_, &LiveSession::pausedChanged, this, &MainWindow::ShowPaused);
    connect(&activity_, &Activity::goalsChanged, this, [this] {
        ShowCheck();
        ShowChallengeOnTrend();
    });
    // A ghost waits on the trend, which is made for it if need be.
    connect(&live_, &LiveSession::ghostsChanged, this, [this] {
        if (trendWindow_ == nullptr) {
            CreateTrendWindow();
        }
    });
    CreateScenarioActions();
    CreateActions();
    CreateViewActions();
    CreateHelpActions();
    // Must follow the Create...Actions calls, since an item whose action is not found is left out
    // of the menu.
    FillMenuBar(
        *this, [this](QMenu& recent) { FillRecentMenu(recent); },
        [this](const QString& path, bool lesson) {
            if (lesson) {
                OpenLesson(path);
            } else {
                OpenScenario(path);
            }
        });
    CreateStatusLine();
    // The captions keep their classic places and widths; their font is the
    // largest in which each fits.
    FitCaptions(*area_, font());
    canvas_->SetLogicalWindow(kLogicalWindow.left, kLogicalWindow.top, kLogicalWindow.right,
                              kLogicalWindow.bottom);
}

// Defined here, where the included headers make the dialog's type complete, as a unique_ptr needs
// in order to destroy what it owns.
MainWindow::~MainWindow() = default;

void MainWindow::CreateStatusLine()
{
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFixedHeight(TwipsToPixels(*this, kStatusLine).height());
    auto* line = new SteadyLabel(this);
    status_ = line->label();
    status_->setObjectName("StatusLine");
    line->SetAccessibleName("Status line");
    // Opaque, so that its new text each tick paints the label alone, not the
    // status bar and the window under it.
    status_->setAutoFillBackground(true);
    status_->setToolTip(
        "The arm's angle, the setpoint and the voltage the motor is given now; angles in rad "
        "and in degrees, never wrapped");
    statusBar()->addWidget(line, 1);
    readingNote_ = new QLabel(this);
    readingNote_->setObjectName("ReadingNote");
    readingNote_->setTextFormat(Qt::PlainText);
    readingNote_->setStyleSheet("color: #a03000");
    readingNote_->setToolTip(
        "How \u201CAccept\u201D read a field whose text is not a number as a whole: each field "
        "is read by its leading number");
    readingNote_->hide();
    statusBar()->addPermanentWidget(readingNote_);
    // Said until the next change.
    const auto forget = [this] {
        // Accept's own change also arrives here. It is passed over because
        // OnChangeMotorPropertiesClicked sets the note itself straight after.
        if (!accepting_) {
            readingNote_->hide();
        }
    };
    connect(&live_, &LiveSession::changed, readingNote_, forget);
    connect(&live_, &LiveSession::restarted, readingNote_, forget);
    // A tick, a change and a restart each alter what the line says; a pause reaches it through
    // ShowPaused. The direct call below gives it a text before any of them happens.
    connect(&live_, &LiveSession::ticked, this, &MainWindow::ShowStatus);
    connect(&live_, &LiveSession::changed, this, &MainWindow::ShowStatus);
    connect(&live_, &LiveSession::restarted, this, &MainWindow::ShowStatus);
    ShowStatus();
}

void MainWindow::ShowStatus()
{
    status_->setText(StatusText(simulation().State(), Paused()));
}

bool MainWindow::Paused() const
{
    return live_.Paused();
}

void MainWindow::SetPaused(bool paused)
{
    live_.SetPaused(paused);
}

// Runs on the session's signal and not from SetPaused, so the title, the action's text and the
// status line follow the session whoever paused it.
void MainWindow::ShowPaused(bool paused)
{
    setWindowTitle(paused ? "PID Controller Model (paused)" : "PID Controller Model");
    if (auto* action = findChild<QAction*>("PauseResume")) {
        action->setText(paused ? "Resume" : "Pause");
    }
    ShowStatus();
}

// Returns false, with a message shown and nothing applied, when the text can't be read.
bool MainWindow::SetSetpointFromText(const QString& text)
{
    const SetpointRead read = ReadSetpointText(text);
    if (!read.milliradians) {
        ShowScenarioMessage(read.error);
        return false;
    }
    Change change;
    change.setpointMilliradians = *read.milliradians;
    live_.Apply(change);
    return true;
}

bool MainWindow::SetGainsFromText(const QString& text)
{
    const GainsRead read = ReadGainsText(text);
    if (!read.gains) {
        ShowScenarioMessage(read.error);
        return false;
    }
    // A scroll bar's value grows downwards, so a gain is set as its distance from kTopValue: gain
    // 0 puts the bar at kTopValue, and a gain higher by 10 puts it 10 lower in value. All three
    // gains have been read by this point, so a bad text moves no bar.
    for (const Gain gain : {Gain::Proportional, Gain::Integral, Gain::Derivative}) {
        GainScrollBar& bar = controls_->gainBar(gain);
        bar.setValue(GainScrollBar::kTopValue - (*read.gains)[std::size_t(gain)]);
    }
    return true;
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!iconSet_) {
        // The icon's sizes are drawn from vectors: after the first picture,
        // which they would otherwise hold back.
        iconSet_ = true;
        // A zero delay puts the work off until control is back in the event loop, after this
        // paint. With the window as context, the call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] { setWindowIcon(WrenchIcon()); });
    }
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The scene starts once, when the window is first shown. Coming back from
    // another program keeps the picture: the canvas holds it in its image.
    if (!sceneActivated_) {
        sceneActivated_ = true;
        ActivateScene();
        controls_->FocusFirst();
        PlainTipDescriptions(*this);
    }
}

// `box` is the caller's own pointer, filled on first use. Each kind of message thus has one box,
// and a repeated fault replaces its text instead of stacking another window. open() returns at
// once, so the caller carries on while the box is up.
void MainWindow::ShowMessage(QMessageBox*& box, const char* name, const QString& message)
{
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        box->setObjectName(name);
        box->setTextFormat(Qt::PlainText);  // it quotes files: their text stays text
    }
    box->setText(message);
    box->open();
}

void MainWindow::ShowFault(const QString& message)
{
    ShowMessage(faultMessage_, "FaultMessage", message);
}

void MainWindow::ShowScenarioMessage(const QString& message)
{
    ShowMessage(scenarioMessage_, "ScenarioMessage", message);
}

// The three faults share one box, so if a change brings more than one, the text that stays is the
// last in this order.
void MainWindow::ShowFaults(const AppliedChange& applied)
{
    if (applied.kickFault) {
        ShowFault(DescribeFault(*applied.kickFault, simulation().State(), FaultContext::Kick));
    }
    if (applied.fault) {
        ShowFault(DescribeFault(*applied.fault, simulation().State(), FaultContext::FeedbackEntry));
    }
    if (applied.pointerFault) {
        ShowFault(
            DescribeFault(*applied.pointerFault, simulation().State(), FaultContext::Pointer));
    }
}

void MainWindow::Kick(double radiansPerSecond)
{
    live_.Apply(KickChange(static_cast<float>(radiansPerSecond)));
}

void MainWindow::OnChangeMotorPropertiesClicked()
{
    // The simulation is held while the modal dialog runs. Both outcomes below must reach
    // ActivateScene, which sets it running again.
    live_.Freeze();
    if (!dialog_) {
        dialog_ = std::make_unique<MotorPropertiesDialog>(simulation(), this);
        // Told only when the dialog is made. ShowChallenge discards a closed dialog, so a new
        // scenario gets one with the right setting.
        dialog_->SetHidden(MotorHidden());
    }
    const int result = dialog_->exec();
    if (result == QDialog::Rejected) {
        // The close box discards the dialog; the next opening builds it afresh.
        dialog_.reset();
    } else {
        Change change;
        change.motor = dialog_->AcceptedChange();
        // Without the flag, the handler of `changed` would destroy dialog_ during Apply, and the
        // readings are still taken from it below.
        accepting_ = true;
        live_.Apply(change);
        accepting_ = false;
        // What a field's text was read as, where it was not a number as a whole.
        readingNote_->setText(dialog_->Readings().join("; "));
        readingNote_->setVisible(!dialog_->Readings().isEmpty());
    }
    activateWindow();
    ActivateScene();
}

// Callers check for null first, so there is one trend window. It is given the goals and the hidden
// state at once, since these may have been set before it existed.
void MainWindow::CreateTrendWindow()
{
    trendWindow_ = new TrendWindow(live_, this);
    ShowChallengeOnTrend();
}

void MainWindow::BranchAt(std::size_t index)
{
    live_.BranchAt(index);
}

// Wipes the arena before the simulation runs on, so that no trace of the earlier picture is left
// under the new one.
void MainWindow::ActivateScene()
{
    arena_->Clear();
    live_.Run();
}

void MainWindow::Restarted()
{
    ActivateScene();
    // A visible dialog is still inside exec() in OnChangeMotorPropertiesClicked, which goes on
    // using it, so only a closed one may be destroyed.
    if (dialog_ && !dialog_->isVisible()) {
        dialog_.reset();  // shows the motor as it is now, next time
    }
}

void MainWindow::BringTrendIntoView()
{
    if (trendWindow_ == nullptr) {
        CreateTrendWindow();
    }
    trendWindow_->Refresh();
    if (!trendWindow_->isVisible()) {
        // Shown without taking focus: the student stays where they were.
        trendWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
        trendWindow_->show();
        trendWindow_->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    trendWindow_->raise();
}

// Here the user asked for the trend, so it takes the focus; lessons and challenge runs call
// BringTrendIntoView alone and leave the focus where it was.
void MainWindow::OnTrendClicked()
{
    BringTrendIntoView();
    trendWindow_->activateWindow();
}

void MainWindow::OnTuningLabClicked()
{
    if (tuningLab_ == nullptr) {
        tuningLab_ = new TuningLab(live_, this);
        // Connected only on creation; connecting at each opening would deliver the same goals
        // several times.
        connect(tuningLab_, &TuningLab::tunedGoalsApplied, &activity_, &Activity::SetTunedGoals);
    }
    tuningLab_->SetMotorHidden(MotorHidden());
    tuningLab_->Refresh();
    tuningLab_->show();
    tuningLab_->raise();
    tuningLab_->activateWindow();
}

void MainWindow::OnLoopOptionsClicked()
{
    if (loopWindow_ == nullptr) {
        loopWindow_ = new LoopOptionsWindow(live_, this);
        // Set once here; later changes of the hidden state arrive through ShowChallengeOnTrend.
        loopWindow_->SetMotorHidden(MotorHidden());
    }
    loopWindow_->show();
    loopWindow_->raise();
    loopWindow_->activateWindow();
}

void MainWindow::ShowLessons()
{
    if (lessonPanel_ == nullptr) {
        lessonPanel_ = new LessonPanel(activity_, live_, this);
    }
    lessonPanel_->show();
    lessonPanel_->raise();
    lessonPanel_->activateWindow();
}

void MainWindow::ShowClassGrading()
{
    if (classWindow_ == nullptr) {
        classWindow_ = new ClassWindow(activity_, live_, this);
        connect(classWindow_, &ClassWindow::trendWanted, this, &MainWindow::BringTrendIntoView);
    }
    classWindow_->show();
    classWindow_->raise();
    classWindow_->activateWindow();
}

bool MainWindow::OpenLesson(const QString& path)
{
    // Must come first, as it makes the panel that the next line uses.
    ShowLessons();
    return lessonPanel_->OpenLesson(path);
}

void MainWindow::ShowLessonPage(double seconds)
{
    // Makes the trend window if there is none, so the pointer is valid on the next line.
    BringTrendIntoView();
    trendWindow_->ShowAtLeast(seconds);
}

// The file is read in full before anything is touched, so a bad one leaves the activity and the
// recent list as they were.
bool MainWindow::OpenScenario(const QString& path)
{
    const ScenarioRead read = ReadScenarioFile(path);
    if (!read.scenario) {
        ShowScenarioMessage(
            QString("The scenario was not opened and nothing changed: %1").arg(read.error));
        return false;
    }
    RecentFiles::Add(path);
    activity_.Open(*read.scenario, QFileInfo(path).fileName());
    return true;
}

bool MainWindow::RestartScenario()
{
    return activity_.Restart();
}

// Returns false, without bringing up the trend, when the activity does not start the run.
bool MainWindow::RunChallengeWithMyGains()
{
    if (!activity_.RunChallengeWithCurrentGains()) {
        return false;
    }
    BringTrendIntoView();
    return true;
}

bool MainWindow::SaveScenario(const QString& path)
{
    return SaveSetup(path, SavedSetupOf(simulation(), MotorHidden()));
}

bool MainWindow::SaveSetup(const QString& path, const Scenario& saved)
{
    const QByteArray json = ScenarioJson(saved);
    // write() returns the number of bytes written, or -1 on an error, so a short write counts as a
    // failure too. The path joins the recent files only after a full save.
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(json) == json.size(); });
    if (failure) {
        ShowScenarioMessage(QString("Could not save \u201c%1\u201d: %2. Nothing was saved.")
                                .arg(QDir::toNativeSeparators(path), *failure));
    } else {
        RecentFiles::Add(path);
    }
    return !failure;
}

bool MainWindow::SaveReport(const QString& path)
{
    // The lesson's pages belong to a report of the lesson alone.
    std::optional<LessonRecord> lesson;
    // The panel outlives its lesson, so its existence alone is not enough: the activity in play
    // must be a lesson as well.
    if (activity_.record().kind == ActivityKind::Lesson && lessonPanel_ != nullptr) {
        lesson = lessonPanel_->Record();
    }
    LabReport report =
        ActivityReport(live_.session(), activity_.record(), LatestStep(recorder(), simulation()),
                       std::nullopt, std::move(lesson));
    report.font = font();
    // Encoded before saving so that the size compared is in bytes: an "é" is one character but two
    // bytes in UTF-8.
    const QByteArray html = ReportHtml(report).toUtf8();
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(html) == html.size(); });
    if (failure) {
        ShowScenarioMessage(QString("Could not save \u201c%1\u201d: %2. Nothing was saved.")
                                .arg(QDir::toNativeSeparators(path), *failure));
    }
    return !failure;
}

// Runs when an activity starts playing, whether or not it has a challenge. The two actions looked
// up by name must already have been made.
void MainWindow::ShowChallenge()
{
    findChild<QAction*>("RestartScenario")->setEnabled(true);
    const Challenge* challenge = activity_.record().challenge();
    findChild<QAction*>("RunChallenge")->setEnabled(challenge != nullptr);
    saveAnswer_->setEnabled(challenge != nullptr);
    if (dialog_ && !dialog_->isVisible()) {
        dialog_.reset();  // built afresh, hidden or not
    }
    // Comes before the early return, so that leaving a challenge also updates the hidden state and
    // takes its goal regions off the trend.
    ShowChallengeOnTrend();
    if (challenge == nullptr) {
        if (challengePanel_ != nullptr) {
            // Hidden and not deleted: the next challenge uses the same panel again.
            challengePanel_->hide();
        }
        return;
    }
    if (challengePanel_ == nullptr) {
        challengePanel_ = new ChallengePanel(live_, this);
        connect(challengePanel_, &ChallengePanel::runRequested, this,
                &MainWindow::RunChallengeWithMyGains);
    }
    challengePanel_->SetChallenge(*activity_.record().scenario);
    challengePanel_->show();
    challengePanel_->raise();
}

// Does nothing while the run has no check yet or no challenge panel has been made.
void MainWindow::ShowCheck()
{
    const ActivityRecord& record = activity_.record();
    if (record.check && challengePanel_ != nullptr) {
        challengePanel_->ShowCheck(*record.check, record.answer);
    }
}

void MainWindow::ShowChallengeOnTrend()
{
    const bool hidden = MotorHidden();
    // The lab and the loop window are told before the return below, so they get the hidden state
    // even when there is no trend window.
    if (tuningLab_ != nullptr) {
        tuningLab_->SetMotorHidden(hidden);
    }
    if (loopWindow_ != nullptr) {
        loopWindow_->SetMotorHidden(hidden);
    }
    if (trendWindow_ == nullptr) {
        return;
    }
    trendWindow_->SetMotorHidden(hidden);
    const std::vector<Goal>& goals = activity_.record().GoalsInForce();
    // With no goals the envelope is cleared, and EnvelopeOf is not asked to work on an empty list.
    trendWindow_->plot().SetEnvelope(goals.empty() ? std::nullopt
                                                   : std::optional(EnvelopeOf(goals)));
    // What the graded run missed that no region shows, beside the regions.
    const std::optional<ChallengeReport>& check = activity_.record().check;
    // An empty note replaces the one left by an earlier run when there is no check.
    trendWindow_->plot().chart().SetEnvelopeNote(
        check ? QString::fromStdString(UnshownMisses(*check)) : QString());
}

}  // namespace pidmodel
