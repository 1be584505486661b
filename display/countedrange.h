// The range of a plot's recorded values over the view, counted as samples
// come into view and leave it: a frame that only moved on takes out the
// samples that left and adds the new ones, and the result is exactly what a
// count of them all gives, to the sign of a zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/trendrecorder.h"
#include "display/plotaxis.h"

namespace pidmodel {

class CountedRange {
public:
    /// What a plot draws from each sample: its curves' fields.
    using Fields = std::vector<float TrendSample::*>;

    /// The range of `fields` over samples `first` to `last` (not included)
    /// of `recorder`, from the one counted for the call before where the
    /// view only moved on; counted afresh where anything else changed.
    [[nodiscard]] ValueRange Over(const TrendRecorder& recorder, std::size_t first,
                                  std::size_t last, const Fields& fields);

private:
    // A range as the call before counted it: of `fields` from the sample
    // of `firstTick` to `last`, as that sample was, with how many of the
    // values are equal to its low and high ends.
    struct Kept {
        Fields fields;
        std::uint64_t firstTick = 0;
        TrendSample last;
        ValueRange range;
        int lows = 0;
        int highs = 0;
    };

    // Adds `value` to `kept`'s range, counting the values equal to its ends.
    static void CountIn(Kept& kept, double value);
    // Takes `value`, the oldest counted, out of `kept`'s range; false where
    // that needs the range counted afresh (the last of an end's values, or a
    // zero at an end, whose sign the next one may not share).
    [[nodiscard]] static bool CountOut(Kept& kept, double value);

    std::optional<Kept> kept_;
};

}  // namespace pidmodel
