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
    Fault,      ///< the arm ran out of range
    NoCycle,    ///< the relay did not switch back and forth
    Irregular,  ///< the cycle did not repeat within the time allowed
    Chatter,    ///< a cycle the loop's own lag does not make (ticks, or the hysteresis)
    PhaseAway,  ///< the measured point lies too far from −180° to be the ultimate one
};

struct RelayResult {
    std::optional<double> amplitude;  ///< a, rad: half the peak-to-peak swing of the angle
    std::optional<double> period;     ///< Tu, s, of the latest cycle
    /// The phase of the measured point, degrees: −180 + arcsin(ε/a).
    std::optional<double> phase;
    /// The describing function's gain 4d/(πa), V/rad: where the plant's
    /// response is −1/that, at the phase above.
    std::optional<double> pointGain;
    /// The point gain, when the phase is within `kUltimatePhaseTolerance` of
    /// −180° and the cycle is the loop's own: Ku, V/rad.
    std::optional<double> ultimateGain;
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

/// Runs the relay experiment on a copy of `live`: the arm at rest at the
/// setpoint, the voltage the load feedforward at the setpoint plus +d or −d
/// by the sign of the error (measured with the sensor options in force,
/// switching past ±ε), limited as the options say; for at most
/// `kMostRelayTicks` ticks.
RelayResult RunRelay(const Simulation& live, const RelaySettings& settings);

/// The ultimate gain and period the poles give: the Kp (Ki and Kd 0) at
/// which the largest |z| reaches 1 as Kp grows from the least that makes the
/// loop stable, and 2π over the frequency of that pole. None for a loop that
/// no Kp makes stable.
struct PolesUltimate {
    std::optional<double> gain;    ///< none when the loop stays stable up to 1e6
    std::optional<double> period;  ///< s; none for a real pole crossing at z = 1
};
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
};

/// The rules: Ziegler–Nichols P, PI and PID, Tyreus–Luyben PI and PID,
/// Ziegler–Nichols "some overshoot" and "no overshoot", Pessen integral.
std::vector<TuningRow> TuningRules(const Simulation& live, double ultimateGain, double period,
                                   const MapSettings& experiment = {});

}  // namespace pidmodel
