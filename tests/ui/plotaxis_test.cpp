/*
 * Checks that axis fitting and the trend chart stay readable for values at the limits of floating
 * point. The first tests call FitAxis and ValueRange directly. The chart tests record a model
 * state, altered by hand, into a TrendRecorder, paint the TrendPlot that reads from it into an
 * image, and then look at its notes, its choice between time and ticks, or the pixels. The last
 * test covers the text of tick labels.
 */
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
// The largest single, held as a double, so that spans such as twice this value are still finite.
constexpr double kFloatMax = std::numeric_limits<float>::max();

struct Bounds {
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    double low;
    double high;
};

class AxisOfHostileRange : public ::testing::TestWithParam<Bounds> {};

// Every axis holds its data, has a bounded number of increasing ticks a whole
// step apart, and labels that tell neighbouring ticks apart.
TEST_P(AxisOfHostileRange, IsBoundedIncreasingAndReadable)
{
    const Bounds& b = GetParam();
    const auto axis = FitAxis(b.low, b.high, 5);
    ASSERT_TRUE(axis.has_value());
    EXPECT_GE(axis->intervals, 1);
    EXPECT_LE(axis->intervals, kMostIntervals);
    EXPECT_LE(axis->low, b.low);
    EXPECT_GE(axis->high, b.high);
    EXPECT_GT(axis->tick, 0.0);
    EXPECT_TRUE(std::isfinite(axis->low) && std::isfinite(axis->high));
    // At large magnitudes a step can vanish in rounding: from about 9e15 upwards doubles are 2
    // apart, so adding 1 may give the same number. Labels can merge as well: with four digits,
    // 1.5708 and 1.5712 both read 1.571.
    for (int i = 0; i < axis->intervals; ++i) {
        const double here = axis->TickValue(i);
        const double next = axis->TickValue(i + 1);
        EXPECT_GT(next, here) << "tick " << i;
        EXPECT_NE(QString::number(here, 'g', axis->labelDigits),
                  QString::number(next, 'g', axis->labelDigits))
            << "tick " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AxisOfHostileRange,
    ::testing::Values(Bounds{"Ordinary", 0.0, 1.0}, Bounds{"MixedSigns", -1.5, 2.5},
                      Bounds{"ConstantZero", 0.0, 0.0}, Bounds{"ConstantNine", 9.0, 9.0},
                      Bounds{"ConstantWherePaddingIsLost", 3e15, 3e15},
                      Bounds{"ConstantNegativeHuge", -3e15, -3e15},
                      Bounds{"ConstantAtTheLowEndOfTheFreeze", 2.25e15, 2.25e15},
                      Bounds{"ConstantAtTheHighEndOfTheFreeze", 9e15, 9e15},
                      Bounds{"ConstantBeyondTheFreeze", 1e16, 1e16},
                      Bounds{"ConstantLargestSingle", kFloatMax, kFloatMax},
                      Bounds{"ConstantLowestSingle", -kFloatMax, -kFloatMax},
                      Bounds{"WholeSingleRange", -kFloatMax, kFloatMax},
                      Bounds{"NarrowAtHugeMagnitude", 1e16, 1e16 + 2}, Bounds{"Tiny", 1e-40, 2e-40},
                      Bounds{"SmallestSubnormal", 1e-45, 1e-45},
                      Bounds{"FineStepNearOne", 1.5708, 1.5712}),
    [](const auto& info) { return std::string(info.param.name); });

// Shares its suite name with the parameterised tests without a clash, as those are registered
// under the prefix "Table/".
TEST(AxisOfHostileRange, GivesNothingWhereNoAxisCanShowTheData)
{
    // In the last case both ends are finite, but their distance, 2e308, exceeds the largest
    // double, about 1.8e308.
    const Bounds cases[] = {{"Infinite", 0.0, kInf},
                            {"NaN", kNaN, 1.0},
                            {"Reversed", 2.0, 1.0},
                            {"BeyondTheDoubleRange", -1e308, 1e308}};
    for (const Bounds& b : cases) {
        EXPECT_FALSE(FitAxis(b.low, b.high, 5).has_value()) << b.name;
    }
}

TEST(AxisOfHostileRange, ValueRangeLeavesOutWhatIsNotFinite)
{
    ValueRange range;
    // NaN comes first on purpose: a range that took its first value as the starting bounds would
    // never recover, since comparisons with NaN are false.
    for (const double value : {kNaN, 2.0, -kInf, -1.0, kInf}) {
        range.Add(value);
    }
    EXPECT_EQ(range.finite, 2);
    EXPECT_EQ(range.nonFinite, 3);
    EXPECT_EQ(range.low, -1.0);
    EXPECT_EQ(range.high, 2.0);
}

// A recorder filled with what a hostile run leaves, and the chart over it.
class HostileChart : public ::testing::Test {
protected:
    void SetUp() override { StartUp(state); }

    // Records the same state again and again without running the model, so a test controls each
    // sample through the fields it sets beforehand.
    void Record(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            recorder.Record(state);
        }
    }
    // Paints the chart; a loop that does not end fails the test by its timeout.
    QImage Paint()
    {
        // The pixel ranges that the voltage test scans depend on this size.
        QImage image(720, 440, QImage::Format_RGB32);
        QPainter painter(&image);
        plot.Paint(painter, image.rect());
        return image;
    }

    ModelState state{};
    TrendRecorder recorder;
    // Reads from the recorder above, which must stay declared first so that it is constructed
    // before the plot and outlives it.
    TrendPlot plot{recorder};
};

TEST_F(HostileChart, HugeIntegrationTimeIsChartedByTick)
{
    state.IntegrationTime = 1e17f;
    Record(20);
    Paint();
    EXPECT_TRUE(plot.ByTick());
    // The pair is first and one past last, so 0 and 20 mean that all 20 samples are in view.
    EXPECT_EQ(plot.SamplesInView(), std::make_pair(std::size_t{0}, std::size_t{20}));
    EXPECT_TRUE(plot.Notes().contains("not running forward at a readable pace"));
}

TEST_F(HostileChart, ConstantHugeVoltageHasAnAxisAndACurve)
{
    for (const float voltage : {3e15f, -3e15f, 1e16f, 3.4e38f}) {
        state.AppliedVoltage = voltage;
        // 1000 ticks of 0.04 s are 40 s, more than the 30 s in view, so the previous voltage has
        // left the chart and the curve is flat.
        Record(1000);
        const QImage image = Paint();
        EXPECT_FALSE(plot.ByTick());
        EXPECT_EQ(plot.Notes(), QString()) << voltage;
        // The voltage curve is drawn in its near-black across the lower plot.
        int dark = 0;
        for (int x = 100; x < 700; ++x) {
            for (int y = 300; y < 420; ++y) {
                // The mask removes the alpha byte before the exact colour is compared; each match
                // adds 1.
                dark += (image.pixel(x, y) & 0xFFFFFF) == 0x202020;
            }
        }
        // The scan is 600 columns wide, so a line one pixel thick must cover over two thirds of
        // it.
        EXPECT_GT(dark, 400) << voltage;
    }
}

TEST_F(HostileChart, ValuesThatAreNotFiniteAreLeftOutWithANote)
{
    // Ten finite samples go in first, so the chart still has something to draw beside the values
    // it leaves out.
    Record(10);
    state.Angle = std::numeric_limits<float>::quiet_NaN();
    state.AppliedVoltage = std::numeric_limits<float>::infinity();
    Record(10);
    Paint();
    EXPECT_TRUE(plot.Notes().contains("not finite are left out")) << plot.Notes().toStdString();
    // Angle and voltage are already not finite. With the setpoint gone too, the new recorder holds
    // no value that could be shown, which leads to the other note.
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

// Counts pixels that are strongly red with hardly any green or blue. The setpoint's colour has red
// 192 but green 64, so it fails the limit of 40.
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
    // Ten ticks of 0.04 s cover 0.4 s, so the step at 0.1 s and the first peak at 0.2 s lie within
    // the recording.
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
    // Both finite and non-finite positions. Converting a double that does not fit to int is
    // undefined behaviour, so 1e300 must be dropped before it becomes a pixel position.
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
    // Backwards, standing still, and a step so small that adding it to a time of some seconds
    // changes nothing.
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
    // 700 ticks are 28 s, short of the 30 s span, so the chart stays by tick; 100 more make 32 s
    // and bring back the time axis.
    Record(700);
    EXPECT_TRUE(plot.ByTick());
    Record(100);
    EXPECT_FALSE(plot.ByTick());
    EXPECT_EQ(plot.Notes(), QString());
}

// A tick's label reads as a person writes it, powers of ten included.
TEST(TickLabel, ReadsAsAPersonWritesIt)
{
    // A factor of 1 is left out, so 1e4 is a bare power of ten while 2.5e-5 keeps its 2.5. Values
    // such as 0.001 and 10 stay plain, and the minus is the typographic sign, not a hyphen.
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {0.001, "0.001"},
        {10.0, "10"},
        {-2.5, "\u22122.5"},
        {1e4, "10\u2074"},
        {1e-5, "10\u207B\u2075"},
        {2.5e-5, "2.5\u00D710\u207B\u2075"},
        {-1e12, "\u221210\u00B9\u00B2"},
        {0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TickLabel(c.value), QString::fromUtf8(c.shown)) << c.value;
    }
}

}  // namespace
}  // namespace pidmodel
