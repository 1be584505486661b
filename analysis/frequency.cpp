#include "analysis/frequency.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/poles.h"

namespace pidmodel {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// The phase may change this much (degrees) between two frequencies it is
// followed across; beyond, the interval is halved.
constexpr double kLargestPhaseStep = 45.0;
// At most 2^this evaluations follow one step of the phase.
constexpr int kDeepestHalving = 12;
// How close (relative) to a pole on the unit circle the phase is followed
// before it jumps across: L is finite and of a sure sign on either side.
constexpr double kCirclePoleGap = 1e-7;
// Rows further apart than this ratio of frequencies are followed through
// steps of it, so that no turn of the phase hides between them.
constexpr double kFollowRatio = 1.01;
constexpr double kMostFollowSteps = 1e5;
// A crossing is refined until its bracket is this narrow, relative.
constexpr double kCrossingPrecision = 1e-13;
constexpr int kMostRefinements = 200;
// A peak is refined until its bracket is this narrow in log ω: the value
// there is then exact to rounding, the peak being flat.
constexpr double kPeakPrecision = 1e-7;

double Degrees(std::complex<double> l)
{
    return std::arg(l) * kDegreesPerRadian;
}

// The change of phase (degrees) from `from` to `to`, in (−180°, 180°]; 0
// where either is 0 and has no phase.
double PhaseStep(std::complex<double> from, std::complex<double> to)
{
    if (from == 0.0 || to == 0.0) {
        return 0.0;
    }
    return Degrees(to / from);
}

// The phase at ω1, followed continuously from `phase` at ω0 (where L is l0),
// halving the interval where the phase turns fast.
double Follow(const LoopGain& loop, double w0, std::complex<double> l0, double phase, double w1,
              std::complex<double> l1, int depth = kDeepestHalving)
{
    if (const auto pole = loop.CirclePoleBetween(w0, w1)) {
        // Up to the pole, across it as a small friction would take it (the
        // phase falls by 180°), and on.
        const double below = *pole * (1.0 - kCirclePoleGap);
        const double above = *pole * (1.0 + kCirclePoleGap);
        const std::complex<double> lb = loop.At(below);
        const std::complex<double> la = loop.At(above);
        const double phaseBelow =
            below > w0 ? Follow(loop, w0, l0, phase, below, lb, depth) : phase;
        double jump = PhaseStep(below > w0 ? lb : l0, la);
        jump -= jump > 0.0 ? 360.0 : 0.0;
        if (above >= w1) {
            return phaseBelow + jump + PhaseStep(la, l1);
        }
        return Follow(loop, above, la, phaseBelow + jump, w1, l1, depth);
    }
    const double step = PhaseStep(l0, l1);
    // A response that is not finite has no phase to follow: it stays undefined.
    if (!std::isfinite(step) || std::abs(step) <= kLargestPhaseStep || depth == 0) {
        return phase + step;
    }
    const double middle = std::sqrt(w0 * w1);
    const std::complex<double> lm = loop.At(middle);
    const double phaseMiddle = Follow(loop, w0, l0, phase, middle, lm, depth - 1);
    return Follow(loop, middle, lm, phaseMiddle, w1, l1, depth - 1);
}

// The phase of the first frequency, in (−270°, 90°]: a loop with integrators
// starts at −90° or −180°, a type-0 loop near 0°.
double FirstPhase(std::complex<double> l)
{
    const double phase = Degrees(l);
    return phase > 90.0 ? phase - 360.0 : phase;
}

struct Sample {
    double omega = 0.0;
    std::complex<double> loop;
    double phase = 0.0;
};

std::vector<double> LogGrid(double lowest, double highest, int points)
{
    std::vector<double> grid;
    if (points <= 1 || !(highest > lowest)) {
        grid.push_back(std::min(lowest, highest));
        return grid;
    }
    const double ratio = std::log(highest / lowest);
    for (int i = 0; i < points - 1; ++i) {
        grid.push_back(lowest * std::exp(ratio * double(i) / double(points - 1)));
    }
    grid.push_back(highest);
    return grid;
}

// The phase at ω1 followed from `from`, through steps of at most `kFollowRatio`.
double FollowFrom(const LoopGain& loop, const Sample& from, double w1, std::complex<double> l1)
{
    const double steps =
        std::min(kMostFollowSteps, std::ceil(std::log(w1 / from.omega) / std::log(kFollowRatio)));
    Sample at = from;
    for (double i = 1.0; i < steps; ++i) {
        const double omega = from.omega * std::pow(w1 / from.omega, i / steps);
        const std::complex<double> l = loop.At(omega);
        at = {omega, l, Follow(loop, at.omega, at.loop, at.phase, omega, l)};
    }
    return Follow(loop, at.omega, at.loop, at.phase, w1, l1);
}

// L at each of `omegas` (increasing), with its phase followed along them.
std::vector<Sample> Track(const LoopGain& loop, const std::vector<double>& omegas)
{
    std::vector<Sample> samples;
    samples.reserve(omegas.size());
    for (const double omega : omegas) {
        const std::complex<double> l = loop.At(omega);
        const double phase =
            samples.empty() ? FirstPhase(l) : FollowFrom(loop, samples.back(), omega, l);
        samples.push_back({omega, l, phase});
    }
    return samples;
}

// L at each of `omegas`, its phase not followed.
std::vector<Sample> Evaluate(const LoopGain& loop, const std::vector<double>& omegas)
{
    std::vector<Sample> samples;
    samples.reserve(omegas.size());
    for (const double omega : omegas) {
        samples.push_back({omega, loop.At(omega), 0.0});
    }
    return samples;
}

// The grid's lower end: `kLowestFrequency`, or three decades below the
// Nyquist frequency where a long tick puts that lower, so that the grid
// holds two ends whatever the tick.
double Lowest(const LoopGain& loop)
{
    return std::min(kLowestFrequency, loop.NyquistFrequency() * 1e-3);
}

// The frequency in [lo, hi] where `f` changes sign, by bisection in log ω;
// `f(lo)` and `f(hi)` lie on either side.
template <class F>
double Refine(double lo, double hi, F f)
{
    const bool lowSide = f(lo) >= 0.0;
    for (int i = 0; i < kMostRefinements && hi - lo > kCrossingPrecision * hi; ++i) {
        const double middle = std::sqrt(lo * hi);
        if ((f(middle) >= 0.0) == lowSide) {
            lo = middle;
        } else {
            hi = middle;
        }
    }
    return std::sqrt(lo * hi);
}

// The largest value of `f` over [lo, hi] around a grid maximum, by
// golden-section search in log ω.
template <class F>
std::pair<double, double> Peak(double lo, double hi, F f)
{
    constexpr double kGolden = 0.6180339887498949;
    double a = std::log(lo);
    double b = std::log(hi);
    double x1 = b - kGolden * (b - a);
    double x2 = a + kGolden * (b - a);
    double f1 = f(std::exp(x1));
    double f2 = f(std::exp(x2));
    for (int i = 0; i < kMostRefinements && b - a > kPeakPrecision; ++i) {
        if (f1 < f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + kGolden * (b - a);
            f2 = f(std::exp(x2));
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - kGolden * (b - a);
            f1 = f(std::exp(x1));
        }
    }
    const double x = f1 > f2 ? x1 : x2;
    return {std::exp(x), std::max(f1, f2)};
}

double Sensitivity(std::complex<double> l)
{
    return 1.0 / std::abs(1.0 + l);
}

double Complementary(std::complex<double> l)
{
    return std::abs(l) / std::abs(1.0 + l);
}

// The phase margin of a gain crossover where L is `l`: 180° + ∠L, in (−180°, 180°].
double PhaseMarginAt(std::complex<double> l)
{
    const double margin = Degrees(l) + 180.0;
    return margin > 180.0 ? margin - 360.0 : margin;
}

void FindGainCrossovers(const LoopGain& loop, const std::vector<Sample>& samples,
                        std::vector<Crossover>& out)
{
    const auto f = [&](double omega) { return std::log(std::abs(loop.At(omega))); };
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        const double a = std::log(std::abs(samples[i].loop));
        const double b = std::log(std::abs(samples[i + 1].loop));
        if ((a >= 0.0) != (b >= 0.0)) {
            const double omega = Refine(samples[i].omega, samples[i + 1].omega, f);
            out.push_back({CrossoverKind::Gain, omega, PhaseMarginAt(loop.At(omega))});
        }
    }
}

// `tracked` with two samples more on either side of each pole on the unit
// circle, and whether the step from each sample to the next jumps across one.
std::pair<std::vector<Sample>, std::vector<bool>> AroundCirclePoles(
    const LoopGain& loop, const std::vector<Sample>& tracked)
{
    std::vector<Sample> samples;
    std::vector<bool> jumps;
    for (std::size_t i = 0; i < tracked.size(); ++i) {
        if (i > 0) {
            const Sample& from = tracked[i - 1];
            if (const auto pole = loop.CirclePoleBetween(from.omega, tracked[i].omega)) {
                const double below = *pole * (1.0 - kCirclePoleGap);
                const double above = *pole * (1.0 + kCirclePoleGap);
                if (below > from.omega) {
                    const std::complex<double> l = loop.At(below);
                    samples.push_back(
                        {below, l, Follow(loop, from.omega, from.loop, from.phase, below, l)});
                    jumps.push_back(false);
                }
                if (above < tracked[i].omega) {
                    const std::complex<double> l = loop.At(above);
                    const Sample& last = samples.back();
                    samples.push_back(
                        {above, l, Follow(loop, last.omega, last.loop, last.phase, above, l)});
                    jumps.push_back(true);
                }
            }
        }
        samples.push_back(tracked[i]);
        jumps.push_back(
            i > 0 && samples.size() >= 2 &&
            loop.CirclePoleBetween(samples[samples.size() - 2].omega, samples.back().omega));
    }
    return {samples, jumps};
}

void FindPhaseCrossovers(const LoopGain& loop, const std::vector<Sample>& tracked,
                         std::vector<Crossover>& out)
{
    const double nyquist = loop.NyquistFrequency();
    const auto [samples, jumps] = AroundCirclePoles(loop, tracked);
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        if (jumps[i + 1]) {
            continue;  // the jump across a pole on the circle passes no −180°
        }
        const double ka = std::floor((samples[i].phase + 180.0) / 360.0);
        const double kb = std::floor((samples[i + 1].phase + 180.0) / 360.0);
        if (ka == kb) {
            continue;
        }
        const double level = -180.0 + 360.0 * std::max(ka, kb);
        const Sample& from = samples[i];
        const auto f = [&](double omega) {
            return from.phase + PhaseStep(from.loop, loop.At(omega)) - level;
        };
        const double omega = Refine(from.omega, samples[i + 1].omega, f);
        if (omega < nyquist * (1.0 - 1e-9)) {  // the Nyquist frequency's own below
            out.push_back({CrossoverKind::Phase, omega, 1.0 / std::abs(loop.At(omega))});
        }
    }
    // At 0 and at the Nyquist frequency L is real: a negative L crosses −180° there.
    if (const auto dc = loop.AtDc(); dc && dc->real() < 0.0) {
        out.push_back({CrossoverKind::Phase, 0.0, 1.0 / std::abs(*dc)});
    }
    const std::complex<double> last = samples.back().loop;
    if (samples.back().omega == nyquist && last.real() < 0.0 &&
        std::abs(last.imag()) <= 1e-9 * std::abs(last)) {
        out.push_back({CrossoverKind::Phase, nyquist, 1.0 / std::abs(last)});
    }
}

// The margins proper, chosen as the usual tools choose them: the gain
// margin nearest to 1 (in dB), the phase margin nearest to 0; and the least
// extra delay that brings a gain crossover onto −180°.
void ChooseMargins(const LoopGain& loop, LoopMargins& m)
{
    for (const Crossover& c : m.crossovers) {
        if (c.kind == CrossoverKind::Phase) {
            if (!m.gainMargin || std::abs(std::log(c.margin)) < std::abs(std::log(*m.gainMargin))) {
                m.gainMargin = c.margin;
                m.phaseCrossover = c.omega;
            }
            continue;
        }
        if (!m.phaseMargin || std::abs(c.margin) < std::abs(*m.phaseMargin)) {
            m.phaseMargin = c.margin;
            m.gainCrossover = c.omega;
        }
        const double lag = (c.margin >= 0.0 ? c.margin : c.margin + 360.0) / kDegreesPerRadian;
        const double delay = lag / c.omega;
        if (!m.delayMargin || delay < *m.delayMargin) {
            m.delayMargin = delay;
        }
    }
    if (m.delayMargin) {
        // The most whole ticks d with d·Δt below the margin.
        const double ticks = *m.delayMargin / loop.TickSeconds();
        m.delayMarginTicks = std::max(0.0, std::ceil(ticks) - 1.0);
    }
}

// The frequency and value of the largest `of(L)`: the grid's largest, refined
// between its neighbours.
// The largest of `count` values on a grid (`value(i)` at `omega(i)`), refined
// by `Peak` over `f` between the grid's neighbours of the largest, never below it.
template <class Omega, class Value, class F>
std::pair<double, double> RefinedPeak(std::size_t count, Omega omega, Value value, F f)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (value(i) > value(best)) {
            best = i;
        }
    }
    const double lo = omega(best == 0 ? 0 : best - 1);
    const double hi = omega(std::min(best + 1, count - 1));
    auto refined = lo < hi ? Peak(lo, hi, f) : std::pair{omega(best), value(best)};
    if (refined.second < value(best)) {
        refined = {omega(best), value(best)};
    }
    return refined;
}

std::pair<double, double> PeakOf(const LoopGain& loop, const std::vector<Sample>& samples,
                                 double (*of)(std::complex<double>))
{
    return RefinedPeak(
        samples.size(), [&](std::size_t i) { return samples[i].omega; },
        [&](std::size_t i) { return of(samples[i].loop); },
        [&](double w) { return of(loop.At(w)); });
}

void FindPeaks(const LoopGain& loop, const std::vector<Sample>& samples, LoopMargins& m)
{
    const auto peak = [&](double (*of)(std::complex<double>)) { return PeakOf(loop, samples, of); };
    const auto [msAt, ms] = peak(Sensitivity);
    m.sensitivityPeak = ms;
    m.sensitivityPeakFrequency = msAt;
    m.complementaryPeak = peak(Complementary).second;
    const double low = Complementary(samples.front().loop);
    const double threshold = low / std::sqrt(2.0);
    if (!(low > 0.0)) {
        return;
    }
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (Complementary(samples[i].loop) < threshold) {
            m.bandwidth = Refine(samples[i - 1].omega, samples[i].omega,
                                 [&](double w) { return Complementary(loop.At(w)) - threshold; });
            return;
        }
    }
}

}  // namespace

LoopMargins MarginsOf(const LoopGain& loop, bool stable, int gridPoints)
{
    LoopMargins m;
    m.closedLoopStable = stable;
    m.openLoopUnstablePoles = loop.UnstablePoles();
    m.openLoopPolesOnCircle = loop.PolesOnCircle();
    const std::vector<Sample> samples =
        Track(loop, LogGrid(Lowest(loop), loop.NyquistFrequency(), gridPoints));
    FindGainCrossovers(loop, samples, m.crossovers);
    FindPhaseCrossovers(loop, samples, m.crossovers);
    std::sort(m.crossovers.begin(), m.crossovers.end(),
              [](const Crossover& a, const Crossover& b) { return a.omega < b.omega; });
    if (!stable) {
        return m;  // no margin to instability, no peak of a response that grows
    }
    ChooseMargins(loop, m);
    FindPeaks(loop, samples, m);
    return m;
}

std::optional<LoopMargins> LoopMarginsOf(const Simulation& simulation, int gridPoints)
{
    const auto poles = LoopPoles(simulation);
    if (!poles || simulation.State().ControlMode != ControlMode::Feedback) {
        return std::nullopt;
    }
    return MarginsOf(LoopGain::Split(simulation), Stable(*poles), gridPoints);
}

Robustness RobustnessOf(const Simulation& simulation, int gridPoints)
{
    if (simulation.State().ControlMode != ControlMode::Feedback || !Stable(LoopPoles(simulation))) {
        return {};
    }
    const std::optional<LoopGain> loop = LoopGain::Split(simulation);
    const std::vector<Sample> samples =
        Evaluate(*loop, LogGrid(Lowest(*loop), loop->NyquistFrequency(), gridPoints));
    Robustness r;
    r.sensitivityPeak = PeakOf(*loop, samples, Sensitivity).second;
    std::vector<Crossover> crossovers;
    FindGainCrossovers(*loop, samples, crossovers);
    for (const Crossover& c : crossovers) {
        if (!r.phaseMargin || std::abs(c.margin) < std::abs(*r.phaseMargin)) {
            r.phaseMargin = c.margin;
        }
    }
    return r;
}

DisturbancePeaks PeaksOf(const ClosedLoop& closed, const LoopGain& loop, bool stable,
                         int gridPoints)
{
    if (!stable) {
        return {};  // a response that grows has no peak
    }
    const std::vector<double> omegas = LogGrid(Lowest(loop), loop.NyquistFrequency(), gridPoints);
    // One solve a frequency gives both responses.
    std::vector<ClosedLoop::Response> responses;
    responses.reserve(omegas.size());
    for (const double w : omegas) {
        responses.push_back(closed.At(w));
    }
    const auto peak = [&](auto of) {
        return RefinedPeak(
            omegas.size(), [&](std::size_t i) { return omegas[i]; },
            [&](std::size_t i) { return of(responses[i]); },
            [&](double w) { return of(closed.At(w)); });
    };
    DisturbancePeaks peaks;
    const auto [torqueAt, torque] =
        peak([](const ClosedLoop::Response& r) { return std::abs(r.torqueToAngle); });
    peaks.torqueToAngle = torque;
    peaks.torqueToAngleFrequency = torqueAt;
    const auto [noiseAt, noise] =
        peak([](const ClosedLoop::Response& r) { return std::abs(r.noiseToVoltage); });
    peaks.noiseToVoltage = noise;
    peaks.noiseToVoltageFrequency = noiseAt;
    return peaks;
}

std::vector<BodeRow> BodeRows(const LoopGain& loop, int points,
                              const std::vector<Crossover>& crossovers, const ClosedLoop* closed)
{
    std::vector<double> omegas = LogGrid(Lowest(loop), loop.NyquistFrequency(), points);
    for (const Crossover& c : crossovers) {
        if (c.omega >= omegas.front()) {
            omegas.push_back(c.omega);  // not a crossover at 0, below the view
        }
    }
    std::sort(omegas.begin(), omegas.end());
    omegas.erase(std::unique(omegas.begin(), omegas.end()), omegas.end());
    std::vector<BodeRow> rows;
    rows.reserve(omegas.size());
    for (const Sample& s : Track(loop, omegas)) {
        BodeRow row{s.omega, s.loop, s.phase, Sensitivity(s.loop), Complementary(s.loop)};
        if (closed != nullptr) {
            const ClosedLoop::Response r = closed->At(s.omega);
            row.torqueToAngle = std::abs(r.torqueToAngle);
            row.noiseToVoltage = std::abs(r.noiseToVoltage);
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace pidmodel
