#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <complex>

#include "analysis/gainmap.h"
#include "analysis/locus.h"
#include "analysis/poles.h"
#include "tests/ui/uifixture.h"
#include "ui/gainscrollbar.h"
#include "ui/lab/frequencyview.h"
#include "ui/lab/gainmapview.h"
#include "ui/lab/polepane.h"
#include "ui/lab/tuneview.h"
#include "ui/lab/tuninglab.h"
#include "ui/lab/zplane.h"
#include "ui/trendwindow.h"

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
    // The lab on its map's tab, the map computed.
    TuningLab* OpenOnTheMap()
    {
        TuningLab* lab = Open();
        if (lab != nullptr) {
            lab->findChild<QTabWidget*>("LabViews")->setCurrentIndex(kMapTab);
            lab->WaitForMap();
        }
        return lab;
    }
    static constexpr int kMapTab = 1;
};

TEST_F(TuningLabTest, ShowsThePolesAndFollowsTheSetpointWithGravity)
{
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(lab->Readouts().startsWith("Stable")) << lab->Readouts().toStdString();
    EXPECT_TRUE(lab->Readouts().contains("leaves out the sensor noise and the voltage limit"));
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);  // gravity
    const QString level = lab->Readouts();
    Find<QScrollBar>(kSetpointBarName)->setValue(1200);
    EXPECT_NE(lab->Readouts(), level);  // the poles move with the setpoint
    lab->WaitForMap();
    EXPECT_EQ(lab->map().Cells().size(), 51u * 51u);
}

// The locus runs over the parameter chosen, each from its own range, and
// says where the loop's stability changes; a hidden motor offers none of
// its characteristics.
TEST_F(TuningLabTest, LocusRunsOverTheChosenParameterAndNamesItsCrossings)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    auto* parameter = lab->findChild<QComboBox*>("LocusParameter");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->count(), int(LocusParameters().size()));
    EXPECT_EQ(parameter->currentData().toString(), "Kp");
    // Kp 20 and no delay: stable over 0 to 50, and no crossing.
    EXPECT_TRUE(lab->poles().LocusText().contains("no branch crosses the unit circle"))
        << lab->poles().LocusText().toStdString();
    parameter->setCurrentIndex(parameter->findData("delay"));
    EXPECT_EQ(lab->findChild<QDoubleSpinBox*>("LocusTo")->value(), 10.0);
    const Locus locus =
        LocusOf(form->simulation(), *FindLocusParameter("delay"), 0.0, 10.0, kDefaultLocusPoints);
    ASSERT_FALSE(locus.crossings.empty());
    const QString text = lab->poles().LocusText();
    EXPECT_TRUE(
        text.contains(QString("becomes unstable at delay %1").arg(locus.crossings.front().value)))
        << text.toStdString();
    const auto& notes = lab->plane().chart().notes;
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const auto& n) { return n.crossing; }));
    lab->SetMotorHidden(true);
    EXPECT_EQ(parameter->findData("J"), -1);
    EXPECT_EQ(parameter->count(), int(LocusParameters().size()) - 4);
    EXPECT_EQ(parameter->currentData().toString(), "delay");
}

// The spring constant moves nothing while the spring's load is off, and the
// locus says so instead of an empty plot; checked, k moves the poles.
TEST_F(TuningLabTest, TheLocusOverKSaysTheSpringIsOff)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    auto* parameter = lab->findChild<QComboBox*>("LocusParameter");
    parameter->setCurrentIndex(parameter->findData("k"));
    EXPECT_TRUE(lab->poles().LocusText().contains("Spring Load is off"))
        << lab->poles().LocusText().toStdString();
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    QTest::qWait(200);  // the locus follows once a burst of changes ends
    EXPECT_FALSE(lab->poles().LocusText().contains("Spring Load is off"))
        << lab->poles().LocusText().toStdString();
}

// A change of the locus's own parameter moves the poles along the locus
// shown; once any other change has ended, or at once for a locus over
// another parameter, the locus is the setup's own: always the one a fresh
// computation gives.
TEST_F(TuningLabTest, TheLocusShownIsAlwaysTheSetupsOwn)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    const auto expectFresh = [&](const char* key, double from, double to) {
        lab->Refresh();
        const LocusFigures fresh =
            ComputeLocusFigures(form->simulation(), *FindLocusParameter(key), from, to);
        const auto& shown = lab->plane().chart().locus;
        const auto same = [&] {
            return shown.size() == fresh.points.size() &&
                   std::equal(shown.begin(), shown.end(), fresh.points.begin(),
                              [](const auto& a, const auto& b) {
                                  return a.z == b.z && a.value == b.value;
                              });
        };
        // Once the setup has stopped changing, without being asked.
        EXPECT_TRUE(QTest::qWaitFor(same, 5000)) << key;
        EXPECT_EQ(lab->poles().LocusText(), fresh.text) << key;
        const auto poles = LoopPoles(form->simulation()).value_or(std::vector<Pole>{});
        ASSERT_EQ(lab->plane().chart().poles.size(), poles.size());
        for (std::size_t i = 0; i < poles.size(); ++i) {
            EXPECT_EQ(lab->plane().chart().poles[i].z, poles[i].z) << key << " pole " << i;
        }
    };
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    expectFresh("Kp", 0.0, 50.0);
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    expectFresh("Kp", 0.0, 50.0);
    auto* parameter = lab->findChild<QComboBox*>("LocusParameter");
    parameter->setCurrentIndex(parameter->findData("Kd"));
    expectFresh("Kd", 0.0, 50.0);
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    expectFresh("Kd", 0.0, 50.0);
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    expectFresh("Kd", 0.0, 50.0);
}

// A burst of changes beside the locus's parameter (Kd held, with the Kp
// locus) moves the poles at each change and the locus once, when it ends.
TEST_F(TuningLabTest, TheLocusFollowsABurstOfOtherChangesOnceItEnds)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    const auto dots = [&] {
        std::vector<std::complex<double>> z;
        for (const auto& dot : lab->plane().chart().locus) {
            z.push_back(dot.z);
        }
        return z;
    };
    const auto before = dots();
    auto* bar = Find<QScrollBar>(kKdBarName);
    for (int i = 0; i < 3; ++i) {
        const auto poles = lab->plane().chart().poles;
        QTest::keyClick(bar, Qt::Key_Up);
        lab->Refresh();
        EXPECT_NE(lab->plane().chart().poles.front().z, poles.front().z) << "change " << i;
        EXPECT_EQ(dots(), before) << "change " << i;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return dots() != before; }, 5000));
    const LocusFigures fresh =
        ComputeLocusFigures(form->simulation(), *FindLocusParameter("Kp"), 0.0, 50.0);
    std::vector<std::complex<double>> expected;
    for (const auto& dot : fresh.points) {
        expected.push_back(dot.z);
    }
    EXPECT_EQ(dots(), expected);
}

// The plane keeps its picture of what does not move with the poles and
// draws the poles over it: what shows is the plane drawn whole, before and
// after the poles move.
TEST_F(TuningLabTest, ThePlaneShownIsThePlaneDrawnWhole)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    ZPlane& plane = lab->plane();
    const auto expectWhole = [&] {
        const QImage shown = plane.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage whole(shown.size(), QImage::Format_RGB32);
        whole.setDevicePixelRatio(plane.devicePixelRatioF());
        whole.fill(plane.palette().color(plane.backgroundRole()));
        QPainter painter(&whole);
        plane.chart().Paint(painter, plane.rect());
        painter.end();
        EXPECT_TRUE(shown == whole);
    };
    expectWhole();
    const auto before = plane.chart().poles;
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    lab->Refresh();
    ASSERT_NE(plane.chart().poles.front().z, before.front().z);
    expectWhole();
}

// Dragging a pole of the Kp locus along its branch sets Kp there, through
// the bar's own change: the whole value nearest the locus's, which the
// readouts say.
TEST_F(TuningLabTest, DraggingAPoleAlongItsBranchSetsTheGain)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    ZPlane& plane = lab->plane();
    const auto& locus = plane.chart().locus;
    // Dots of the dominant branch's upper half, at two values well apart.
    const auto dotNear = [&](double value) {
        return *std::min_element(locus.begin(), locus.end(), [&](const auto& a, const auto& b) {
            const auto score = [&](const auto& d) {
                return std::abs(d.value - value) + (d.z.imag() > 0.0 ? 0.0 : 100.0) - std::abs(d.z);
            };
            return score(a) < score(b);
        });
    };
    const auto from = dotNear(10.0);
    const auto to = dotNear(35.0);
    const QPoint press = plane.chart().PixelOf(from, plane.rect()).toPoint();
    const QPoint release = plane.chart().PixelOf(to, plane.rect()).toPoint();
    ASSERT_TRUE(plane.chart().DotAt(press, plane.rect()));
    QTest::mousePress(&plane, Qt::LeftButton, Qt::NoModifier, press);
    QMouseEvent move(QEvent::MouseMove, QPointF(release), plane.mapToGlobal(QPointF(release)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&plane, &move);
    QTest::mouseRelease(&plane, Qt::LeftButton, Qt::NoModifier, release);
    const auto reached = plane.chart().DotAt(release, plane.rect());
    ASSERT_TRUE(reached);
    EXPECT_EQ(state.ProportionalGain, float(std::round(reached->value)));
    EXPECT_EQ(Find<QLabel>(kKpReadoutName)->text(), QString::number(std::round(reached->value)));
    EXPECT_TRUE(lab->poles().Readouts().contains("Dragged: Kp set to"))
        << lab->poles().Readouts().toStdString();
}

// Beyond the delays a frame holds, the frequency view and the locus are
// computed in the background: the lab says so at once, shows the same
// figures as a computation on the spot once done, and drops a result older
// than the latest setup.
TEST_F(TuningLabTest, LongDelaysAreComputedInTheBackgroundAndStaleResultsDropped)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    lab->findChild<QTabWidget*>("LabViews")->setCurrentIndex(0);  // the frequency view
    lab->WaitForMap();
    const auto delay = [&](int ticks) {
        Change change;
        change.loop = LoopChange{};
        change.loop->sensorDelay = ticks;
        form->live().Apply(change);
        lab->Refresh();
    };
    delay(kLongestDelayInFrame + 10);
    // Once the setup has stopped changing for a moment.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return lab->poles().LocusText().contains("in the background"); }, 5000))
        << lab->poles().LocusText().toStdString();
    delay(kLongestDelayInFrame + 5);  // before the first one's result is in
    lab->WaitForMap();
    const FrequencyFigures expected = ComputeFrequency(form->simulation());
    EXPECT_EQ(lab->frequency().Readouts(), expected.readouts);
    EXPECT_EQ(lab->frequency().bode().rows.size(), expected.bode.rows.size());
    const LocusFigures locus =
        ComputeLocusFigures(form->simulation(), *FindLocusParameter("Kp"), 0.0, 50.0);
    EXPECT_EQ(lab->poles().LocusText(), locus.text);
    EXPECT_EQ(lab->plane().chart().locus.size(), locus.points.size());
}

// A step of 1 us asks the map for 250 million ticks a cell: it is cut to its
// budget and says so, and closing the lab or the program stops it at once.
TEST_F(TuningLabTest, MapKeepsToItsBudgetAndStopsWithTheLab)
{
    TuningLab* lab = OpenOnTheMap();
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
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    GainMapView& map = lab->map();
    ASSERT_EQ(map.Cells().size(), 51u * 51u);
    // The cell of Kp 38 and Kd 12, found by its gains.
    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, map.CellCentre(38, 12));
    EXPECT_EQ(state.ProportionalGain, 38.0f);
    EXPECT_EQ(state.DerivativeGain, 12.0f);
    EXPECT_EQ(Find<GainScrollBar>(kKpBarName)->GainValue(), int(state.ProportionalGain));
    EXPECT_EQ(form->recorder().markers().back().label.rfind("K", 0), 0u);
    // Its predicted response waits on the trend as a ghost.
    ASSERT_NE(form->trendWindow(), nullptr);
    const auto& ghosts = form->trendWindow()->plot().Ghosts();
    ASSERT_EQ(ghosts.size(), 1u);
    EXPECT_TRUE(ghosts.back().label.startsWith("Predicted for the map cell"));
    EXPECT_EQ(ghosts.back().trace.angles.size(), 250u);  // 10 s of 0.04 s
}

// The Tune view searches with the goals its rows set; a click on the best
// design's dot applies its gains and puts its predicted step on the trend.
// The slider runs along the front: each arrow key applies the next design
// as a click on its dot would, rings it and draws its step; its ends say
// which is which; without a front it is disabled, saying why.
TEST_F(TuningLabTest, FrontSliderAppliesEachDesignAlongTheFront)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    TuneView& tune = lab->tune();
    lab->findChild<QComboBox*>("TuneAxes")->setCurrentIndex(1);  // Kp and Kd
    QTest::mouseClick(lab->findChild<QPushButton*>("TuneSearch"), Qt::LeftButton);
    tune.WaitForSearch();
    const std::vector<DesignPoint> front = tune.chart().Chart().front;
    ASSERT_GE(front.size(), 2u);
    QSlider& slider = tune.frontSlider();
    ASSERT_TRUE(slider.isEnabled());
    EXPECT_EQ(slider.maximum(), int(front.size()) - 1);
    // Settling time against effort: one end is faster, the other costs less.
    EXPECT_EQ(lab->findChild<QLabel*>("FrontSliderStart")->text(), "faster \u2190");
    EXPECT_TRUE(lab->findChild<QLabel*>("FrontSliderEnd")->text().contains("least Effort"))
        << lab->findChild<QLabel*>("FrontSliderEnd")->text().toStdString();
    for (int step = 1; step < std::min<int>(4, int(front.size())); ++step) {
        QTest::keyClick(&slider, Qt::Key_Right);
        const std::array<int, 3> applied = {int(state.ProportionalGain), int(state.IntegralGain),
                                            int(state.DerivativeGain)};
        EXPECT_EQ(applied, front[std::size_t(step)].gains) << step;
        EXPECT_EQ(tune.chart().Chart().selected, front[std::size_t(step)].gains);
        EXPECT_FALSE(tune.chart().Chart().selectedStep.empty());
        EXPECT_TRUE(tune.FrontText().contains(
            QString("design %1 of %2 along the front").arg(step + 1).arg(front.size())));
    }
    // Goals no design meets: no front, and the slider says so.
    tune.AddGoal({"settlingTime_s", 0.001, false});
    QTest::mouseClick(lab->findChild<QPushButton*>("TuneSearch"), Qt::LeftButton);
    tune.WaitForSearch();
    ASSERT_TRUE(tune.chart().Chart().front.empty());
    EXPECT_FALSE(slider.isEnabled());
    EXPECT_TRUE(tune.FrontText().contains("No design meets the goals: no front to slide along"))
        << tune.FrontText().toStdString();
}

TEST_F(TuningLabTest, TuneFindsTheDesignsOfItsGoalsAndAClickAppliesOne)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    TuneView& tune = lab->tune();
    lab->findChild<QComboBox*>("TuneAxes")->setCurrentIndex(1);  // Kp and Kd
    tune.AddGoal({"peakVoltage_V", 150.0, false});
    QTest::mouseClick(lab->findChild<QPushButton*>("TuneSearch"), Qt::LeftButton);
    tune.WaitForSearch();
    const TuneChart& chart = tune.chart().Chart();
    ASSERT_FALSE(chart.designs.empty());
    ASSERT_TRUE(chart.best);
    for (const DesignPoint& design : chart.designs) {
        ASSERT_EQ(design.gains[1], 0);  // Ki stays as the scroll bar holds it
    }
    const QString count =
        QString("%1 of 2\u2009601 designs meet the goals").arg(chart.designs.size());
    EXPECT_TRUE(tune.ResultText().startsWith(count)) << tune.ResultText().toStdString();
    // The same search from the command line's settings finds the same
    // designs, on the motor as it is driven: saturating at its DC voltage.
    const QCheckBox* limit = lab->findChild<QCheckBox*>("TuneLimitVoltage");
    ASSERT_NE(limit, nullptr);
    EXPECT_TRUE(limit->isChecked());
    EXPECT_EQ(limit->text(), "Limit the voltage to the DC voltage (9 V)");
    TuneSettings settings;
    settings.free = {true, false, true};
    settings.goals = {{"overshoot_pct", 10.0, false},
                      {"settlingTime_s", 2.5, false},
                      {"peakVoltage_V", 150.0, false}};
    Simulation driven = simulation;
    ApplyChange(driven, VoltageLimitChange(9.0f));
    const TuneResult expected = Tune(driven, settings);
    EXPECT_EQ(chart.designs.size(), expected.feasible);
    EXPECT_EQ(chart.best, expected.best);
    const auto best = std::find_if(chart.designs.begin(), chart.designs.end(),
                                   [&](const DesignPoint& d) { return d.gains == *chart.best; });
    const auto dot = chart.DotOf(*best, tune.chart().rect());
    ASSERT_TRUE(dot);
    QTest::mouseClick(&tune.chart(), Qt::LeftButton, Qt::NoModifier, dot->toPoint());
    const std::array<int, 3> applied = {int(state.ProportionalGain), int(state.IntegralGain),
                                        int(state.DerivativeGain)};
    const auto chosen = chart.DesignAt(dot->toPoint(), tune.chart().rect());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(applied, *chosen);
    EXPECT_EQ(simulation.Options().voltageLimit, std::optional<float>(9.0f));  // what it ran
    EXPECT_FALSE(tune.ResultText().contains("search again")) << tune.ResultText().toStdString();
    // The Drive row stays, and says the loop limits the voltage already.
    lab->Refresh();
    EXPECT_TRUE(limit->isVisibleTo(&tune));
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_EQ(limit->text(), "The loop limits the voltage already (9 V)");
    const auto& ghosts = form->trendWindow()->plot().Ghosts();
    ASSERT_FALSE(ghosts.empty());
    EXPECT_TRUE(ghosts.back().label.startsWith("Predicted for the tuned design"));
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);  // gravity
    EXPECT_TRUE(tune.ResultText().contains("search again")) << tune.ResultText().toStdString();
}

// Tab leaves the goals table: from its first editor, Tab reaches the
// buttons beside it and the search, and no key traps it among the editors.
TEST_F(TuningLabTest, TabLeavesTheGoalsTable)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    lab->findChild<QTabWidget*>("LabViews")->setCurrentWidget(&lab->tune());
    auto* first = lab->findChild<QWidget*>("TuneGoalFigure0");
    ASSERT_NE(first, nullptr);
    lab->activateWindow();
    first->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        reached << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (const char* name : {"AddTuneGoal", "RemoveTuneGoal", "TuneSearch"}) {
        EXPECT_TRUE(reached.contains(name))
            << name << " never reached: " << reached.join(", ").toStdString();
    }
}

// The lab computes only the tab on screen: while the frequency view shows,
// changes start no map; the map's tab, once shown, computes it for the
// setup as it is then.
TEST_F(TuningLabTest, OnlyTheTabOnScreenComputes)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    EXPECT_FALSE(lab->MapRunning());
    EXPECT_TRUE(lab->map().Cells().empty());
    for (int i = 0; i < 3; ++i) {
        ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
        EXPECT_FALSE(lab->MapRunning());
    }
    lab->findChild<QTabWidget*>("LabViews")->setCurrentIndex(kMapTab);
    EXPECT_TRUE(lab->MapRunning());
    lab->WaitForMap();
    EXPECT_EQ(lab->map().Cells().size(), 51u * 51u);
    // Hidden again, the map waits; the frequency view, shown, catches up.
    lab->findChild<QTabWidget*>("LabViews")->setCurrentIndex(0);
    const QString before = lab->frequency().Readouts();
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    EXPECT_FALSE(lab->MapRunning());
    lab->WaitForMap();
    EXPECT_NE(lab->frequency().Readouts(), before);
}

// In on/off control no controller acts: the lab's views say there is no
// loop, and no map of gains that do nothing is computed.
TEST_F(TuningLabTest, OnOffControlHasNoLoopAndNoMap)
{
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);  // on/off control
    lab->Refresh();
    lab->WaitForMap();
    EXPECT_TRUE(lab->map().Note().startsWith("No loop in on/off control"))
        << lab->map().Note().toStdString();
    EXPECT_TRUE(lab->findChild<QLabel*>("PoleReadouts")->text().contains("no loop in on/off"))
        << lab->findChild<QLabel*>("PoleReadouts")->text().toStdString();
    QTest::mouseClick(Find<QRadioButton>(kFeedbackOptionName), Qt::LeftButton);  // back to feedback
    lab->Refresh();
    lab->WaitForMap();
    EXPECT_TRUE(lab->map().Note().isEmpty());
    EXPECT_EQ(lab->map().Cells().size(), 51u * 51u);
}

// On the map's tab a burst of changes (a held key) computes the map once it
// ends, of the setup it ends in.
TEST_F(TuningLabTest, TheMapFollowsABurstOfChangesOnceItEnds)
{
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->map().Cells().size(), 51u * 51u);
    // The map runs over Kp and Kd, with Ki as the setup has it.
    const int before = lab->map().Cells().front().gains[1];
    auto* bar = Find<QScrollBar>(kKiBarName);
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(bar, Qt::Key_Up);
        lab->Refresh();
        EXPECT_TRUE(lab->MapRunning()) << "change " << i;
    }
    ASSERT_NE(state.IntegralGain, float(before));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->MapRunning(); }, 20000));
    ASSERT_EQ(lab->map().Cells().size(), 51u * 51u);
    EXPECT_EQ(lab->map().Cells().front().gains[1], int(state.IntegralGain));
}

// The map by keyboard alone: the arrows move a cell cursor from the gains
// in force, its cell read in words, and Enter applies its gains.
TEST_F(TuningLabTest, TheMapIsReadAndAppliedByKeyboard)
{
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->map().Cells().size(), 51u * 51u);
    GainMapView& map = lab->map();
    EXPECT_EQ(map.Cursor(), -1);
    QTest::keyClick(&map, Qt::Key_Right);  // the first key places it on the gains in force
    ASSERT_GE(map.Cursor(), 0);
    EXPECT_EQ(map.Cells()[std::size_t(map.Cursor())].gains,
              (std::array<int, 3>{int(state.ProportionalGain), int(state.IntegralGain),
                                  int(state.DerivativeGain)}));
    QTest::keyClick(&map, Qt::Key_Right);
    QTest::keyClick(&map, Qt::Key_Right);
    QTest::keyClick(&map, Qt::Key_Up);
    const std::array<int, 3> chosen = map.Cells()[std::size_t(map.Cursor())].gains;
    EXPECT_EQ(chosen[0], int(state.ProportionalGain) + 2);
    EXPECT_EQ(chosen[2], int(state.DerivativeGain) + 1);
    const QString said =
        QAccessible::queryAccessibleInterface(&map)->text(QAccessible::Description);
    EXPECT_TRUE(said.startsWith(
        QString("Kp %1, Ki %2, Kd %3: ").arg(chosen[0]).arg(chosen[1]).arg(chosen[2])))
        << said.toStdString();
    QTest::keyClick(&map, Qt::Key_Return);
    EXPECT_EQ(state.ProportionalGain, float(chosen[0]));
    EXPECT_EQ(state.DerivativeGain, float(chosen[2]));
}

// The map does not depend on the gains of its axes, only on the rest of the
// setup: a change of one moves the current cell over the map a fresh
// computation gives; a change of the third gain gives another map.
TEST_F(TuningLabTest, AnAxisGainMovesTheCurrentCellOverTheSameMap)
{
    TuningLab* lab = OpenOnTheMap();
    ASSERT_NE(lab, nullptr);
    const auto expectFresh = [&](const char* what) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lab->MapRunning(); }, 20000)) << what;
        const MapSettings settings;  // the pane's own until changed
        const std::vector<MapCell> fresh = ComputeMap(form->simulation(), settings);
        const auto& shown = lab->map().Cells();
        ASSERT_EQ(shown.size(), fresh.size()) << what;
        EXPECT_TRUE(std::equal(shown.begin(), shown.end(), fresh.begin(),
                               [](const MapCell& a, const MapCell& b) {
                                   return a.gains == b.gains && a.outcome == b.outcome &&
                                          a.metrics.has_value() == b.metrics.has_value() &&
                                          (!a.metrics ||
                                           a.metrics->settlingTime == b.metrics->settlingTime);
                               }))
            << what;
        EXPECT_EQ(lab->map().Stable(), StableCells(form->simulation(), settings.axes)) << what;
        const ModelState& s = form->simulation().State();
        const std::array<int, 3> now{int(s.ProportionalGain), int(s.IntegralGain),
                                     int(s.DerivativeGain)};
        EXPECT_EQ(lab->map().Current(), now) << what;
    };
    ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    lab->Refresh();
    expectFresh("Kp, an axis");
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    lab->Refresh();
    expectFresh("Kd, an axis");
    ClickScrollBar(Find<QScrollBar>(kKiBarName), QStyle::SC_ScrollBarSubLine);
    lab->Refresh();
    expectFresh("Ki, the third gain");
}

TEST_F(TuningLabTest, RelayProposesGainsOnlyWhereTheExperimentHoldsUp)
{
    TuningLab* lab = Open();
    ASSERT_NE(lab, nullptr);
    lab->RunRelayTest();
    EXPECT_TRUE(lab->RelayText().contains("sensor delay")) << lab->RelayText().toStdString();
    EXPECT_EQ(lab->RuleCount(), 0);  // no gains from a chattering relay

    LoopOptions delayed;
    delayed.sensorDelay = 3;
    simulation.SetLoopOptions(delayed);
    lab->RunRelayTest();
    EXPECT_TRUE(lab->RelayText().contains("the poles give Ku")) << lab->RelayText().toStdString();
    EXPECT_TRUE(lab->RelayText().contains("the relay's point lies"))
        << lab->RelayText().toStdString();
    ASSERT_EQ(lab->RuleCount(), 8);
    // A rule whose exact gains the poles call unstable, rounded to a design
    // with Ms above 2, says both in words (here Ziegler-Nichols PI).
    int barely = 0;
    for (int row = 0; row < lab->RuleCount(); ++row) {
        const QStringList exact = lab->RuleText(row, 1).split(", ");
        ASSERT_EQ(exact.size(), 3);
        Simulation rule = simulation;
        for (int g = 0; g < 3; ++g) {
            rule.SetExactGain(Gain(g), exact[g].toDouble());
        }
        const auto poles = LoopPoles(rule);
        const bool exactUnstable = !poles || !Stable(*poles);
        const QString robustness = lab->RuleText(row, 5);
        const bool fragile = robustness.contains("Ms above 2");
        const auto* button = lab->findChild<QPushButton*>(QString("ApplyRule%1").arg(row));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(robustness.contains("the exact rule is unstable"), exactUnstable && fragile)
            << robustness.toStdString();
        if (exactUnstable && fragile) {
            EXPECT_EQ(button->text(), "Apply (barely stable)");
            ++barely;
        }
    }
    EXPECT_GT(barely, 0);
    auto* apply = lab->findChild<QPushButton*>("ApplyRule2");  // Ziegler-Nichols PID
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);
    const QStringList rounded = lab->RuleText(2, 2).split(", ");
    ASSERT_GE(rounded.size(), 3);
    EXPECT_EQ(state.ProportionalGain, rounded[0].toFloat());
    EXPECT_EQ(state.IntegralGain, rounded[1].toFloat());
    EXPECT_EQ(state.DerivativeGain, rounded[2].section(' ', 0, 0).toFloat());
    EXPECT_EQ(Find<GainScrollBar>(kKpBarName)->GainValue(), int(state.ProportionalGain));
    // Another plant: the result says it is stale, and its rules apply no more.
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);  // gravity
    lab->Refresh();
    EXPECT_TRUE(lab->RelayText().contains("The setup has changed since"))
        << lab->RelayText().toStdString();
    EXPECT_FALSE(apply->isEnabled());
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
        form->live().Tick();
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
