// The relay experiment (Åström–Hägglund): the loop closed by a relay instead
// of the PID, until it oscillates steadily; the ultimate gain and period it
// gives, and the tuning rules that follow from them.
#pragma once

#include <array>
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

struct RelayResult {
    double amplitude = 0.0;       ///< a, rad: half the peak-to-peak swing of the angle
    double period = 0.0;          ///< Tu, s
    double ultimateGain = 0.0;    ///< Ku = 4d / (π·√(a² − ε²)), V/rad
    bool regular = false;         ///< the last cycles repeat to within 2 %
    double relayAmplitude = 0.0;  ///< the d used, V
    std::string note;             ///< why the estimate is weak, when it is
    /// The angle and the relay's output over the experiment, for showing it.
    std::vector<double> times;
    std::vector<float> angles;
    std::vector<double> switchTimes;
};

/// Runs the relay experiment on a copy of `live`: the arm at rest at the
/// setpoint, the voltage the load feedforward at the setpoint plus +d or −d
/// by the sign of the error (measured with the sensor options in force,
/// switching past ±ε), limited as the options say.
RelayResult RunRelay(const Simulation& live, const RelaySettings& settings);

/// The ultimate gain and period the poles give: the Kp (Ki and Kd 0) at
/// which the largest |z| reaches 1, and 2π over the frequency of that pole.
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
    MapCell predicted;             ///< the step experiment with the rounded gains
};

/// The rules: Ziegler–Nichols P, PI and PID, Tyreus–Luyben PI and PID,
/// Ziegler–Nichols "some overshoot" and "no overshoot", Pessen integral.
std::vector<TuningRow> TuningRules(const Simulation& live, double ultimateGain, double period,
                                   const MapSettings& experiment = {});

}  // namespace pidmodel
