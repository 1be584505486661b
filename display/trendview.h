// What the trend chart shows of the recording: the samples in view and what
// its horizontal axis counts, model time or ticks. Pure arithmetic, apart
// from the widget that draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/modelstate.h"
#include "core/trendrecorder.h"

namespace pidmodel {

/// The samples in view, and what the horizontal axis counts: model time in
/// s, or ticks while model time does not run forward at a readable pace.
struct TrendView {
    std::size_t first = 0;
    std::size_t last = 0;
    bool byTick = false;
    double low = 0.0;
    double high = 1.0;
    double latestStep = 0.0;        ///< model time of the latest tick, s
    std::uint64_t markersFrom = 0;  ///< earlier markers have no place on this axis

    /// Model time shown at once must span at least this many ticks, or the
    /// chart runs against the tick count.
    static constexpr int kFewestTicksInSpan = 10;
    /// Model time beyond this many spans from 0 cannot be told apart at the
    /// span's resolution: the chart runs against the tick count.
    static constexpr double kFarthestTimeInSpans = 1e12;
    /// The tick the span is counted in when the chart runs by tick, s.
    static constexpr double kNominalTick = kStartIntegrationTime;
};

/// The view of the last `span` seconds of `recorder`: by model time while it
/// runs forward over the span at a readable pace, else by tick.
TrendView ViewOf(const TrendRecorder& recorder, double span);

/// Where `sample` lies on the view's horizontal axis.
double XOf(const TrendView& view, const TrendSample& sample);

/// The sample in view nearest to `x` on the horizontal axis, or nothing when
/// none is in view.
std::optional<std::size_t> NearestSample(const TrendRecorder& recorder, const TrendView& view,
                                         double x);

}  // namespace pidmodel
