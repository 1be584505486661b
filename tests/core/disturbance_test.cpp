#include "core/disturbance.h"

#include <gtest/gtest.h>

#include <vector>

namespace pidmodel {
namespace {

TrendSample At(double time, float angle, float voltage = 0.0f)
{
    TrendSample sample;
    sample.time = time;
    sample.Angle = angle;
    sample.AppliedVoltage = voltage;
    return sample;
}

struct DisturbanceCase {
    const char* name;
    std::vector<float> angles;  ///< after the disturbance at 0 s, one each 0.1 s, from rest at 1
    double peak;
    std::optional<double> recovery;
    double iae;
};

class Disturbed : public ::testing::TestWithParam<DisturbanceCase> {};

// The figures worked out by hand: the band is ±5 % of the peak deviation
// around the rest, the error integral a trapezoid from the rest.
TEST_P(Disturbed, MeasuresDeviationRecoveryAndIntegral)
{
    const DisturbanceCase& c = GetParam();
    std::vector<TrendSample> samples = {At(-0.1, 1.0f, 1.0f)};
    for (std::size_t i = 0; i < c.angles.size(); ++i) {
        samples.push_back(At(0.1 * double(i + 1), c.angles[i], i == 1 ? -7.0f : 2.0f));
    }
    const DisturbanceMetrics m = MeasureDisturbance(samples, 1, At(0.0, 1.0f), false);
    EXPECT_NEAR(m.peakDeviation, c.peak, 1e-6);
    ASSERT_EQ(m.recoveryTime.has_value(), c.recovery.has_value());
    if (c.recovery) {
        EXPECT_NEAR(*m.recoveryTime, *c.recovery, 1e-12);
    }
    EXPECT_NEAR(m.iae, c.iae, 1e-7);
    EXPECT_EQ(m.peakVoltage, 7.0);
    EXPECT_FALSE(m.voltageNoise);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Disturbed,
    ::testing::Values(
        // 0.0025 + 0.004 + 0.002 + 0.0005; 1.01 is outside the band of 0.0025
        DisturbanceCase{"BackInTheBand", {1.05f, 1.03f, 1.01f, 1.0f}, 0.05, 0.4, 0.009},
        DisturbanceCase{
            "StillOutAtTheEnd", {1.05f, 1.03f, 1.04f}, 0.05, std::nullopt, 0.0025 + 0.004 + 0.0035},
        // The band scales with the deviation: a hundredth of the disturbance
        // recovers as fast.
        DisturbanceCase{
            "SmallDisturbance", {1.0005f, 1.0003f, 1.0001f, 1.0f}, 0.0005, 0.4, 0.00009},
        DisturbanceCase{"BackAfterOneTick", {1.015f, 1.0f, 1.0f}, 0.015, 0.2, 0.00075 + 0.00075},
        DisturbanceCase{"NeverLeftTheRest", {1.0f, 1.0f}, 0.0, 0.0, 0.0},
        DisturbanceCase{"OutAndBackTwice",
                        {1.05f, 1.0f, 0.97f, 1.0f},
                        0.05,
                        0.4,
                        0.0025 + 0.0025 + 0.0015 + 0.0015}),
    [](const auto& info) { return std::string(info.param.name); });

// With noise on, the voltage's spread over the last second before it.
TEST(Disturbance, VoltageNoiseIsTheSpreadAtRestBefore)
{
    std::vector<TrendSample> samples = {At(3.0, 1.0f, 9.0f), At(4.5, 1.0f, 1.0f),
                                        At(4.9, 1.0f, 3.0f), At(5.1, 1.1f)};
    const DisturbanceMetrics m = MeasureDisturbance(samples, 3, At(5.0, 1.0f), true);
    ASSERT_TRUE(m.voltageNoise);
    EXPECT_DOUBLE_EQ(*m.voltageNoise, 1.0);  // of 1 and 3 V; 9 V lies 2 s before
}

TEST(Disturbance, ChangeRaisesTheLoadTorqueOrKicks)
{
    Simulation simulation;
    LoopOptions options;
    options.loadTorque = 0.5f;
    simulation.SetLoopOptions(options);
    const Change torque = DisturbanceChange({DisturbanceKind::LoadTorque, 1.25, 0.0}, simulation);
    ASSERT_TRUE(torque.loop && torque.loop->loadTorque);
    EXPECT_EQ(*torque.loop->loadTorque, 1.75f);
    const Change kick = DisturbanceChange({DisturbanceKind::Kick, -2.0, 0.0}, simulation);
    EXPECT_EQ(kick.kick, -2.0f);
    EXPECT_FALSE(kick.loop);
}

}  // namespace
}  // namespace pidmodel
