/*
 * Creates the main window's controls, places them in twips and ties them to the live session both
 * ways. A user's action becomes a Change with one setting and goes through Send to
 * LiveSession::Apply; the session's changed and restarted signals come back through Show, which
 * writes the simulation's state into the controls. Writing back must not send again: the setpoint
 * bar and the mode buttons are written with their signals blocked, and the load boxes listen to
 * `clicked`, which setChecked does not emit. The buttons made in CreateButtons just pass their
 * clicks on as signals of this class.
 */
#include "ui/maincontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

#include "activity/livesession.h"
#include "core/numbertext.h"
#include "display/canvas.h"
#include "display/glossary.h"
#include "ui/gainreadout.h"
#include "ui/gainscrollbar.h"
#include "ui/lamp.h"
#include "ui/layout.h"
#include "ui/objectnames.h"
#include "ui/twips.h"
#include "ui/wrappingbutton.h"

namespace pidmodel {
namespace {

// A gain column: caption, scroll bar and readout of one of the three gains.
struct GainColumn {
    const char* label;
    const char* bar;
    const char* readout;
    Twips captionAt;
    Twips barAt;
    Twips readoutAt;
    // Where the bar stands after construction. The readout beside it takes its first number from
    // the simulation's state instead.
    int startPosition;
    const char* tip;  // what the gain does, with its unit
};

// clang-format off
constexpr GainColumn kGainColumns[3] = {
    {kKpCaptionName, kKpBarName, kKpReadoutName,
     {240, 120, 975, 255}, {240, 480, 255, 1455}, {240, 2040, 255, 375}, 15,
     "Kp, in V/rad: the voltage for each rad of error now. More turns faster and swings more; "
     "whole values from 0 to 50"},
    {kKiCaptionName, kKiBarName, kKiReadoutName,
     {720, 360, 855, 255}, {720, 720, 255, 1455}, {720, 2280, 255, 375}, 0,
     "Ki, in V/(rad\u00B7s): the voltage for each rad\u00B7s of error summed up. It removes "
     "the offset a load leaves, and too much swings; whole values from 0 to 50"},
    {kKdCaptionName, kKdBarName, kKdReadoutName,
     {1200, 720, 855, 255}, {1200, 960, 255, 1455}, {1200, 2520, 375, 375}, 0,
     "Kd, in V\u00B7s/rad: the voltage for each rad/s at which the error changes. It damps "
     "the swing, and a setpoint step kicks it; whole values from 0 to 50"},
};
// clang-format on

// Gives a control the grey of the canvas behind it.
void UseWindowBackground(QWidget& widget)
{
    // Has the widget fill its own background from the palette. Two roles are set because the
    // function serves labels and option buttons as well as push buttons, which take their colour
    // from different roles.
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

// Apart from Create, which makes a control from its parent alone, because this button takes its
// text in the constructor. `grey` false leaves the button in the palette it has.
WrappingButton* CreateWrapping(QWidget* parent, const char* name, const QString& text, Twips at,
                               bool grey)
{
    auto* button = new WrappingButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    if (grey) {
        UseWindowBackground(*button);
    }
    PlaceInTwips(*button, at);
    return button;
}

}  // namespace

// As a child of the window, this object is deleted with it. It keeps references to the window and
// the session, so both have to outlive its use.
MainControls::MainControls(QWidget& window, LiveSession& live)
    : QObject(&window), window_(window), live_(live)
{
    CreateGainColumns();
    setpointBar_ =
        Create<QScrollBar>(&window_, kSetpointBarName, "Setpoint", {2400, 120, 6015, 375});
    setpointBar_->setOrientation(Qt::Horizontal);
    // The bar counts in milliradians: position 1571 is 1.571 rad, about π/2, with the arm straight
    // up.
    setpointBar_->setRange(0, kHighestSetpointMilliradians);
    setpointBar_->setSingleStep(1);
    // A click in the bar's trough moves the setpoint by 1 mrad, as an arrow does.
    setpointBar_->setPageStep(1);
    // A scroll bar takes no keyboard focus by default, and both the tab order and the focus frame
    // need it to.
    setpointBar_->setFocusPolicy(Qt::StrongFocus);
    // A scroll bar's keys run against its direction unless told otherwise
    // (Qt inverts them for scrolling a view): here Right raises the setpoint,
    // as the bar's right end is 10 rad.
    setpointBar_->setInvertedControls(false);
    setpointBar_->setToolTip(TipParagraph(
        "The target angle, in rad: 0 to 10 rad in steps of 1 mrad (0 points right, \u03C0/2 "
        "up). A press or a drag in the arena sets it too."));
    // valueChanged follows a drag, a key and a setValue from code alike, which is why Show blocks
    // the bar's signals.
    connect(setpointBar_, &QScrollBar::valueChanged, this, [this](int value) {
        Change change;
        change.setpointMilliradians = value;
        Send(change);
    });
    CreateWithText<QLabel>(&window_, kSetpointCaptionName, "Setpoint", {8640, 120, 975, 255});
    CreateModeControls();
    CreateButtons();
    // Takes the controls' pointers as they stand, so it comes after the calls that make them.
    SetTabOrder();
    connect(&live_, &LiveSession::changed, this, &MainControls::ShowApplied);
    // After a restart all three gain bars are moved, where an applied change moves just those
    // whose gain it made.
    connect(&live_, &LiveSession::restarted, this, [this] { Show({true, true, true}); });
    // Checks the mode button that fits the simulation, and with signals blocked, so that starting
    // up sends no change of mode.
    ShowControlMode();
}

void MainControls::Send(const Change& change)
{
    live_.Apply(change);
}

void MainControls::CreateGainColumns()
{
    const ModelState& s = live_.simulation().State();
    for (int i = 0; i < 3; ++i) {
        const GainColumn& column = kGainColumns[i];
        // One index serves the columns, the gain fields, Change::gains and the flags of Show, so
        // all of them must keep the order Kp, Ki, Kd.
        const GainField& gain = kGainFields[i];
        CreateWithText<QLabel>(&window_, column.label, gain.key, column.captionAt);
        gainBars_[i] = Create<GainScrollBar>(&window_, column.bar, QString("%1 gain").arg(gain.key),
                                             column.barAt);
        // Set before gainChanged is connected, so the start position is not sent to the session.
        gainBars_[i]->SetGainValue(column.startPosition);
        gainReadouts_[i] = CreateWithText<GainReadout>(
            &window_, column.readout, QString::fromStdString(FormatNumber(s.*gain.field)),
            column.readoutAt);
        // CreateWithText has used the first number as the accessible name; a readout needs one
        // that says which gain it shows.
        gainReadouts_[i]->setAccessibleName(QString("%1 gain readout").arg(gain.key));
        gainBars_[i]->setToolTip(TipParagraph(column.tip));
        gainReadouts_[i]->setToolTip(TipParagraph(column.tip));
        connect(gainBars_[i], &GainScrollBar::gainChanged, this, [this, i](int value) {
            Change change;
            change.gains[i] = value;
            Send(change);
        });
    }
}

void MainControls::CreateModeControls()
{
    springLoadBox_ =
        CreateWithText<QCheckBox>(&window_, kSpringLoadName, "Spring Load", {120, 3000, 1455, 255});
    springLoadBox_->setToolTip(TipParagraph(
        "A torsional spring pulling the arm back towards angle 0, with the spring constant's "
        "torque per rad (N\u00B7m/rad, in the motor's characteristics)."));
    connect(springLoadBox_, &QCheckBox::clicked, this, [this](bool checked) {
        Change change;
        change.springLoad = checked;
        Send(change);
    });
    gravityLoadBox_ = CreateWithText<QCheckBox>(&window_, kGravityLoadName, "Gravity Load",
                                                {120, 3360, 1335, 255});
    gravityLoadBox_->setToolTip(TipParagraph(
        "Gravity pulling the arm down: a torque of \u22125\u00B7cos \u03B8 N\u00B7m, the most "
        "with the arm level, none with it straight up or down."));
    connect(gravityLoadBox_, &QCheckBox::clicked, this, [this](bool checked) {
        Change change;
        change.gravityLoad = checked;
        Send(change);
    });
    feedbackOption_ = CreateWithText<QRadioButton>(&window_, kFeedbackOptionName,
                                                   "Feedback Control", {120, 3720, 1575, 375});
    onOffOption_ = CreateWithText<QRadioButton>(&window_, kOnOffOptionName, "On/Off Control",
                                                {120, 4200, 1575, 375});
    feedbackOption_->setToolTip(TipParagraph(
        "The PID controller drives the motor toward the setpoint. Choosing it stops the arm "
        "where it points and drops its whole turns, so the angle starts again within one "
        "turn. Its voltage is not held to the DC Voltage; Loop Options can set a limit."));
    onOffOption_->setToolTip(TipParagraph(
        "The motor switch drives the motor, with no controller: the button below connects "
        "the DC Voltage or disconnects it, and the lamp shows which."));
    // Clicking the option already chosen changes nothing: act on a real change.
    for (const auto& [option, mode] : {std::pair{feedbackOption_, ControlMode::Feedback},
                                       std::pair{onOffOption_, ControlMode::OnOff}}) {
        connect(option, &QRadioButton::toggled, this, [this, mode = mode](bool on) {
            // A change of mode toggles both buttons, one off and one on. Acting on the one that
            // goes on sends a single change.
            if (on) {
                Change change;
                change.mode = mode;
                Send(change);
                ShowControlMode();  // a failing entry into feedback has still changed it
            }
        });
    }
    motorSwitch_ = CreateWithText<QPushButton>(
        &window_, kMotorSwitchName, QString::fromUtf8(live_.simulation().MotorSwitchCaption()),
        {120, 4800, 1335, 375});
    // Its caption (TURN OFF, TURN ON) is its name; what it is, its description.
    motorSwitch_->setAccessibleDescription("Motor switch");
    motorSwitch_->setToolTip(
        TipParagraph("Connects the DC Voltage to the motor or disconnects it; it drives the arm in "
                     "on/off control only."));
    connect(motorSwitch_, &QPushButton::clicked, this, [this] {
        Change change;
        // Asks for the opposite of the simulation's state at the moment of the click, so nothing
        // has to be kept here or read from the caption.
        change.motorSwitch = !live_.simulation().MotorSwitchOn();
        Send(change);
    });
    // This class sets whether the lamp is solid or hollow, in ShowControlMode, and leaves its
    // colour alone.
    lamp_ = Create<Lamp>(&window_, kLampName, "Lamp", {1560, 4800, 255, 255});
}

void MainControls::CreateButtons()
{
    motorPropertiesButton_ =
        CreateWrapping(&window_, kMotorPropertiesButtonName, "Change Motor Properties",
                       kMotorPropertiesButtonAt, false);
    connect(motorPropertiesButton_, &QPushButton::clicked, this,
            &MainControls::motorPropertiesClicked);
    trendButton_ = CreateWithText<QPushButton>(&window_, kTrendButtonName, "Trend", kTrendButtonAt);
    connect(trendButton_, &QPushButton::clicked, this, &MainControls::trendClicked);
    loopOptionsButton_ = CreateWrapping(&window_, kLoopOptionsButtonName, "Loop Options",
                                        kLoopOptionsButtonAt, true);
    connect(loopOptionsButton_, &QPushButton::clicked, this, &MainControls::loopOptionsClicked);
    tuningLabButton_ =
        CreateWrapping(&window_, kTuningLabButtonName, "Tuning Lab", kTuningLabButtonAt, true);
    connect(tuningLabButton_, &QPushButton::clicked, this, &MainControls::tuningLabClicked);
}

void MainControls::SetTabOrder()
{
    // The legacy order first (gains, switch, modes, loads, setpoint, motor
    // properties), then the buttons added beside it.
    QWidget* const order[] = {
        gainBars_[0], gainBars_[1],       gainBars_[2],    motorSwitch_, feedbackOption_,
        onOffOption_, springLoadBox_,     gravityLoadBox_, setpointBar_, motorPropertiesButton_,
        trendButton_, loopOptionsButton_, tuningLabButton_};
    // Each call places one control right after another, so the chain is built from front to back:
    // 13 controls make 12 pairs, and i + 1 stops before the end.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        QWidget::setTabOrder(order[i], order[i + 1]);
    }
    // Scroll bars draw no focus of their own: a frame follows the one that has it.
    auto* frame = new QFocusFrame(&window_);
    frame->setObjectName("FocusFrame");
    // `now` is null when the application loses the focus; it then matches no bar, and
    // setWidget(nullptr) hides the frame. With `frame` as the context, the connection ends when
    // the frame is deleted.
    connect(qApp, &QApplication::focusChanged, frame, [frame, this](QWidget*, QWidget* now) {
        const bool bar =
            now == setpointBar_ ||
            std::find(std::begin(gainBars_), std::end(gainBars_), now) != std::end(gainBars_);
        frame->setWidget(bar ? now : nullptr);
    });
}

void MainControls::FocusFirst()
{
    gainBars_[0]->setFocus(Qt::TabFocusReason);
}

void MainControls::ShowControlMode()
{
    const bool feedback = live_.simulation().State().ControlMode == ControlMode::Feedback;
    // Either button may be the one that gets checked, so both are blocked. Otherwise `toggled`
    // would send the mode the simulation already has, and its handler would call this method
    // again.
    const QSignalBlocker blockFeedback(feedbackOption_);
    const QSignalBlocker blockOnOff(onOffOption_);
    (feedback ? feedbackOption_ : onOffOption_)->setChecked(true);
    motorSwitch_->setEnabled(!feedback);
    lamp_->SetFillSolid(!feedback);
}

// Rewrites the readouts at each call but moves bar i only when gainBars[i] is set, so a change to
// something else leaves the bars where they are.
void MainControls::Show(const std::array<bool, 3>& gainBars)
{
    const Simulation& simulation = live_.simulation();
    const ModelState& s = simulation.State();
    for (int i = 0; i < 3; ++i) {
        if (gainBars[i]) {
            // The bar holds whole numbers and the cast cuts off the fraction: a gain of 2.7 puts
            // the bar at 2, while the readout gives the gain itself.
            gainBars_[i]->SetGainValue(static_cast<int>(s.*kGainFields[i].field));
        }
        gainReadouts_[i]->setText(QString::fromStdString(FormatNumber(s.*kGainFields[i].field)));
    }
    {
        // Without it, setValue would send the setpoint back to the session as if the user had
        // moved the bar. The braces end the blocking right after the value is set.
        const QSignalBlocker block(setpointBar_);
        setpointBar_->setValue(simulation.SetpointMilliradians());
    }
    springLoadBox_->setChecked(simulation.SpringLoadChecked());
    gravityLoadBox_->setChecked(simulation.GravityLoadChecked());
    motorSwitch_->setText(QString::fromUtf8(simulation.MotorSwitchCaption()));
    ShowControlMode();
}

void MainControls::ShowApplied(const AppliedChange& applied)
{
    // The three answers are in the order of the bars, Kp, Ki, Kd, as Show indexes them.
    Show({applied.Made(TrendEvent::ProportionalGain), applied.Made(TrendEvent::IntegralGain),
          applied.Made(TrendEvent::DerivativeGain)});
}

}  // namespace pidmodel
