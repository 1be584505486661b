// The margins' figures as `--margins`, the report and a search read them,
// each from its member of the margins.
#include <cmath>

#include "analysis/frequency.h"

namespace pidmodel {

// A ratio of 2 gives about 6.02 dB and a ratio below 1 a negative figure; a missing margin stays
// missing rather than becoming 0 dB.
std::optional<double> LoopMargins::GainMarginDb() const
{
    if (!gainMargin) {
        return std::nullopt;
    }
    return 20.0 * std::log10(*gainMargin);
}

namespace {

// One plain function per member, so that a table row can hold its address.
template <std::optional<double> LoopMargins::*field>
std::optional<double> Field(const LoopMargins& m)
{
    return m.*field;
}

// Gives the computed decibel figure the same signature as the `Field` readers, since it has no
// member of its own to point at.
std::optional<double> GainMarginDbOf(const LoopMargins& m)
{
    return m.GainMarginDb();
}

constexpr MarginField kMarginFields[] = {
    {{figure::kGainMargin}, Field<&LoopMargins::gainMargin>},
    {{"gainMargin_dB"}, GainMarginDbOf},
    {{"phaseCrossover_rad_per_s"}, Field<&LoopMargins::phaseCrossover>},
    {{figure::kPhaseMargin}, Field<&LoopMargins::phaseMargin>},
    {{"gainCrossover_rad_per_s"}, Field<&LoopMargins::gainCrossover>},
    {{"delayMargin_s"}, Field<&LoopMargins::delayMargin>},
    {{"delayMargin_ticks"}, Field<&LoopMargins::delayMarginTicks>},
    {{figure::kSensitivityPeak}, Field<&LoopMargins::sensitivityPeak>},
    {{"sensitivityPeakFrequency_rad_per_s"}, Field<&LoopMargins::sensitivityPeakFrequency>},
    {{"complementaryPeak"}, Field<&LoopMargins::complementaryPeak>},
    {{"bandwidth_rad_per_s"}, Field<&LoopMargins::bandwidth>},
};

}  // namespace

// The span views a static table, so it stays valid after the call.
std::span<const MarginField> MarginFields()
{
    return kMarginFields;
}

}  // namespace pidmodel
