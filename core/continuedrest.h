// Whether a response at rest stays there: the run continued unchanged from
// its end state, tick by tick, for as long as its motion takes to die away.
#pragma once

#include <cstdint>
#include <optional>

#include "simulation.h"
#include "stepmetrics.h"

namespace pidmodel {

/// How far (s of model time) a run is continued at most to see that it
/// stays at rest: 120 s. A response still moving then is not at rest, as
/// far as can be known within that time.
inline constexpr double kRestLookahead = 120.0;
/// The same bound in ticks, for a short tick.
inline constexpr std::uint64_t kMostRestLookaheadTicks = 100'000;
/// What the loop's slowest mode must fall to, as a share of where it starts,
/// before a continued run's motion may be taken to have died away.
inline constexpr double kRestDecay = 0.01;
/// A continued run's motion is watched in stretches of this length (s): the
/// motion of the latest half of the continuation against the half before.
inline constexpr double kRestStretch = 0.5;

/// The run that ends in `end`, continued unchanged: no event, no edit, no
/// disturbance. It stays within an interval when every angle it goes on to
/// lies in it until its motion has died away: the state comes to a fixed
/// point, or, once the continuation has lasted `leastTicks` (as long as the
/// loop's slowest mode takes to fall to a hundredth, `LoopRest`), the motion
/// of a stretch falls within the model's own resolution
/// (`kRestResolutionUlps`), or the motion of the continuation's latest half
/// is at most half that of the half before and twice what a decay at that
/// rate, carried on for ever, leaves, with that resolution, stays inside the
/// interval too. The least length is what
/// tells a swing's slow turn from an end. A run that faults, or is still
/// moving at `kRestLookahead`, does not stay.
/// A run with sensor noise on at its end is not judged so: its noise keeps
/// it moving by more than the band, and the trace's own rule decides.
class ContinuedRest : public RestJudge {
public:
    /// Whether the loop at the run's end is unstable, as its poles say.
    enum class Loop { Unknown, NotUnstable, Unstable };

    /// `end` must outlive the judge; `leastTicks` at most the lookahead's.
    ContinuedRest(const Simulation& end, std::uint64_t leastTicks, Loop loop = Loop::Unknown)
        : end_(end), leastTicks_(leastTicks), loop_(loop)
    {
    }
    [[nodiscard]] std::optional<bool> LoopUnstable() const override
    {
        return loop_ == Loop::Unknown ? std::nullopt : std::optional(loop_ == Loop::Unstable);
    }
    [[nodiscard]] bool Applies() const override;
    [[nodiscard]] bool Stays(double lowest, double highest) const override;

private:
    const Simulation& end_;
    std::uint64_t leastTicks_ = 0;
    Loop loop_ = Loop::Unknown;
};

/// The ticks of `end`'s continuation at most: `kRestLookahead` of its tick,
/// within `kMostRestLookaheadTicks`; 0 for a tick that is not above 0.
std::uint64_t RestLookaheadTicks(const Simulation& end);

}  // namespace pidmodel
