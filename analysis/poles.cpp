/*
 * Linearises one tick of the sampled loop about its setpoint and draws the poles, stability, step
 * predictions and rest judgements from that matrix. Layout fixes where each part of the state
 * sits, and LineariseTick, SetpointColumn and JacobianStateNames must agree on it. SearchPoles
 * first checks that the loop has a usable linear form, then hands the Jacobian to Eigenvalues and
 * sorts the result, largest magnitude first. Callers rely on that order when they read the front
 * pole as the slowest. LiveRest keeps poles and a found rest between calls, while the other
 * functions work from their arguments.
 */
#include "analysis/poles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/controller.h"
#include "core/numbertext.h"

namespace pidmodel {
namespace {

// Indices of the state's parts in the Jacobian.
struct Layout {
    int angle = 0, velocity = 1, voltage = 2, integral = 3, lastError = 4, errorBeforeLast = 5;
    int delay = -1;  // first of `delayLength` delayed angles, newest first
    int delayLength = 0;
    int lastMeasurement = -1;  // −measured angle of the tick before
    int measurementBeforeLast = -1;
    int filtered = -1;
    int size = 6;

    // Optional parts are appended in a fixed order and keep the index -1 when absent. A delay of 3
    // with the derivative on the measurement and a filter gives delay 6 to 8, measurements 9 and
    // 10, filter 11 and a size of 12.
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

// As a row of the linear map, this reads one entry of the state before the tick unchanged; the
// other rows are sums of such rows.
Row Unit(int size, int index)
{
    Row row = Row::Zero(size);
    row(index) = 1.0;
    return row;
}

}  // namespace

// The names must be pushed in the order in which Layout hands out indices, or they label the wrong
// rows and columns.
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

// Each row expresses a quantity as a linear function of the old state and the two inputs, as
// deviations from the operating point. The rows are built in the order of the tick: plant,
// measurement, controller, then the stored history.
TickInputs LineariseTick(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    const LoopOptions& o = simulation.Options();
    const Layout l(o);
    const int n = l.size;
    // Two more columns than the state: the inputs, each held over the tick.
    const int torqueInput = n;
    const int noiseInput = n + 1;
    const int width = n + 2;
    const double dt = s.IntegrationTime;
    const double theta = s.Setpoint;  // the operating point

    // The plant step: α, then ω' = ω + Δt·α, then θ' = θ + Δt·ω'.
    Row alpha = Row::Zero(width);
    // The slope of the spring and gravity torques at the setpoint. At setpoint 0 the sine vanishes
    // and only the spring is left.
    alpha(l.angle) =
        (-double{s.SpringLoad} + double{s.GravityLoad} * std::sin(theta)) / s.InertialMoment;
    alpha(l.velocity) = -double{s.FrictionConstant} / s.InertialMoment;
    alpha(l.voltage) = double{s.MotorConstant} / s.InertialMoment;
    alpha(torqueInput) = 1.0 / s.InertialMoment;
    const Row velocity = Unit(width, l.velocity) + dt * alpha;
    const Row angle = Unit(width, l.angle) + dt * velocity;

    // What the controller measures: the angle now, or the oldest of the
    // line, with the noise added to the reading.
    const Row measured = (l.delayLength > 0 ? Unit(width, l.delay + l.delayLength - 1) : angle) +
                         Unit(width, noiseInput);
    // The setpoint is held constant here, so a deviation of the error is just the negated
    // measurement; SetpointColumn covers a moving setpoint.
    const Row error = -measured;
    const Row proportional = double{s.ProportionalGain} * error;
    // At or below the threshold the term is zero rather than held, so the row is empty and adds a
    // pole at 0 instead of one at 1.
    const Row integral = s.IntegralGain > kIntegralGainThreshold
                             ? Row(Unit(width, l.integral) + double{s.IntegralGain} * dt * error)
                             : Row(Row::Zero(width));
    // Both sources difference over two ticks. The stored measurements are already negated, so the
    // two branches have the same sign.
    const Row differenced = l.lastMeasurement >= 0
                                ? Row(-measured - Unit(width, l.measurementBeforeLast))
                                : Row(error - Unit(width, l.errorBeforeLast));
    const Row raw = differenced * (double{s.DerivativeGain} / (dt + dt));
    // A backward Euler low-pass: with a filter time of 0.03 and a tick of 0.01, the result is
    // three quarters of the old value and one quarter of the new.
    const Row derivative =
        l.filtered >= 0 ? Row((double{*o.derivativeFilter} * Unit(width, l.filtered) + dt * raw) /
                              (double{*o.derivativeFilter} + dt))
                        : raw;

    Eigen::MatrixXd j = Eigen::MatrixXd::Zero(n, width);
    j.row(l.angle) = angle;
    j.row(l.velocity) = velocity;
    // The voltage set here reaches the plant only in the next tick, because `alpha` reads the old
    // voltage column.
    j.row(l.voltage) = integral + proportional + derivative;
    j.row(l.integral) = integral;
    j.row(l.lastError) = error;
    // History rows read the old state, so this takes the previous error and not the one just
    // written to the row above.
    j.row(l.errorBeforeLast) = Unit(width, l.lastError);
    for (int i = 0; i < l.delayLength; ++i) {
        // The newest slot takes the angle just computed and each other slot its neighbour's old
        // value. The controller therefore reads an angle `delayLength` ticks old.
        j.row(l.delay + i) = i == 0 ? angle : Unit(width, l.delay + i - 1);
    }
    if (l.lastMeasurement >= 0) {
        j.row(l.lastMeasurement) = -measured;
        j.row(l.measurementBeforeLast) = Unit(width, l.lastMeasurement);
    }
    if (l.filtered >= 0) {
        j.row(l.filtered) = derivative;
    }
    return {j.leftCols(n), j.col(torqueInput), j.col(noiseInput), l.angle, l.voltage};
}

Eigen::MatrixXd TickJacobian(const Simulation& simulation)
{
    return LineariseTick(simulation).j;
}

namespace {

// The eigenvalues of `m`: first the zeros its rank deficiency gives, taken
// off by J = U·Σ·Vᵀ → Σ·Vᵀ·U on the rank's part (the same nonzero
// eigenvalues), again until the rest has full rank; then the eigen solver's.
std::optional<std::vector<std::complex<double>>> Eigenvalues(Eigen::MatrixXd m)
{
    std::vector<std::complex<double>> values;
    // Repeated zero eigenvalues from shifted history can be badly smeared by a general solver: a
    // chain of four may come out near 1e-4 instead of 0. Taking them off first keeps them exact.
    // After each pass, the values found plus the rows left equal the original size.
    while (m.rows() > 0) {
        const Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::VectorXd& sigma = svd.singularValues();
        // Relative to the largest singular value, so scaling the matrix does not change its rank.
        // For a zero matrix nothing exceeds the tolerance, the rank is 0 and the loop ends with
        // only zeros.
        const double tolerance =
            double(m.rows()) * std::numeric_limits<double>::epsilon() * sigma(0);
        const auto rank = static_cast<Eigen::Index>((sigma.array() > tolerance).count());
        if (rank == m.rows()) {
            break;
        }
        values.insert(values.end(), static_cast<std::size_t>(m.rows() - rank), 0.0);
        const Eigen::MatrixXd reduced = sigma.head(rank).asDiagonal() *
                                        svd.matrixV().leftCols(rank).transpose() *
                                        svd.matrixU().leftCols(rank);
        m = reduced;
    }
    if (m.rows() > 0) {
        // The false leaves the eigenvectors uncomputed, as only the values are used.
        const Eigen::EigenSolver<Eigen::MatrixXd> solver(m, false);
        if (solver.info() != Eigen::Success) {
            return std::nullopt;
        }
        for (const std::complex<double>& z : solver.eigenvalues()) {
            values.push_back(z);
        }
    }
    return values;
}

// Maps z to the continuous pole s = ln(z) / dt. For z = 0.9 and a tick of 0.01, s is about -10.5,
// so the frequency is 10.5 rad/s and the damping 1. A pole outside the circle gets a negative
// damping.
Pole PoleAt(std::complex<double> z, double dt)
{
    Pole pole;
    pole.z = z;
    pole.magnitude = std::abs(z);
    // The logarithm of 0 is not finite, so a pole that dies within a tick is given its limit
    // directly. Near z = 1 the frequency goes to 0 and the damping ratio has no meaning, hence the
    // NaN below.
    if (pole.magnitude == 0.0) {
        pole.damping = 1.0;
        pole.naturalFrequency = std::numeric_limits<double>::infinity();
    } else if (std::abs(z - 1.0) <= kMarginalMagnitude) {
        pole.damping = std::numeric_limits<double>::quiet_NaN();
        pole.naturalFrequency = 0.0;
    } else {
        const std::complex<double> s = std::log(z) / dt;
        pole.naturalFrequency = std::abs(s);
        pole.damping = pole.naturalFrequency > 0.0 ? -s.real() / pole.naturalFrequency : 1.0;
    }
    return pole;
}

// The poles, or why there are none.
struct PoleSearch {
    std::vector<Pole> poles;
    std::optional<std::string> missing;
};

PoleSearch SearchPoles(const Simulation& simulation)
{
    if (simulation.State().ControlMode != ControlMode::Feedback) {
        return {{}, std::string(kNoLoopInOnOff)};
    }
    if (simulation.State().IntegrationTime < 0.0f) {
        return {{}, "its integration time is negative: a tick would run model time backwards"};
    }
    // A real tick at the operating point shows whether the loop can run there at all; the copy
    // keeps the caller's simulation from moving.
    Simulation trial = simulation;
    trial.PlaceArm(simulation.State().Setpoint, 0.0f);
    const StepOutcome outcome = trial.Step();
    if (!outcome.Complete()) {
        return {
            {},
            std::string("its tick faults at the operating point (") + outcome.fault->what() + ")"};
    }
    const Eigen::MatrixXd j = TickJacobian(simulation);
    // Tested before the decomposition, which needs finite entries to give a meaningful rank.
    if (!j.allFinite()) {
        return {{}, "its Jacobian is not finite"};
    }
    const auto values = Eigenvalues(j);
    if (!values) {
        return {{}, "its eigenvalues could not be computed"};
    }
    std::vector<Pole> poles;
    for (const std::complex<double>& z : *values) {
        poles.push_back(PoleAt(z, simulation.State().IntegrationTime));
    }
    // Conjugate poles share a magnitude, so the imaginary part breaks the tie and puts the upper
    // one first.
    std::sort(poles.begin(), poles.end(), [](const Pole& a, const Pole& b) {
        return a.magnitude != b.magnitude ? a.magnitude > b.magnitude : a.z.imag() > b.z.imag();
    });
    return {poles, std::nullopt};
}

}  // namespace

std::optional<std::vector<Pole>> LoopPoles(const Simulation& simulation)
{
    PoleSearch search = SearchPoles(simulation);
    if (search.missing) {
        return std::nullopt;
    }
    // The member of a local struct is not moved implicitly on return, so the move is spelled out
    // to save a copy.
    return std::move(search.poles);
}

ContinuedRest LoopRest(const Simulation& end)
{
    return LoopRest(end, LoopPoles(end));
}

ContinuedRest LoopRest(const Simulation& end, const std::optional<std::vector<Pole>>& poles)
{
    const std::uint64_t most = RestLookaheadTicks(end);
    using Loop = ContinuedRest::Loop;
    const Loop unstable = !poles                                       ? Loop::Unknown
                          : StabilityOf(*poles) == Stability::Unstable ? Loop::Unstable
                                                                       : Loop::NotUnstable;
    // Without poles, 1.0 stands for a loop with no known decay, which takes the full lookahead
    // below.
    const double slowest = poles && !poles->empty() ? poles->front().magnitude : 1.0;
    // Written as a negation so that a NaN magnitude also ends up here.
    if (!(slowest < 1.0)) {
        return ContinuedRest(end, most, unstable);
    }
    // The number of ticks n after which slowest^n has fallen to `kRestDecay`. A pole of 0.9 would
    // need 44 ticks to fall to 0.01. A slowest pole of 0 is gone after one tick and would have no
    // finite logarithm.
    const double ticks = slowest > 0.0 ? std::ceil(std::log(kRestDecay) / std::log(slowest)) : 1.0;
    // The limit is applied while still a double, since a pole just inside the circle can ask for
    // more ticks than the integer could hold.
    return ContinuedRest(end, std::uint64_t(std::min(ticks, double(most))), unstable);
}

std::optional<StepMetrics> LatestStep(const TrendRecorder& recorder, const Simulation& live)
{
    const ContinuedRest rest = LoopRest(live);
    return MeasureLatestStep(recorder, &rest);
}

namespace {

// A judge that remembers a rest found: `rested` once it has said so.
class RememberingRest : public RestJudge {
public:
    // Holds references to both the judge and the flag, so it must not outlive either. The flag
    // belongs to the caller, which is how a const `Stays` can record its answer.
    RememberingRest(const ContinuedRest& inner, bool& rested) : inner_(inner), rested_(rested) {}
    [[nodiscard]] bool Applies() const override { return inner_.Applies(); }
    [[nodiscard]] std::optional<bool> LoopUnstable() const override
    {
        return inner_.LoopUnstable();
    }
    [[nodiscard]] bool Stays(double lowest, double highest) const override
    {
        // Once a rest is found the inner judge is no longer asked, whatever range is passed.
        rested_ = rested_ || inner_.Stays(lowest, highest);
        return rested_;
    }

private:
    const ContinuedRest& inner_;
    bool& rested_;
};

}  // namespace

std::optional<StepMetrics> LiveRest::LatestStep(const TrendRecorder& recorder,
                                                const Simulation& live)
{
    const Key key{live.SetupChanges(), live.State().Setpoint, live.State().ControlMode};
    // A changed setup, setpoint or mode, or a tick count that went backwards, makes the remembered
    // rest stale. This must come before the test of `rested_`, so that the poles are computed
    // afresh.
    if (key_ != key || live.Ticks() < ticks_) {
        key_ = key;
        rested_ = false;
    }
    ticks_ = live.Ticks();
    if (!rested_) {
        poles_ = LoopPoles(live);  // the operating point moves until the arm rests
    }
    const ContinuedRest rest = LoopRest(live, poles_);
    const RememberingRest remembering(rest, rested_);
    return MeasureLatestStep(recorder, &remembering);
}

std::optional<std::string> PolesMissingReason(const Simulation& simulation)
{
    return SearchPoles(simulation).missing;
}

// The column b of x' = J·x + b for a setpoint raised by one: what the tick adds to each state
// entry directly. The angle and velocity entries stay 0.
Eigen::VectorXd SetpointColumn(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    const LoopOptions& o = simulation.Options();
    const Layout l(o);
    const double dt = s.IntegrationTime;
    Eigen::VectorXd b = Eigen::VectorXd::Zero(l.size);
    // The error rises one for one with the setpoint; the plant step does not
    // see it within the tick.
    const double integral = s.IntegralGain > kIntegralGainThreshold ? s.IntegralGain * dt : 0.0;
    // A derivative taken on the measurement does not see the setpoint move, so it gives no kick.
    const double raw = l.lastMeasurement >= 0 ? 0.0 : double{s.DerivativeGain} / (dt + dt);
    const double derivative = l.filtered >= 0 ? dt * raw / (double{*o.derivativeFilter} + dt) : raw;
    // The slope of the holding voltage at the setpoint, the plant's own spring and gravity slope
    // with the sign turned and divided by the motor constant.
    const double feedforward =
        o.feedforward
            ? (double{s.SpringLoad} - double{s.GravityLoad} * std::sin(double{s.Setpoint})) /
                  s.MotorConstant
            : 0.0;
    b(l.voltage) = integral + double{s.ProportionalGain} + derivative + feedforward;
    b(l.integral) = integral;
    b(l.lastError) = 1.0;
    if (l.filtered >= 0) {
        b(l.filtered) = derivative;
    }
    return b;
}

// Iterates the linear map from rest for a unit step. The result has `ticks` + 1 angles, the first
// being 0, or none at all where the loop has no poles.
std::vector<double> LinearStepResponse(const Simulation& simulation, std::uint64_t ticks)
{
    if (!LoopPoles(simulation)) {
        return {};
    }
    const Eigen::MatrixXd j = TickJacobian(simulation);
    const Eigen::VectorXd b = SetpointColumn(simulation);
    Eigen::VectorXd x = Eigen::VectorXd::Zero(b.size());
    std::vector<double> angles = {0.0};
    for (std::uint64_t k = 0; k < ticks; ++k) {
        x = j * x + b;
        angles.push_back(x(0));
    }
    return angles;
}

std::optional<StepMetrics> PredictStep(const Simulation& simulation, std::uint64_t ticks)
{
    // An unstable or marginal loop does not settle on a final value, so it gets no prediction.
    if (!Stable(LoopPoles(simulation))) {
        return std::nullopt;
    }
    const std::vector<double> response = LinearStepResponse(simulation, ticks);
    std::vector<double> times;
    std::vector<float> angles;
    for (std::size_t k = 0; k < response.size(); ++k) {
        times.push_back(double(k) * simulation.State().IntegrationTime);
        angles.push_back(static_cast<float>(response[k]));
    }
    return MeasureStep(times, angles, 0.0, 0.0, 1.0);
}

// Steps through the whole gains, both ends included, and puts the poles in one flat list; a gain
// without poles adds nothing, so positions do not tell which gain a pole came from.
std::vector<std::complex<double>> KpLocus(const Simulation& simulation)
{
    std::vector<std::complex<double>> locus;
    Simulation copy = simulation;
    for (int kp = kLowestGain; kp <= kHighestGain; ++kp) {
        copy.SetGain(Gain::Proportional, kp);
        for (const Pole& pole : LoopPoles(copy).value_or(std::vector<Pole>{})) {
            locus.push_back(pole.z);
        }
    }
    return locus;
}

bool OnUnitCircle(std::complex<double> z)
{
    return std::abs(std::abs(z) - 1.0) <= kMarginalMagnitude;
}

// One pole beyond the band is enough for unstable. With none outside but at least one within the
// band, the loop is marginal.
Stability StabilityOf(const std::vector<Pole>& poles)
{
    if (std::any_of(poles.begin(), poles.end(),
                    [](const Pole& pole) { return pole.magnitude > 1.0 + kMarginalMagnitude; })) {
        return Stability::Unstable;
    }
    return Stable(poles) ? Stability::Stable : Stability::Marginal;
}

std::string_view StabilityName(Stability stability)
{
    switch (stability) {
        case Stability::Stable:
            return "stable";
        case Stability::Marginal:
            return "marginal";
        case Stability::Unstable:
            break;
    }
    return "unstable";
}

// An empty list counts as stable, as no pole breaks the rule; the overload below returns false for
// missing poles.
bool Stable(const std::vector<Pole>& poles)
{
    return std::all_of(poles.begin(), poles.end(),
                       [](const Pole& pole) { return pole.magnitude < 1.0 - kMarginalMagnitude; });
}

bool Stable(const std::optional<std::vector<Pole>>& poles)
{
    return poles && Stable(*poles);
}

// The percentage for a second-order pair: damping 0.5 gives about 16.3 and damping 0 gives 100.
// The damping must not exceed 1, where the root stops being real.
double PairOvershoot(double damping)
{
    return 100 * std::exp(-damping * std::numbers::pi / std::sqrt(1 - damping * damping));
}

}  // namespace pidmodel
