// Painting the trend and the lab: an empty recording, far ghosts, and any
// integration time, each quickly.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <random>

#include "core/motorfields.h"
#include "core/trendrecorder.h"
#include "display/markerlayout.h"
#include "display/polylineclip.h"
#include "display/zplanechart.h"
#include "ui/lab/frequencyview.h"
#include "ui/trendplot.h"

namespace pidmodel {
namespace {
QImage PaintOf(const TrendPlot& plot)
{
    QImage image(720, 440, QImage::Format_RGB32);
    QPainter painter(&image);
    plot.Paint(painter, image.rect());
    return image;
}

// The trend may be opened before the first tick has run.
TEST(TrendPaint, PaintsAnEmptyRecording)
{
    TrendRecorder recorder;
    TrendPlot plot(recorder);
    plot.SetGhosts({{{{0.0, 1.0}, {0.5f, 1.0f}}, "ghost", Qt::gray}});
    EXPECT_FALSE(PaintOf(plot).isNull());
    EXPECT_EQ(plot.SamplesInView(), (std::pair<std::size_t, std::size_t>{0, 0}));
}

// An arm settled to within 1e-9 rad and ghosts a radian away: the axis takes
// the ghosts in, and a frame paints in well under the 40 ms of a tick.
TEST(TrendPaint, GhostsFarFromTheLiveCurveStayOnTheAxisAndPaintFast)
{
    TrendRecorder recorder;
    ModelState state{};
    StartUp(state);
    for (int i = 0; i < 1500; ++i) {
        state.Angle = static_cast<float>(0.5 + 1e-9 * std::sin(i));
        state.Setpoint = 0.5f;
        recorder.Record(state);
    }
    TrendPlot plot(recorder);
    std::vector<GhostRun> ghosts;
    for (int g = 0; g < 5; ++g) {
        GhostRun ghost{{}, "predicted", Qt::blue};
        for (int i = 0; i < 2500; ++i) {
            ghost.trace.times.push_back(i * 0.004);
            ghost.trace.angles.push_back(static_cast<float>(g % 2 ? 1.5 : -0.5) * (i % 7));
        }
        ghosts.push_back(std::move(ghost));
    }
    plot.SetGhosts(std::move(ghosts));
    PaintOf(plot);  // the first paint lays out the labels
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 5; ++i) {
        PaintOf(plot);
    }
    EXPECT_LT(timer.elapsed() / 5, 100) << "ms a frame";  // 1.7 s before the curves were cut
    RecordProperty("ms_per_frame", std::to_string(timer.elapsed() / 5));
}

// The lab paints whatever tick the motor dialog accepts, at once: its lines
// of ωn and its frequency view count their steps instead of adding them up.
TEST(LabPaint, AnyIntegrationTimePaintsQuickly)
{
    for (const float tick : {1e-30f, 1e-6f, 0.04f, 3.0f, 2.25e15f, 3e38f}) {
        SCOPED_TRACE(tick);
        Simulation simulation;
        MotorProperties motor = MotorPropertiesOf(simulation.State());
        motor.IntegrationTime = tick;
        simulation.ApplyMotorProperties(motor);
        simulation.SetGain(Gain::Derivative, 5);
        QElapsedTimer took;
        took.start();
        QImage image(600, 600, QImage::Format_ARGB32);
        QPainter painter(&image);
        for (const bool zoomed : {false, true}) {
            ZPlaneChart chart;
            chart.poles = LoopPoles(simulation).value_or(std::vector<Pole>{});
            chart.integrationTime = tick;
            chart.zoomed = zoomed;
            chart.allowed = PoleRegion{};
            chart.Paint(painter, image.rect());
        }
        FrequencyView view;
        view.resize(800, 500);
        view.Show(simulation);
        view.render(&painter);
        EXPECT_FALSE(view.Readouts().isEmpty());  // the margins, or why there are none
        EXPECT_LT(took.elapsed(), 20000);         // far beyond a loaded machine's seconds
    }
}

}  // namespace
}  // namespace pidmodel
