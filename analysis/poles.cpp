#include "analysis/poles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pidmodel {
namespace {

constexpr float kIntegralGainThreshold = 0.01f;  // as the controller

// Indices of the state's parts in the Jacobian.
struct Layout {
    int angle = 0, velocity = 1, voltage = 2, integral = 3, lastError = 4, errorBeforeLast = 5;
    int delay = -1;  // first of `delayLength` delayed angles, newest first
    int delayLength = 0;
    int lastMeasurement = -1;  // −measured angle of the tick before
    int measurementBeforeLast = -1;
    int filtered = -1;
    int size = 6;

    explicit Layout(const LoopOptions& o)
    {
        if (o.sensorDelay > 0) {
            delay = size;
            delayLength = o.sensorDelay;
            size += delayLength;
        }
        if (o.derivative == DerivativeSource::Measurement) {
            lastMeasurement = size++;
            measurementBeforeLast = size++;
        }
        if (o.derivativeFilter) {
            filtered = size++;
        }
    }
};

using Row = Eigen::RowVectorXd;

Row Unit(int size, int index)
{
    Row row = Row::Zero(size);
    row(index) = 1.0;
    return row;
}

}  // namespace

std::vector<std::string> JacobianStateNames(const LoopOptions& options)
{
    const Layout layout(options);
    std::vector<std::string> names = {"Angle",        "AngularVelocity", "AppliedVoltage",
                                      "IntegralTerm", "LastError",       "ErrorBeforeLast"};
    for (int i = 1; i <= layout.delayLength; ++i) {
        names.push_back("DelayedAngle" + std::to_string(i));
    }
    if (layout.lastMeasurement >= 0) {
        names.insert(names.end(), {"LastMeasurement", "MeasurementBeforeLast"});
    }
    if (layout.filtered >= 0) {
        names.push_back("FilteredDerivative");
    }
    return names;
}

Eigen::MatrixXd TickJacobian(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    const LoopOptions& o = simulation.Options();
    const Layout l(o);
    const int n = l.size;
    const double dt = s.IntegrationTime;
    const double theta = s.Setpoint;  // the operating point

    // The plant step: α, then ω' = ω + Δt·α, then θ' = θ + Δt·ω'.
    Row alpha = Row::Zero(n);
    alpha(l.angle) =
        (-double{s.SpringLoad} + double{s.GravityLoad} * std::sin(theta)) / s.InertialMoment;
    alpha(l.velocity) = -double{s.FrictionConstant} / s.InertialMoment;
    alpha(l.voltage) = double{s.MotorConstant} / s.InertialMoment;
    const Row velocity = Unit(n, l.velocity) + dt * alpha;
    const Row angle = Unit(n, l.angle) + dt * velocity;

    // What the controller measures: the angle now, or the oldest of the line.
    const Row measured = l.delayLength > 0 ? Unit(n, l.delay + l.delayLength - 1) : angle;
    const Row error = -measured;
    const Row proportional = double{s.ProportionalGain} * error;
    const Row integral = s.IntegralGain > kIntegralGainThreshold
                             ? Row(Unit(n, l.integral) + double{s.IntegralGain} * dt * error)
                             : Row(Row::Zero(n));
    const Row differenced = l.lastMeasurement >= 0
                                ? Row(-measured - Unit(n, l.measurementBeforeLast))
                                : Row(error - Unit(n, l.errorBeforeLast));
    const Row raw = differenced * (double{s.DerivativeGain} / (dt + dt));
    const Row derivative =
        l.filtered >= 0 ? Row((double{*o.derivativeFilter} * Unit(n, l.filtered) + dt * raw) /
                              (double{*o.derivativeFilter} + dt))
                        : raw;

    Eigen::MatrixXd j = Eigen::MatrixXd::Zero(n, n);
    j.row(l.angle) = angle;
    j.row(l.velocity) = velocity;
    j.row(l.voltage) = integral + proportional + derivative;
    j.row(l.integral) = integral;
    j.row(l.lastError) = error;
    j.row(l.errorBeforeLast) = Unit(n, l.lastError);
    for (int i = 0; i < l.delayLength; ++i) {
        j.row(l.delay + i) = i == 0 ? angle : Unit(n, l.delay + i - 1);
    }
    if (l.lastMeasurement >= 0) {
        j.row(l.lastMeasurement) = -measured;
        j.row(l.measurementBeforeLast) = Unit(n, l.lastMeasurement);
    }
    if (l.filtered >= 0) {
        j.row(l.filtered) = derivative;
    }
    return j;
}

std::vector<Pole> LoopPoles(const Simulation& simulation)
{
    const Eigen::MatrixXd j = TickJacobian(simulation);
    const Eigen::EigenSolver<Eigen::MatrixXd> solver(j, false);
    const double dt = simulation.State().IntegrationTime;
    std::vector<Pole> poles;
    for (const std::complex<double>& z : solver.eigenvalues()) {
        Pole pole;
        pole.z = z;
        pole.magnitude = std::abs(z);
        if (pole.magnitude == 0.0) {
            pole.damping = 1.0;
            pole.naturalFrequency = std::numeric_limits<double>::infinity();
        } else {
            const std::complex<double> s = std::log(z) / dt;
            pole.naturalFrequency = std::abs(s);
            pole.damping = pole.naturalFrequency > 0.0 ? -s.real() / pole.naturalFrequency : 1.0;
        }
        poles.push_back(pole);
    }
    std::sort(poles.begin(), poles.end(), [](const Pole& a, const Pole& b) {
        return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : a.z.imag() > b.z.imag();
    });
    return poles;
}

bool Stable(const std::vector<Pole>& poles)
{
    return std::all_of(poles.begin(), poles.end(),
                       [](const Pole& pole) { return pole.magnitude < 1.0 - kMarginalMagnitude; });
}

}  // namespace pidmodel
