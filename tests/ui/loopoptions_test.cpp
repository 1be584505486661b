#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>

#include "scenario/scenario.h"
#include "tests/ui/uifixture.h"
#include "ui/loopoptionswindow.h"

namespace pidmodel {
namespace {

class LoopOptionsTest : public UiTest {
protected:
    LoopOptionsWindow* Open()
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
        LoopOptionsWindow* window = form->loopOptionsWindow();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(window != nullptr && window->isVisible());
        return window;
    }
    std::string LastMarker() const
    {
        const auto& markers = form->recorder().markers();
        return markers.empty() ? std::string() : markers.back().label;
    }
};

TEST_F(LoopOptionsTest, ChangingAnOptionSetsItAndMarksTheTrend)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QCheckBox*>("VoltageLimited"), Qt::LeftButton);
    ASSERT_TRUE(simulation.Options().voltageLimit.has_value());
    EXPECT_EQ(*simulation.Options().voltageLimit, 12.0f);
    EXPECT_EQ(LastMarker(), "Loop options");
    window->findChild<QSpinBox*>("SensorDelay")->setValue(7);
    EXPECT_EQ(simulation.Options().sensorDelay, 7);
    for (int i = 0; i < 15; ++i) {  // past the merge window of markers
        form->tickCycle().Tick();
    }
    QTest::mouseClick(window->findChild<QPushButton*>("ResetToClassic"), Qt::LeftButton);
    EXPECT_TRUE(simulation.Options().Classic());
    EXPECT_EQ(LastMarker(), "Classic loop");
    EXPECT_FALSE(window->findChild<QCheckBox*>("VoltageLimited")->isChecked());
}

TEST_F(LoopOptionsTest, EveryOptionCarriesItsFormula)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    for (const char* name :
         {"VoltageLimit", "AntiWindup", "TrackingTime", "DerivativeSource", "DerivativeFilter",
          "Feedforward", "NoiseSigma", "SensorDelay", "LoadTorque", "KickSize"}) {
        auto* control = window->findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->toolTip().isEmpty()) << name;
    }
    EXPECT_TRUE(window->findChild<QWidget*>("Feedforward")->toolTip().contains("cos Setpoint"));
}

TEST_F(LoopOptionsTest, KeysKickTheArmBothWays)
{
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const float before = state.AngularVelocity;
    QTest::keyClick(form.get(), Qt::Key_K);
    EXPECT_EQ(state.AngularVelocity, static_cast<float>(double{before} + 2.0));
    EXPECT_EQ(LastMarker(), "Kick +2 rad/s");
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_EQ(LastMarker(), "Kick -2 rad/s");
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    window->findChild<QDoubleSpinBox*>("KickSize")->setValue(0.5);
    QTest::mouseClick(window->findChild<QPushButton*>("KickForward"), Qt::LeftButton);
    EXPECT_EQ(LastMarker(), "Kick +0.5 rad/s");
}

TEST_F(LoopOptionsTest, AScenarioSetsTheOptionsTheWindowShows)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    Change change;
    change.loop = LoopChange{};
    change.loop->noise = SensorNoise{0.02f, 9};
    change.loop->antiWindup = AntiWindup::Clamp;
    QTemporaryDir dir;
    const QString path = dir.filePath("loop.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ScenarioJson({{}, change, {}, std::nullopt}));
    file.close();
    ASSERT_TRUE(form->OpenScenario(path));
    EXPECT_TRUE(window->findChild<QCheckBox*>("Noisy")->isChecked());
    EXPECT_EQ(window->findChild<QComboBox*>("AntiWindup")->currentIndex(), 1);
    EXPECT_EQ(window->Options(), simulation.Options());
}

}  // namespace
}  // namespace pidmodel
