/*
 * Makes one setup in three ways and requires the results to agree bit for bit. The first way
 * drives the window's controls, the second reads a JSON scenario into a bare session, and the
 * third prepares a map cell from the window's simulation. The scenario is the common reference:
 * the window is compared with it first, then the cell, each time in a session opened at the
 * matching angle and velocity. A new float of the model is compared only once it has a row in the
 * table of member pointers.
 */
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>

#include <cstring>
#include <utility>

#include "analysis/gainmap.h"
#include "scenario/scenario.h"
#include "tests/ui/uifixture.h"
#include "ui/loopoptionswindow.h"

namespace pidmodel {
namespace {

// The model's singles, by name: everything but what the scene drew.
const std::pair<const char*, float ModelState::*> kModel[] = {
    {"Angle", &ModelState::Angle},
    {"AngularVelocity", &ModelState::AngularVelocity},
    {"AngularAcceleration", &ModelState::AngularAcceleration},
    {"AppliedVoltage", &ModelState::AppliedVoltage},
    {"MotorConstant", &ModelState::MotorConstant},
    {"FrictionConstant", &ModelState::FrictionConstant},
    {"InertialMoment", &ModelState::InertialMoment},
    {"SpringConstant", &ModelState::SpringConstant},
    {"SpringLoad", &ModelState::SpringLoad},
    {"GravityLoad", &ModelState::GravityLoad},
    {"IntegrationTime", &ModelState::IntegrationTime},
    {"DcVoltage", &ModelState::DcVoltage},
    {"OnOffVoltage", &ModelState::OnOffVoltage},
    {"Setpoint", &ModelState::Setpoint},
    {"ProportionalGain", &ModelState::ProportionalGain},
    {"IntegralGain", &ModelState::IntegralGain},
    {"DerivativeGain", &ModelState::DerivativeGain},
    {"ControlError", &ModelState::ControlError},
    {"LastError", &ModelState::LastError},
    {"ErrorBeforeLast", &ModelState::ErrorBeforeLast},
    {"ProportionalTerm", &ModelState::ProportionalTerm},
    {"IntegralTerm", &ModelState::IntegralTerm},
    {"DerivativeTerm", &ModelState::DerivativeTerm},
};

// Compares bytes, not values: 0 and -0 count as different, while two NaNs with the same bits count
// as equal. `what` names the pair compared in each failure message.
void ExpectSameSetup(const Simulation& a, const Simulation& b, const char* what)
{
    for (const auto& [name, field] : kModel) {
        const float x = a.State().*field;
        const float y = b.State().*field;
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << ": " << name << " " << x << " " << y;
    }
    // The choices that are not floats are compared with ==. These are EXPECT checks, so one run
    // reports each difference and not just the first.
    EXPECT_EQ(a.State().ControlMode, b.State().ControlMode) << what;
    EXPECT_EQ(a.Options(), b.Options()) << what;
    EXPECT_EQ(a.MotorSwitchOn(), b.MotorSwitchOn()) << what;
    EXPECT_EQ(a.SpringLoadChecked(), b.SpringLoadChecked()) << what;
    EXPECT_EQ(a.GravityLoadChecked(), b.GravityLoadChecked()) << what;
    EXPECT_EQ(SetupChange(a), SetupChange(b)) << what;
}

using ChangePaths = UiTest;

// Every kind of change made through the window's own controls, written as a
// scenario, and prepared as a map cell: the same setup, bit for bit.
TEST_F(ChangePaths, WindowScenarioAndMapCellMakeTheSameSetup)
{
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    // One line step on each bar has to end at the gains the scenario writes out: 16, 1 and 1.
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    ClickScrollBar(Find<QScrollBar>(kKiBarName), QStyle::SC_ScrollBarSubLine);
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    // The bar counts in thousandths, so 1234 stands for the scenario's 1.234. That number has no
    // exact float, so the two paths must also round it alike.
    Find<QScrollBar>(kSetpointBarName)->setValue(1234);
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "0.5");
        Type(dialog, kMotorConstantFieldName, "1.25");
        ClickAccept(dialog);
    });
    // With the timer stopped, the angle and the velocity stay put while the remaining clicks are
    // handled; both are among the values compared below.
    form->live().Timer1().stop();
    // A keyboard shortcut reaches only the active window, so the form is activated before Ctrl+L.
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
    LoopOptionsWindow* loop = form->loopOptionsWindow();
    ASSERT_NE(loop, nullptr);
    QTest::mouseClick(loop->findChild<QCheckBox*>("Feedforward"), Qt::LeftButton);
    QTest::mouseClick(loop->findChild<QCheckBox*>("VoltageLimited"), Qt::LeftButton);
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(kMotorSwitchName), Qt::LeftButton);

    // The scenario must name what the clicks changed. The voltage limit is written as 12 although
    // the window only ticked a box, so the box alone has to give that limit.
    const ScenarioRead read = ReadScenario(R"({
        "motor": {"FrictionConstant": 0.5, "MotorConstant": 1.25},
        "springLoad": true, "gravityLoad": true,
        "gains": {"Proportional": 16, "Integral": 1, "Derivative": 1},
        "setpoint": 1.234, "mode": "onoff", "motorSwitch": "off",
        "loop": {"feedforward": true, "voltageLimit": 12}})",
                                           "same.json");
    ASSERT_TRUE(read.scenario) << read.error.toStdString();
    Session file(Session::Keeping::Bare);
    // The motion is passed in apart from the setup, so the session starts at the window's own
    // angle and velocity; otherwise those rows of the table would differ.
    file.Open({state.Angle, state.AngularVelocity}, read.scenario->setup, {});
    ExpectSameSetup(simulation, file.simulation(), "window and scenario");

    // The cell takes a step size instead of a setpoint: the distance still to go, worked out in
    // double. With a setpoint of 1.234 and an angle of 0 the step is 1.234.
    const double step = double{state.Setpoint} - state.Angle;
    const Simulation cell = PrepareExperiment(
        simulation, {state.ProportionalGain, state.IntegralGain, state.DerivativeGain}, step);
    Session atRest(Session::Keeping::Bare);
    // Undoes the subtraction to get the cell's starting angle, setpoint minus step, and starts at
    // rest with velocity 0, as the cell must.
    atRest.Open({static_cast<float>(double{state.Setpoint} - step), 0.0f}, read.scenario->setup,
                {});
    ExpectSameSetup(cell, atRest.simulation(), "map cell and scenario");
}

}  // namespace
}  // namespace pidmodel
