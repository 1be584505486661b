// The poles of the sampled loop: the eigenvalues of the Jacobian of one
// feedback tick with respect to the model's dynamic state, taken exactly at
// the operating point Angle = Setpoint, AngularVelocity = 0.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/continuedrest.h"
#include "core/simulation.h"
#include "core/stepmetrics.h"

namespace pidmodel {

/// Why a setup in on/off control has no loop to analyse: no poles, no
/// margins, no map and no search.
inline constexpr std::string_view kNoLoopInOnOff =
    "no loop in on/off control: the motor switch drives the motor and no controller acts";

/// One pole of the loop, z, with what it means in continuous time through
/// s = ln(z) / Δt.
struct Pole {
    std::complex<double> z;
    double magnitude = 0.0;  ///< |z|: below 1 decays, above 1 grows
    /// ζ = −Re(s) / |s|; NaN at z = 1 (within `kMarginalMagnitude`), where
    /// s = 0 has no damping ratio.
    double damping = 0.0;
    double naturalFrequency = 0.0;  ///< ωn = |s|, rad/s (infinite for z = 0, 0 at z = 1)
};

/// The order of the state the Jacobian acts on: Angle, AngularVelocity,
/// AppliedVoltage, IntegralTerm, LastError, ErrorBeforeLast, then the delay
/// line's angles (newest first) while a sensor delay is set, the two past
/// measurements while the derivative is of the measurement, and the filtered
/// derivative while a filter is set.
std::vector<std::string> JacobianStateNames(const LoopOptions& options);

/// The Jacobian of one feedback tick (plant step, then the control step)
/// with respect to that state, at Angle = Setpoint and AngularVelocity = 0,
/// with the parameters, gains, loads and options in force. Noise and the
/// voltage limit (with the anti-windup it drives) are left out: the linear
/// view has neither. Constant inputs (setpoint, feedforward, load torque)
/// drop out of it.
Eigen::MatrixXd TickJacobian(const Simulation& simulation);

/// The tick's linear view with the two inputs a loop must reject, each held
/// over the tick: x' = J·x + torque·τ + noise·n, with τ a load torque on the
/// arm (N·m) and n noise added to the measured angle (rad) as the sensor
/// reads it, after the delay line.
struct TickInputs {
    Eigen::MatrixXd j;       ///< `TickJacobian`
    Eigen::VectorXd torque;  ///< per N·m
    Eigen::VectorXd noise;   ///< per rad
    int angle = 0;           ///< the angle's index in the state
    int voltage = 0;         ///< the applied voltage's
};
TickInputs LineariseTick(const Simulation& simulation);

/// The eigenvalues of `TickJacobian`, largest |z| first, or nothing when the
/// setup has none (see `PolesMissingReason`). An eigenvalue that is zero by
/// structure (a state the loop keeps that is a function of the others, such
/// as the past errors of a controller without derivative) is exactly 0: the
/// rank the matrix loses to it is taken off before the eigen solver runs, so
/// rounding cannot split it into a spurious pair.
std::optional<std::vector<Pole>> LoopPoles(const Simulation& simulation);

/// The judge of whether the run that ends in `end` stays at rest: it is
/// continued unchanged at least as long as the slowest closed-loop pole
/// there, |z| per tick, takes to fall to `kRestDecay` (ln kRestDecay / ln |z|
/// ticks), up to the whole lookahead where the loop has no poles or is not
/// asymptotically stable. `end` must outlive it.
ContinuedRest LoopRest(const Simulation& end);
/// `LoopRest` with `end`'s poles (`LoopPoles`) known.
ContinuedRest LoopRest(const Simulation& end, const std::optional<std::vector<Pole>>& poles);

/// `recorder`'s latest step (`MeasureLatestStep`), at rest only where the run
/// that ends in `live`, continued unchanged, stays at rest (`LoopRest`).
std::optional<StepMetrics> LatestStep(const TrendRecorder& recorder, const Simulation& live);

/// `LatestStep` of a live run, asked frame after frame. A run at rest stays
/// at rest while nothing changes, so while the setup (`SetupChanges`), the
/// setpoint and the mode stay as they were and the run does not begin again,
/// a rest once found holds without the run being continued again, and the
/// poles taken then stand.
class LiveRest {
public:
    [[nodiscard]] std::optional<StepMetrics> LatestStep(const TrendRecorder& recorder,
                                                        const Simulation& live);

private:
    struct Key {
        std::uint32_t setupChanges = 0;
        float setpoint = 0.0f;
        ControlMode mode = ControlMode::Feedback;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> key_;
    std::uint64_t ticks_ = 0;  ///< the run's ticks when last asked: fewer, and it began again
    std::optional<std::vector<Pole>> poles_;
    bool rested_ = false;
};

/// Why the setup has no poles, or nothing when it has: it is in on/off
/// control (`kNoLoopInOnOff`), its tick at the operating point faults, its Jacobian is not finite
/// (an inertial moment or an integration time of 0), or the eigenvalues could not be computed.
std::optional<std::string> PolesMissingReason(const Simulation& simulation);

/// The column the setpoint adds to one tick of the linear view: the change of
/// each state of `JacobianStateNames` per rad of setpoint, the state held.
Eigen::VectorXd SetpointColumn(const Simulation& simulation);

/// The angle's change after each of `ticks` ticks of the linear view (rad)
/// for a 1 rad step of the setpoint from rest, x' = J·x + b with x = 0 at
/// first; entry 0 is the step's own point. Empty when the setup has no poles.
std::vector<double> LinearStepResponse(const Simulation& simulation, std::uint64_t ticks);

/// The step figures of `LinearStepResponse` over `ticks` ticks, measured as
/// the trend measures a step: what the linear view predicts with every pole
/// and zero of the loop. Nothing when the setup has no poles or is unstable.
std::optional<StepMetrics> PredictStep(const Simulation& simulation, std::uint64_t ticks);

/// The poles as Kp runs over the scroll bar's whole values, 0 to 50, the
/// rest of the setup as it is: the root locus the z-plane draws.
std::vector<std::complex<double>> KpLocus(const Simulation& simulation);

/// Poles this close to the unit circle (in |z|) count as on it. A loop
/// without a restoring force (Kp = 0, no spring) keeps a pole at z = 1, and
/// with integral action the controller adds a second one there, which
/// integrates the plant's: the two form a Jordan block, which an eigen
/// solver resolves only to about √ε ≈ 1.5e-8 on either side. The tolerance
/// is two orders above that, and a pole inside it decays no faster than in
/// Δt/1e-6 s (11 hours at the default step): it is not stable in any sense a
/// run could show.
inline constexpr double kMarginalMagnitude = 1e-6;

/// Whether `z` lies on the unit circle, within `kMarginalMagnitude`.
bool OnUnitCircle(std::complex<double> z);

/// What the poles say of the loop: every one inside the unit circle (stable),
/// none outside but some on it (marginal: a mode neither decays nor grows),
/// or some outside (unstable).
enum class Stability { Stable, Marginal, Unstable };
Stability StabilityOf(const std::vector<Pole>& poles);

/// "stable", "marginal" or "unstable".
std::string_view StabilityName(Stability stability);

/// Whether every pole lies inside the unit circle, by more than
/// `kMarginalMagnitude`.
bool Stable(const std::vector<Pole>& poles);

/// Whether `poles` exist and all lie inside the unit circle.
bool Stable(const std::optional<std::vector<Pole>>& poles);

/// The overshoot (percent) a lone pair of damping ratio ζ gives, for
/// 0 < ζ < 1: 100·e^(−ζπ/√(1 − ζ²)).
double PairOvershoot(double damping);

}  // namespace pidmodel
