/*
 * Tests the arena's picture pixel by pixel. A session is stepped by hand or by its timer, the
 * arena view draws each drawable tick onto one canvas, and a second canvas of the same size
 * receives the expected figures directly, so that the two images can be compared for equality. The
 * tests also change the model state between ticks to provoke faults, lamp colours and fresh
 * frames. The timer delivers ticks only while Qt processes events, so in tests that do not wait,
 * the ticks are exactly the explicit calls.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <vector>

#include "activity/livesession.h"
#include "core/controller.h"
#include "display/arenaview.h"
#include "display/canvas.h"
#include "display/scene.h"
#include "tests/support/testaccess.h"

namespace pidmodel {
namespace {

// The members depend on one another in the order of declaration: the live session refers to the
// session, and the arena to the live session and the canvas, so the arena is destroyed first.
class ArenaViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Equal size and equal logical window give both canvases the same mapping to pixels;
        // without that the image comparisons would mean nothing.
        for (Canvas* c : {&canvas, &reference}) {
            c->resize(661, 491);
            c->SetLogicalWindow(kLogicalWindow.left, kLogicalWindow.top, kLogicalWindow.right,
                                kLogicalWindow.bottom);
        }
        reference.ClearCanvas();
        reference.DrawBox(-kArenaHalfSide, -kArenaHalfSide, kArenaHalfSide, kArenaHalfSide);
    }

    // The picture a freshly cleared canvas shows for the arm at `angle` and
    // the mark at `setpoint`, drawn straight onto the reference.
    void DrawScene(float angle, float setpoint)
    {
        // The cosine is taken in double and narrowed once at the end. Rounding in another order
        // could shift the end point by a pixel and break the exact comparison.
        const auto x = static_cast<float>(kArmLength * std::cos(double{angle}));
        const auto y = static_cast<float>(kArmLength * std::sin(double{angle}));
        reference.DrawDisc(x, y, kBobRadius);
        reference.DrawSegment(0, 0, x, y);
        const auto mx = static_cast<float>(kMarkRadius * std::cos(double{setpoint}));
        const auto my = static_cast<float>(kMarkRadius * std::sin(double{setpoint}));
        reference.SetPenWidth(kMarkPenWidth);
        reference.DrawSegment(mx, my, static_cast<float>(mx * kMarkLengthFactor),
                              static_cast<float>(my * kMarkLengthFactor));
        // The width goes back to 1 because the arm of a later scene is drawn with whatever pen is
        // set.
        reference.SetPenWidth(1);
    }

    void DrawHubDisc()
    {
        // The first tick erases the previous figures although none were drawn. The remembered arm
        // end and mark are still (0, 0), so the erasing itself leaves a disc and two zero-length
        // segments at the hub.
        reference.DrawSegment(0, 0, 0, 0);
        reference.DrawDisc(0, 0, kBobRadius);
        reference.SetPenWidth(kMarkPenWidth);
        reference.DrawSegment(0, 0, 0, 0);
        reference.SetPenWidth(1);
    }

    // A fresh picture with the clock running, as the window activates it.
    void Activate()
    {
        // Clearing comes before the clock starts, so the first tick draws onto an empty arena.
        arena.Clear();
        live.Run();
    }

    Session session;
    const Simulation& simulation = session.simulation();
    ModelState& state = SessionTestAccess::State(session);
    LiveSession live{session};
    Canvas canvas;
    Canvas reference;
    ArenaView arena{live, canvas};
};

// Activation sets the simulation going, a tick at most every 40 ms (a busy
// machine may take longer, never less), and stopping the timer stops it.
TEST_F(ArenaViewTest, ActivationRunsTheTicksAtMostEvery40Milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    Activate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulation.Ticks() >= 5; }, 5000));
    const std::uint64_t ticks = simulation.Ticks();
    // The tick count is read before the clock, so a delay between the two can only help. With 5
    // ticks at 40 ms the bound is 4 · 40 − 5 = 155 ms; the 5 ms allow for timer tolerance.
    EXPECT_GE(clock.elapsed(), qint64(ticks - 1) * LiveSession::kIntervalMs - 5);
    live.Timer1().stop();
    const std::uint64_t stopped = simulation.Ticks();
    QTest::qWait(3 * LiveSession::kIntervalMs);
    EXPECT_EQ(simulation.Ticks(), stopped);
}

TEST_F(ArenaViewTest, ActivationClearsAndDrawsTheArena)
{
    // A stray disc shows that activation really wipes the canvas.
    canvas.DrawDisc(1, 1, 0.4);
    Activate();
    EXPECT_EQ(canvas.image(), reference.image());
}

TEST_F(ArenaViewTest, FirstTickAfterStartUpLeavesTheHubDisc)
{
    Activate();
    live.Tick();
    // The arm is still at 1 rad, since no voltage acts before the first control step.
    DrawScene(1.0f, 0.0f);
    DrawHubDisc();
    EXPECT_EQ(canvas.image(), reference.image());
    EXPECT_EQ(state.LastArmEnd.x, static_cast<float>(3.0 * std::cos(1.0)));
    EXPECT_EQ(state.LastSetpointMark.x, 3.5f);
    EXPECT_EQ(state.LastSetpointMark.y, 0.0f);
    EXPECT_EQ(canvas.PenWidth(), 1);
}

TEST_F(ArenaViewTest, MarkLiesOnTheSetpointsRay)
{
    // 1571 mrad is just past π/2: the mark's x is 3.5 · cos(1.571) ≈ −0.0007, inside the tolerance
    // of 0.001.
    for (const auto& [value, end] :
         {std::pair{0, QPointF(3.5, 0)}, std::pair{1571, QPointF(0, 3.5)}}) {
        state.Setpoint = static_cast<float>(value / 1000.0);
        live.Tick();
        EXPECT_NEAR(state.LastSetpointMark.x, end.x(), 1e-3);
        EXPECT_NEAR(state.LastSetpointMark.y, end.y(), 1e-3);
    }
}

// Bob and mark never share a pixel, and both stay inside the arena.
TEST_F(ArenaViewTest, BobNeverTouchesTheMark)
{
    const auto inverted = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // The mask drops the alpha byte, leaving only the colour to compare.
                count += (image.pixel(x, y) & 0xFFFFFF) != Canvas::kBackground;
            }
        }
        return count;
    };
    for (double angle = 0; angle < 6.3; angle += 0.35) {
        const auto x = static_cast<float>(3 * std::cos(angle));
        const auto y = static_cast<float>(3 * std::sin(angle));
        const auto mx = static_cast<float>(3.5 * std::cos(angle));
        const auto my = static_cast<float>(3.5 * std::sin(angle));
        reference.ClearCanvas();
        reference.DrawDisc(x, y, 0.4);
        const int bob = inverted(reference.image());
        reference.ClearCanvas();
        reference.SetPenWidth(4);
        reference.DrawSegment(mx, my, static_cast<float>(mx * 1.1), static_cast<float>(my * 1.1));
        const int mark = inverted(reference.image());
        reference.SetPenWidth(1);
        reference.DrawDisc(x, y, 0.4);
        // A pixel shared by both figures would be counted once or, if inverted twice, not at all,
        // so the total would fall short of the sum.
        EXPECT_EQ(inverted(reference.image()), bob + mark) << angle;
        const QRect arena = QRectF(reference.ToPixel({-4, 4}), reference.ToPixel({4, -4})).toRect();
        // The mark's outer tip lies at 3.5 · 1.1 = 3.85 from the hub, within the half side of 4.
        EXPECT_TRUE(arena.contains(reference.ToPixel({mx * 1.1, my * 1.1}).toPoint()));
        EXPECT_TRUE(arena.contains(reference.ToPixel({x + 0.4, y}).toPoint()));
    }
}

TEST_F(ArenaViewTest, PictureStaysTheSameWhileTheArmIsAtRest)
{
    // Without gain the controller gives no voltage, so the arm stays where it is put.
    state.ProportionalGain = 0.0f;
    state.Angle = 0.5f;
    Activate();
    live.Tick();
    // The reference picture is taken after the first tick, which adds the figures and the hub
    // disc; later ticks erase and redraw the same figures.
    const QImage settled = canvas.image().copy();
    for (int i = 0; i < 5; ++i) {
        live.Tick();
        EXPECT_EQ(canvas.image(), settled);
    }
}

TEST_F(ArenaViewTest, MovingArmIsErasedBehindItself)
{
    state.Setpoint = 2.0f;
    Activate();
    for (int i = 0; i < 30; ++i) {
        live.Tick();
    }
    DrawScene(state.Angle, 2.0f);
    DrawHubDisc();
    // The arm has moved on: only the current figures and the hub remain,
    // where the last drawn angle is the one before this tick's control.
    EXPECT_EQ(canvas.image(), reference.image());
}

TEST_F(ArenaViewTest, RestartAfterTheDialogDrawsAFreshFrame)
{
    Activate();
    for (int i = 0; i < 10; ++i) {
        live.Tick();
    }
    // The spy starts after activation, so its single signal belongs to the freeze.
    QSignalSpy clock(&live, &LiveSession::clockChanged);
    live.Freeze();  // as the motor dialog opens
    EXPECT_FALSE(live.Timer1().isActive());
    ASSERT_EQ(clock.count(), 1);
    EXPECT_FALSE(clock.at(0).at(0).toBool());
    EXPECT_EQ(state.FreshFrame, 1);
    Activate();
    live.Tick();
    EXPECT_EQ(state.FreshFrame, 0);
    // No hub disc is expected here: a fresh frame skips the erasing that would leave one.
    DrawScene(state.Angle, state.Setpoint);
    EXPECT_EQ(canvas.image(), reference.image());

    live.Tick();  // erasing resumes
    reference.ClearCanvas();
    reference.DrawBox(-4, -4, 4, 4);
    DrawScene(state.Angle, state.Setpoint);
    EXPECT_EQ(canvas.image(), reference.image());
}

TEST_F(ArenaViewTest, LampIsGreenWhileTheSourceIsOnAndRedWhileOff)
{
    QSignalSpy lamp(&arena, &ArenaView::lampColourChanged);
    Activate();
    EnterOnOffMode(state);
    live.Tick();
    const std::string caption = ToggleMotorSwitch(state, "TURN OFF");
    live.Tick();
    ToggleMotorSwitch(state, caption);
    state.DcVoltage = 0.0f;
    // The switch is turned on with a source of 0 V, and the lamp must still be red: it follows the
    // voltage, not the switch position.
    ToggleMotorSwitch(state, "TURN ON");
    live.Tick();
    ASSERT_EQ(lamp.count(), 3);
    EXPECT_EQ(lamp.at(0).at(0).value<QColor>(), QColor(0x00FF00));
    EXPECT_EQ(lamp.at(1).at(0).value<QColor>(), QColor(0xFF0000));
    EXPECT_EQ(lamp.at(2).at(0).value<QColor>(), QColor(0xFF0000));
}

TEST_F(ArenaViewTest, FailingPlantStepDrawsNothingAndStops)
{
    std::vector<ArithmeticFault> faulted;
    QObject::connect(&live, &LiveSession::faulted,
                     [&](const ArithmeticFault& f) { faulted.push_back(f); });
    QSignalSpy lamp(&arena, &ArenaView::lampColourChanged);
    Activate();
    live.Tick();
    const QImage before = canvas.image().copy();
    state.InertialMoment = 0.0f;
    live.Tick();
    EXPECT_EQ(canvas.image(), before);
    EXPECT_FALSE(live.Timer1().isActive());
    ASSERT_EQ(faulted.size(), 1u);
    // The one lamp signal comes from the good tick before; the failed one sends none.
    EXPECT_EQ(lamp.count(), 1);
    EXPECT_EQ(faulted[0].field(), ModelField::AngularAcceleration);
    EXPECT_EQ(faulted[0].kind(), FaultKind::DivisionByZero);
}

TEST_F(ArenaViewTest, FailingControllerStepKeepsTheDrawing)
{
    std::vector<ArithmeticFault> faulted;
    QObject::connect(&live, &LiveSession::faulted,
                     [&](const ArithmeticFault& f) { faulted.push_back(f); });
    Activate();
    live.Tick();
    // A zero time step lets the plant step pass but makes the derivative term divide by zero, so
    // the tick fails only after the arm is ready to draw.
    state.IntegrationTime = 0.0f;
    const float voltage = state.AppliedVoltage;
    QSignalSpy ticked(&live, &LiveSession::ticked);
    live.Tick();
    ASSERT_EQ(ticked.count(), 1);  // the arm moved: the arena hears of the tick
    EXPECT_FALSE(ticked.at(0).at(0).value<TickResult>().outcome.Complete());
    EXPECT_EQ(state.AppliedVoltage, voltage);
    EXPECT_FALSE(live.Timer1().isActive());
    ASSERT_EQ(faulted.size(), 1u);
    EXPECT_EQ(faulted[0].field(), ModelField::DerivativeTerm);
    DrawScene(state.Angle, state.Setpoint);
    DrawHubDisc();
    EXPECT_EQ(canvas.image(), reference.image());
    EXPECT_EQ(canvas.PenWidth(), 1);
}

TEST_F(ArenaViewTest, TimerDrivesTicksUntilItStops)
{
    Activate();
    QSignalSpy lamp(&arena, &ArenaView::lampColourChanged);
    EXPECT_TRUE(lamp.wait(5000));
    live.Timer1().stop();
    const float angle = state.Angle;
    // The wait spans three intervals. The controller has already set a voltage, so a timer still
    // running would move the arm.
    QTest::qWait(120);
    EXPECT_EQ(state.Angle, angle);
}

// Collects the regions the canvas is asked to repaint.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // Returning false passes the event on, so the canvas still paints itself.
        return false;
    }
};

TEST_F(ArenaViewTest, TickRepaintsOnlyWhatChanged)
{
    // A hidden widget gets no paint events, so the canvas must be on screen first.
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    Activate();
    live.Tick();
    // This flushes the full repaint caused by showing and clearing, before the recorder starts to
    // listen.
    QApplication::processEvents();
    PaintRecorder recorder;
    canvas.installEventFilter(&recorder);
    live.Tick();
    QApplication::processEvents();
    const QRect bounds = recorder.painted.boundingRect();
    EXPECT_FALSE(bounds.isEmpty());
    // The limit is a quarter of the canvas, 81137 of 324551 pixels. The bounding rectangle is at
    // least as large as the painted region, which makes the check the stricter one.
    EXPECT_LT(bounds.width() * bounds.height(), 661 * 491 / 4);
    EXPECT_TRUE(
        bounds.contains(canvas.ToPixel({state.LastArmEnd.x, state.LastArmEnd.y}).toPoint()));
}

}  // namespace
}  // namespace pidmodel
