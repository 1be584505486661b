#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "core/change.h"
#include "core/session.h"
#include "display/labelcache.h"
#include "display/stepoverlay.h"

namespace pidmodel {
namespace {

// The pixels of the peak marker's red in `image`.
int RedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    }
    return count;
}

// Every ink that is not the white background, within `box`.
bool Inked(const QImage& image, const QRect& box)
{
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (image.pixelColor(x, y) != Qt::white) {
                return true;
            }
        }
    }
    return false;
}

QImage Painted(const StepMetrics& m, const QRect& plot, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    LabelCache labels;
    const ChartScale x{0.0, 10.0, double(plot.left()), double(plot.right())};
    const ChartScale y{0.0, 1.5, double(plot.bottom()), double(plot.top())};
    PaintStepFigures(painter, plot, x, y, m, labels);
    return image;
}

// A response with no overshoot has no peak to mark; one that overshoots has,
// and its label stays inside the plot even at the plot's right edge, where
// it moves to the point's left.
TEST(StepOverlay, MarksAPeakOnlyWhereThereIsOneAndNeverClipsItsLabel)
{
    const QRect plot(10, 10, 300, 200);
    StepMetrics calm;
    calm.target = 1.0;
    calm.finalValue = 1.0;
    calm.overshoot = 0.0;
    calm.peakTime = 5.0;
    calm.peakValue = 1.0;
    EXPECT_EQ(RedPixels(Painted(calm, plot, QSize(320, 220))), 0);
    StepMetrics swinging = calm;
    swinging.overshoot = 30.0;
    swinging.peakValue = 1.3;
    swinging.peakTime = 9.95;  // at the right edge
    const QImage image = Painted(swinging, plot, QSize(400, 220));
    EXPECT_GT(RedPixels(image), 0);
    // Beyond the marker's own ring (4 px and its pen), nothing right of the plot.
    EXPECT_FALSE(Inked(image, QRect(plot.right() + 8, 0, 400 - plot.right() - 8, 220)))
        << "the label left the plot";
}

// Marks close together, on a fast step: each label lies in the plot, clear
// of the response, of the marks and of the other labels.
TEST(StepOverlay, LabelsKeepOffTheCurveTheMarksAndEachOther)
{
    const QRect plot(10, 10, 300, 200);
    const ChartScale x{0.0, 10.0, double(plot.left()), double(plot.right())};
    const ChartScale y{0.0, 1.6, double(plot.bottom()), double(plot.top())};
    StepMetrics m;
    m.stepTime = 1.0;
    m.target = 1.5;
    m.finalValue = 1.5;
    m.riseStart = 0.05;
    m.riseTime = 0.15;
    m.overshoot = 1.8;
    m.peakTime = 0.3;
    m.peakValue = 1.527;
    // The response in pixels: a ramp through the two points to the peak, then flat.
    std::vector<PlotPoint> curve;
    for (const auto& [t, v] : {std::pair{0.0, 0.0}, std::pair{1.0, 0.0}, std::pair{1.25, 1.4},
                               std::pair{1.3, 1.527}, std::pair{1.6, 1.5}, std::pair{10.0, 1.5}}) {
        curve.push_back({x.Map(t), y.Map(v)});
    }
    const QFont font;
    const std::vector<StepMark> marks = StepMarks(plot, x, y, m, QFontMetrics(font), {curve});
    ASSERT_EQ(marks.size(), 3u);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        ASSERT_TRUE(marks[i].box) << marks[i].text.toStdString();
        const PlotBox& box = *marks[i].box;
        EXPECT_TRUE(box.left >= plot.left() && box.right <= plot.right() && box.top >= plot.top() &&
                    box.bottom <= plot.bottom());
        EXPECT_TRUE(ClipPolyline(curve, box).empty()) << marks[i].text.toStdString();
        for (std::size_t j = 0; j < marks.size(); ++j) {
            const PlotPoint p = marks[j].point;
            const bool onMark = p.x + 4 > box.left && p.x - 4 < box.right && p.y + 4 > box.top &&
                                p.y - 4 < box.bottom;
            EXPECT_FALSE(onMark) << marks[i].text.toStdString() << " on mark " << j;
            if (j < i) {
                const PlotBox& other = *marks[j].box;
                const bool apart = box.right <= other.left || other.right <= box.left ||
                                   box.bottom <= other.top || other.bottom <= box.top;
                EXPECT_TRUE(apart)
                    << marks[i].text.toStdString() << " and " << marks[j].text.toStdString();
            }
        }
    }
}

// A challenge's envelope draws its upper limits on the overshoot, the
// settling time and the rise time; a lower limit or another figure has no
// place on it.
TEST(StepOverlay, EnvelopeDrawsTheUpperLimitsOfItsThreeFigures)
{
    const std::vector<Goal> goals = {{"overshoot_pct", 10.0},
                                     {"settlingTime_s", 2.5},
                                     {"riseTime_s", 0.5, true},
                                     {"iae_rad_s", 3.0}};
    const GoalEnvelope envelope = EnvelopeOf(goals);
    EXPECT_EQ(envelope.overshootPercent, std::optional(10.0));
    EXPECT_EQ(envelope.settlingTime, std::optional(2.5));
    EXPECT_FALSE(envelope.riseTime);
    EXPECT_EQ(EnvelopeOf(std::vector<Goal>{{"riseTime_s", 0.8}}).riseTime, std::optional(0.8));
}

// The regions are drawn from the figures' own definitions: over a table of
// runs that come to rest, a run's curve enters a goal's region exactly when
// the goal is not met (the goals are set well clear of the figures, so that
// no verdict turns on a sample's rounding).
TEST(GoalRegions, TheCurveEntersAGoalsRegionExactlyWhenTheGoalFails)
{
    struct Run {
        const char* name;
        std::array<double, 3> gains;
        bool spring;
        bool measurementDerivative;
        std::vector<Goal> goals;
    };
    const Run runs[] = {
        {"PD",
         {20, 0, 5},
         false,
         false,
         {{"overshoot_pct", 10.0}, {"settlingTime_s", 3.5}, {"riseTime_s", 0.6}}},
        {"MoreDamping",
         {20, 0, 10},
         false,
         false,
         {{"overshoot_pct", 20.0}, {"settlingTime_s", 1.0}, {"riseTime_s", 0.1}}},
        {"OnTheMeasurement",
         {20, 0, 10},
         false,
         true,
         {{"overshoot_pct", 5.0}, {"settlingTime_s", 2.5}, {"riseTime_s", 0.5}}},
        {"SpringOffset", {4, 0, 2}, true, false, {{"overshoot_pct", 60.0}}},
        {"SpringLimitedError", {4, 0, 2}, true, false, {{"steadyStateError_rad", 0.5}}},
    };
    for (const Run& run : runs) {
        Session session;
        Change setup;
        setup.gains = {run.gains[0], run.gains[1], run.gains[2]};
        setup.springLoad = run.spring;
        setup.setpointMilliradians = 0;
        if (run.measurementDerivative) {
            setup.loop = LoopChange{};
            setup.loop->derivative = DerivativeSource::Measurement;
        }
        Change step;
        step.setpointMilliradians = 1000;
        session.Open(ArmStart{0.0f, 0.0f}, setup, {ScenarioEvent{std::nullopt, 0.5, step}}, {});
        for (int i = 0; i < 750; ++i) {
            session.Tick();
        }
        const auto metrics = MeasureLatestStep(session.recorder());
        ASSERT_TRUE(metrics && metrics->finalValue) << run.name;
        const TrendRecorder& recorder = session.recorder();
        const double end = recorder[recorder.size() - 1].time;
        const std::vector<GoalRegion> regions = RegionsOf(*metrics, EnvelopeOf(run.goals), end);
        for (const Goal& goal : JudgedGoals(run.goals, metrics)) {
            bool entered = false;
            for (std::size_t i = 0; i < recorder.size(); ++i) {
                for (const GoalRegion& region : regions) {
                    entered = entered || (region.key == goal.key &&
                                          region.Holds(recorder[i].time, recorder[i].Angle));
                }
            }
            const bool met = Meets(goal, MetricValue(metrics, goal.key));
            EXPECT_EQ(entered, !met) << run.name << ": " << goal.key << (met ? " met" : " missed");
        }
    }
}

}  // namespace
}  // namespace pidmodel
