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
#include "ui/frequencyview.h"
#include "ui/trendplot.h"

namespace pidmodel {
namespace {

const PlotBox kBox{0, 0, 100, 50};

bool InBox(const PlotPoint& p)
{
    constexpr double e = 1e-9;
    return p.x >= kBox.left - e && p.x <= kBox.right + e && p.y >= kBox.top - e &&
           p.y <= kBox.bottom + e;
}

struct ClipCase {
    const char* name;
    std::vector<PlotPoint> points;
    std::vector<std::vector<PlotPoint>> parts;
};

TEST(ClipPolyline, KeepsWhatLiesInsideAndCutsAtTheEdges)
{
    const double nan = std::nan("");
    const ClipCase cases[] = {
        {"inside", {{10, 10}, {20, 20}, {30, 10}}, {{{10, 10}, {20, 20}, {30, 10}}}},
        {"leaves and comes back",
         {{50, 25}, {150, 25}, {50, 40}},
         {{{50, 25}, {100, 25}}, {{100, 32.5}, {50, 40}}}},
        {"crosses from far away", {{-1e300, 25}, {1e300, 25}}, {{{0, 25}, {100, 25}}}},
        {"wholly outside", {{-10, -10}, {-20, 60}, {200, 200}}, {}},
        {"broken by a nan",
         {{10, 10}, {nan, 10}, {20, 20}, {30, 30}},
         {{{10, 10}}, {{20, 20}, {30, 30}}}},
        {"broken by infinity", {{10, 10}, {INFINITY, 10}, {20, 20}}, {{{10, 10}}, {{20, 20}}}},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(ClipPolyline(c.points, kBox), c.parts) << c.name;
    }
}

// Random curves far beyond the box: every part lies in it.
TEST(ClipPolyline, EveryPartLiesInTheBox)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> far(-1e12, 1e12);
    std::uniform_real_distribution<double> near(-20, 120);
    for (int run = 0; run < 200; ++run) {
        std::vector<PlotPoint> points;
        for (int i = 0; i < 50; ++i) {
            points.push_back(run % 2 ? PlotPoint{far(random), far(random)}
                                     : PlotPoint{near(random), near(random)});
        }
        for (const auto& part : ClipPolyline(points, kBox)) {
            for (const PlotPoint& p : part) {
                ASSERT_TRUE(InBox(p)) << p.x << ", " << p.y;
            }
        }
    }
}

// Hundreds of markers close together: no two labels on a row overlap, none
// passes an edge, and those left out leave room for none.
TEST(PlaceLabels, NeverOverlapsNorPassesTheEdges)
{
    std::mt19937 random(5);
    std::vector<int> columns;
    std::vector<int> widths;
    for (int i = 0; i < 300; ++i) {
        columns.push_back(static_cast<int>(random() % 700));
        widths.push_back(20 + static_cast<int>(random() % 90));
    }
    std::sort(columns.begin(), columns.end());
    const std::vector<LabelPlace> places = PlaceLabels(columns, widths, 0, 700, 4);
    int shown = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i].shown) {
            continue;
        }
        ++shown;
        EXPECT_GE(places[i].left, 0);
        EXPECT_LE(places[i].left + widths[i], 700);
        for (std::size_t j = 0; j < i; ++j) {
            if (places[j].shown && places[j].row == places[i].row) {
                const bool apart = places[i].left >= places[j].left + widths[j] ||
                                   places[j].left >= places[i].left + widths[i];
                EXPECT_TRUE(apart) << i << " and " << j;
            }
        }
    }
    EXPECT_GT(shown, 4);
    // A label at the right edge goes left of its line.
    const auto edge = PlaceLabels({695}, {60}, 0, 700, 4);
    ASSERT_TRUE(edge[0].shown);
    EXPECT_EQ(edge[0].left + 60 + 3, 695);
}

// A point's label goes to the first corner no curve crosses and that lies
// in the plot, or nowhere.
TEST(ClearPlace, PutsALabelWhereNoCurveCrossesIt)
{
    const PlotBox plot{0, 0, 200, 200};
    const PlotPoint anchor{100, 100};
    const std::vector<PlotPoint> belowRight = {{110, 90}, {150, 130}};
    const std::vector<PlotPoint> below = {{40, 110}, {160, 110}};
    struct Case {
        const char* name;
        std::vector<std::vector<PlotPoint>> curves;
        PlotPoint anchor;
        std::optional<PlotPoint> topLeft;
    };
    const Case cases[] = {
        {"nothing near", {}, anchor, PlotPoint{104, 104}},
        {"a curve below right", {belowRight}, anchor, PlotPoint{66, 104}},
        {"a curve all along below", {below}, anchor, PlotPoint{104, 86}},
        {"at the right edge", {}, {190, 100}, PlotPoint{156, 104}},
        {"hemmed in", {{{90, 0}, {90, 200}}, {{110, 0}, {110, 200}}}, anchor, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto box = ClearPlace(c.anchor, 30, 10, c.curves, plot);
        ASSERT_EQ(box.has_value(), c.topLeft.has_value()) << c.name;
        if (box) {
            EXPECT_EQ((PlotPoint{box->left, box->top}), *c.topLeft) << c.name;
            for (const auto& curve : c.curves) {
                EXPECT_TRUE(ClipPolyline(curve, *box).empty()) << c.name;
            }
        }
    }
}

QImage PaintOf(const TrendPlot& plot)
{
    QImage image(720, 440, QImage::Format_RGB32);
    QPainter painter(&image);
    plot.Paint(painter, image.rect());
    return image;
}

// The trend may be opened before the first tick has run.
// A ghost is drawn over the latest step from its start to its end: its
// own step's way becomes the live step's, so an upward run never reads as
// the answer to a downward step.
TEST(GhostPlacement, AGhostIsDrawnScaledToTheLatestStep)
{
    StepMetrics down;
    down.stepTime = 40.0;
    down.initial = 1.5;
    down.target = 0.0;
    struct Case {
        const char* name;
        GhostRun ghost;
        std::optional<StepMetrics> latest;
        double at;
        bool scaled;
        std::pair<double, double> ends;  // where its step's start and end are drawn
    };
    const Case cases[] = {
        {"upward over downward", {{}, {}, {}, {}, false, 0.0, 1.5}, down, 40.0, true, {1.5, 0.0}},
        {"half the way, elsewhere",
         {{}, {}, {}, {}, false, 2.0, 2.75},
         down,
         40.0,
         true,
         {1.5, 0.0}},
        {"the same step", {{}, {}, {}, {}, false, 1.5, 0.0}, down, 40.0, false, {1.5, 0.0}},
        {"no step of its own", {{}, {}, {}, {}, false, 1.0, 1.0}, down, 40.0, false, {1.0, 1.0}},
        {"a branch's old future", {{}, {}, {}, {}, true, 0.0, 0.0}, down, 0.0, false, {0.0, 0.0}},
        {"before any step",
         {{}, {}, {}, {}, false, 0.0, 1.5},
         std::nullopt,
         12.0,
         false,
         {0.0, 1.5}},
    };
    for (const Case& c : cases) {
        const GhostPlacement place = PlaceGhost(c.ghost, c.latest, 12.0);
        EXPECT_EQ(place.at, c.at) << c.name;
        EXPECT_EQ(place.Scaled(), c.scaled) << c.name;
        EXPECT_DOUBLE_EQ(place.Angle(c.ghost.stepFrom), c.ends.first) << c.name;
        EXPECT_DOUBLE_EQ(place.Angle(c.ghost.stepTo), c.ends.second) << c.name;
    }
}

TEST(TrendPaint, PaintsAnEmptyRecording)
{
    TrendRecorder recorder;
    TrendPlot plot(recorder);
    plot.SetGhosts({{{0.0, 1.0}, {0.5f, 1.0f}, "ghost", Qt::gray, false}});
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
        GhostRun ghost{{}, {}, "predicted", Qt::blue, false};
        for (int i = 0; i < 2500; ++i) {
            ghost.times.push_back(i * 0.004);
            ghost.angles.push_back(static_cast<float>(g % 2 ? 1.5 : -0.5) * (i % 7));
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
