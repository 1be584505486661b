// The loop gain L(z) of the sampled loop broken at the plant's input: its
// state-space form, its value on the unit circle, and what it knows of its
// open loop's poles.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/frequency.h"
#include "analysis/poles.h"
#include "core/loop.h"

namespace pidmodel {
namespace {

// I − A this near singular (reciprocal condition) has a pole of L at z = 1.
constexpr double kSingularAtDc = 1e-12;

int VoltageIndex(const LoopOptions& options)
{
    // The position is looked up by name for these options instead of being assumed fixed. Split
    // uses it as a row and a column, so the name has to be in the list.
    const std::vector<std::string> names = JacobianStateNames(options);
    return static_cast<int>(std::find(names.begin(), names.end(), "AppliedVoltage") -
                            names.begin());
}

}  // namespace

LoopGain::LoopGain(Eigen::MatrixXd a, Eigen::VectorXd b, Eigen::RowVectorXd c, double d, double dt)
    : a_(std::move(a)), b_(std::move(b)), c_(std::move(c)), d_(d), dt_(dt)
{
    // The eigenvalues of A are the open loop's poles; false skips the eigenvectors, which nothing
    // here needs.
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(a_, false);
    // Without convergence both pole lists stay empty, while the matrices remain usable for
    // evaluating L.
    if (solver.info() != Eigen::Success) {
        return;
    }
    const auto& values = solver.eigenvalues();
    poles_.assign(values.begin(), values.end());
    for (const std::complex<double>& z : poles_) {
        const double angle = std::arg(z);
        // Keeps one pole of each conjugate pair and leaves out those at z = 1 and z = -1. An angle
        // of π/2 at a step of 0.04 s is stored as about 39.3 rad/s.
        if (OnUnitCircle(z) && angle > 1e-6 && angle < std::numbers::pi - 1e-6) {
            circlePoles_.push_back(angle / dt_);
        }
    }
    // CirclePoleBetween searches by bisection and needs ascending order.
    std::sort(circlePoles_.begin(), circlePoles_.end());
}

std::optional<double> LoopGain::CirclePoleBetween(double w0, double w1) const
{
    // The interval excludes w0 and includes w1, so a pole on the border of two adjoining intervals
    // is found in just one of them.
    const auto pole = std::upper_bound(circlePoles_.begin(), circlePoles_.end(), w0);
    return pole != circlePoles_.end() && *pole <= w1 ? std::optional(*pole) : std::nullopt;
}

std::optional<LoopGain> LoopGain::Of(const Simulation& simulation)
{
    // Rules out a step that cannot be divided by before Split and the constructor use it.
    if (LoopGainMissingReason(simulation)) {
        return std::nullopt;
    }
    return Split(simulation);
}

LoopGain LoopGain::Split(const Simulation& simulation)
{
    const Eigen::MatrixXd j = TickJacobian(simulation);
    const int v = VoltageIndex(simulation.Options());
    const int n = static_cast<int>(j.rows());
    // The loop is cut by taking the voltage's row and column out of the Jacobian. With 4 states
    // and the voltage at 2, the rest are 0, 1 and 3: their block is A, the voltage's column b, its
    // row c, and the corner d.
    std::vector<int> rest;
    for (int i = 0; i < n; ++i) {
        if (i != v) {
            rest.push_back(i);
        }
    }
    const int m = n - 1;
    Eigen::MatrixXd a(m, m);
    Eigen::VectorXd b(m);
    Eigen::RowVectorXd c(m);
    for (int r = 0; r < m; ++r) {
        for (int k = 0; k < m; ++k) {
            a(r, k) = j(rest[r], rest[k]);
        }
        b(r) = j(rest[r], v);
        c(r) = j(v, rest[r]);
    }
    LoopGain loop(std::move(a), std::move(b), std::move(c), j(v, v),
                  simulation.State().IntegrationTime);
    // Set after construction; from here on AtZ evaluates the factored form and not the matrices.
    loop.factors_ = FactorsOf(simulation);
    return loop;
}

LoopGain::Factors LoopGain::FactorsOf(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    const LoopOptions& o = simulation.Options();
    const double dt = s.IntegrationTime;
    const double inertia = s.InertialMoment;
    // The stiffness linearised at the setpoint: gravity adds nothing at 0 and takes its full load
    // off the spring at π/2.
    const double restoring =
        double{s.SpringLoad} - double{s.GravityLoad} * std::sin(double{s.Setpoint});
    Factors f;
    f.plantGain = dt * dt * s.MotorConstant / inertia;
    f.friction = dt * s.FrictionConstant / inertia;
    f.spring = dt * dt * restoring / inertia;
    f.kp = s.ProportionalGain;
    // The same threshold as the locus over Ki uses; at or below it the term is exactly 0, which
    // Controller tests for.
    f.integral = s.IntegralGain > kIntegralGainThreshold ? s.IntegralGain * dt : 0.0;
    f.derivative = s.DerivativeGain / (dt + dt);
    if (o.derivativeFilter) {
        // A filter time equal to the step gives 0.5. Without a filter the field stays empty and
        // Controller skips the factor.
        f.filter = dt / (double{*o.derivativeFilter} + dt);
    }
    f.delay = o.sensorDelay;
    return f;
}

// L = C(q)·q^d·P with q = 1/z, each factor on its own:
//   P = Δt²Km/J · z / ((z − 1)(z − 1 + Δt·b/J) + Δt²k/J · z),
//   C = Kp + Ki·Δt·z/(z − 1) + Kd·(z − 1)(z + 1)/(2Δt·z²) · a·z/(z − (1 − a)).
std::complex<double> LoopGain::Factors::Plant(std::complex<double> z) const
{
    // The denominator stays factored in z - 1, so close to z = 1 no large terms have to cancel.
    const std::complex<double> less = z - 1.0;
    return plantGain * z / (less * (less + friction) + spring * z);
}

std::complex<double> LoopGain::Factors::Controller(std::complex<double> z) const
{
    const std::complex<double> less = z - 1.0;
    std::complex<double> d = derivative * less * (z + 1.0) / (z * z);
    if (filter) {
        d *= *filter * z / (z - (1.0 - *filter));
    }
    std::complex<double> controller = kp + d;
    // Without this test a zero integral gain would still give 0/0 at z = 1 and turn the sum into
    // NaN.
    if (integral != 0.0) {
        controller += integral * z / less;
    }
    // Each tick of delay is a factor 1/z, which on the unit circle turns the phase and leaves the
    // magnitude alone.
    return controller * std::pow(z, -delay);
}

std::complex<double> LoopGain::Factors::At(std::complex<double> z) const
{
    return Controller(z) * Plant(z);
}

std::optional<std::complex<double>> LoopGain::PlantAt(double omega) const
{
    return factors_ ? std::optional(factors_->Plant(std::polar(1.0, omega * dt_))) : std::nullopt;
}

std::optional<std::complex<double>> LoopGain::ControllerAt(double omega) const
{
    return factors_ ? std::optional(factors_->Controller(std::polar(1.0, omega * dt_)))
                    : std::nullopt;
}

std::complex<double> LoopGain::AtZ(std::complex<double> z) const
{
    return factors_ ? factors_->At(z) : SplitAtZ(z);
}

std::complex<double> LoopGain::SplitAtZ(std::complex<double> z) const
{
    const auto m = a_.rows();
    // The buffers are members, so repeated calls can reuse their storage. Although the method is
    // const it writes to them, so two threads must not run it on the same object at once.
    shifted_ = -a_.cast<std::complex<double>>();
    shifted_.diagonal().array() += z;
    lu_.compute(shifted_);
    const Eigen::VectorXcd x = lu_.solve(b_.cast<std::complex<double>>());
    std::complex<double> g = d_;
    for (Eigen::Index i = 0; i < m; ++i) {
        g += c_(i) * x(i);
    }
    // The voltage's own row gives z·v = c·x + d·v, hence the division by z. The minus sign follows
    // the negative feedback convention, under which a closed-loop pole lies where L = -1.
    return -g / z;
}

std::optional<std::complex<double>> LoopGain::AtDc() const
{
    const Eigen::MatrixXd shifted = Eigen::MatrixXd::Identity(a_.rows(), a_.cols()) - a_;
    const Eigen::PartialPivLU<Eigen::MatrixXd> lu(shifted);
    // Negated so that a NaN condition estimate also counts as singular.
    if (!(lu.rcond() > kSingularAtDc)) {
        return std::nullopt;  // an integrator: L grows without bound towards 0
    }
    // The formula of SplitAtZ at z = 1, where the division by z drops out.
    return -(c_.dot(lu.solve(b_)) + d_);
}

std::complex<double> LoopGain::At(double omega) const
{
    return AtZ(std::polar(1.0, omega * dt_));
}

double LoopGain::NyquistFrequency() const
{
    return std::numbers::pi / dt_;
}

int LoopGain::UnstablePoles() const
{
    return static_cast<int>(std::count_if(poles_.begin(), poles_.end(), [](const auto& z) {
        // The margin keeps a pole on the circle from being counted as unstable through rounding.
        return std::abs(z) > 1.0 + kMarginalMagnitude;
    }));
}

// Counts both poles of a conjugate pair and those at z = 1 and z = -1, so it can exceed the number
// CirclePoleBetween can find.
int LoopGain::PolesOnCircle() const
{
    return static_cast<int>(
        std::count_if(poles_.begin(), poles_.end(), [](const auto& z) { return OnUnitCircle(z); }));
}

std::optional<std::string> LoopGainMissingReason(const Simulation& simulation)
{
    if (simulation.State().ControlMode != ControlMode::Feedback) {
        return std::string(kNoLoopInOnOff);
    }
    if (const auto missing = PolesMissingReason(simulation)) {
        return "the setup has no poles: " + *missing;
    }
    const double nyquist = std::numbers::pi / simulation.State().IntegrationTime;
    // A step of 0 gives an infinite frequency and a negative one fails the second test.
    if (!std::isfinite(nyquist) || !(nyquist > 0.0)) {
        return "its integration time is too small for a frequency response";
    }
    return std::nullopt;
}

std::optional<LoopGain> PlantGain(const Simulation& simulation)
{
    Simulation plant = simulation;
    // With Kp 1 and the other gains 0 the controller is just its delay, so L is the plant with the
    // sensor delay still in it, whereas PlantAt leaves the delay out.
    plant.SetGain(Gain::Proportional, 1);
    plant.SetGain(Gain::Integral, 0);
    plant.SetGain(Gain::Derivative, 0);
    return LoopGain::Of(plant);
}

}  // namespace pidmodel
