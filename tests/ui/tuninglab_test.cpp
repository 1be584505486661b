#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "tests/ui/uifixture.h"
#include "ui/gainmapview.h"
#include "ui/gainscrollbar.h"
#include "ui/trendwindow.h"
#include "ui/tuninglab.h"

namespace pidmodel {
namespace {

class TuningLabTest : public UiTest {
protected:
    TuningLab* Open()
    {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        TuningLab* lab = form->tuningLab();
        EXPECT_TRUE(lab != nullptr && lab->isVisible());
        if (lab != nullptr) {
            lab->WaitForMap();
        }
        return lab;
    }
};

TEST_F(TuningLabTest, ShowsThePolesAndFollowsTheSetpointWithGravity)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->Readouts().startsWith("Stable")) << lab->Readouts().toStdString();
    EXPECT_TRUE(lab->Readouts().contains("leaves out the sensor noise and the voltage limit"));
    QTest::mouseClick(Find<QCheckBox>("Check2"), Qt::LeftButton);  // gravity
    const QString level = lab->Readouts();
    Find<QScrollBar>("HScroll1")->setValue(1200);
    EXPECT_NE(lab->Readouts(), level);  // the poles move with the setpoint
    lab->WaitForMap();
    EXPECT_EQ(lab->map().Cells().size(), 51u * 51u);
}

// A step of 1 us asks the map for 250 million ticks a cell: it is cut to its
// budget and says so, and closing the lab or the program stops it at once.
TEST_F(TuningLabTest, MapKeepsToItsBudgetAndStopsWithTheLab)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    QTemporaryDir dir;
    QFile file(dir.filePath("fine.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"motor": {"IntegrationTime": 1e-6}})");
    file.close();
    ASSERT_TRUE(form->OpenScenario(file.fileName()));
    EXPECT_TRUE(lab->Readouts().contains("The map is cut short")) << lab->Readouts().toStdString();
    EXPECT_TRUE(lab->MapRunning());
    QElapsedTimer stopping;
    stopping.start();
    lab->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->MapRunning(); }, 5000));
    RecordProperty("ms_to_stop", std::to_string(stopping.elapsed()));
    lab->show();  // and again: the program closes with the map running
    stopping.restart();
    form.reset();
    EXPECT_LT(stopping.elapsed(), 5000);
}

// Kp 30, Kd 2 and a 3-tick delay: the loop is unstable through its complex
// dominant pair, which the verdict names; a stable loop gets the prediction
// of its own step response beside the lone pair's.
TEST_F(TuningLabTest, VerdictNamesTheDominantPairAndPredictsWithTheZeros)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->Readouts().contains("The linear loop's own step response"))
        << lab->Readouts().toStdString();
    simulation.SetGain(Gain::Proportional, 30);
    simulation.SetGain(Gain::Derivative, 2);
    LoopOptions delayed;
    delayed.sensorDelay = 3;
    simulation.SetLoopOptions(delayed);
    lab->Refresh();
    const QString verdict = lab->Readouts();
    EXPECT_TRUE(verdict.startsWith("Unstable")) << verdict.toStdString();
    EXPECT_TRUE(verdict.contains("complex and growing")) << verdict.toStdString();
    EXPECT_FALSE(verdict.contains("is real")) << verdict.toStdString();
}

TEST_F(TuningLabTest, ClickOnACellAppliesItsOwnGainsThroughTheScrollBars)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    GainMapView& map = lab->map();
    ASSERT_EQ(map.Cells().size(), 51u * 51u);
    // The cell of Kp 38 and Kd 12, found by its gains.
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, map.CellCentre(38, 12));
    EXPECT_EQ(state.ProportionalGain, 38.0f);
    EXPECT_EQ(state.DerivativeGain, 12.0f);
    EXPECT_EQ(Find<GainScrollBar>("VScroll1")->GainValue(), int(state.ProportionalGain));
    EXPECT_EQ(form->recorder().markers().back().label.rfind("K", 0), 0u);
    // Its predicted response waits on the trend as a ghost.
    ASSERT_NE(form->trendWindow(), nullptr);
    const auto& ghosts = form->trendWindow()->plot().Ghosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_TRUE(ghosts.back().label.startsWith("Predicted for the map cell"));
    EXPECT_EQ(ghosts.back().angles.size(), 250u);  // 10 s of 0.04 s
}

TEST_F(TuningLabTest, RelayProposesGainsOnlyWhereTheExperimentHoldsUp)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    lab->RunRelayTest();
    EXPECT_TRUE(lab->RelayText().contains("sensor delay")) << lab->RelayText().toStdString();
    EXPECT_EQ(lab->rules().rowCount(), 0);  // no gains from a chattering relay

    LoopOptions delayed;
    delayed.sensorDelay = 3;
    simulation.SetLoopOptions(delayed);
    lab->RunRelayTest();
    EXPECT_TRUE(lab->RelayText().contains("The poles give Ku")) << lab->RelayText().toStdString();
    ASSERT_EQ(lab->rules().rowCount(), 8);
    auto* apply = lab->rules().findChild<QPushButton*>("ApplyRule2");  // Ziegler-Nichols PID
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    const QStringList rounded = lab->rules().item(2, 2)->text().split(", ");
    ASSERT_GE(rounded.size(), 3);
    EXPECT_EQ(state.ProportionalGain, rounded[0].toFloat());
    EXPECT_EQ(state.IntegralGain, rounded[1].toFloat());
    EXPECT_EQ(state.DerivativeGain, rounded[2].section(' ', 0, 0).toFloat());
    EXPECT_EQ(Find<GainScrollBar>("VScroll1")->GainValue(), int(state.ProportionalGain));
}

TEST_F(TuningLabTest, RelayPlaysOnTheArmWithItsCyclesMarked)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    LoopOptions delayed;
    delayed.sensorDelay = 3;
    simulation.SetLoopOptions(delayed);
    auto* onArm = lab->findChild<QPushButton*>("ShowRelayOnArm");
    ASSERT_NE(onArm, nullptr);
    QTest::mouseClick(onArm, Qt::LeftButton);
    ASSERT_TRUE(simulation.Relay().has_value());
    for (int i = 0; i < 400; ++i) {
        form->tickCycle().Tick();
    }
    int cycles = 0;
    for (const TrendMarker& marker : form->recorder().markers()) {
        cycles += marker.label.rfind("Relay +, a ", 0) == 0;
    }
    EXPECT_GE(cycles, 2);
    const QString live = lab->findChild<QLabel*>("LiveRelay")->text();
    EXPECT_TRUE(live.contains("Ku = 4\u00B7d / (\u03C0\u00B7a) = 4\u00B79 / (\u03C0\u00B7"))
        << live.toStdString();
    QTest::mouseClick(onArm, Qt::LeftButton);
    EXPECT_FALSE(simulation.Relay().has_value());
    EXPECT_EQ(form->recorder().markers().back().label, "Relay test off");
}

}  // namespace
}  // namespace pidmodel
