// The relay experiment (Åström–Hägglund): the loop closed by a relay instead
// of the PID, until it oscillates steadily; the point of the plant's
// frequency response it measures, the ultimate gain where that point earns
// the name, and the tuning rules that follow from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/gainmap.h"
#include "core/simulation.h"

namespace pidmodel {

struct RelaySettings {
    std::optional<double> amplitude;  ///< d, V; the DC voltage when not set
    double hysteresis = 0.0;          ///< ε, rad
    double longest = 200.0;           ///< s of model time the experiment may run
};

/// The most ticks the relay experiment runs, whatever its length in seconds.
inline constexpr std::uint64_t kMostRelayTicks = 100'000;

/// The measured point counts as the ultimate one (phase −180°) within this, degrees.
inline constexpr double kUltimatePhaseTolerance = 5.0;

/// Why the relay's figures are weak or missing, when they are.
enum class RelayIssue {
    None,
    Fault,         ///< the arm ran out of range
    NoCycle,       ///< the relay did not switch back and forth
    Irregular,     ///< the cycle did not repeat within the time allowed
    Chatter,       ///< a cycle the loop's own lag does not make (ticks, or the hysteresis)
    PhaseAway,     ///< the measured point lies too far from −180° to be the ultimate one
    Distorted,     ///< the cycle is too far from a symmetric, finely sampled sine
    NoUltimate,    ///< the linear loop has no ultimate gain at the setpoint
    FarFromPoles,  ///< the describing function misses the linear loop's Ku by too much
};

/// The limits a cycle must keep for the describing function to hold: at
/// least this many ticks a period, so that the sampled phase means
/// something; the relay's duty cycle within this of one half, and the
/// angle's mean within this share of the cycle's amplitude of the setpoint,
/// so that the cycle is symmetric (a gravity load skews it); at least this
/// share of its power in the fundamental, so that it is close to a sine; and
/// the measured phase within this many degrees of −180°, since this arm's
/// phase is flat near −180° and a few degrees move the cycle far.
inline constexpr double kLeastTicksPerPeriod = 8.0;
inline constexpr double kDutyTolerance = 0.1;
inline constexpr double kMostOffsetShare = 0.25;
inline constexpr double kLeastFundamentalShare = 0.9;
inline constexpr double kMeasuredPhaseTolerance = 3.0;

/// Ku is offered only where it lies within this fraction of the linear
/// loop's (the upper one, under gravity), the describing function's usual
/// reach on a cycle close to a sine.
inline constexpr double kUltimateGainAgreement = 0.15;

/// The ultimate gain and period the poles give: the Kp (Ki and Kd 0) at
/// which the largest |z| reaches 1 as Kp grows from the least that makes the
/// loop stable, and 2π over the frequency of that pole. None for a loop that
/// no Kp makes stable.
struct PolesUltimate {
    std::optional<double> gain;    ///< none when the loop stays stable up to 1e6
    std::optional<double> period;  ///< s; none for a real pole crossing at z = 1
};

/// How the relay's last whole cycles look, over `kCyclesCompared` periods:
/// what the describing function's estimate rests on.
struct CycleShape {
    /// The phase of the measured angle's fundamental against the relay
    /// output's, degrees in (−360, 0]: −180 where the relay switches exactly
    /// as the measured angle crosses the setpoint.
    double phase = 0.0;
    /// The share of the angle's swing power in its fundamental, 0 to 1: 1
    /// for a sine; the describing function assumes one.
    double fundamentalShare = 0.0;
    double dutyCycle = 0.0;       ///< the share of the time the relay gives +d
    double offset = 0.0;          ///< the angle's mean less the setpoint, rad
    double ticksPerPeriod = 0.0;  ///< how finely the ticks sample a cycle
};

struct RelayResult {
    std::optional<double> amplitude;  ///< a, rad: half the peak-to-peak swing of the angle
    std::optional<double> period;     ///< Tu, s, of the latest cycle
    /// The phase of the measured point, degrees: −180 + arcsin(ε/a).
    std::optional<double> phase;
    /// The describing function's gain 4d/(πa), V/rad, with d the amplitude
    /// the plant receives (`receivedAmplitude`): where the plant's response
    /// is −1/that, at the phase above.
    std::optional<double> pointGain;
    /// The point gain, when the cycle is the loop's own, repeats, lies
    /// within `kUltimatePhaseTolerance` of −180° and agrees with the linear
    /// loop's Ku within `kUltimateGainAgreement`: Ku, V/rad.
    std::optional<double> ultimateGain;
    /// The linear loop's (upper) ultimate gain (V/rad) and period at the
    /// setpoint, and the point gain's difference from that gain, a fraction
    /// (−0.43: 43 % low).
    PolesUltimate poles;
    std::optional<double> polesDifference;
    double receivedAmplitude = 0.0;  ///< min(d, the voltage limit), V: the swing the plant gets
    /// The last whole cycles measured (`CycleShape`), where there are enough.
    std::optional<CycleShape> shape;
    bool regular = false;         ///< the last cycles repeat to within 2 %
    bool chatter = false;         ///< the cycle comes from the ticks or the hysteresis alone
    double relayAmplitude = 0.0;  ///< the d used, V
    RelayIssue issue = RelayIssue::None;
    std::string note;  ///< why the estimate is weak, when it is
    /// The angle and the relay's output over the experiment, for showing it.
    std::vector<double> times;
    std::vector<float> angles;
    std::vector<double> switchTimes;

    /// Whether tuning rules may be proposed from it.
    [[nodiscard]] bool ProposesRules() const { return ultimateGain && period && !chatter; }
};

/// Runs the relay experiment on a copy of `live`, in either mode (the relay
/// stands in for the controller): the arm at rest at the setpoint, whatever
/// the scenario's start, the voltage the load feedforward at the setpoint plus +d or −d
/// by the sign of the error (measured with the sensor options in force,
/// switching past ±ε), limited as the options say; for at most
/// `kMostRelayTicks` ticks.
RelayResult RunRelay(const Simulation& live, const RelaySettings& settings);

PolesUltimate UltimateFromPoles(const Simulation& live);

/// One tuning rule's gains from Ku and Tu.
struct TuningRow {
    std::string rule;
    double kp = 0.0;
    double ki = 0.0;               ///< Kp / Ti
    double kd = 0.0;               ///< Kp · Td
    std::array<int, 3> rounded{};  ///< to the scroll bars' whole values, 0 to 50
    bool clipped = false;          ///< a rounded value was held at 50
    /// Rounding dropped or added a term: a gain acts at its exact value and
    /// not at its rounded one, or the other way round.
    bool termsChanged = false;
    MapCell predicted;       ///< the step experiment with the rounded gains
    MapCell exactPredicted;  ///< the step experiment with the exact gains
    /// Where the rule's name cannot hold for this loop, why: the "no
    /// overshoot" rule with integral action on an arm with no spring or
    /// gravity, whose loop then holds two integrators and must overshoot.
    std::string caveat;
    /// The rounded design's linear loop is stable but fragile (Ms above
    /// `kFragileSensitivityPeak`), or not stable at all.
    [[nodiscard]] bool Unstable() const { return !predicted.robustness.sensitivityPeak; }
    [[nodiscard]] bool Fragile() const;
    /// The exact gains' linear loop is not stable, whatever the rounding's is.
    [[nodiscard]] bool ExactUnstable() const { return !exactPredicted.robustness.sensitivityPeak; }
};

/// A sensitivity peak above this is fragile: the textbook bound Ms ≤ 2.
inline constexpr double kFragileSensitivityPeak = 2.0;

/// The rules: Ziegler–Nichols P, PI and PID, Tyreus–Luyben PI and PID,
/// Ziegler–Nichols "some overshoot" and "no overshoot", Pessen integral.
std::vector<TuningRow> TuningRules(const Simulation& live, double ultimateGain, double period,
                                   const MapSettings& experiment = {});

}  // namespace pidmodel
