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

std::optional<ClosedLoop> ClosedLoop::FromFactors(const Simulation& simulation,
                                                  const LoopGain& loop)
{
    if (!loop.PlantAt(0.0)) {
        return std::nullopt;
    }
    auto closed = Of(simulation);
    if (closed) {
        closed->factors_ = loop;
    }
    return closed;
}

ClosedLoop::Response ClosedLoop::At(double omega) const
{
    if (factors_) {
        // A torque τ acts on the arm as Km·V would: the angle is P·τ/Km, the
        // loop closed around it; the noise enters as the measured angle does.
        const std::complex<double> p = *factors_->PlantAt(omega);
        const std::complex<double> c = *factors_->ControllerAt(omega);
        const std::complex<double> closing = 1.0 + c * p;
        return {p / motorConstant_ / closing, c / closing};
    }
    return AtZ(std::polar(1.0, omega * dt_));
}

}  // namespace pidmodel
