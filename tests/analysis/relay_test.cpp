#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/relay.h"

namespace pidmodel {
namespace {

Simulation Delayed(int ticks)
{
    Simulation simulation;
    LoopOptions options;
    options.sensorDelay = ticks;
    simulation.SetLoopOptions(options);
    return simulation;
}

// A delay gives the loop a phase lag the relay can find: its describing-
// function estimate lies near what the poles say.
TEST(Relay, WithASensorDelayAgreesWithThePoles)
{
    for (const int delay : {2, 3, 6}) {
        const Simulation live = Delayed(delay);
        const RelayResult relay = RunRelay(live, {});
        const PolesUltimate poles = UltimateFromPoles(live);
        ASSERT_TRUE(relay.regular) << delay << ": " << relay.note;
        ASSERT_TRUE(poles.gain && poles.period);
        EXPECT_NEAR(relay.ultimateGain, *poles.gain, 0.15 * *poles.gain) << delay;
        EXPECT_NEAR(relay.period, *poles.period, 0.15 * *poles.period) << delay;
        EXPECT_EQ(relay.ultimateGain, 4 * 9.0 / (std::numbers::pi * relay.amplitude));
        EXPECT_TRUE(relay.note.empty()) << relay.note;
    }
}

TEST(Relay, HysteresisEntersTheUltimateGain)
{
    RelaySettings settings;
    settings.hysteresis = 0.05;
    settings.amplitude = 5.0;
    const RelayResult relay = RunRelay(Delayed(3), settings);
    ASSERT_TRUE(relay.regular);
    EXPECT_EQ(relay.relayAmplitude, 5.0);
    EXPECT_DOUBLE_EQ(
        relay.ultimateGain,
        4 * 5.0 / (std::numbers::pi * std::sqrt(relay.amplitude * relay.amplitude - 0.05 * 0.05)));
}

TEST(Relay, ClassicLoopOnlyChattersAndSaysSo)
{
    const Simulation live;
    const RelayResult relay = RunRelay(live, {});
    EXPECT_NE(relay.note.find("sensor delay"), std::string::npos) << relay.note;
    const PolesUltimate poles = UltimateFromPoles(live);
    ASSERT_TRUE(poles.gain.has_value());
    EXPECT_GT(*poles.gain, 1000.0);  // stable up to a Kp of several thousand
}

TEST(Relay, RulesFollowFromKuAndTu)
{
    const Simulation live = Delayed(3);
    const double ku = 8.0;
    const double tu = 3.2;
    const std::vector<TuningRow> rows = TuningRules(live, ku, tu);
    ASSERT_EQ(rows.size(), 8u);
    const TuningRow& pid = rows[2];
    EXPECT_EQ(pid.rule, "Ziegler-Nichols PID");
    EXPECT_DOUBLE_EQ(pid.kp, 0.6 * ku);
    EXPECT_DOUBLE_EQ(pid.ki, 0.6 * ku / (0.5 * tu));
    EXPECT_DOUBLE_EQ(pid.kd, 0.6 * ku * 0.125 * tu);
    EXPECT_EQ(pid.rounded, (std::array{5, 3, 2}));
    EXPECT_FALSE(pid.clipped);
    EXPECT_EQ(rows[0].ki, 0.0);  // P only
    const std::vector<TuningRow> strong = TuningRules(live, 400.0, tu);
    EXPECT_TRUE(strong[0].clipped);
    EXPECT_EQ(strong[0].rounded[0], 50);
    EXPECT_EQ(pid.predicted.gains, pid.rounded);
}

}  // namespace
}  // namespace pidmodel
