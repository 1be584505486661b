/*
 * Pointer positions in the arena are turned into an angle, stored in PointerAngle, and a scroll
 * value, the angle in thousandths of a radian rounded to an integer. ScrollValueFromPointer does
 * both and returns an empty result outside the arena; ScrollValueOfAngle is tested alone for its
 * rounding and range. A table fixes the quadrants and axes, and further tests cover the stored
 * bits, the edge, NaN and a sweep of the inside.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/arithmeticfault.h"
#include "core/pointer.h"
#include "tests/support/rowname.h"

namespace pidmodel {
namespace {

struct PointerCase {
    float x;
    float y;
    float angle;
    int value;
};

class PointerTable : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTable, GivesAngleAndScrollValue)
{
    ModelState s{};
    const auto& c = GetParam();
    const auto value = ScrollValueFromPointer(s, c.x, c.y);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, c.value);
    // Singles between 4 and 8 lie about 4.8e-7 apart, so the tolerance allows one step there.
    EXPECT_NEAR(s.PointerAngle, c.angle, 5e-7f);
}

// The centre gives the same angle as straight down, and −0 counts as x = 0. The last row lies
// about 5.66 from the centre and is still inside: the arena is a square, not a circle.
INSTANTIATE_TEST_SUITE_P(
    Arena, PointerTable,
    ::testing::Values(PointerCase{2, 0, 0, 0}, PointerCase{1, 0.5f, 0.4636476f, 464},
                      PointerCase{1, 1, 0.7853982f, 785}, PointerCase{0, 2, 1.570795f, 1571},
                      PointerCase{-1, 1, 2.356194f, 2356}, PointerCase{-2, 0, 3.141592f, 3142},
                      PointerCase{-1, -1, 3.926990f, 3927}, PointerCase{0, -2, 4.712389f, 4712},
                      PointerCase{1, -1, 5.497786f, 5498},
                      PointerCase{3.9f, -0.001f, 6.282928f, 6283},
                      PointerCase{0, 0, 4.712389f, 4712}, PointerCase{-0.0f, 1, 1.570795f, 1571},
                      PointerCase{3.999f, 3.999f, 0.7853982f, 785}),
    [](const auto& info) { return NumbersRowName(info.index, info.param.x, info.param.y); });

TEST(Pointer, StoredAnglesFollowTheThreeApproximationsOfPi)
{
    ModelState s{};
    ScrollValueFromPointer(s, 0, 2);
    EXPECT_EQ(s.PointerAngle, static_cast<float>(3.14159 / 2));
    ScrollValueFromPointer(s, -2, 0);
    EXPECT_EQ(s.PointerAngle, static_cast<float>(3.141592));
    ScrollValueFromPointer(s, 0, -2);
    // The quarter turn is rounded to single before the full turn is added in double, and the sum
    // is rounded again. Merging the two roundings could change the last bit.
    EXPECT_EQ(s.PointerAngle,
              static_cast<float>(double{static_cast<float>(-3.14159 / 2)} + 6.283184));
}

// Angles whose single times 1000 lies exactly on a half: k/16 rad.
TEST(Pointer, ScrollValueRoundsExactHalvesToEven)
{
    // 0.0625 gives 62.5 and goes down to 62, while 0.1875 gives 187.5 and goes up to 188; rounding
    // halves up would give 63 for the first.
    const std::pair<float, int> ties[] = {
        {0.0625f, 62}, {0.1875f, 188}, {0.3125f, 312}, {0.4375f, 438}, {2.5625f, 2562}};
    for (const auto& [angle, value] : ties) {
        ASSERT_EQ(double{angle} * 1000.0 - std::floor(double{angle} * 1000.0), 0.5) << angle;
        EXPECT_EQ(ScrollValueOfAngle(angle), value) << angle;
    }
    // Beside a half that no single reaches, the nearest integer: the single
    // nearest 0.0005 lies just above it, the one before it just below.
    EXPECT_EQ(ScrollValueOfAngle(0.0005f), 1);
    EXPECT_EQ(ScrollValueOfAngle(std::nextafter(0.0005f, 0.0f)), 0);
    // 3e6 · 1000 = 3e9 exceeds the largest 32-bit signed integer, 2147483647.
    EXPECT_THROW(ScrollValueOfAngle(3e6f), ArithmeticFault);
}

TEST(Pointer, OnOrBeyondTheArenaEdgeChangesNothing)
{
    ModelState s{};
    // A marker value, to show that a rejected position leaves the stored angle alone. A coordinate
    // of exactly ±4 already counts as outside, and one such coordinate is enough.
    s.PointerAngle = 1.25f;
    for (const auto& [x, y] : {std::pair{4.0f, 0.0f},
                               {0.0f, -4.0f},
                               {-4.0f, 3.0f},
                               {5.0f, 5.0f},
                               {1.0f, 4.5f},
                               {-4.0001f, 0.0f}}) {
        EXPECT_FALSE(ScrollValueFromPointer(s, x, y).has_value()) << x << "," << y;
        EXPECT_EQ(s.PointerAngle, 1.25f);
    }
}

TEST(Pointer, NotANumberPositionRaisesTheFault)
{
    ModelState s{};
    // NaN is an error here, not a position outside the arena, which would give an empty result.
    EXPECT_THROW(ScrollValueFromPointer(s, NAN, 1.0f), ArithmeticFault);
}

TEST(Pointer, WholeArenaStaysInsideOneTurn)
{
    ModelState s{};
    // Starting at −3.95 keeps the points about 0.05 off the axes, which the table covers. The
    // upper bound follows from the full turn used, 6.283184, which rounds to 6283.
    for (float x = -3.95f; x < 4.0f; x += 0.1f) {
        for (float y = -3.95f; y < 4.0f; y += 0.1f) {
            const auto value = ScrollValueFromPointer(s, x, y);
            ASSERT_TRUE(value.has_value());
            EXPECT_GE(*value, 0);
            EXPECT_LE(*value, 6283);
            EXPECT_GE(s.PointerAngle, 0.0f);
        }
    }
}

}  // namespace
}  // namespace pidmodel
