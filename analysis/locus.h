// The root locus over any one parameter: the poles of the sampled loop as a
// gain, the derivative filter, a motor characteristic or the sensor delay
// runs over a range, the rest of the setup as it is, with every value where
// the loop's stability changes.
#pragma once

#include <complex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/poles.h"
#include "core/change.h"
#include "core/simulation.h"

namespace pidmodel {

/// One parameter a locus may run over, listed once: the view's choices,
/// `--locus --parameter` and the change that sets it come from this table.
struct LocusParameter {
    std::string_view key;   ///< "Kp", "Ki", "Kd", "Tf", "J", "b", "k", "Km", "delay"
    std::string_view name;  ///< as a person reads it: "Kp", "Sensor delay"
    std::string_view unit;  ///< "V/rad", "ticks", ...
    double from = 0.0;      ///< the default range's ends
    double to = 0.0;
    bool whole = false;  ///< takes whole values only: the sensor delay, in ticks
    bool motor = false;  ///< a motor characteristic, not offered where a challenge hides it
    /// The change that sets the parameter to `value`, the rest as it is.
    Change (*change)(double value) = nullptr;
};

/// Every parameter, in the view's order.
std::span<const LocusParameter> LocusParameters();
/// The parameter under `key`, or null.
const LocusParameter* FindLocusParameter(std::string_view key);

/// The integral gain at or below which the controller has no integrator
/// (and no pole of its own): the locus over Ki jumps there.
double IntegralThreshold();

/// The poles of the loop at one value of the parameter.
struct LocusPoint {
    double value = 0.0;
    std::vector<std::complex<double>> poles;  ///< largest |z| first; none where there are none
};

/// A value where the loop's stability changes as the parameter rises: a
/// branch crosses the unit circle there (for a whole parameter, the first
/// whole value on the other side).
struct LocusCrossing {
    double value = 0.0;
    bool becomesStable = false;  ///< stable just above `value`, unstable below; or the reverse
};

struct Locus {
    std::vector<LocusPoint> points;  ///< by value
    std::vector<LocusCrossing> crossings;
};

/// The most values a locus takes.
inline constexpr int kMostLocusPoints = 100'000;
/// The values `--locus` takes unless told otherwise.
inline constexpr int kDefaultLocusPoints = 200;
/// How close (in the parameter, relative to the range) a crossing is found.
inline constexpr double kCrossingTolerance = 1e-12;

/// The poles at `points` values of `parameter` evenly spread from `from` to
/// `to` (whole values for a whole parameter, each once), each set on a copy
/// of `simulation` through `ApplyChange`, and the crossings between them,
/// refined by bisection to `kCrossingTolerance` of the range. A stable loop
/// is one whose poles all lie inside the unit circle by more than
/// `kMarginalMagnitude`; a pole on it (the plant's at z = 1 at Kp 0, say)
/// starts no crossing. The Ki locus is not refined across the integral
/// threshold, where the integrator's pole appears.
Locus LocusOf(const Simulation& simulation, const LocusParameter& parameter, double from, double to,
              int points);

/// The poles of the loop of `simulation` with `parameter` set to `value`
/// (through `ApplyChange`, on a copy), largest |z| first; none where the
/// loop has none.
std::vector<Pole> PolesAt(const Simulation& simulation, const LocusParameter& parameter,
                          double value);

/// A stretch of the parameter's range where the loop is stable.
struct StableStretch {
    double from = 0.0;
    double to = 0.0;
};

/// The stretches of `from` to `to` where `locus`'s loop is stable: between
/// its crossings, and from an end where it is stable already.
std::vector<StableStretch> StableStretches(const Locus& locus, double from, double to);

}  // namespace pidmodel
