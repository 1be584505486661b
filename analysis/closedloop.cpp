// The closed loop's answers to a torque on the arm and to noise on the
// sensor, from the tick's own linear view.
#include "analysis/frequency.h"

namespace pidmodel {

ClosedLoop::ClosedLoop(TickInputs tick, double dt, double motorConstant)
    : tick_(std::move(tick)), dt_(dt), motorConstant_(motorConstant)
{
}

std::optional<ClosedLoop> ClosedLoop::Of(const Simulation& simulation)
{
    if (LoopGainMissingReason(simulation)) {
        return std::nullopt;
    }
    return ClosedLoop(LineariseTick(simulation), simulation.State().IntegrationTime,
                      simulation.State().MotorConstant);
}

ClosedLoop::Response ClosedLoop::AtZ(std::complex<double> z) const
{
    // x' = J·x + b·input, so X = (zI − J)⁻¹·b·Input, and each output one entry of X.
    shifted_ = -tick_.j.cast<std::complex<double>>();
    shifted_.diagonal().array() += z;
    lu_.compute(shifted_);
    Eigen::MatrixXcd inputs(tick_.j.rows(), 2);
    inputs.col(0) = tick_.torque.cast<std::complex<double>>();
    inputs.col(1) = tick_.noise.cast<std::complex<double>>();
    const Eigen::MatrixXcd x = lu_.solve(inputs);
    return {x(tick_.angle, 0), x(tick_.voltage, 1)};
}

ClosedLoop::Response ClosedLoop::At(double omega) const
{
    return AtZ(std::polar(1.0, omega * dt_));
}

}  // namespace pidmodel
