/*
 * Picks the stretch of the recording to show and the axis to show it on, and finds the sample
 * nearest a place on that axis. ViewOf tries model time first and falls back to tick numbers; XOf
 * and NearestSample follow its choice through byTick. The view holds indices, so it belongs with
 * the recorder it was made from.
 */
#include "display/trendview.h"

#include <algorithm>
#include <cmath>

namespace pidmodel {

TrendView ViewOf(const TrendRecorder& recorder, double span)
{
    TrendView view;
    const std::size_t size = recorder.size();
    const double now = recorder.Time();
    view.last = size;
    if (size >= 2) {
        view.latestStep = now - recorder[size - 2].time;
    }
    const std::size_t forward = recorder.ForwardFrom();
    const bool covered = forward == 0 || recorder[forward].time <= now - span;
    // With a span of 5 s the latest tick may last at most 0.5 s.
    const bool paced = size < 2 || view.latestStep * TrendView::kFewestTicksInSpan <= span;
    const bool resolved = std::abs(now) <= span * TrendView::kFarthestTimeInSpans;
    if (covered && paced && resolved) {
        // Until a whole span has run the axis stays put: at 2 s with a span of 5 s it shows 0 to
        // 5, not -3 to 2.
        view.high = std::max(now, span);
        view.low = view.high - span;
        view.first = recorder.FirstAtOrAfter(now - span);
        view.markersFrom = size > 0 ? recorder[forward].tick : 0;
        return view;
    }
    const auto ticks = static_cast<std::size_t>(std::lround(span / TrendView::kNominalTick));
    view.byTick = true;
    view.high = double(std::max<std::uint64_t>(recorder.Ticks(), ticks));
    view.low = view.high - double(ticks);
    view.first = size > ticks ? size - ticks : 0;
    return view;
}

double XOf(const TrendView& view, const TrendSample& sample)
{
    return view.byTick ? double(sample.tick) : sample.time;
}

std::optional<std::size_t> NearestSample(const TrendRecorder& recorder, const TrendView& view,
                                         double x)
{
    if (view.last <= view.first) {
        return std::nullopt;
    }
    std::size_t best = view.first;
    for (std::size_t i = view.first; i < view.last; ++i) {
        if (std::abs(XOf(view, recorder[i]) - x) < std::abs(XOf(view, recorder[best]) - x)) {
            best = i;
        }
    }
    return best;
}

}  // namespace pidmodel
