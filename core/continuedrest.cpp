#include "continuedrest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pidmodel {
namespace {

// What a tick leaves that the next one depends on, but for the delay line,
// which holds the angles of as many ticks before.
std::array<float, 8> StateOf(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    const LoopMemory& loop = simulation.Loop();
    return {s.Angle,        s.AngularVelocity, s.AppliedVoltage,        s.IntegralTerm,
            s.ControlError, s.LastError,       loop.FilteredDerivative, loop.RequestedVoltage};
}

// The span of the stretches `from` to `to` (exclusive): lowest and highest.
struct Span {
    double lowest = INFINITY;
    double highest = -INFINITY;
    void Add(double angle)
    {
        lowest = std::min(lowest, angle);
        highest = std::max(highest, angle);
    }
    void Add(const Span& other)
    {
        lowest = std::min(lowest, other.lowest);
        highest = std::max(highest, other.highest);
    }
    [[nodiscard]] double Motion() const { return highest - lowest; }
};

Span Over(const std::vector<Span>& stretches, std::size_t from, std::size_t to)
{
    Span span;
    for (std::size_t i = from; i < to; ++i) {
        span.Add(stretches[i]);
    }
    return span;
}

// Whether the motion of the stretches so far has died away within
// [`lowest`, `highest`].
bool DiedAway(const std::vector<Span>& stretches, double lowest, double highest, float angle)
{
    const double resolution =
        kRestResolutionUlps *
        (double{std::nextafter(std::fabs(angle), INFINITY)} - std::fabs(angle));
    if (stretches.back().Motion() <= resolution) {
        return true;
    }
    if (stretches.size() < 2) {
        return false;
    }
    const std::size_t half = stretches.size() / 2;
    const Span earlier = Over(stretches, stretches.size() - 2 * half, stretches.size() - half);
    const Span later = Over(stretches, stretches.size() - half, stretches.size());
    const double ratio = later.Motion() / earlier.Motion();
    if (!(ratio <= 0.5)) {
        return false;
    }
    // Twice the motion a geometric decay leaves, for the modes that decay
    // slower, and the model's resolution, which a creep moves by in steps.
    const double remaining = 2.0 * later.Motion() * ratio / (1.0 - ratio) + resolution;
    return later.lowest - remaining >= lowest && later.highest + remaining <= highest;
}

}  // namespace

bool ContinuedRest::Applies() const
{
    const auto& noise = end_.Options().noise;
    return !noise || noise->sigma == 0.0f;
}

std::uint64_t RestLookaheadTicks(const Simulation& end)
{
    const double tick = end.State().IntegrationTime;
    if (!(tick > 0.0)) {
        return 0;
    }
    return std::uint64_t(
        std::min(double(kMostRestLookaheadTicks), std::ceil(kRestLookahead / tick)));
}

bool ContinuedRest::Stays(double lowest, double highest) const
{
    Simulation run = end_;
    run.SetMarkerLabels(false);
    const double tick = run.State().IntegrationTime;
    const std::uint64_t most = RestLookaheadTicks(run);
    if (most == 0) {
        return false;
    }
    // Within the lookahead, so that a tick of 1e-38 s asks no more ticks
    // than an integer holds.
    const auto stretch =
        std::uint64_t(std::clamp(std::ceil(kRestStretch / tick), 1.0, double(most)));
    // A fixed point needs as many ticks unchanged as the delay line holds.
    const int still = run.Options().sensorDelay + 3;
    std::vector<Span> stretches;
    std::array<float, 8> before = StateOf(run);
    int unchanged = 0;
    for (std::uint64_t ticks = 0; ticks < most;) {
        Span span;
        for (std::uint64_t i = 0; i < stretch; ++i, ++ticks) {
            if (!run.Step().Complete()) {
                return false;
            }
            const float angle = run.State().Angle;
            if (!(angle >= lowest && angle <= highest)) {
                return false;
            }
            span.Add(angle);
            const std::array<float, 8> now = StateOf(run);
            unchanged = now == before ? unchanged + 1 : 0;
            before = now;
            if (unchanged >= still) {
                return true;
            }
        }
        stretches.push_back(span);
        if (ticks >= leastTicks_ && DiedAway(stretches, lowest, highest, run.State().Angle)) {
            return true;
        }
    }
    return false;
}

}  // namespace pidmodel
