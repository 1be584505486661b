#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStorageInfo>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/change.h"
#include "core/controller.h"
#include "core/numbertext.h"
#include "core/plant.h"
#include "core/stepmetrics.h"
#include "display/runcomparison.h"

#include "tests/support/imagecompare.h"
#include "tests/ui/uifixture.h"
#include "ui/gainscrollbar.h"
#include "ui/runcomparisonwindow.h"
#include "ui/savedialog.h"
#include "ui/trendplot.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

using TrendTest = UiTest;

// Copies the labels out in the recorder's own order, so that one comparison with an expected list
// checks wording, order and count together. A missing, extra or misplaced marker fails it.
std::vector<std::string> MarkerLabels(const TrendRecorder& recorder)
{
    std::vector<std::string> labels;
    for (const TrendMarker& marker : recorder.markers()) {
        labels.push_back(marker.label);
    }
    return labels;
}

TEST_F(TrendTest, EveryTickThatRunsAppendsOneSample)
{
    const TrendRecorder& recorder = form->recorder();
    ASSERT_EQ(recorder.size(), 0u);
    for (int i = 0; i < 3; ++i) {
        form->live().Tick();
    }
    ASSERT_EQ(recorder.size(), 3u);
    EXPECT_EQ(recorder[2].Angle, state.Angle);
    EXPECT_EQ(recorder[2].AppliedVoltage, state.AppliedVoltage);
    // The step is widened to double before the multiplication. Multiplying in float would round
    // the product, and the exact comparison with the recorded double could then fail.
    EXPECT_EQ(recorder[2].time, 3 * double{state.IntegrationTime});

    state.InertialMoment = 0.0f;  // a failing tick records nothing
    form->live().Tick();
    EXPECT_EQ(recorder.size(), 3u);
    // The failing tick raises this message. It is found by object name and accepted, so the test
    // doesn't end with the message still open.
    form->findChild<QMessageBox*>("FaultMessage")->accept();
}

TEST_F(TrendTest, NothingIsRecordedWhileTheDialogFreezesTheSimulation)
{
    RunTimer();  // running, as the program runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->recorder().size() >= 2; }, 5000));
    WithDialog([&](MotorPropertiesDialog& dialog) {
        const std::size_t before = form->recorder().size();
        // Five timer intervals would add several samples if the simulation were still running, so
        // an unchanged size shows that it is held while the dialog is open. The size is read
        // inside the callback because ticks may still come before the dialog appears.
        QTest::qWait(5 * LiveSession::kIntervalMs);
        EXPECT_EQ(form->recorder().size(), before);
        dialog.close();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->recorder().size() >= 4; }, 5000));
}

TEST_F(TrendTest, RecordingLeavesTheModelAsItWas)
{
    // A second model that no form or recorder touches, stepped beside the form's own. Plant first,
    // then controller, is the order that must match a live tick. The results are compared exactly,
    // so a recorder that changed even the last bit of the state would be caught.
    ModelState alone{};
    StartUp(alone);
    for (int i = 0; i < 50; ++i) {
        form->live().Tick();
        StepPlant(alone);
        ComputeControl(alone);
    }
    EXPECT_EQ(state.Angle, alone.Angle);
    EXPECT_EQ(state.AppliedVoltage, alone.AppliedVoltage);
    EXPECT_EQ(state.IntegralTerm, alone.IntegralTerm);
}

TEST_F(TrendTest, EachKindOfEventLeavesAMarker)
{
    // Markers close together in time can merge, so the actions are spaced out: 15 ticks of 0.04 s
    // put 0.6 s between one action and the next.
    const auto tick = [&] {
        for (int i = 0; i < 15; ++i) {  // past the merge window
            form->live().Tick();
        }
    };
    ClickScrollBar(Find<QScrollBar>(kKiBarName), QStyle::SC_ScrollBarSubLine);
    tick();
    ClickScrollBar(Find<QScrollBar>(kSetpointBarName), QStyle::SC_ScrollBarAddLine);
    tick();
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    tick();
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    tick();
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    tick();
    QTest::mouseClick(Find<QPushButton>(kMotorSwitchName), Qt::LeftButton);
    tick();
    // Accepting the dialog is enough to leave the "Motor properties" marker; no value is edited
    // here.
    WithDialog([&](MotorPropertiesDialog& dialog) { ClickAccept(dialog); });
    form->live().Timer1().stop();
    const std::vector<std::string> expected = {
        "Ki 1",           "Setpoint 0.001", "Spring on",       "Gravity on",
        "On/off control", "Motor off",      "Motor properties"};
    EXPECT_EQ(MarkerLabels(form->recorder()), expected);
}

// No tick runs between the clicks, so all five fall at the same model time. The four on the Kp bar
// merge into one marker with the final value, while the click on the Kd bar gets its own. Merging
// therefore goes by control and not by time alone.
TEST_F(TrendTest, ARunOfClicksOnOneBarGivesOneMarker)
{
    for (int i = 0; i < 4; ++i) {
        ClickScrollBar(Find<QScrollBar>(kKpBarName), QStyle::SC_ScrollBarSubLine);
    }
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    const std::vector<std::string> expected = {"Kp 19", "Kd 1"};
    EXPECT_EQ(MarkerLabels(form->recorder()), expected);
}

// A step's angles read as a person writes them: an arm resting a fraction of
// a microradian below 0 steps from 0, not from "-1.338e-07".
TEST_F(TrendTest, AStepFromATinyAngleReadsFromZero)
{
    Find<QScrollBar>(kSetpointBarName)->setValue(0);
    state.Angle = -1.338e-7f;
    state.AngularVelocity = 0.0f;
    // This tick records the tiny resting angle before the setpoint moves, so that the step has it
    // as its starting point. The bar counts milliradians: 1000 below is the "1 rad" expected in
    // the text.
    form->live().Tick();
    Find<QScrollBar>(kSetpointBarName)->setValue(1000);
    for (int i = 0; i < 50; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->MetricsText().contains("Step from 0 to 1 rad"))
        << trend->MetricsText().toStdString();
}

TEST_F(TrendTest, WindowOpensWithTheRecentPastAndTheStepMetrics)
{
    // 100 ticks before the step and 250 after it make 350 samples, or 14 s. That fits in the 30 s
    // the window opens with, so the view starts at sample 0. The upper end of SamplesInView is one
    // past the last sample, hence 350 and not 349.
    for (int i = 0; i < 100; ++i) {
        form->live().Tick();
    }
    Find<QScrollBar>(kSetpointBarName)->setValue(1000);
    for (int i = 0; i < 250; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    ASSERT_NE(trend, nullptr);
    EXPECT_TRUE(trend->isVisible());
    EXPECT_TRUE(trend->isWindow());
    EXPECT_EQ(trend->plot().Span(), 30.0);
    const auto [first, last] = trend->plot().SamplesInView();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 350u);
    EXPECT_TRUE(trend->MetricsText().contains("Step from")) << trend->MetricsText().toStdString();
    EXPECT_TRUE(trend->MetricsText().contains("overshoot"));

    trend->findChild<QComboBox*>("Span")->setCurrentIndex(0);
    EXPECT_EQ(trend->plot().Span(), 10.0);
    // With 350 samples and the last 250 in view, the first one is near index 100. The tolerance of
    // 1 allows for the sample that lies right at the edge of the view.
    EXPECT_NEAR(double(trend->plot().SamplesInView().first), 350 - 250, 1);  // 10 s of 0.04 s
    // The longest span is the recording's ten minutes.
    auto* spans = trend->findChild<QComboBox*>("Span");
    spans->setCurrentIndex(spans->count() - 1);
    EXPECT_EQ(spans->currentText(), "10 min");
    EXPECT_EQ(trend->plot().Span(), 600.0);
    EXPECT_EQ(trend->plot().SamplesInView().first, 0u);
    spans->setCurrentIndex(0);

    trend->close();  // closing the window does not stop the recording
    form->live().Tick();
    EXPECT_EQ(form->recorder().size(), 351u);
}

// In feedback control nothing holds the voltage to the DC voltage unless a
// limit is set: the trend says so once, the first time it passes.
TEST_F(TrendTest, SaysOnceWhenTheFeedbackVoltagePassesTheDcVoltage)
{
    // Each case is a Change applied from start-up and whether a note is expected. The limited case
    // sets 12 V, above the 9 V DC voltage: having a limit at all is enough to keep the note away,
    // whatever its value. The lambdas are called on the spot, as a nested optional member is
    // easier to fill in by statements than in an initializer.
    const struct {
        const char* name;
        Change setup;
        bool noted;
    } cases[] = {
        {"classic feedback", {}, true},
        {"a limit above the DC voltage",
         [] {
             Change c;
             c.loop = LoopChange{};
             c.loop->voltageLimit = std::optional(12.0f);
             return c;
         }(),
         false},
        {"on/off control",
         [] {
             Change c;
             c.mode = ControlMode::OnOff;
             return c;
         }(),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
        TrendWindow* trend = form->trendWindow();
        // Opening anew puts the model back at start-up, so the cases don't affect each other
        // though they share one form and window.
        form->live().Open({}, c.setup, {});  // from start-up: 1 rad off the setpoint
        form->live().Tick();
        // The first tick already passes the DC voltage in the classic case, so its voltage and its
        // time, 0.04 s, are what the note must quote. The 50 ticks that follow must not replace
        // them with later values.
        const float first = state.AppliedVoltage;
        for (int i = 0; i < 50; ++i) {
            form->live().Tick();
        }
        const QString note = trend->VoltageNote();
        EXPECT_EQ(!note.isEmpty(), c.noted) << note.toStdString();
        if (c.noted) {
            EXPECT_TRUE(note.contains(QString("At 0.04 s the controller applied %1 V, beyond the "
                                              "DC Voltage of 9 V")
                                          .arg(first, 0, 'g', 4)))
                << note.toStdString();
            EXPECT_TRUE(note.contains("not limited unless Loop Options sets a voltage limit"));
        }
    }
}

// A kick during a step ends the step's measurement, and the figures say where.
TEST_F(TrendTest, AKickDuringAStepEndsItsMeasurementAndTheTextSaysWhere)
{
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    for (int i = 0; i < 5; ++i) {
        form->live().Tick();
    }
    // The step to 2 rad comes after 5 ticks and the kick after 25 more, at 30 × 0.04 = 1.2 s,
    // which the text gives as "1.20".
    Find<QScrollBar>(kSetpointBarName)->setValue(2000);
    for (int i = 0; i < 25; ++i) {
        form->live().Tick();
    }
    Change kick;
    kick.kick = 5.0f;
    form->live().Apply(kick);
    // Taken before further ticks move the time on. The kick is applied between ticks, so the
    // current time is exactly where the measurement has to be cut.
    const double kickedAt = form->live().simulation().Time();
    for (int i = 0; i < 100; ++i) {
        form->live().Tick();
    }
    // Brings the window's text up to date at once, so that it is read against the same samples
    // that MeasureLatestStep uses on the next line.
    trend->Refresh();
    const auto step = MeasureLatestStep(form->recorder());
    ASSERT_TRUE(step && step->cutAt);
    EXPECT_EQ(*step->cutAt, kickedAt);
    EXPECT_TRUE(
        trend->MetricsText().contains(QString("Measured up to %1 s only").arg(kickedAt, 0, 'f', 2)))
        << trend->MetricsText().toStdString();
}

// Once the step has left the ten minutes the recording keeps, the trend
// says so, not that there was never one.
TEST_F(TrendTest, AStepOlderThanTheRecordingIsSaidToBe)
{
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    for (int i = 0; i < 10; ++i) {
        form->live().Tick();
    }
    Find<QScrollBar>(kSetpointBarName)->setValue(1000);
    for (std::size_t i = 0; i < TrendRecorder::kDefaultCapacity + 10; ++i) {
        form->live().Tick();
    }
    trend->Refresh();
    EXPECT_TRUE(trend->MetricsText().contains("an older step has left it"))
        << trend->MetricsText().toStdString();
}

TEST_F(TrendTest, KeptStepsBecomeGhostsUpToFiveEachRemovable)
{
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    for (int i = 0; i < 10; ++i) {
        form->live().Tick();
    }
    EXPECT_FALSE(trend->KeepLatestStep());  // no step yet
    Find<QScrollBar>(kSetpointBarName)->setValue(1000);
    for (int i = 0; i < 100; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(trend->findChild<QPushButton*>("KeepGhost"), Qt::LeftButton);
    ASSERT_EQ(trend->plot().Ghosts().size(), 1u);
    const GhostRun& ghost = trend->plot().Ghosts().front();
    EXPECT_EQ(ghost.trace.times.front(), 0.0);  // from its step on
    EXPECT_EQ(ghost.trace.angles.size(), 100u);
    EXPECT_EQ(ghost.trace.angles.back(), state.Angle);
    EXPECT_TRUE(ghost.label.startsWith("Kp 20 Ki 0 Kd 0: overshoot")) << ghost.label.toStdString();
    for (int i = 0; i < 6; ++i) {
        trend->KeepLatestStep();
    }
    EXPECT_EQ(trend->plot().Ghosts().size(), TrendWindow::kMostGhosts);
    QTest::mouseClick(trend->findChild<QPushButton*>("Ghost0"), Qt::LeftButton);
    EXPECT_EQ(trend->plot().Ghosts().size(), TrendWindow::kMostGhosts - 1);
    QTest::mouseClick(trend->findChild<QPushButton*>("ClearGhosts"), Qt::LeftButton);
    EXPECT_TRUE(trend->plot().Ghosts().empty());
    EXPECT_EQ(trend->findChild<QPushButton*>("Ghost0"), nullptr);
}

// A kept upward step over a downward one is drawn scaled to it, and the
// legend says so; a prediction made long after the latest step widens the
// span until that step, where it is drawn, is in view.
TEST_F(TrendTest, GhostsAreScaledToTheLatestStepAndAPredictionComesIntoView)
{
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    const TrendChart& chart = trend->plot().chart();
    for (int i = 0; i < 10; ++i) {
        form->live().Tick();
    }
    Find<QScrollBar>(kSetpointBarName)->setValue(1500);
    for (int i = 0; i < 100; ++i) {
        form->live().Tick();
    }
    ASSERT_TRUE(trend->KeepLatestStep());
    trend->Refresh();
    // The only ghost so far was kept from the step that is still the latest. Scaling would change
    // nothing, so the legend stays empty.
    EXPECT_EQ(chart.GhostLegend(chart.View()), QString());  // its own step
    Find<QScrollBar>(kSetpointBarName)->setValue(0);
    for (int i = 0; i < 1000; ++i) {  // 40 s: the step leaves the 30 s span
        form->live().Tick();
    }
    trend->Refresh();
    const auto step = MeasureLatestStep(form->recorder());
    ASSERT_TRUE(step);
    EXPECT_EQ(chart.GhostLegend(chart.View()),
              QString("ghosts scaled to this step, %1 \u2192 0 rad").arg(step->initial, 0, 'g', 4));
    // The step came after 110 ticks, at 4.4 s, and the recording now ends at 44.4 s. A 30 s span
    // starts at about 14 s, so the step is out of view.
    EXPECT_LT(step->stepTime, chart.View().low);
    Ghost predicted;
    predicted.kind = GhostKind::Predicted;
    predicted.trace = ExperimentTrace({0.5f, 0.9f}, 0.04, 0.0, 1.0);
    form->live().AddGhost(predicted);
    // The step lies 40 s back, so the span goes from 30 s to 60 s, wide enough to reach it.
    // AddGhost takes effect on the plot straight away; there is no Refresh in between.
    EXPECT_EQ(trend->plot().Span(), 60.0);
    EXPECT_GE(step->stepTime, chart.View().low);
}

// The comparison holds each kept run as it was when kept, its margins those
// of the loop it ran in, and the live run beside them; its CSV the same.
TEST_F(TrendTest, ComparisonShowsEachKeptRunAsItRanAndTheLiveOne)
{
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    Change damped;
    damped.gains[int(Gain::Derivative)] = 5;
    form->live().Apply(damped);
    for (int i = 0; i < 10; ++i) {
        form->live().Tick();
    }
    Find<QScrollBar>(kSetpointBarName)->setValue(1000);
    for (int i = 0; i < 150; ++i) {
        form->live().Tick();
    }
    ASSERT_TRUE(trend->KeepLatestStep());
    const auto keptStep = MeasureLatestStep(form->recorder());
    // Margins are worked out from the loop as it is set now, so they must be taken before Kd and
    // the sensor delay change below. They are the reference for the kept run; the live run is
    // checked against margins taken after those changes.
    const auto keptMargins = LoopMarginsOf(simulation);
    ASSERT_TRUE(keptStep && keptMargins && keptMargins->phaseMargin);
    ClickScrollBar(Find<QScrollBar>(kKdBarName),
                   QStyle::SC_ScrollBarSubLine);  // Kd 6: the bar has 50 at the top
    Change options;
    options.loop = LoopChange{};
    options.loop->sensorDelay = 2;
    form->live().Apply(options);
    Find<QScrollBar>(kSetpointBarName)->setValue(2000);
    for (int i = 0; i < 150; ++i) {
        form->live().Tick();
    }
    const std::vector<ComparedRun> runs = CompareRuns(session);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].name.toStdString(), "Kept 1");
    EXPECT_EQ(runs[1].name.toStdString(), "Live");
    const std::vector<ComparisonRow> rows = ComparisonRows(runs);
    // Looks a row up by its key, so the checks don't depend on row order. The result of the search
    // is dereferenced directly: the key has to exist in the table.
    const auto row = [&](const std::string& key) {
        return *std::find_if(rows.begin(), rows.end(),
                             [&](const ComparisonRow& r) { return r.key == key; });
    };
    // Values are listed in the order of the runs, kept first and live second: Kd 5 against the 6
    // set later by the bar. The kept run also shows "none" for loop options, though the live loop
    // now has a delay of 2.
    EXPECT_EQ(row("Kd").values, (std::vector<std::optional<double>>{5.0, 6.0}));
    EXPECT_EQ(row("loopOptions").texts, (std::vector<QString>{"none", "sensorDelay 2"}));
    EXPECT_EQ(row("iae_rad_s").values[0], keptStep->iae);
    EXPECT_EQ(row("phaseMargin_deg").values[0], keptMargins->phaseMargin);
    EXPECT_EQ(row("phaseMargin_deg").values[1], LoopMarginsOf(simulation)->phaseMargin);
    EXPECT_EQ(row("stepTo_rad").values[1], double{state.Setpoint});
    MarginsBySetup known;  // what the window keeps: the same margins, asked twice
    // The first pass starts with an empty store and the second with what the first left in it.
    // Both must give the margins found without a store, so that keeping them never alters what the
    // table shows.
    for (int twice = 0; twice < 2; ++twice) {
        const std::vector<ComparedRun> again = CompareRuns(session, &known);
        ASSERT_EQ(again.size(), runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            ASSERT_TRUE(again[i].margins && runs[i].margins);
            EXPECT_EQ(again[i].margins->phaseMargin, runs[i].margins->phaseMargin);
        }
    }
    const QStringList csv = QString::fromStdString(ComparisonCsv(runs)).split('\n');
    EXPECT_EQ(csv.front(), "key,Kept 1,Live");
    EXPECT_TRUE(csv.contains(
        QString::fromStdString("phaseMargin_deg," + ExactText(*keptMargins->phaseMargin) + "," +
                               ExactText(*LoopMarginsOf(simulation)->phaseMargin))));
    QTest::mouseClick(trend->findChild<QPushButton*>("CompareRuns"), Qt::LeftButton);
    QTableWidget* table = trend->findChild<QTableWidget*>("RunComparison");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), int(rows.size()));
    // Addressed by position, row 2 and column 1, so adding or moving rows ahead of Kd means
    // changing this line too.
    EXPECT_EQ(table->item(2, 1)->text(), "6");  // Kd of the live run
    // On Linux this device opens for writing but fails each write as if the disk were full. It
    // tests that an error after a successful open is reported as well.
    EXPECT_FALSE(trend->ShowComparison().SaveCsv("/dev/full"));
}

// Going back and running on with no change gives the old run again, bit for bit.
TEST_F(TrendTest, BranchingGoesBackExactlyAndTheOldFutureBecomesAGhost)
{
    for (int i = 0; i < 20; ++i) {
        form->live().Tick();
    }
    Find<QScrollBar>(kSetpointBarName)->setValue(1500);
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    for (int i = 0; i < 80; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    TrendWindow* trend = form->trendWindow();
    std::vector<TrendSample> before;
    for (std::size_t i = 0; i < form->recorder().size(); ++i) {
        before.push_back(form->recorder()[i]);
    }
    TrendPlot& plot = trend->plot();
    plot.setFocus();
    // A second back from the latest sample, twice: 26 ticks each, as 25 steps
    // of the single nearest 0.04 s fall just short of a second.
    QTest::keyClick(&plot, Qt::Key_PageUp);
    QTest::keyClick(&plot, Qt::Key_PageUp);
    QTest::keyClick(&plot, Qt::Key_Right);
    QTest::keyClick(&plot, Qt::Key_Left);
    ASSERT_EQ(plot.Cursor(), std::optional<std::size_t>(47));
    EXPECT_TRUE(trend->CursorText().contains("(tick 48)")) << trend->CursorText().toStdString();
    QTest::mouseClick(trend->findChild<QPushButton*>("BranchHere"), Qt::LeftButton);
    EXPECT_EQ(form->recorder().size(), 48u);
    EXPECT_EQ(simulation.Ticks(), 48u);
    ASSERT_EQ(plot.Ghosts().size(), 1u);
    EXPECT_TRUE(plot.Ghosts().front().trace.atModelTime);
    EXPECT_EQ(plot.Ghosts().front().trace.angles.size(), 52u);
    for (int i = 0; i < 52; ++i) {
        form->live().Tick();
    }
    ASSERT_EQ(form->recorder().size(), before.size());
    for (std::size_t i = 48; i < before.size(); ++i) {
        ASSERT_EQ(form->recorder()[i].Angle, before[i].Angle) << i;
        ASSERT_EQ(form->recorder()[i].AppliedVoltage, before[i].AppliedVoltage) << i;
        ASSERT_EQ(form->recorder()[i].time, before[i].time) << i;
    }
    EXPECT_EQ(Find<GainScrollBar>(kKdBarName)->GainValue(), 1);
}

// What the plot shows on the screen, frame after frame, its insides moved
// as the view advances and only what changed painted, is the chart drawn
// whole at that moment, within the tolerance of antialiased edges. The
// recording steps (the step's figures move with the view), changes gains (a
// marker) and scrolls past the span; some frames are painted at once and
// some only after the next, as a busy event loop paints them, and the plot
// is hidden for a while.
TEST(TrendPlotOnScreen, ShowsTheWholeChartFrameAfterFrame)
{
    Session session(Session::Keeping::Recorded);
    Change setup;
    setup.gains = {20, 0, 5};
    std::vector<ScenarioEvent> events(2);
    events[0].at = 2.0;
    events[0].change.setpointMilliradians = 1500;
    events[1].at = 20.0;
    events[1].change.gains = {30, 2, 3};
    session.Open({}, setup, events, std::nullopt);
    TrendPlot plot(session.recorder());
    // The keyboard's ring is the screen's, not the chart's: the plot, a
    // window of its own here, would take the focus and draw it.
    plot.setFocusPolicy(Qt::NoFocus);
    plot.resize(720, 440);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    // What the screen shows of the plot beside the chart drawn whole now.
    const auto differing = [&] {
        QTest::qWait(20);
        const QImage shown = plot.screen()->grabWindow(plot.winId()).toImage();
        QImage whole(shown.size(), QImage::Format_RGB32);
        whole.setDevicePixelRatio(plot.devicePixelRatioF());
        QPainter painter(&whole);
        painter.setFont(plot.font());
        plot.Paint(painter, plot.rect());
        painter.end();
        return DifferingShare(shown, whole);
    };
    int compared = 0;
    for (int frame = 1; frame <= 600; ++frame) {
        // Hidden for a while: shown again, it shows the recording as it is.
        if (frame == 350) {
            plot.hide();
        } else if (frame == 390) {
            plot.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
            EXPECT_LE(differing(), kDifferingShare) << "shown again";
        }
        session.Tick();
        session.Tick();
        plot.SetMetrics(MeasureLatestStep(session.recorder()));
        plot.Advance();
        if (frame % 3 != 0) {
            QApplication::processEvents();
        }
        if (frame % 100 != 0) {
            continue;
        }
        EXPECT_LE(differing(), kDifferingShare) << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, 6);
}

// Common ground for the export tests: 40 samples recorded, the trend window open, and a temporary
// folder that is deleted with the fixture.
class TrendExport : public TrendTest {
protected:
    void SetUp() override
    {
        TrendTest::SetUp();
        for (int i = 0; i < 40; ++i) {
            form->live().Tick();
        }
        QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
        trend = form->trendWindow();
        ASSERT_TRUE(dir.isValid());
    }

    // Empty parts are dropped, so the newline at the end of a file doesn't count as a line and the
    // sizes can be compared exactly. The open is checked with EXPECT because GoogleTest's ASSERT
    // macros work only in functions returning void.
    static QStringList Lines(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Obtained from the form and not deleted here.
    TrendWindow* trend = nullptr;
    QTemporaryDir dir;
};

TEST_F(TrendExport, CsvHoldsTheColumnsAndTheModelsValues)
{
    const QString path = dir.filePath("trend.csv");
    ASSERT_TRUE(trend->SaveCsv(path, false));
    const QStringList lines = Lines(path);
    // Two lines come before the samples: the parameters after "#", then the column names.
    ASSERT_EQ(lines.size(), 2 + 40);
    EXPECT_TRUE(lines[0].startsWith("# InertialMoment=2 "));
    EXPECT_TRUE(lines[0].contains("ProportionalGain=20"));
    EXPECT_EQ(lines[1].split(',').size(), 9);
    EXPECT_TRUE(lines[1].startsWith("time_s,setpoint_rad,angle_rad,"));
    const QStringList last = lines.back().split(',');
    // The text is read back and compared with no tolerance, so the file must hold enough digits to
    // give the same float again.
    EXPECT_EQ(last[2].toFloat(), state.Angle);
    EXPECT_EQ(last[3].toFloat(), state.AngularVelocity);
    EXPECT_EQ(last[4].toFloat(), state.AppliedVoltage);
    EXPECT_EQ(last[8], "Feedback");
}

TEST_F(TrendExport, CsvOfAllSamplesReachesBeyondTheView)
{
    for (int i = 0; i < 1000; ++i) {  // 41.6 s in all, more than the 30 s in view
        form->live().Tick();
    }
    const QString inView = dir.filePath("view.csv");
    const QString all = dir.filePath("all.csv");
    // The second argument chooses the range: false for the samples in view, true for the whole
    // recording.
    ASSERT_TRUE(trend->SaveCsv(inView, false));
    ASSERT_TRUE(trend->SaveCsv(all, true));
    EXPECT_EQ(Lines(all).size(), 2 + 1040);
    EXPECT_LT(Lines(inView).size(), Lines(all).size());
}

TEST_F(TrendExport, UnwritablePathIsRefusedWithAMessageAndLosesNothing)
{
    // A plain file stands where the path needs a folder. Unlike a folder without write permission,
    // this fails for root too, so the test doesn't depend on the user who runs it.
    const QString blocker = dir.filePath("not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    EXPECT_FALSE(trend->SaveCsv(blocker + "/trend.csv", true));
    auto* message = trend->findChild<QMessageBox*>("ExportFailure");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains("Could not save"));
    EXPECT_TRUE(message->text().contains("not-a-folder\u201d is not a folder"))
        << message->text().toStdString();
    message->accept();
    EXPECT_FALSE(trend->SaveImage(blocker + "/trend.png"));
    // The second failure is closed through the pointer found after the first, so the window must
    // use the same message box for both.
    message->accept();
    EXPECT_EQ(Lines(blocker), QStringList{"kept"});
    EXPECT_EQ(form->recorder().size(), 40u);
}

// On a disk with no room left (tests/ui/full_disk.sh mounts a small one and
// names it in PIDMODEL_FULL_DISK), every export fails with the cause named
// and leaves no file behind.
class TrendExportOnFullDisk : public TrendExport {
protected:
    void SetUp() override
    {
        // The skip comes before the base SetUp, so without a disk no form work is done and the
        // test body doesn't run.
        disk = qEnvironmentVariable("PIDMODEL_FULL_DISK");
        if (disk.isEmpty()) {
            GTEST_SKIP() << "needs a small disk of its own: run by full_disk.sh";
        }
        TrendExport::SetUp();
        // Writes go out unbuffered, so a block that doesn't fit shows as a short write and ends
        // the loop. At most 100000 blocks of 4096 bytes are written, about 410 MB; on a larger
        // disk the check for zero free bytes fails instead of the loop running on.
        QFile filler(disk + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 100000 && filler.write(block) == block.size(); ++i) {
        }
        ASSERT_EQ(QStorageInfo(disk).bytesAvailable(), 0);
    }

    QString disk;
};

TEST_F(TrendExportOnFullDisk, EachExportSaysTheDiskIsFullAndLeavesNoFile)
{
    for (int i = 0; i < 2000; ++i) {  // a CSV of all samples far larger than any buffer
        form->live().Tick();
    }
    const std::pair<const char*, std::function<bool(const QString&)>> exports[] = {
        {"small.csv", [&](const QString& path) { return trend->SaveCsv(path, false); }},
        {"large.csv", [&](const QString& path) { return trend->SaveCsv(path, true); }},
        {"chart.png", [&](const QString& path) { return trend->SaveImage(path); }},
    };
    for (const auto& [name, save] : exports) {
        EXPECT_FALSE(save(disk + "/" + name)) << name;
        auto* message = trend->findChild<QMessageBox*>("ExportFailure");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(": the disk is full."))
            << message->text().toStdString();
        message->accept();
        // Hidden files are listed too, so a temporary file left under a dotted name would be
        // noticed. The filler is the one file allowed to remain.
        EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"}) << name;
    }
}

// The stock provider reads a file's first bytes to tell its type; the save
// dialog's provider goes by the name alone, so a file that blocks on reading
// cannot hold the window.
TEST(SaveDialog, TellsFileTypesFromTheNameAlone)
{
    QTemporaryDir dir;
    const QString unnamed = dir.filePath("picture");
    QImage(4, 4, QImage::Format_RGB32).save(unnamed, "PNG");
    // A check on the test itself: the stock provider does find PNG content behind a name without
    // an extension. Without this, the refusal below could pass just because the file wasn't
    // recognizable.
    ASSERT_TRUE(QFileIconProvider().type(QFileInfo(unnamed)).contains("PNG"));
    const NameOnlyIconProvider provider;
    EXPECT_FALSE(provider.type(QFileInfo(unnamed)).contains("PNG"));
    // No file of this name was written, so the type can only come from the extension.
    EXPECT_TRUE(provider.type(QFileInfo(dir.filePath("chart.png"))).contains("PNG"));
    EXPECT_EQ(provider.type(QFileInfo(dir.path())), "Folder");
}

TEST_F(TrendExport, SaveButtonsAskThroughTheDialogThatOpensNoFile)
{
    for (const char* button : {"SaveCsv", "SaveImage"}) {
        bool asked = false;
        // Queued before the click because the answer has to come while the click is still being
        // handled: "asked" is checked as soon as it returns. The flag is set only once the dialog
        // is found, and rejecting the dialog ends the export without a path.
        QTimer::singleShot(0, trend, [&] {
            auto* dialog = trend->findChild<QFileDialog*>("SaveDialog");
            ASSERT_NE(dialog, nullptr);
            asked = true;
            EXPECT_NE(dynamic_cast<const NameOnlyIconProvider*>(dialog->iconProvider()), nullptr);
            dialog->reject();
        });
        QTest::mouseClick(trend->findChild<QPushButton*>(button), Qt::LeftButton);
        EXPECT_TRUE(asked) << button;
    }
}

TEST_F(TrendExport, ImageIsAPngOfTheChart)
{
    const QString path = dir.filePath("trend.png");
    ASSERT_TRUE(trend->SaveImage(path));
    QImage image;
    ASSERT_TRUE(image.load(path, "PNG"));
    // The image may be larger than the plot on the screen, but not smaller.
    EXPECT_GE(image.width(), trend->plot().width());
    EXPECT_GE(image.height(), trend->plot().height());
}

// The SVG is the same chart as vectors: its size, its curves as polylines, and
// rendered back it looks like the PNG.
TEST_F(TrendExport, SvgIsTheSameChartAsVectors)
{
    const QString svg = dir.filePath("trend.svg");
    const QString png = dir.filePath("trend.png");
    // The same call writes both files; the extension in the path decides the format.
    ASSERT_TRUE(trend->SaveImage(svg));
    ASSERT_TRUE(trend->SaveImage(png));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.startsWith("<?xml")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<polyline"));  // the curves
    EXPECT_TRUE(text.contains("<title>Trend</title>"));
    QSvgRenderer renderer(svg);
    ASSERT_TRUE(renderer.isValid());
    QImage reference(png);
    EXPECT_EQ(renderer.viewBox().size(), reference.size());
    QImage rendered(reference.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, and rendering an SVG paints only its shapes. White
    // gives the pixels it doesn't cover a known colour.
    rendered.fill(Qt::white);
    QPainter painter(&rendered);
    renderer.render(&painter);
    painter.end();
    // Antialiasing differs; the picture does not: most pixels agree closely.
    int close = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QColor a = reference.pixelColor(x, y);
            const QColor b = rendered.pixelColor(x, y);
            // Adds 1 when the three channel differences sum to less than 60: 20 + 20 + 19 = 59
            // counts as close, 20 in each channel doesn't. The comparison binds tighter than +=,
            // so it is the truth value that is added and not the sum.
            close += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                         std::abs(a.blue() - b.blue()) <
                     60;
        }
    }
    // More than 95 % of the pixels must be close. Multiplying before dividing keeps the integer
    // arithmetic from losing the fraction: an image of 720 by 440 has 316800 pixels and needs more
    // than 300960.
    EXPECT_GT(close, reference.width() * reference.height() * 95 / 100);
}

}  // namespace
}  // namespace pidmodel
