#include "ui/mainwindow.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

#include "display/canvas.h"
#include "display/scene.h"
#include "display/tickcycle.h"
#include "report/labreport.h"
#include "scenario/savefile.h"
#include "ui/challengepanel.h"
#include "ui/faultadvice.h"
#include "ui/fonts.h"
#include "ui/icon.h"
#include "ui/lamp.h"
#include "ui/layout.h"
#include "ui/loopoptionswindow.h"
#include "ui/maincontrols.h"
#include "ui/motorpropertiesdialog.h"
#include "ui/pointersetpoint.h"
#include "ui/recentfiles.h"
#include "ui/savedialog.h"
#include "ui/setpointtext.h"
#include "ui/trendwindow.h"
#include "ui/tuninglab.h"
#include "ui/twips.h"

namespace pidmodel {
namespace {

// Scenario files by the name the desktop knows them by, and any JSON.
const QString kScenarioFilter =
    QString("Scenario files (*%1 *.json);;All files (*)").arg(QString::fromLatin1(kScenarioSuffix));

}  // namespace

namespace {

bool Made(const AppliedChange& applied, TrendEvent event)
{
    return std::any_of(applied.markers.begin(), applied.markers.end(),
                       [event](const Marker& marker) { return marker.event == event; });
}

}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), live_(session, this)
{
    setObjectName("Form1");
    setWindowTitle("PID Controller Model");
    setWindowIcon(WrenchIcon());
    setFont(SansFont("MS Sans Serif", 8));
    setStyleSheet("QRadioButton, QCheckBox { spacing: 3px; }");
    setFixedSize(TwipsToPixels(*this, kMainWindowArea).size());

    canvas_ = new Canvas(this);
    canvas_->setObjectName("Canvas");
    canvas_->setGeometry(rect());
    tickCycle_ = new TickCycle(session_.simulation(), *canvas_, this);
    connect(tickCycle_, &TickCycle::faulted, this, [this](const ArithmeticFault& fault) {
        ShowFault(DescribeFault(fault, simulation().State(), FaultContext::Tick));
    });
    connect(tickCycle_, &TickCycle::ticked, &live_, &LiveSession::AfterTick);
    controls_ = new MainControls(*this, live_);
    connect(tickCycle_, &TickCycle::lampColourChanged, &controls_->lamp(), &Lamp::SetFillColour);
    connect(controls_, &MainControls::motorPropertiesClicked, this,
            &MainWindow::OnChangeMotorPropertiesClicked);
    connect(controls_, &MainControls::trendClicked, this, &MainWindow::OnTrendClicked);
    connect(controls_, &MainControls::loopOptionsClicked, this, &MainWindow::OnLoopOptionsClicked);
    connect(controls_, &MainControls::tuningLabClicked, this, &MainWindow::OnTuningLabClicked);
    pointer_ = new PointerSetpoint(session_.simulation(), *canvas_, this);
    connect(pointer_, &PointerSetpoint::faulted, this, &MainWindow::ShowFault);
    connect(pointer_, &PointerSetpoint::pointedAt, controls_, &MainControls::PointAt);
    connect(&live_, &LiveSession::changed, this, [this](const AppliedChange& applied) {
        ShowFaults(applied);
        if (Made(applied, TrendEvent::MotorProperties) && !accepting_) {
            // As after "Accept": a fresh picture, and a dialog that shows the new values.
            dialog_.reset();
            tickCycle_->ActivateScene();
        }
    });
    connect(&live_, &LiveSession::restarted, this, &MainWindow::Restarted);
    // A ghost waits on the trend, which is made for it if need be.
    connect(&live_, &LiveSession::ghostsChanged, this, [this] {
        if (trendWindow_ == nullptr) {
            CreateTrendWindow();
        }
    });
    CreateScenarioActions();
    CreateActions();
    canvas_->SetLogicalWindow(kLogicalWindow.left, kLogicalWindow.top, kLogicalWindow.right,
                              kLogicalWindow.bottom);
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateActions()
{
    const auto action = [this](const char* name, const QString& text, QKeySequence key,
                               bool everywhere, auto triggered) {
        auto* made = new QAction(text, this);
        made->setObjectName(name);
        made->setShortcut(key);
        if (everywhere) {
            made->setShortcutContext(Qt::ApplicationShortcut);
        }
        connect(made, &QAction::triggered, this, triggered);
        addAction(made);
    };
    const auto kickSize = [this] {
        return loopWindow_ != nullptr ? loopWindow_->KickSize() : LoopOptionsWindow::kDefaultKick;
    };
    action("OpenLoopOptions", "Loop Options\u2026", Qt::CTRL | Qt::Key_L, true,
           [this] { OnLoopOptionsClicked(); });
    action("KickForward", "Kick forward", Qt::Key_K, false, [this, kickSize] { Kick(kickSize()); });
    action("KickBackward", "Kick backward", Qt::SHIFT | Qt::Key_K, false,
           [this, kickSize] { Kick(-kickSize()); });
    action("OpenTuningLab", "Tuning Lab\u2026", Qt::CTRL | Qt::Key_T, true,
           [this] { OnTuningLabClicked(); });
    action("PauseResume", "Pause", Qt::Key_P, false, [this] { SetPaused(!Paused()); });
    action("SetSetpoint", "Set Setpoint\u2026", Qt::CTRL | Qt::Key_G, false, [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(
            this, windowTitle(),
            "Setpoint, in rad or in degrees (\u00B0), 0 to 10 rad:", QLineEdit::Normal,
            QString::number(simulation().State().Setpoint, 'g', 6), &ok);
        if (ok) {
            SetSetpointFromText(text);
        }
    });
}

bool MainWindow::Paused() const
{
    return tickCycle_->Paused();
}

void MainWindow::SetPaused(bool paused)
{
    tickCycle_->SetPaused(paused);
    setWindowTitle(paused ? "PID Controller Model (paused)" : "PID Controller Model");
    if (auto* action = findChild<QAction*>("PauseResume")) {
        action->setText(paused ? "Resume" : "Pause");
    }
}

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

void MainWindow::CreateScenarioActions()
{
    openScenario_ = new QAction("Open Scenario\u2026", this);
    openScenario_->setObjectName("OpenScenario");
    openScenario_->setShortcut(QKeySequence::Open);
    connect(openScenario_, &QAction::triggered, this, &MainWindow::OnOpenScenario);
    saveScenario_ = new QAction("Save Scenario\u2026", this);
    saveScenario_->setObjectName("SaveScenario");
    saveScenario_->setShortcut(QKeySequence::Save);
    connect(saveScenario_, &QAction::triggered, this, &MainWindow::OnSaveScenario);
    saveReport_ = new QAction("Save Report\u2026", this);
    saveReport_->setObjectName("SaveReport");
    saveReport_->setShortcut(Qt::CTRL | Qt::Key_R);
    connect(saveReport_, &QAction::triggered, this, [this] {
        const QString path = AskPath(this, PathUse::Save, "Save Report", "report.html",
                                     "Web pages (*.html);;All files (*)");
        if (!path.isEmpty()) {
            SaveReport(path);
        }
    });
    // The keys work from the trend window too.
    for (QAction* action : {openScenario_, saveScenario_, saveReport_}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
    }
    // A right-click inside the arena points at the setpoint; outside it, it
    // opens the menu.
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas_, &QWidget::customContextMenuRequested, this, &MainWindow::OnCanvasMenu);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The scene starts once, when the window is first shown. Coming back from
    // another program keeps the picture: the canvas holds it in its image.
    if (!sceneActivated_) {
        sceneActivated_ = true;
        tickCycle_->ActivateScene();
        controls_->FocusFirst();
    }
}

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

void MainWindow::ShowFaults(const AppliedChange& applied)
{
    if (applied.kickFault) {
        ShowFault(DescribeFault(*applied.kickFault, simulation().State(), FaultContext::Kick));
    }
    if (applied.fault) {
        ShowFault(DescribeFault(*applied.fault, simulation().State(), FaultContext::FeedbackEntry));
    }
}

void MainWindow::Kick(double radiansPerSecond)
{
    Change change;
    change.kick = static_cast<float>(radiansPerSecond);
    live_.Apply(change);
}

void MainWindow::OnChangeMotorPropertiesClicked()
{
    tickCycle_->Timer1().stop();
    live_.OpenMotorProperties();
    if (!dialog_) {
        dialog_ = std::make_unique<MotorPropertiesDialog>(simulation(), this);
        dialog_->SetHidden(challenge_ && challenge_->hideMotor);
    }
    const int result = dialog_->exec();
    if (result == QDialog::Rejected) {
        // The close box discards the dialog; the next opening builds it afresh.
        dialog_.reset();
    } else {
        Change change;
        change.motor = dialog_->AcceptedChange();
        accepting_ = true;
        live_.Apply(change);
        accepting_ = false;
    }
    activateWindow();
    tickCycle_->ActivateScene();
}

void MainWindow::CreateTrendWindow()
{
    trendWindow_ = new TrendWindow(live_, this);
    ShowChallengeOnTrend();
}

void MainWindow::BranchAt(std::size_t index)
{
    live_.BranchAt(index);
}

void MainWindow::Restarted()
{
    tickCycle_->ActivateScene();
    if (dialog_ && !dialog_->isVisible()) {
        dialog_.reset();  // shows the motor as it is now, next time
    }
}

void MainWindow::OnTrendClicked()
{
    if (trendWindow_ == nullptr) {
        CreateTrendWindow();
    }
    trendWindow_->Refresh();
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

void MainWindow::OnTuningLabClicked()
{
    if (tuningLab_ == nullptr) {
        tuningLab_ = new TuningLab(live_, this);
    }
    tuningLab_->Refresh();
    tuningLab_->show();
    tuningLab_->raise();
    tuningLab_->activateWindow();
}

void MainWindow::OnLoopOptionsClicked()
{
    if (loopWindow_ == nullptr) {
        loopWindow_ = new LoopOptionsWindow(live_, this);
    }
    loopWindow_->show();
    loopWindow_->raise();
    loopWindow_->activateWindow();
}

bool MainWindow::OpenScenario(const QString& path)
{
    const ScenarioRead read = ReadScenarioFile(path);
    if (!read.scenario) {
        ShowScenarioMessage(
            QString("The scenario was not opened and nothing changed: %1").arg(read.error));
        return false;
    }
    ShowChallenge(*read.scenario);
    live_.Open(read.scenario->start, read.scenario->setup, read.scenario->events);
    RecentFiles::Add(path);
    scenarioName_ = QFileInfo(path).fileName();
    return true;
}

bool MainWindow::SaveScenario(const QString& path)
{
    Scenario saved = SetupOf(simulation());
    if (challenge_ && challenge_->hideMotor) {
        saved.setup.motor.reset();  // hidden means never written; grading reads only the gains
    }
    const QByteArray json = ScenarioJson(saved);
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
    LabReport report;
    report.session = &session_;
    report.step = MeasureLatestStep(recorder());
    report.challenge = challenge_;
    report.source = scenarioName_;
    report.font = font();
    if (challenge_) {
        report.goals = Grade(challenge_->goals, report.step);
    }
    const QByteArray html = ReportHtml(report).toUtf8();
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(html) == html.size(); });
    if (failure) {
        ShowScenarioMessage(QString("Could not save \u201c%1\u201d: %2. Nothing was saved.")
                                .arg(QDir::toNativeSeparators(path), *failure));
    }
    return !failure;
}

void MainWindow::ShowChallenge(const Scenario& scenario)
{
    const std::optional<Challenge>& challenge = scenario.challenge;
    challenge_ = challenge;
    if (dialog_ && !dialog_->isVisible()) {
        dialog_.reset();  // built afresh, hidden or not
    }
    ShowChallengeOnTrend();
    if (!challenge) {
        if (challengePanel_ != nullptr) {
            challengePanel_->hide();
        }
        return;
    }
    if (challengePanel_ == nullptr) {
        challengePanel_ = new ChallengePanel(live_, this);
    }
    challengePanel_->SetChallenge(scenario);
    challengePanel_->show();
    challengePanel_->raise();
}

void MainWindow::ShowChallengeOnTrend()
{
    if (trendWindow_ == nullptr) {
        return;
    }
    trendWindow_->SetMotorHidden(challenge_ && challenge_->hideMotor);
    std::optional<GoalEnvelope> envelope;
    if (challenge_) {
        envelope.emplace();
        for (const Goal& goal : challenge_->goals) {
            if (goal.atLeast) {
                continue;  // the envelope draws upper limits
            }
            if (goal.key == "overshoot_pct") {
                envelope->overshootPercent = goal.limit;
            } else if (goal.key == "settlingTime_s") {
                envelope->settlingTime = goal.limit;
            } else if (goal.key == "riseTime_s") {
                envelope->riseTime = goal.limit;
            }
        }
    }
    trendWindow_->plot().SetEnvelope(envelope);
}

void MainWindow::OnOpenScenario()
{
    const QString path =
        AskPath(this, PathUse::Open, "Open Scenario", RecentFiles::LatestFolder(), kScenarioFilter);
    if (!path.isEmpty()) {
        OpenScenario(path);
    }
}

void MainWindow::OnSaveScenario()
{
    const QString path = AskPath(this, PathUse::Save, "Save Scenario",
                                 QString("scenario") + kScenarioSuffix, kScenarioFilter);
    if (!path.isEmpty()) {
        SaveScenario(path);
    }
}

void MainWindow::OnCanvasMenu(const QPoint& position)
{
    const QPointF logical = canvas_->ToLogical(position);
    if (std::abs(logical.x()) < kArenaHalfSide && std::abs(logical.y()) < kArenaHalfSide) {
        return;
    }
    QMenu menu(this);
    menu.addAction(openScenario_);
    AddRecentMenu(menu);
    menu.addAction(saveScenario_);
    menu.addAction(saveReport_);
    menu.addSeparator();
    for (const char* name : {"PauseResume", "SetSetpoint", "KickForward", "KickBackward"}) {
        menu.addAction(findChild<QAction*>(name));
    }
    menu.exec(canvas_->mapToGlobal(position));
}

QString MenuText(const QString& path)
{
    constexpr qsizetype kLongest = 80;  // characters: longer paths lose their middle
    QString text = path;
    text.remove(QChar('\t'));
    if (text.size() > kLongest) {
        text = text.left(kLongest / 2 - 1) + QChar(0x2026) + text.right(kLongest / 2);
    }
    return text.replace(QChar('&'), QStringLiteral("&&"));
}

void MainWindow::AddRecentMenu(QMenu& menu)
{
    QMenu* recent = menu.addMenu("Open Recent");
    recent->setObjectName("OpenRecent");
    const QStringList paths = RecentFiles::Paths();
    recent->setEnabled(!paths.isEmpty());
    recent->setToolTipsVisible(true);
    for (const QString& path : paths) {
        const QString shown = QDir::toNativeSeparators(path);
        QAction* open = recent->addAction(MenuText(shown));
        open->setToolTip(shown.toHtmlEscaped());
        connect(open, &QAction::triggered, this, [this, path] { OpenScenario(path); });
    }
}

}  // namespace pidmodel
