#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/poles.h"
#include "analysis/relay.h"
#include "core/motorfields.h"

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
        ASSERT_TRUE(relay.ultimateGain && relay.period && relay.amplitude) << relay.note;
        EXPECT_NEAR(*relay.ultimateGain, *poles.gain, 0.15 * *poles.gain) << delay;
        EXPECT_NEAR(*relay.period, *poles.period, 0.15 * *poles.period) << delay;
        EXPECT_EQ(*relay.ultimateGain, 4 * 9.0 / (std::numbers::pi * *relay.amplitude));
        EXPECT_EQ(*relay.phase, -180.0);
        EXPECT_FALSE(relay.chatter);
        EXPECT_TRUE(relay.note.empty()) << relay.note;
    }
}

// With a hysteresis the cycle sits at −180° + arcsin(ε/a): the point it
// measures is not the ultimate one once that is more than 5° away, and the
// relay says so instead of naming it Ku.
// Over delays, loads, setpoints, hystereses and amplitudes down to 1 V:
// wherever the relay offers Ku, it lies within 15 % of the linear loop's
// upper ultimate gain at the setpoint, and it says the difference; where it
// offers none, it says why. The cases the describing function suits keep
// their Ku: no gravity, no hysteresis, delays 1 to 10.
TEST(Relay, OffersKuOnlyWhereItHoldsAgainstThePoles)
{
    int offered = 0;
    for (const bool gravity : {false, true}) {
        for (const int setpoint : {0, 500, 1500}) {
            for (const int delay : {0, 1, 3, 10}) {
                for (const double hysteresis : {0.0, 0.05}) {
                    for (const double amplitude : {9.0, 1.0}) {
                        Simulation live = Delayed(delay);
                        live.SetGravityLoad(gravity);
                        live.SetSetpoint(setpoint);
                        const RelayResult relay = RunRelay(live, {amplitude, hysteresis});
                        const PolesUltimate poles = UltimateFromPoles(live);
                        SCOPED_TRACE(::testing::Message()
                                     << "gravity " << gravity << " setpoint " << setpoint
                                     << " delay " << delay << " hysteresis " << hysteresis
                                     << " amplitude " << amplitude);
                        if (!relay.ultimateGain) {
                            EXPECT_FALSE(relay.note.empty());
                            EXPECT_FALSE(relay.ProposesRules());
                            continue;
                        }
                        ++offered;
                        ASSERT_TRUE(poles.gain && relay.polesDifference);
                        EXPECT_NEAR(*relay.ultimateGain, *poles.gain, 0.15 * *poles.gain);
                        EXPECT_NEAR(*relay.polesDifference, *relay.ultimateGain / *poles.gain - 1,
                                    1e-12);
                    }
                }
            }
        }
    }
    EXPECT_GT(offered, 0);
    for (int delay = 1; delay <= 10; ++delay) {
        EXPECT_TRUE(RunRelay(Delayed(delay), {}).ultimateGain) << delay;
    }
}

// The plant receives what the voltage limit lets through: Ku is computed
// from that amplitude, and agrees with the cycle of a relay of that size.
TEST(Relay, KuFollowsTheAmplitudeThePlantReceives)
{
    Simulation limited = Delayed(3);
    LoopOptions options = limited.Options();
    options.voltageLimit = 4.0f;
    limited.SetLoopOptions(options);
    const RelayResult clipped = RunRelay(limited, {});
    const RelayResult small = RunRelay(Delayed(3), {4.0, 0.0});
    EXPECT_EQ(clipped.relayAmplitude, 9.0);
    EXPECT_EQ(clipped.receivedAmplitude, 4.0);
    ASSERT_TRUE(clipped.ultimateGain && small.ultimateGain) << clipped.note << small.note;
    EXPECT_NEAR(*clipped.ultimateGain, *small.ultimateGain, 0.02 * *small.ultimateGain);
}

TEST(Relay, HysteresisMovesThePointOffTheUltimatePhase)
{
    struct Case {
        int delay;
        double hysteresis;
        double amplitude;
    };
    for (const Case c : {Case{3, 0.05, 2.0}, Case{3, 0.05, 5.0}, Case{3, 0.001, 9.0}}) {
        RelaySettings settings;
        settings.hysteresis = c.hysteresis;
        settings.amplitude = c.amplitude;
        const RelayResult relay = RunRelay(Delayed(c.delay), settings);
        ASSERT_TRUE(relay.regular && relay.amplitude && relay.phase) << relay.note;
        EXPECT_DOUBLE_EQ(*relay.phase, -180.0 + std::asin(c.hysteresis / *relay.amplitude) * 180 /
                                                    std::numbers::pi);
        EXPECT_DOUBLE_EQ(*relay.pointGain, 4 * c.amplitude / (std::numbers::pi * *relay.amplitude));
        const bool ultimate = std::abs(*relay.phase + 180.0) <= kUltimatePhaseTolerance;
        const double ku = *UltimateFromPoles(Delayed(c.delay)).gain;
        const bool agrees = std::abs(*relay.pointGain / ku - 1) <= kUltimateGainAgreement;
        EXPECT_TRUE(!relay.ultimateGain || (ultimate && agrees)) << *relay.phase;
        EXPECT_EQ(relay.ProposesRules(), relay.ultimateGain.has_value());
        if (!ultimate) {
            EXPECT_EQ(relay.issue, RelayIssue::PhaseAway);
            EXPECT_NE(relay.note.find("not the ultimate one"), std::string::npos) << relay.note;
        } else if (!relay.ultimateGain) {
            // The measured cycle (its phase, its shape) or the poles refuse it.
            EXPECT_TRUE(relay.issue == RelayIssue::Distorted ||
                        relay.issue == RelayIssue::FarFromPoles)
                << relay.note;
            EXPECT_NE(relay.note.find("no rule is proposed"), std::string::npos) << relay.note;
        }
    }
}

TEST(Relay, ClassicLoopOnlyChattersAndSaysSo)
{
    const Simulation live;
    const RelayResult relay = RunRelay(live, {});
    EXPECT_TRUE(relay.chatter);
    EXPECT_FALSE(relay.ultimateGain.has_value());
    EXPECT_NE(relay.note.find("sensor delay"), std::string::npos) << relay.note;
    const PolesUltimate poles = UltimateFromPoles(live);
    ASSERT_TRUE(poles.gain.has_value());
    EXPECT_GT(*poles.gain, 1000.0);  // stable up to a Kp of several thousand
}

// Without lag the relay chatters; a hysteresis alone then makes a slower
// cycle, which is the hysteresis's and not the loop's.
// The relay starts from rest at the setpoint, whatever voltage the
// controller held: a loop that ran before measures as a fresh one, and the
// classic loop still only chatters.
TEST(Relay, StartsFromRestWhateverTheControllerHeld)
{
    for (const bool gravity : {false, true}) {
        SCOPED_TRACE(gravity ? "gravity" : "no load");
        Simulation fresh;
        fresh.SetGravityLoad(gravity);
        Simulation ran = fresh;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(ran.Step().Complete());  // from 1 rad off: tens of volts held
        }
        ASSERT_GT(std::abs(ran.State().AppliedVoltage), 9.0f);
        const RelayResult a = RunRelay(fresh, {});
        const RelayResult b = RunRelay(ran, {});
        EXPECT_EQ(a.amplitude, b.amplitude);
        EXPECT_EQ(a.period, b.period);
        EXPECT_EQ(a.chatter, b.chatter);
        EXPECT_TRUE(b.chatter);
        EXPECT_FALSE(b.ProposesRules());
    }
}

TEST(Relay, CycleOfTheHysteresisAloneIsChatter)
{
    for (const double amplitude : {2.0, 9.0}) {
        RelaySettings settings;
        settings.hysteresis = 0.05;
        settings.amplitude = amplitude;
        const RelayResult relay = RunRelay(Simulation{}, settings);
        EXPECT_TRUE(relay.chatter) << amplitude;
        EXPECT_EQ(relay.issue, RelayIssue::Chatter) << relay.note;
        EXPECT_FALSE(relay.ultimateGain.has_value());
        EXPECT_NE(relay.note.find("hysteresis alone"), std::string::npos) << relay.note;
    }
}

// A step of 1e-38 s asks for 2e40 ticks: the experiment keeps to its budget.
TEST(Relay, KeepsToItsBudgetOfTicks)
{
    Simulation live = Delayed(3);
    MotorProperties p = MotorPropertiesOf(live.State());
    p.IntegrationTime = 1e-38f;
    live.ApplyMotorProperties(p);
    RelaySettings settings;
    settings.amplitude = 1e-30;
    const RelayResult relay = RunRelay(live, settings);
    EXPECT_LE(relay.times.size(), kMostRelayTicks);
    EXPECT_FALSE(relay.ultimateGain.has_value());
    EXPECT_NE(relay.note.find("cut at"), std::string::npos) << relay.note;
}

// Gravity at 1 rad pushes the arm away: small Kp leave the loop unstable, and
// the ultimate gain is where it stops being stable again, not at Kp 0.
TEST(Relay, PolesUltimateGainIsTheUpperEdgeOfTheStableGains)
{
    Simulation live = Delayed(3);
    live.SetGravityLoad(true);
    live.SetSetpoint(1000);
    const PolesUltimate poles = UltimateFromPoles(live);
    ASSERT_TRUE(poles.gain.has_value());
    const double pushing = 5.0 * std::sin(1.0);  // g·sin θ / Km, V/rad
    EXPECT_GT(*poles.gain, pushing);
    for (const auto& [kp, stable] :
         {std::pair{0.9 * pushing, false}, std::pair{0.99 * *poles.gain, true},
          std::pair{1.01 * *poles.gain, false}}) {
        Simulation copy = live;
        copy.SetExactGain(Gain::Proportional, kp);
        EXPECT_EQ(Stable(LoopPoles(copy)), stable) << kp;
    }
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
    EXPECT_FALSE(pid.termsChanged);
}

// Rounded to whole gains, Tyreus-Luyben PI (Kp 2.53, Ki 0.359) loses its
// integral: the rule says so, and predicts both controllers.
TEST(Relay, RoundingThatDropsATermIsFlaggedAndTheExactGainsPredicted)
{
    const Simulation live = Delayed(3);
    const std::vector<TuningRow> rows = TuningRules(live, 8.1, 3.5);
    const TuningRow& pi = rows[3];
    ASSERT_EQ(pi.rule, "Tyreus-Luyben PI");
    EXPECT_NEAR(pi.kp, 2.53, 0.01);
    EXPECT_NEAR(pi.ki, 0.329, 0.01);
    EXPECT_EQ(pi.rounded, (std::array{3, 0, 0}));
    EXPECT_TRUE(pi.termsChanged);
    ASSERT_TRUE(pi.exactPredicted.metrics && pi.predicted.metrics);
    // The integral removes the offset the P controller keeps.
    EXPECT_NE(pi.exactPredicted.metrics->iae, pi.predicted.metrics->iae);
}

}  // namespace
}  // namespace pidmodel
