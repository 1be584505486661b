// The trend chart over what a hostile run leaves in the recorder: by tick
// where time cannot be told apart, values that are not finite left out.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <limits>

#include "core/modelstate.h"
#include "core/trendrecorder.h"
#include "display/plotaxis.h"
#include "display/plotframe.h"
#include "ui/trendplot.h"

namespace pidmodel {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kFloatMax = std::numeric_limits<float>::max();

// A recorder filled with what a hostile run leaves, and the chart over it.
class HostileChart : public ::testing::Test {
protected:
    void SetUp() override { StartUp(state); }

    void Record(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            recorder.Record(state);
        }
    }
    // Paints the chart; a loop that does not end fails the test by its timeout.
    QImage Paint()
    {
        QImage image(720, 440, QImage::Format_RGB32);
        QPainter painter(&image);
        plot.Paint(painter, image.rect());
        return image;
    }

    ModelState state{};
    TrendRecorder recorder;
    TrendPlot plot{recorder};
};

TEST_F(HostileChart, HugeIntegrationTimeIsChartedByTick)
{
    state.IntegrationTime = 1e17f;
    Record(20);
    Paint();
    EXPECT_TRUE(plot.ByTick());
    EXPECT_EQ(plot.SamplesInView(), std::make_pair(std::size_t{0}, std::size_t{20}));
    EXPECT_TRUE(plot.Notes().contains("not running forward at a readable pace"));
}

TEST_F(HostileChart, ConstantHugeVoltageHasAnAxisAndACurve)
{
    for (const float voltage : {3e15f, -3e15f, 1e16f, 3.4e38f}) {
        state.AppliedVoltage = voltage;
        Record(1000);
        const QImage image = Paint();
        EXPECT_FALSE(plot.ByTick());
        EXPECT_EQ(plot.Notes(), QString()) << voltage;
        // The voltage curve is drawn in its near-black across the lower plot.
        int dark = 0;
        for (int x = 100; x < 700; ++x) {
            for (int y = 300; y < 420; ++y) {
                dark += (image.pixel(x, y) & 0xFFFFFF) == 0x202020;
            }
        }
        EXPECT_GT(dark, 400) << voltage;
    }
}

TEST_F(HostileChart, ValuesThatAreNotFiniteAreLeftOutWithANote)
{
    Record(10);
    state.Angle = std::numeric_limits<float>::quiet_NaN();
    state.AppliedVoltage = std::numeric_limits<float>::infinity();
    Record(10);
    Paint();
    EXPECT_TRUE(plot.Notes().contains("not finite are left out")) << plot.Notes().toStdString();
    state.Setpoint = std::numeric_limits<float>::quiet_NaN();
    TrendRecorder invalid;
    for (int i = 0; i < 5; ++i) {
        invalid.Record(state);
    }
    TrendPlot invalidPlot(invalid);
    QImage image(720, 440, QImage::Format_RGB32);
    QPainter painter(&image);
    invalidPlot.Paint(painter, image.rect());
    EXPECT_TRUE(invalidPlot.Notes().contains("No finite value to show"));
}

int ReddishPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 150 && c.green() < 40 && c.blue() < 40;  // not the setpoint's C04000
        }
    }
    return count;
}

// The sanitizer build checks every conversion on the way.
TEST_F(HostileChart, PeakFarOutsideThePlotIsNotMarked)
{
    Record(10);
    StepMetrics metrics;
    metrics.stepTime = 0.1;
    metrics.initial = 0.0;
    metrics.target = 0.4;
    metrics.peakTime = 0.2;
    metrics.peakValue = 0.5;
    metrics.overshoot = 25.0;  // a peak 0.1 rad past the 0.4 rad target
    plot.SetMetrics(metrics);
    EXPECT_GT(ReddishPixels(Paint()), 10);  // the peak in view is marked
    const std::pair<double, double> farPeaks[] = {
        {-1e10, -2.23e11}, {1e300, 1e300}, {kInf, kNaN}, {kNaN, -kInf}};
    for (const auto& [time, value] : farPeaks) {
        metrics.peakTime = time;
        metrics.peakValue = value;
        plot.SetMetrics(metrics);
        EXPECT_EQ(ReddishPixels(Paint()), 0) << time << " " << value;
    }
}

TEST_F(HostileChart, TimeRunningBackwardsOrStandingStillIsChartedByTick)
{
    Record(100);
    EXPECT_FALSE(plot.ByTick());
    for (const float step : {-0.04f, 0.0f, 1e-30f}) {
        state.IntegrationTime = step;
        Record(1000);
        Paint();
        EXPECT_TRUE(plot.ByTick()) << step;
        // The last span's worth of ticks at the default step: 30 s of 0.04 s.
        EXPECT_EQ(plot.SamplesInView(), std::make_pair(recorder.size() - 750, recorder.size()));
    }
    // Once time runs forward again for a whole span, the chart is by time.
    state.IntegrationTime = 0.04f;
    Record(700);
    EXPECT_TRUE(plot.ByTick());
    Record(100);
    EXPECT_FALSE(plot.ByTick());
    EXPECT_EQ(plot.Notes(), QString());
}

}  // namespace
}  // namespace pidmodel
