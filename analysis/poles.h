// The poles of the sampled loop: the eigenvalues of the Jacobian of one
// feedback tick with respect to the model's dynamic state, taken exactly at
// the operating point Angle = Setpoint, AngularVelocity = 0.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <string>
#include <vector>

#include "core/simulation.h"

namespace pidmodel {

/// One pole of the loop, z, with what it means in continuous time through
/// s = ln(z) / Δt.
struct Pole {
    std::complex<double> z;
    double magnitude = 0.0;         ///< |z|: below 1 decays, above 1 grows
    double damping = 0.0;           ///< ζ = −Re(s) / |s|
    double naturalFrequency = 0.0;  ///< ωn = |s|, rad/s (infinite for z = 0)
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

/// The eigenvalues of `TickJacobian`, largest |z| first.
std::vector<Pole> LoopPoles(const Simulation& simulation);

/// Poles this close to the unit circle count as on it: a loop without a
/// restoring force (Kp = 0, no spring) keeps a pole at z = 1, which the
/// eigen solver gives to within rounding on either side.
inline constexpr double kMarginalMagnitude = 1e-9;

/// Whether every pole lies inside the unit circle, by more than
/// `kMarginalMagnitude`.
bool Stable(const std::vector<Pole>& poles);

}  // namespace pidmodel
