/*
 * Builds the main window and turns the signals of its controls into writes to the shared
 * ModelState, most of them followed by a mark in the trend recorder. The tick cycle is given the
 * same state: its ticked signal makes the recorder take a sample, and its faulted signal ends in a
 * message box. Mode changes finish in ShowControlMode, which sets the controls from the model and
 * not from the click. The motor dialog runs with the timer stopped, and the scene is activated
 * again once it closes.
 */
#include "ui/form1.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <optional>

#include "core/arithmeticfault.h"
#include "core/controller.h"
#include "core/numbertext.h"
#include "display/canvas.h"
#include "display/tickcycle.h"
#include "ui/faultadvice.h"
#include "ui/fonts.h"
#include "ui/form2.h"
#include "ui/gainscrollbar.h"
#include "ui/icon.h"
#include "ui/lamp.h"
#include "ui/pointersetpoint.h"
#include "ui/trendwindow.h"
#include "ui/twips.h"
#include "ui/wrappingbutton.h"

namespace pidmodel {
namespace {

// At 96 dpi a pixel is 15 twips, which makes this 661 by 491 pixels.
constexpr Twips kClientArea{0, 0, 9915, 7365};
constexpr float kGravityLoad = 5.0f;
// The scroll bar holds whole numbers, so it counts in thousandths: position 2500 is a setpoint of
// 2.5.
constexpr double kMilliradiansPerRadian = 1000.0;

// A gain column: caption, scroll bar and readout of one of the three gains.
struct GainColumn {
    const char* caption;
    const char* label;
    const char* bar;
    const char* readout;
    Twips captionAt;
    Twips barAt;
    Twips readoutAt;
    // Given to the bar before its signal is connected, so it never reaches the model; it has to
    // agree with the gain the model starts with.
    int startPosition;
};

// clang-format off
constexpr GainColumn kGainColumns[3] = {
    {"Proportional", "Label1", "VScroll1", "Label5",
     {240, 120, 975, 255}, {240, 480, 255, 1455}, {240, 2040, 255, 375}, 15},
    {"Integral", "Label2", "VScroll2", "Label6",
     {720, 360, 855, 255}, {720, 720, 255, 1455}, {720, 2280, 255, 375}, 0},
    {"Derivative", "Label3", "VScroll3", "Label7",
     {1200, 720, 855, 255}, {1200, 960, 255, 1455}, {1200, 2520, 375, 375}, 0},
};
// clang-format on

// Gives a control the grey of the canvas behind it.
void UseWindowBackground(QWidget& widget)
{
    // A label paints no background by default, so without the fill its Window colour would not
    // show. Buttons take the Button colour instead.
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(Canvas::kBackground));
    palette.setColor(QPalette::Button, QColor(Canvas::kBackground));
    widget.setPalette(palette);
}

// The parent owns the control, so the pointers kept in the form are never deleted by hand.
template <class Control>
Control* Create(QWidget* parent, const char* name, const QString& accessibleName, Twips at)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    PlaceInTwips(*control, at);
    return control;
}

// The text doubles as the accessible name; a control created with empty text needs one set
// afterwards, as the gain readouts do.
template <class Control>
Control* CreateWithText(QWidget* parent, const char* name, const QString& text, Twips at)
{
    auto* control = Create<Control>(parent, name, text, at);
    control->setText(text);
    UseWindowBackground(*control);
    return control;
}

}  // namespace

Form1::Form1(ModelState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    setObjectName("Form1");
    setWindowTitle("PID Controller Model");
    setWindowIcon(WrenchIcon());
    setFont(SansFont("MS Sans Serif", 8));
    setStyleSheet("QRadioButton, QCheckBox { spacing: 3px; }");
    // The size is fixed before CreateControls, which takes the canvas geometry from rect() once.
    // No resize handling is needed after that.
    setFixedSize(TwipsToPixels(*this, kClientArea).size());
    CreateControls();
    Load();
}

// Defaulted here because the header only declares Form2, and the unique_ptr needs the complete
// type to delete it.
Form1::~Form1() = default;

void Form1::CreateControls()
{
    // The canvas comes first among the children: later siblings are stacked above it, and it would
    // otherwise cover the controls.
    canvas_ = new Canvas(this);
    canvas_->setObjectName("Canvas");
    canvas_->setGeometry(rect());
    tickCycle_ = new TickCycle(state_, *canvas_, this);
    connect(tickCycle_, &TickCycle::faulted, this, [this](const ArithmeticFault& fault) {
        ShowFault(DescribeFault(fault, state_, FaultContext::Tick));
    });
    connect(tickCycle_, &TickCycle::ticked, this, &Form1::OnTicked);

    CreateGainColumn();
    HScroll1 = Create<QScrollBar>(this, "HScroll1", "Setpoint", {2400, 120, 6015, 375});
    HScroll1->setOrientation(Qt::Horizontal);
    HScroll1->setRange(0, 10000);
    HScroll1->setSingleStep(1);
    HScroll1->setPageStep(1);
    HScroll1->setFocusPolicy(Qt::StrongFocus);
    connect(HScroll1, &QScrollBar::valueChanged, this, &Form1::OnSetpointChanged);
    CreateWithText<QLabel>(this, "Label4", "Setpoint", {8640, 120, 975, 255});
    CreateModeControls();

    // Takes references to the canvas and the setpoint bar, so both must exist by now.
    pointer_ = new PointerSetpoint(state_, *canvas_, *HScroll1, this);
    connect(pointer_, &PointerSetpoint::faulted, this, &Form1::ShowFault);
    // Connected here and not beside the other tick signals, because the lamp is created in
    // CreateModeControls.
    connect(tickCycle_, &TickCycle::lampColourChanged, Shape1, &Lamp::SetFillColour);
    SetTabOrder();
}

void Form1::CreateGainColumn()
{
    for (int i = 0; i < 3; ++i) {
        const GainColumn& column = kGainColumns[i];
        CreateWithText<QLabel>(this, column.label, column.caption, column.captionAt);
        gainBars_[i] = Create<GainScrollBar>(this, column.bar,
                                             QString("%1 gain").arg(column.caption), column.barAt);
        gainBars_[i]->SetGainValue(column.startPosition);
        gainReadouts_[i] = CreateWithText<QLabel>(this, column.readout, "", column.readoutAt);
        gainReadouts_[i]->setAccessibleName(QString("%1 gain readout").arg(column.caption));
        // The index is captured by value, so each bar keeps its own after the loop has moved on.
        connect(gainBars_[i], &GainScrollBar::gainChanged, this,
                [this, i](int gain) { OnGainChanged(i, gain); });
    }
    // The readouts start from the model's gains, not from the bar positions set above.
    const float gains[3] = {state_.ProportionalGain, state_.IntegralGain, state_.DerivativeGain};
    for (int i = 0; i < 3; ++i) {
        gainReadouts_[i]->setText(QString::fromStdString(FormatNumber(gains[i])));
    }
}

void Form1::CreateModeControls()
{
    Check1 = CreateWithText<QCheckBox>(this, "Check1", "Spring Load", {120, 3000, 1455, 255});
    // The clicked signal fires for the user's action but not for setChecked, so changing the box
    // from code would leave the model as it was.
    connect(Check1, &QCheckBox::clicked, this, &Form1::OnSpringLoadClicked);
    Check2 = CreateWithText<QCheckBox>(this, "Check2", "Gravity Load", {120, 3360, 1335, 255});
    connect(Check2, &QCheckBox::clicked, this, &Form1::OnGravityLoadClicked);

    Option1 =
        CreateWithText<QRadioButton>(this, "Option1", "Feedback Control", {120, 3720, 1575, 375});
    Option2 =
        CreateWithText<QRadioButton>(this, "Option2", "On/Off Control", {120, 4200, 1575, 375});
    // Checked before the handlers are connected, so building the window does not enter feedback
    // mode.
    Option1->setChecked(true);
    // Clicking the option already chosen changes nothing: act on a real change.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        // The two options exclude each other, so one choice toggles both; only the one switched on
        // may act.
        if (on) {
            OnFeedbackChosen();
        }
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            OnOnOffChosen();
        }
    });

    // The caption is also the switch's state: ToggleMotorSwitch takes it and returns the next one,
    // and Form2::Accept compares it with the same constant.
    Command1 = CreateWithText<QPushButton>(this, "Command1", QString(kSwitchOnCaption.data()),
                                           {120, 4800, 1335, 375});
    Command1->setAccessibleName("Motor switch");
    connect(Command1, &QPushButton::clicked, this, &Form1::OnMotorSwitchClicked);
    Shape1 = Create<Lamp>(this, "Shape1", "Lamp", {1560, 4800, 255, 255});

    Command2 = new WrappingButton("Change Motor Properties", this);
    Command2->setObjectName("Command2");
    Command2->setAccessibleName("Change Motor Properties");
    PlaceInTwips(*Command2, {120, 5880, 1335, 615});
    connect(Command2, &QPushButton::clicked, this, &Form1::OnChangeMotorPropertiesClicked);

    Command3 = CreateWithText<QPushButton>(this, "Command3", "Trend", {120, 6615, 1335, 375});
    connect(Command3, &QPushButton::clicked, this, &Form1::OnTrendClicked);
}

void Form1::SetTabOrder()
{
    const QWidget* order[] = {gainBars_[0], gainBars_[1], gainBars_[2], Command1, Option1, Option2,
                              Check1,       Check2,       HScroll1,     Command2, Command3};
    // Eleven controls make ten pairs, and each pair continues from the end of the one before, so
    // they must be linked in this order.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    }
}

void Form1::Load()
{
    // Done from the constructor, hence before the first show event activates the scene.
    canvas_->SetLogicalWindow(-7, 5, 5, -5);
    ShowControlMode();
}

void Form1::ShowControlMode()
{
    const bool feedback = state_.ControlMode == ControlMode::Feedback;
    // Without the blockers, setChecked would fire toggled and enter the mode again through
    // OnFeedbackChosen or OnOnOffChosen. Both are blocked because checking one option unchecks the
    // other.
    const QSignalBlocker blockFeedback(Option1);
    const QSignalBlocker blockOnOff(Option2);
    (feedback ? Option1 : Option2)->setChecked(true);
    // The motor switch can be used in on/off mode only; in feedback mode it is disabled and the
    // lamp is not filled.
    Command1->setEnabled(!feedback);
    Shape1->SetFillSolid(!feedback);
}

void Form1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The scene starts once, when the window is first shown. Coming back from
    // another program keeps the picture: the canvas holds it in its image.
    if (!sceneActivated_) {
        sceneActivated_ = true;
        tickCycle_->ActivateScene();
    }
}

void Form1::ShowFault(const QString& message)
{
    // One box is created at the first fault and reused, so a further fault replaces the text and
    // does not stack a second box.
    if (faultMessage_ == nullptr) {
        faultMessage_ =
            new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        faultMessage_->setObjectName("FaultMessage");
    }
    faultMessage_->setText(message);
    // Unlike exec(), open() returns at once, so the handler that reported the fault can finish.
    faultMessage_->open();
}

void Form1::OnGainChanged(int index, int gain)
{
    // The index follows kGainColumns: 0 is proportional, 1 integral, 2 derivative. The three
    // arrays here must keep that order.
    float* gains[3] = {&state_.ProportionalGain, &state_.IntegralGain, &state_.DerivativeGain};
    *gains[index] = static_cast<float>(gain);
    gainReadouts_[index]->setText(QString::fromStdString(FormatNumber(*gains[index])));
    const char* names[3] = {"Kp", "Ki", "Kd"};
    const TrendEvent events[3] = {TrendEvent::ProportionalGain, TrendEvent::IntegralGain,
                                  TrendEvent::DerivativeGain};
    recorder_.Mark(events[index], std::string(names[index]) + " " + FormatNumber(*gains[index]));
}

void Form1::OnSetpointChanged(int value)
{
    // The divisor is a double, so the fraction survives: 1571 gives 1.571. This runs for a move
    // made by code as well as by the user.
    Store(state_.Setpoint, value / kMilliradiansPerRadian, ModelField::Setpoint);
    recorder_.Mark(TrendEvent::Setpoint, "Setpoint " + FormatNumber(state_.Setpoint));
}

void Form1::OnSpringLoadClicked()
{
    // SpringLoad is the constant in effect and SpringConstant the one edited in the dialog; zero
    // takes the spring out. Form2::Accept applies the same rule when the constant changes.
    state_.SpringLoad = Check1->isChecked() ? state_.SpringConstant : 0.0f;
    recorder_.Mark(TrendEvent::SpringLoad, Check1->isChecked() ? "Spring on" : "Spring off");
}

void Form1::OnGravityLoadClicked()
{
    state_.GravityLoad = Check2->isChecked() ? kGravityLoad : 0.0f;
    recorder_.Mark(TrendEvent::GravityLoad, Check2->isChecked() ? "Gravity on" : "Gravity off");
}

void Form1::OnFeedbackChosen()
{
    // A failing entry has still changed the mode: the controls show it.
    std::optional<ArithmeticFault> fault;
    // The fault is held back until the controls and the trend mark are up to date, so the message
    // appears over a window that shows the new mode.
    try {
        EnterFeedbackMode(state_);
    } catch (const ArithmeticFault& failed) {
        fault = failed;
    }
    ShowControlMode();
    recorder_.Mark(TrendEvent::Mode, "Feedback control");
    if (fault) {
        ShowFault(DescribeFault(*fault, state_, FaultContext::FeedbackEntry));
    }
}

void Form1::OnOnOffChosen()
{
    EnterOnOffMode(state_);
    ShowControlMode();
    recorder_.Mark(TrendEvent::Mode, "On/off control");
}

void Form1::OnMotorSwitchClicked()
{
    Command1->setText(
        QString::fromStdString(ToggleMotorSwitch(state_, Command1->text().toStdString())));
    recorder_.Mark(TrendEvent::MotorSwitch, state_.OnOffVoltage != 0.0f ? "Motor on" : "Motor off");
}

void Form1::OnChangeMotorPropertiesClicked()
{
    // The dialog's exec() runs its own event loop, in which the timer would go on ticking while
    // the parameters are edited.
    tickCycle_->Timer1().stop();
    state_.FreshFrame = 1;
    // After "Accept" the same dialog is used again with its text as entered, because its fields
    // are loaded from the model only on construction.
    if (!form2_) {
        form2_ = std::make_unique<Form2>(state_, *Command1, *Check1, this);
    }
    const int result = form2_->exec();
    if (result == QDialog::Rejected) {
        // The close box discards the dialog; the next opening builds it afresh.
        form2_.reset();
    } else {
        recorder_.Mark(TrendEvent::MotorProperties, "Motor properties");
    }
    // Reached for either result, since the timer was stopped before the outcome was known.
    activateWindow();
    tickCycle_->ActivateScene();
}

void Form1::OnTrendClicked()
{
    if (trendWindow_ == nullptr) {
        trendWindow_ = new TrendWindow(recorder_, state_, this);
    }
    // OnTicked passes over a hidden window, so it is refreshed before it is shown again.
    trendWindow_->Refresh();
    trendWindow_->show();
    trendWindow_->raise();
    trendWindow_->activateWindow();
}

void Form1::OnTicked()
{
    // Recording does not depend on the trend window, so one opened late still has the earlier
    // samples to draw on.
    recorder_.Record(state_);
    if (trendWindow_ != nullptr && trendWindow_->isVisible()) {
        trendWindow_->Advance();
    }
}

}  // namespace pidmodel
