/*
 * Keeps a running range of sample values, so that a view moving along a recorder costs only the
 * samples that entered or left it. Over checks that the kept range still fits the recorder, the
 * fields and the view, takes the departed samples out of a copy, adds the new ones and keeps the
 * result. Where a check or a removal fails, it counts the whole view.
 */
#include "display/countedrange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pidmodel {

void CountedRange::CountIn(Kept& kept, double value)
{
    ValueRange& range = kept.range;
    if (std::isfinite(value)) {
        // The ends are compared before range.Add can move them: a new low restarts its count at 1,
        // an equal one adds 1.
        kept.lows = range.finite == 0 || value < range.low ? 1 : kept.lows + (value == range.low);
        kept.highs =
            range.finite == 0 || value > range.high ? 1 : kept.highs + (value == range.high);
    }
    range.Add(value);
}

bool CountedRange::CountOut(Kept& kept, double value)
{
    ValueRange& range = kept.range;
    if (!std::isfinite(value)) {
        --range.nonFinite;
        return true;
    }
    for (const auto& [end, count] : {std::pair{range.low, &kept.lows}, {range.high, &kept.highs}}) {
        // With 1, 1 and 3 counted, taking out one 1 leaves lows at 1; taking out the other returns
        // false, as the next low is unknown.
        if (value == end && (value == 0.0 || --*count == 0)) {
            return false;
        }
    }
    --range.finite;
    return true;
}

ValueRange CountedRange::Over(const TrendRecorder& recorder, std::size_t first, std::size_t last,
                              const Fields& fields)
{
    if (first >= last) {
        kept_.reset();
        return {};
    }
    // The new samples are added in the order a count of them all adds them.
    const auto countFrom = [&](Kept from, std::size_t start) {
        recorder.ForEach(start, last, [&](const TrendSample& sample) {
            for (float TrendSample::*field : fields) {
                CountIn(from, sample.*field);
            }
        });
        from.firstTick = recorder[first].tick;
        from.last = recorder[last - 1];
        kept_ = std::move(from);
        return kept_->range;
    };
    const auto countAll = [&] {
        Kept fresh;
        fresh.fields = fields;
        return countFrom(std::move(fresh), first);
    };
    const std::uint64_t firstTick = recorder[first].tick;
    if (!kept_ || kept_->fields != fields || kept_->firstTick > firstTick ||
        firstTick - kept_->firstTick > first || kept_->last.tick < firstTick) {
        return countAll();
    }
    // The samples are one a tick: the kept last one lies as many places on.
    const std::uint64_t onward = kept_->last.tick - firstTick;
    if (onward >= last - first) {
        return countAll();
    }
    const TrendSample& newest = recorder[first + onward];
    // With ticks 100 to 199 kept and the view now at 110 to 209, left is first - 10, onward is 89
    // and counting resumes at first + 90.
    const std::size_t left = first - std::size_t(firstTick - kept_->firstTick);
    // A NaN equals nothing, itself included, so one in the last sample forces a full count.
    if (newest.tick != kept_->last.tick || newest.time != kept_->last.time ||
        recorder[left].tick != kept_->firstTick ||
        !std::all_of(fields.begin(), fields.end(), [&](float TrendSample::*field) {
            return newest.*field == kept_->last.*field;
        })) {
        return countAll();
    }
    Kept moved = *kept_;
    for (std::size_t i = left; i < first; ++i) {
        for (float TrendSample::*field : fields) {
            if (!CountOut(moved, recorder[i].*field)) {
                return countAll();
            }
        }
    }
    return countFrom(std::move(moved), first + onward + 1);
}

}  // namespace pidmodel
