// The locus over a parameter: its crossings against the margins, which
// find the same values from the frequency response, and the poles there.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/frequency.h"
#include "analysis/locus.h"
#include "analysis/poles.h"
#include "core/change.h"

namespace pidmodel {
namespace {

// A crossing lies on the circle to within the parameter's float rounding.
constexpr double kOnCircle = 1e-6;

struct ProportionalLoop {
    const char* name;
    int kp;
    int delay;
    bool gravity;
    int setpointMilliradians;
};

Simulation LoopOf(const ProportionalLoop& c)
{
    Simulation simulation;
    Change change;
    change.gains = {double(c.kp), 0.0, 0.0};
    change.gravityLoad = c.gravity;
    change.setpointMilliradians = c.setpointMilliradians;
    change.loop = LoopChange{};
    change.loop->sensorDelay = c.delay;
    ApplyChange(simulation, change);
    return simulation;
}

double LargestMagnitude(const Simulation& simulation, const LocusParameter& parameter, double value)
{
    Simulation copy = simulation;
    ApplyChange(copy, parameter.change(value));
    return LoopPoles(copy)->front().magnitude;
}

// With proportional control alone L is Kp times the rest, so Kp times each
// phase crossover's margin (one at ω = 0 too) is a value where the loop's stability changes:
// every one the margins list, not only the gain margin.
TEST(Locus, EveryPhaseCrossoverTimesKpIsACrossing)
{
    const ProportionalLoop loops[] = {
        {"Delay3", 5, 3, false, 0},
        {"Delay1", 2, 1, false, 0},
        {"GravityAbove", 5, 3, true, 500},
        {"GravityBelow", 5, 2, true, 4000},
        {"GravityAboveNoDelay", 10, 0, true, 700},
    };
    const LocusParameter& kp = *FindLocusParameter("Kp");
    for (const ProportionalLoop& c : loops) {
        const Simulation simulation = LoopOf(c);
        const auto margins = LoopMarginsOf(simulation);
        ASSERT_TRUE(margins && margins->closedLoopStable) << c.name;
        const Locus locus = LocusOf(simulation, kp, 0.0, 200.0, 400);
        std::size_t expected = 0;
        for (const Crossover& crossover : margins->crossovers) {
            if (crossover.kind != CrossoverKind::Phase) {
                continue;
            }
            const double value = c.kp * crossover.margin;
            if (value > 200.0) {
                continue;
            }
            ++expected;
            const bool found = std::any_of(
                locus.crossings.begin(), locus.crossings.end(),
                [&](const auto& x) { return std::abs(x.value - value) <= 1e-6 * value; });
            EXPECT_TRUE(found) << c.name << ": Kp × margin = " << value;
        }
        EXPECT_EQ(locus.crossings.size(), expected) << c.name;
        for (const LocusCrossing& crossing : locus.crossings) {
            EXPECT_NEAR(LargestMagnitude(simulation, kp, crossing.value), 1.0, kOnCircle)
                << c.name << " at Kp " << crossing.value;
        }
    }
}

// Over other parameters, with delay, the filter and gravity: each crossing's
// poles lie on the circle, and the loop is stable on one side of it and not
// on the other.
TEST(Locus, CrossingsOfEveryParameterLieOnTheCircle)
{
    Simulation simulation;
    Change change;
    change.gains = {20.0, 5.0, 10.0};
    change.gravityLoad = true;
    change.setpointMilliradians = 600;
    change.loop = LoopChange{};
    change.loop->sensorDelay = 2;
    change.loop->derivativeFilter = std::optional<float>(0.05f);
    ApplyChange(simulation, change);
    std::size_t crossings = 0;
    for (const LocusParameter& parameter : LocusParameters()) {
        const Locus locus = LocusOf(simulation, parameter, parameter.from, parameter.to, 120);
        for (const LocusCrossing& crossing : locus.crossings) {
            ++crossings;
            if (parameter.whole) {
                const double before = LargestMagnitude(simulation, parameter, crossing.value - 1);
                const double after = LargestMagnitude(simulation, parameter, crossing.value);
                EXPECT_EQ(before < 1.0, crossing.becomesStable ? false : true) << parameter.key;
                EXPECT_EQ(after < 1.0, crossing.becomesStable) << parameter.key;
                continue;
            }
            EXPECT_NEAR(LargestMagnitude(simulation, parameter, crossing.value), 1.0, kOnCircle)
                << parameter.key << " at " << crossing.value;
        }
    }
    EXPECT_GT(crossings, 3u) << "the table should cross somewhere";
}

// On the unloaded arm the Kp branch starts on the circle, at the plant's
// pole z = 1: that start is no crossing. The delay's locus is whole.
TEST(Locus, TheStartOnTheCircleIsNoCrossing)
{
    Simulation simulation;
    simulation.SetGain(Gain::Derivative, 5);
    const Locus locus = LocusOf(simulation, *FindLocusParameter("Kp"), 0.0, 50.0, 51);
    ASSERT_FALSE(locus.points.empty());
    EXPECT_NEAR(std::abs(locus.points.front().poles.front()), 1.0, 1e-9);
    EXPECT_TRUE(locus.crossings.empty());
    const Locus delay = LocusOf(simulation, *FindLocusParameter("delay"), 0.0, 10.0, 200);
    ASSERT_EQ(delay.points.size(), 11u);
    for (std::size_t d = 0; d < delay.points.size(); ++d) {
        EXPECT_EQ(delay.points[d].value, double(d));
        // Each tick of delay adds a pole.
        EXPECT_EQ(delay.points[d].poles.size(), delay.points[0].poles.size() + d);
    }
}

}  // namespace
}  // namespace pidmodel
