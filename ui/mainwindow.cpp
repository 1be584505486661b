#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cmath>
#include <optional>

#include "core/arithmeticfault.h"
#include "core/controller.h"
#include "core/numbertext.h"
#include "display/canvas.h"
#include "display/scene.h"
#include "display/tickcycle.h"
#include "scenario/savefile.h"
#include "ui/challengepanel.h"
#include "ui/faultadvice.h"
#include "ui/fonts.h"
#include "ui/gainscrollbar.h"
#include "ui/icon.h"
#include "ui/lamp.h"
#include "ui/layout.h"
#include "ui/loopoptionswindow.h"
#include "ui/motorpropertiesdialog.h"
#include "ui/pointersetpoint.h"
#include "ui/savedialog.h"
#include "ui/trendwindow.h"
#include "ui/tuninglab.h"
#include "ui/twips.h"
#include "ui/wrappingbutton.h"

namespace pidmodel {
namespace {

// A gain column: caption, scroll bar and readout of one of the three gains.
struct GainColumn {
    const char* caption;
    const char* label;
    const char* bar;
    const char* readout;
    Twips captionAt;
    Twips barAt;
    Twips readoutAt;
    int startPosition;
    float ModelState::*gain;
};

// clang-format off
constexpr GainColumn kGainColumns[3] = {
    {"Proportional", "Label1", "VScroll1", "Label5",
     {240, 120, 975, 255}, {240, 480, 255, 1455}, {240, 2040, 255, 375}, 15,
     &ModelState::ProportionalGain},
    {"Integral", "Label2", "VScroll2", "Label6",
     {720, 360, 855, 255}, {720, 720, 255, 1455}, {720, 2280, 255, 375}, 0,
     &ModelState::IntegralGain},
    {"Derivative", "Label3", "VScroll3", "Label7",
     {1200, 720, 855, 255}, {1200, 960, 255, 1455}, {1200, 2520, 375, 375}, 0,
     &ModelState::DerivativeGain},
};
// clang-format on

// Gives a control the grey of the canvas behind it.
void UseWindowBackground(QWidget& widget)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(Canvas::kBackground));
    palette.setColor(QPalette::Button, QColor(Canvas::kBackground));
    widget.setPalette(palette);
}

template <class Control>
Control* Create(QWidget* parent, const char* name, const QString& accessibleName, Twips at)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    PlaceInTwips(*control, at);
    return control;
}

template <class Control>
Control* CreateWithText(QWidget* parent, const char* name, const QString& text, Twips at)
{
    auto* control = Create<Control>(parent, name, text, at);
    control->setText(text);
    UseWindowBackground(*control);
    return control;
}

}  // namespace

MainWindow::MainWindow(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), simulation_(session.simulation())
{
    setObjectName("Form1");
    setWindowTitle("PID Controller Model");
    setWindowIcon(WrenchIcon());
    setFont(SansFont("MS Sans Serif", 8));
    setStyleSheet("QRadioButton, QCheckBox { spacing: 3px; }");
    setFixedSize(TwipsToPixels(*this, kMainWindowArea).size());
    CreateControls();
    Load();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls()
{
    canvas_ = new Canvas(this);
    canvas_->setObjectName("Canvas");
    canvas_->setGeometry(rect());
    tickCycle_ = new TickCycle(simulation_, *canvas_, this);
    connect(tickCycle_, &TickCycle::faulted, this, [this](const ArithmeticFault& fault) {
        ShowFault(DescribeFault(fault, simulation_.State(), FaultContext::Tick));
    });
    connect(tickCycle_, &TickCycle::ticked, this, &MainWindow::OnTicked);

    CreateGainColumn();
    setpointBar_ = Create<QScrollBar>(this, "HScroll1", "Setpoint", {2400, 120, 6015, 375});
    setpointBar_->setOrientation(Qt::Horizontal);
    setpointBar_->setRange(0, kHighestSetpointMilliradians);
    setpointBar_->setSingleStep(1);
    setpointBar_->setPageStep(1);
    setpointBar_->setFocusPolicy(Qt::StrongFocus);
    connect(setpointBar_, &QScrollBar::valueChanged, this, &MainWindow::OnSetpointChanged);
    CreateWithText<QLabel>(this, "Label4", "Setpoint", {8640, 120, 975, 255});
    CreateModeControls();

    pointer_ = new PointerSetpoint(simulation_, *canvas_, *setpointBar_, this);
    connect(pointer_, &PointerSetpoint::faulted, this, &MainWindow::ShowFault);
    connect(tickCycle_, &TickCycle::lampColourChanged, lamp_, &Lamp::SetFillColour);
    SetTabOrder();
    CreateScenarioActions();
    CreateLoopActions();
}

void MainWindow::CreateLoopActions()
{
    auto* open = new QAction("Loop Options\u2026", this);
    open->setObjectName("OpenLoopOptions");
    open->setShortcut(Qt::CTRL | Qt::Key_L);
    open->setShortcutContext(Qt::ApplicationShortcut);
    connect(open, &QAction::triggered, this, &MainWindow::OnLoopOptionsClicked);
    const auto kickSize = [this] {
        return loopWindow_ != nullptr ? loopWindow_->KickSize() : LoopOptionsWindow::kDefaultKick;
    };
    auto* forward = new QAction("Kick forward", this);
    forward->setObjectName("KickForward");
    forward->setShortcut(Qt::Key_K);
    connect(forward, &QAction::triggered, this, [this, kickSize] { OnKick(kickSize()); });
    auto* backward = new QAction("Kick backward", this);
    backward->setObjectName("KickBackward");
    backward->setShortcut(Qt::SHIFT | Qt::Key_K);
    connect(backward, &QAction::triggered, this, [this, kickSize] { OnKick(-kickSize()); });
    auto* lab = new QAction("Tuning Lab\u2026", this);
    lab->setObjectName("OpenTuningLab");
    lab->setShortcut(Qt::CTRL | Qt::Key_T);
    lab->setShortcutContext(Qt::ApplicationShortcut);
    connect(lab, &QAction::triggered, this, &MainWindow::OnTuningLabClicked);
    addActions({open, forward, backward, lab});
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
    // The keys work from the trend window too.
    for (QAction* action : {openScenario_, saveScenario_}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
    }
    // A right-click inside the arena points at the setpoint; outside it, it
    // opens the menu.
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas_, &QWidget::customContextMenuRequested, this, &MainWindow::OnCanvasMenu);
}

void MainWindow::CreateGainColumn()
{
    for (int i = 0; i < 3; ++i) {
        const GainColumn& column = kGainColumns[i];
        CreateWithText<QLabel>(this, column.label, column.caption, column.captionAt);
        gainBars_[i] = Create<GainScrollBar>(this, column.bar,
                                             QString("%1 gain").arg(column.caption), column.barAt);
        gainBars_[i]->SetGainValue(column.startPosition);
        gainReadouts_[i] = CreateWithText<QLabel>(
            this, column.readout,
            QString::fromStdString(FormatNumber(simulation_.State().*column.gain)),
            column.readoutAt);
        gainReadouts_[i]->setAccessibleName(QString("%1 gain readout").arg(column.caption));
        connect(gainBars_[i], &GainScrollBar::gainChanged, this,
                [this, i](int value) { OnGainChanged(static_cast<Gain>(i), value); });
    }
}

void MainWindow::CreateModeControls()
{
    springLoadBox_ =
        CreateWithText<QCheckBox>(this, "Check1", "Spring Load", {120, 3000, 1455, 255});
    connect(springLoadBox_, &QCheckBox::clicked, this, &MainWindow::OnSpringLoadClicked);
    gravityLoadBox_ =
        CreateWithText<QCheckBox>(this, "Check2", "Gravity Load", {120, 3360, 1335, 255});
    connect(gravityLoadBox_, &QCheckBox::clicked, this, &MainWindow::OnGravityLoadClicked);

    feedbackOption_ =
        CreateWithText<QRadioButton>(this, "Option1", "Feedback Control", {120, 3720, 1575, 375});
    onOffOption_ =
        CreateWithText<QRadioButton>(this, "Option2", "On/Off Control", {120, 4200, 1575, 375});
    // Clicking the option already chosen changes nothing: act on a real change.
    connect(feedbackOption_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnModeChosen(ControlMode::Feedback);
        }
    });
    connect(onOffOption_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnModeChosen(ControlMode::OnOff);
        }
    });

    motorSwitch_ = CreateWithText<QPushButton>(this, "Command1",
                                               QString::fromUtf8(simulation_.MotorSwitchCaption()),
                                               {120, 4800, 1335, 375});
    motorSwitch_->setAccessibleName("Motor switch");
    connect(motorSwitch_, &QPushButton::clicked, this, &MainWindow::OnMotorSwitchClicked);
    lamp_ = Create<Lamp>(this, "Shape1", "Lamp", {1560, 4800, 255, 255});

    motorPropertiesButton_ = new WrappingButton("Change Motor Properties", this);
    motorPropertiesButton_->setObjectName("Command2");
    motorPropertiesButton_->setAccessibleName("Change Motor Properties");
    PlaceInTwips(*motorPropertiesButton_, kMotorPropertiesButtonAt);
    connect(motorPropertiesButton_, &QPushButton::clicked, this,
            &MainWindow::OnChangeMotorPropertiesClicked);

    trendButton_ = CreateWithText<QPushButton>(this, "Command3", "Trend", kTrendButtonAt);
    connect(trendButton_, &QPushButton::clicked, this, &MainWindow::OnTrendClicked);

    loopOptionsButton_ = new WrappingButton("Loop Options", this);
    loopOptionsButton_->setObjectName("Command4");
    loopOptionsButton_->setAccessibleName("Loop Options");
    UseWindowBackground(*loopOptionsButton_);
    PlaceInTwips(*loopOptionsButton_, kLoopOptionsButtonAt);
    connect(loopOptionsButton_, &QPushButton::clicked, this, &MainWindow::OnLoopOptionsClicked);

    tuningLabButton_ = new WrappingButton("Tuning Lab", this);
    tuningLabButton_->setObjectName("Command5");
    tuningLabButton_->setAccessibleName("Tuning Lab");
    UseWindowBackground(*tuningLabButton_);
    PlaceInTwips(*tuningLabButton_, kTuningLabButtonAt);
    connect(tuningLabButton_, &QPushButton::clicked, this, &MainWindow::OnTuningLabClicked);
}

void MainWindow::SetTabOrder()
{
    QWidget* const order[] = {gainBars_[0],           gainBars_[1],    gainBars_[2],
                              motorSwitch_,           feedbackOption_, onOffOption_,
                              springLoadBox_,         gravityLoadBox_, setpointBar_,
                              motorPropertiesButton_, trendButton_,    loopOptionsButton_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
}

void MainWindow::Load()
{
    canvas_->SetLogicalWindow(kLogicalWindow.left, kLogicalWindow.top, kLogicalWindow.right,
                              kLogicalWindow.bottom);
    ShowControlMode();
}

void MainWindow::ShowControlMode()
{
    const bool feedback = simulation_.State().ControlMode == ControlMode::Feedback;
    const QSignalBlocker blockFeedback(feedbackOption_);
    const QSignalBlocker blockOnOff(onOffOption_);
    (feedback ? feedbackOption_ : onOffOption_)->setChecked(true);
    motorSwitch_->setEnabled(!feedback);
    lamp_->SetFillSolid(!feedback);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The scene starts once, when the window is first shown. Coming back from
    // another program keeps the picture: the canvas holds it in its image.
    if (!sceneActivated_) {
        sceneActivated_ = true;
        tickCycle_->ActivateScene();
    }
}

void MainWindow::ShowMessage(QMessageBox*& box, const char* name, const QString& message)
{
    if (box == nullptr) {
        box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        box->setObjectName(name);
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

void MainWindow::Changed()
{
    // Every change of the setup makes a marker: the lab follows it within the frame.
    if (tuningLab_ != nullptr && tuningLab_->isVisible()) {
        tuningLab_->Refresh();
    }
}

AppliedChange MainWindow::Apply(const Change& change)
{
    AppliedChange applied = session_.Apply(change);
    Changed();
    ShowFaults(applied);
    return applied;
}

void MainWindow::OnGainChanged(Gain gain, int value)
{
    Change change;
    change.gains[static_cast<int>(gain)] = value;
    Apply(change);
    const int i = static_cast<int>(gain);
    gainReadouts_[i]->setText(
        QString::fromStdString(FormatNumber(simulation_.State().*kGainColumns[i].gain)));
}

void MainWindow::OnSetpointChanged(int value)
{
    Change change;
    change.setpointMilliradians = value;
    Apply(change);
}

void MainWindow::OnSpringLoadClicked()
{
    Change change;
    change.springLoad = springLoadBox_->isChecked();
    Apply(change);
}

void MainWindow::OnGravityLoadClicked()
{
    Change change;
    change.gravityLoad = gravityLoadBox_->isChecked();
    Apply(change);
}

void MainWindow::OnModeChosen(ControlMode mode)
{
    Change change;
    change.mode = mode;
    Apply(change);
    // A failing entry into feedback has still changed the mode: the controls show it.
    ShowControlMode();
}

void MainWindow::OnMotorSwitchClicked()
{
    Change change;
    change.motorSwitch = !simulation_.MotorSwitchOn();
    Apply(change);
    motorSwitch_->setText(QString::fromUtf8(simulation_.MotorSwitchCaption()));
}

void MainWindow::OnChangeMotorPropertiesClicked()
{
    tickCycle_->Timer1().stop();
    simulation_.OpenMotorProperties();
    if (!dialog_) {
        dialog_ = std::make_unique<MotorPropertiesDialog>(simulation_, this);
        dialog_->SetHidden(challenge_ && challenge_->hideMotor);
    }
    const int result = dialog_->exec();
    if (result == QDialog::Rejected) {
        // The close box discards the dialog; the next opening builds it afresh.
        dialog_.reset();
    } else {
        Change change;
        change.motor = dialog_->AcceptedChange();
        Apply(change);
    }
    activateWindow();
    tickCycle_->ActivateScene();
}

void MainWindow::CreateTrendWindow()
{
    trendWindow_ = new TrendWindow(session_.recorder(), simulation_, this);
    connect(trendWindow_, &TrendWindow::branchRequested, this, &MainWindow::BranchAt);
    ShowChallengeOnTrend();
}

void MainWindow::BranchAt(std::size_t index)
{
    if (index >= session_.recorder().size()) {
        return;
    }
    const double at = session_.recorder()[index].time;
    const auto future = session_.BranchAt(index);
    if (!future) {
        return;
    }
    ShowExperiment();
    PlayDueEvents();
    if (trendWindow_ != nullptr) {
        if (!future->times.empty()) {
            trendWindow_->AddGhost({future->times, future->angles,
                                    QString("Before the branch at %1 s").arg(at, 0, 'f', 2),
                                    QColor(0x80, 0x80, 0x80), true});
        }
        trendWindow_->ClearCursor();
        trendWindow_->Refresh();
    }
}

void MainWindow::ShowExperiment()
{
    tickCycle_->ActivateScene();
    ShowControls({true, true, true});
    if (dialog_ && !dialog_->isVisible()) {
        dialog_.reset();  // shows the motor as it is now, next time
    }
    Changed();
}

void MainWindow::ShowControls(const std::array<bool, 3>& gainBars)
{
    const ModelState& s = simulation_.State();
    for (int i = 0; i < 3; ++i) {
        if (gainBars[i]) {
            gainBars_[i]->SetGainValue(static_cast<int>(s.*kGainColumns[i].gain));
            gainReadouts_[i]->setText(
                QString::fromStdString(FormatNumber(s.*kGainColumns[i].gain)));
        }
    }
    {
        const QSignalBlocker block(setpointBar_);
        setpointBar_->setValue(
            static_cast<int>(std::nearbyint(double{s.Setpoint} * kMilliradiansPerRadian)));
    }
    springLoadBox_->setChecked(simulation_.SpringLoadChecked());
    gravityLoadBox_->setChecked(simulation_.GravityLoadChecked());
    motorSwitch_->setText(QString::fromUtf8(simulation_.MotorSwitchCaption()));
    ShowControlMode();
    if (loopWindow_ != nullptr) {
        loopWindow_->ShowOptions(simulation_.Options(), simulation_.State().IntegrationTime);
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
        tuningLab_ = new TuningLab(simulation_, this);
        connect(tuningLab_, &TuningLab::gainsChosen, this, &MainWindow::OnGainsChosen);
        connect(tuningLab_, &TuningLab::relayOnArm, this, &MainWindow::OnRelayOnArm);
        connect(tuningLab_, &TuningLab::predicted, this, [this](const GhostRun& ghost) {
            if (trendWindow_ == nullptr) {
                CreateTrendWindow();
            }
            trendWindow_->AddGhost(ghost);
        });
    }
    tuningLab_->Refresh();
    tuningLab_->show();
    tuningLab_->raise();
    tuningLab_->activateWindow();
}

void MainWindow::OnGainsChosen(const std::array<int, 3>& gains)
{
    // As if the user moved the scroll bars: they move, and the trend marks it.
    for (const Gain gain : {Gain::Proportional, Gain::Integral, Gain::Derivative}) {
        const int i = static_cast<int>(gain);
        if (gainBars_[i]->GainValue() != gains[i] ||
            simulation_.State().*kGainColumns[i].gain != float(gains[i])) {
            gainBars_[i]->SetGainValue(gains[i]);
            OnGainChanged(gain, gains[i]);
        }
    }
}

void MainWindow::OnRelayOnArm(bool on)
{
    const float d = simulation_.State().DcVoltage;
    session_.SetRelay(on ? std::optional(RelayControl{d, 0.0f}) : std::nullopt);
    Changed();
}

void MainWindow::OnLoopOptionsClicked()
{
    if (loopWindow_ == nullptr) {
        loopWindow_ = new LoopOptionsWindow(this);
        loopWindow_->ShowOptions(simulation_.Options(), simulation_.State().IntegrationTime);
        connect(loopWindow_, &LoopOptionsWindow::optionsChanged, this,
                &MainWindow::OnLoopOptionsChanged);
        connect(loopWindow_, &LoopOptionsWindow::kickRequested, this, &MainWindow::OnKick);
    }
    loopWindow_->show();
    loopWindow_->raise();
    loopWindow_->activateWindow();
}

void MainWindow::OnLoopOptionsChanged(const LoopChange& loop)
{
    Change change;
    change.loop = loop;
    Apply(change);
    if (loopWindow_ != nullptr) {
        loopWindow_->ShowOptions(simulation_.Options(), simulation_.State().IntegrationTime);
    }
    if (trendWindow_ != nullptr) {
        trendWindow_->Refresh();
    }
}

void MainWindow::OnKick(double radiansPerSecond)
{
    Change change;
    change.kick = static_cast<float>(radiansPerSecond);
    Apply(change);
}

void MainWindow::OnTicked()
{
    const TickRecord record = session_.Record();
    if (record.relay && record.relay->cycle && tuningLab_ != nullptr) {
        tuningLab_->ShowLiveRelay(record.relay->cycle->amplitude, record.relay->cycle->period,
                                  simulation_.Relay()->amplitude);
    }
    PlayDueEvents();
    if (trendWindow_ != nullptr && trendWindow_->isVisible()) {
        trendWindow_->Advance();
    }
    constexpr std::uint64_t kTicksPerGoalCheck = 5;
    if (challengePanel_ != nullptr && challengePanel_->isVisible() &&
        simulation_.Ticks() % kTicksPerGoalCheck == 0) {
        challengePanel_->ShowStep(MeasureLatestStep(session_.recorder()));
    }
}

bool MainWindow::OpenScenario(const QString& path)
{
    const ScenarioRead read = ReadScenarioFile(path);
    if (!read.scenario) {
        ShowScenarioMessage(
            QString("The scenario was not opened and nothing changed: %1").arg(read.error));
        return false;
    }
    ShowChallenge(read.scenario->challenge);
    const AppliedChange applied =
        session_.Open(read.scenario->start, read.scenario->setup, read.scenario->events);
    ShowExperiment();
    ShowFaults(applied);
    PlayDueEvents();
    if (trendWindow_ != nullptr) {
        trendWindow_->ClearCursor();
        trendWindow_->Refresh();
    }
    return true;
}

bool MainWindow::SaveScenario(const QString& path)
{
    const QByteArray json = ScenarioJson(SetupOf(simulation_));
    const auto failure =
        SaveWhole(path, [&](QIODevice& file) { return file.write(json) == json.size(); });
    if (failure) {
        ShowScenarioMessage(QString("Could not save \u201c%1\u201d: %2. Nothing was saved.")
                                .arg(QDir::toNativeSeparators(path), *failure));
    }
    return !failure;
}

void MainWindow::ShowChallenge(const std::optional<Challenge>& challenge)
{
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
        challengePanel_ = new ChallengePanel(this);
    }
    challengePanel_->SetChallenge(*challenge);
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
        for (const auto& [key, limit] : challenge_->goals) {
            if (key == "overshoot_pct") {
                envelope->overshootPercent = limit;
            } else if (key == "settlingTime_s") {
                envelope->settlingTime = limit;
            } else if (key == "riseTime_s") {
                envelope->riseTime = limit;
            }
        }
    }
    trendWindow_->plot().SetEnvelope(envelope);
}

void MainWindow::PlayDueEvents()
{
    for (const AppliedChange& applied : session_.PlayDue()) {
        const auto made = [&](TrendEvent event) {
            return std::any_of(applied.markers.begin(), applied.markers.end(),
                               [event](const Marker& marker) { return marker.event == event; });
        };
        // The controls follow; a gain the scenario leaves alone keeps its
        // thumb where the user left it.
        ShowControls({made(TrendEvent::ProportionalGain), made(TrendEvent::IntegralGain),
                      made(TrendEvent::DerivativeGain)});
        if (made(TrendEvent::MotorProperties)) {
            // As after "Accept": a fresh picture, and a dialog that shows the new values.
            if (dialog_ && !dialog_->isVisible()) {
                dialog_.reset();
            }
            tickCycle_->ActivateScene();
        }
        ShowFaults(applied);
        Changed();
    }
}

void MainWindow::ShowFaults(const AppliedChange& applied)
{
    if (applied.kickFault) {
        ShowFault(DescribeFault(*applied.kickFault, simulation_.State(), FaultContext::Kick));
    }
    if (applied.fault) {
        ShowFault(DescribeFault(*applied.fault, simulation_.State(), FaultContext::FeedbackEntry));
    }
}

void MainWindow::OnOpenScenario()
{
    const QString path = AskPath(this, PathUse::Open, "Open Scenario", QString(),
                                 "Scenario files (*.json);;All files (*)");
    if (!path.isEmpty()) {
        OpenScenario(path);
    }
}

void MainWindow::OnSaveScenario()
{
    const QString path = AskPath(this, PathUse::Save, "Save Scenario", "scenario.json",
                                 "Scenario files (*.json);;All files (*)");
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
    menu.addAction(saveScenario_);
    menu.exec(canvas_->mapToGlobal(position));
}

}  // namespace pidmodel
