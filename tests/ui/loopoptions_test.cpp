/*
 * Drives the loop options window through the main form and checks that the window and the
 * simulation hold the same options, whichever side changed first. Clicks and typed values travel
 * from the window into the simulation's options; a scenario file read by the form travels the
 * other way, into a window that is already open. Option changes and kicks are also followed
 * through the labels they leave on the recorder's markers.
 */
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>

#include "scenario/scenario.h"
#include "tests/ui/uifixture.h"
#include "ui/loopoptionswindow.h"

namespace pidmodel {
namespace {

class LoopOptionsTest : public UiTest {
protected:
    // Opens the window by Ctrl+L, as a user would, so the form must be active before the key is
    // sent. The checks in here don't stop the test and a null window can be returned, which is why
    // callers assert on the result before using it.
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
    // The newest marker's label, or an empty string when nothing is marked yet, so a comparison
    // fails plainly instead of reading past an empty list.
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
    // Ticking the box alone puts a limit of 12 in place; no value has been entered.
    EXPECT_EQ(*simulation.Options().voltageLimit, 12.0f);
    EXPECT_EQ(LastMarker(), "Loop options");
    // Setting the value is enough to reach the simulation; there is no separate step to apply it.
    window->findChild<QSpinBox*>("SensorDelay")->setValue(7);
    EXPECT_EQ(simulation.Options().sensorDelay, 7);
    for (int i = 0; i < 15; ++i) {  // past the merge window of markers
        form->live().Tick();
    }
    QTest::mouseClick(window->findChild<QPushButton*>("ResetToClassic"), Qt::LeftButton);
    // Reset has to undo both the limit and the delay of 7 set above, and the open window has to
    // follow, so its box is looked at too.
    EXPECT_TRUE(simulation.Options().Classic());
    EXPECT_EQ(LastMarker(), "Classic loop");
    EXPECT_FALSE(window->findChild<QCheckBox*>("VoltageLimited")->isChecked());
}

TEST_F(LoopOptionsTest, EveryOptionCarriesItsFormula)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The controls are of several classes, so each is looked up as a plain widget. A missing one
    // ends the test, while an empty tooltip is reported and the loop goes on.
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
    // Read before the key is sent, because the kick is checked as an exact difference from this
    // speed.
    const float before = state.AngularVelocity;
    QTest::keyClick(form.get(), Qt::Key_K);
    EXPECT_EQ(state.AngularVelocity, static_cast<float>(double{before} + 2.0));
    EXPECT_EQ(LastMarker(), "Kick +2 rad/s");
    QTest::keyClick(form.get(), Qt::Key_K, Qt::ShiftModifier);
    EXPECT_EQ(LastMarker(), "Kick -2 rad/s");
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    // The button must use the size now in the field: 0.5 gives "Kick +0.5 rad/s", not the 2 of the
    // keys.
    window->findChild<QDoubleSpinBox*>("KickSize")->setValue(0.5);
    QTest::mouseClick(window->findChild<QPushButton*>("KickForward"), Qt::LeftButton);
    EXPECT_EQ(LastMarker(), "Kick +0.5 rad/s");
}

TEST_F(LoopOptionsTest, AScenarioSetsTheOptionsTheWindowShows)
{
    // Opened before the scenario is loaded, so the checks show that a visible window is refreshed,
    // not merely filled when it opens.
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
    file.write(ScenarioJson({{}, change, {}, std::nullopt, std::nullopt, std::nullopt}));
    file.close();
    ASSERT_TRUE(form->OpenScenario(path));
    EXPECT_TRUE(window->findChild<QCheckBox*>("Noisy")->isChecked());
    EXPECT_EQ(window->findChild<QComboBox*>("AntiWindup")->currentIndex(), 1);
    EXPECT_EQ(window->Options(), simulation.Options());
}

// A derived time reads to the tick's precision: ten ticks of the single
// nearest 0.04 s are 0.4 s, not 0.39999998 s.
TEST_F(LoopOptionsTest, TheSensorDelayReadsInSecondsToTheTicksPrecision)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    const struct {
        int ticks;
        const char* shown;
    } cases[] = {{10, "= 0.4 s"}, {3, "= 0.12 s"}, {0, "= 0 s"}, {25, "= 1 s"}};
    // The options go straight to the window with a tick length of its own, so the simulation plays
    // no part. The single nearest 0.04 is slightly below it: 25 ticks come to about 0.99999998,
    // which must still read as 1.
    for (const auto& c : cases) {
        LoopOptions options;
        options.sensorDelay = c.ticks;
        window->ShowOptions(options, double{0.04f});
        EXPECT_EQ(window->findChild<QLabel*>("SensorDelaySeconds")->text(), c.shown) << c.ticks;
    }
}

// Values beyond what a spin box of fixed decimals could show: opened from a
// file, then one other option ticked on and off. Nothing the user did not
// touch changes, bit for bit; the noise generator goes on where it was.
TEST_F(LoopOptionsTest, TogglingOneOptionLeavesEveryOtherAsItWas)
{
    struct Hostile {
        const char* name;
        const char* loop;
    };
    // The seeds need more than 32 bits: 5000000000 is above 4294967296, and 9007199254740992 is
    // 2^53, up to which a double holds every whole number exactly.
    const Hostile rows[] = {
        {"below the old ranges",
         R"({"voltageLimit": 0.001, "derivativeFilter": 1000, "loadTorque": 0.0004,
             "antiWindup": "backCalculation", "backCalculationTime": 0.0004,
             "noise": {"sigma": 4e-5, "seed": 1099511627776}})"},
        {"beyond their decimals",
         R"({"voltageLimit": 3.456, "derivativeFilter": 0.0004,
             "noise": {"sigma": 0.0123456, "seed": 5000000000}})"},
        {"extremes", R"({"voltageLimit": 3e38, "loadTorque": -1e-30, "sensorDelay": 50,
                         "noise": {"sigma": 0, "seed": 9007199254740992}})"},
    };
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    QTemporaryDir dir;
    for (const Hostile& row : rows) {
        const QString path = dir.filePath("loop.json");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Wraps the row's object as the file's "loop" member. Every row rewrites the same file,
        // since opening it for writing empties it first.
        file.write(QByteArray("{\"loop\": ") + row.loop + "}");
        file.close();
        ASSERT_TRUE(form->OpenScenario(path)) << row.name;
        // Gives the noise a chance to draw before its count is noted; a count still at zero could
        // not reveal a restart.
        for (int i = 0; i < 5; ++i) {
            form->live().Tick();
        }
        const LoopOptions before = simulation.Options();
        const std::uint64_t draws = simulation.Loop().noiseDraws;
        auto* feedforward = window->findChild<QCheckBox*>("Feedforward");
        // The first click must turn feedforward on and the second off again, so the options should
        // equal the earlier copy in full. No tick runs in between, so the count of draws must not
        // move either.
        QTest::mouseClick(feedforward, Qt::LeftButton);
        EXPECT_TRUE(simulation.Options().feedforward) << row.name;
        QTest::mouseClick(feedforward, Qt::LeftButton);
        EXPECT_EQ(simulation.Options(), before) << row.name;
        EXPECT_EQ(simulation.Loop().noiseDraws, draws) << row.name << ": reseeded";
        EXPECT_EQ(window->Options(), before) << row.name << ": shown otherwise";
    }
}

// Each option the user edits in the window arrives alone, as typed.
TEST_F(LoopOptionsTest, AnEditedFieldSendsItsValueExactly)
{
    LoopOptionsWindow* window = Open();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QCheckBox*>("VoltageLimited"), Qt::LeftButton);
    // Looked up by the base class, which is enough for focus and keys and doesn't tie the test to
    // one kind of spin box.
    auto* limit = window->findChild<QAbstractSpinBox*>("VoltageLimit");
    ASSERT_NE(limit, nullptr);
    limit->setFocus();
    // Selects the old text so that the typing replaces it; otherwise the digits would be added to
    // what is there.
    QTest::keyClick(limit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(limit, "0.0015");
    QTest::keyClick(limit, Qt::Key_Return);
    ASSERT_TRUE(simulation.Options().voltageLimit.has_value());
    EXPECT_EQ(*simulation.Options().voltageLimit, 0.0015f);
    QTest::keyClick(limit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(limit, "-3");  // outside the range: refused, the value stays
    QTest::keyClick(limit, Qt::Key_Return);
    EXPECT_EQ(*simulation.Options().voltageLimit, 0.0015f);
}

}  // namespace
}  // namespace pidmodel
