// Axes over hostile ranges: bounded, increasing and readable, or none.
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

namespace pidmodel {
namespace {

// Runs axis fitting against ranges that strain floating point, then checks range gathering and
// tick labels by themselves. A table of low and high bounds feeds one parameterised test, which
// asks for an axis and walks its ticks in neighbouring pairs. Ranges that no axis can show go
// through a separate loop that expects an empty result. The tests share only the constants and the
// bounds type.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Held as a double, so the span from -kFloatMax to kFloatMax, about 6.8e38, stays finite.
constexpr double kFloatMax = std::numeric_limits<float>::max();

struct Bounds {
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
    // An assertion, not an expectation: the lines below dereference the axis, so the test must
    // stop here if there is none.
    ASSERT_TRUE(axis.has_value());
    EXPECT_GE(axis->intervals, 1);
    EXPECT_LE(axis->intervals, kMostIntervals);
    EXPECT_LE(axis->low, b.low);
    EXPECT_GE(axis->high, b.high);
    EXPECT_GT(axis->tick, 0.0);
    EXPECT_TRUE(std::isfinite(axis->low) && std::isfinite(axis->high));
    // An axis of n intervals has n + 1 ticks, so i + 1 reaches the last one.
    for (int i = 0; i < axis->intervals; ++i) {
        const double here = axis->TickValue(i);
        const double next = axis->TickValue(i + 1);
        EXPECT_GT(next, here) << "tick " << i;
        // Compared as text, since distinct values can print alike: 1.5708 and 1.5712 both read
        // 1.571 at four digits.
        EXPECT_NE(QString::number(here, 'g', axis->labelDigits),
                  QString::number(next, 'g', axis->labelDigits))
            << "tick " << i;
    }
}

// Names become test name suffixes, so they must be unique and alphanumeric. Near 1e16 doubles lie
// 2 apart, so 1e16 + 1 rounds back to 1e16 and too fine a step would repeat a tick.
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

TEST(AxisOfHostileRange, GivesNothingWhereNoAxisCanShowTheData)
{
    // The last case has finite ends, but its width, 2e308, overflows a double.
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
    // NaN comes first, before a finite value has set either bound.
    for (const double value : {kNaN, 2.0, -kInf, -1.0, kInf}) {
        range.Add(value);
    }
    EXPECT_EQ(range.finite, 2);
    EXPECT_EQ(range.nonFinite, 3);
    EXPECT_EQ(range.low, -1.0);
    EXPECT_EQ(range.high, 2.0);
}

// A tick's label reads as a person writes it, powers of ten included.
TEST(TickLabel, ReadsAsAPersonWritesIt)
{
    // Negative labels expect U+2212, not the ASCII hyphen, and a factor of one is dropped: 1e4
    // shows no "1×".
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
