/*
 * Holds one constant table of figures and answers queries on it by linear search or filter.
 * Lookups hand out pointers and references into that table, which lives as long as the program, so
 * callers need not copy an entry. Table order is visible outside: both the span and the key lists
 * follow it.
 */
#include "figures.h"

#include <algorithm>

namespace pidmodel {
namespace {

using enum FigureFamily;
using enum BetterEnd;
namespace f = figure;

// The columns after the unit are family, better end, goal and search. Flags left out default to
// false, so the three step-position rows and the two closed-loop peaks can be named by neither a
// goal nor a search, while switchings has goal false and search true. Keys must stay unique, since
// a lookup stops at the first match, and moving a row reorders the lists built from the table.
constexpr Figure kFigures[] = {
    {f::kStepFrom, "Step from", "rad", Step, Neither},
    {f::kStepTo, "Step to", "rad", Step, Neither},
    {f::kStepAt, "Step at", "s", Step, Neither},
    {f::kRiseTime, "Rise time", "s", Step, Lower, true, true},
    {f::kOvershoot, "Overshoot", "%", Step, Lower, true, true},
    {f::kSettlingTime, "Settling time", "s", Step, Lower, true, true},
    {f::kSteadyStateError, "Steady-state error", "rad", Step, Lower, true, true},
    {f::kIae, "IAE", "rad\u00B7s", Step, Lower, true, true},
    {f::kItae, "ITAE", "rad\u00B7s\u00B2", Step, Lower, true, true},
    {f::kEffortAbs, "Effort \u222B|V| dt", "V\u00B7s", Step, Lower, true, true},
    {f::kEffortSquared, "Effort \u222BV\u00B2 dt", "V\u00B2\u00B7s", Step, Lower, true, true},
    {f::kPeakVoltage, "Peak voltage", "V", Step, Lower, true, true},
    {f::kSwitchings, "Switchings", "", Step, Lower, false, true},
    {f::kGainMargin, "Gain margin", "", Margin, Higher, false, true},
    {"gainMargin_dB", "Gain margin", "dB", Margin, Higher, false, true},
    {"phaseCrossover_rad_per_s", "Phase crossover", "rad/s", Margin, Lower, false, true},
    {f::kPhaseMargin, "Phase margin", "\u00B0", Margin, Higher, false, true},
    {"gainCrossover_rad_per_s", "Gain crossover", "rad/s", Margin, Lower, false, true},
    {"delayMargin_s", "Delay margin", "s", Margin, Higher, false, true},
    {"delayMargin_ticks", "Delay margin", "ticks", Margin, Higher, false, true},
    {f::kSensitivityPeak, "Sensitivity peak Ms", "", Margin, Lower, false, true},
    {"sensitivityPeakFrequency_rad_per_s", "Ms at", "rad/s", Margin, Lower, false, true},
    {"complementaryPeak", "Complementary peak Mt", "", Margin, Lower, false, true},
    {"bandwidth_rad_per_s", "Bandwidth", "rad/s", Margin, Lower, false, true},
    {f::kTorqueToAnglePeak, "Peak of |PS|/Km, torque to angle", "rad/(N\u00B7m)", Margin, Lower},
    {f::kNoiseToVoltagePeak, "Peak of |CS|, noise to voltage", "V/rad", Margin, Lower},
    {"peakDeviation_rad", "Peak deviation", "rad", Disturbance, Lower, false, true},
    {"recoveryTime_s", "Recovery time", "s", Disturbance, Lower, false, true},
    {"disturbanceIae_rad_s", "Disturbance IAE", "rad\u00B7s", Disturbance, Lower, false, true},
    {"disturbancePeakVoltage_V", "Disturbance peak voltage", "V", Disturbance, Lower, false, true},
    {"voltageNoise_V", "Voltage noise at rest", "V", Noise, Lower, false, true},
};

}  // namespace

std::span<const Figure> Figures()
{
    return kFigures;
}

const Figure* FindFigure(std::string_view key)
{
    const auto* found = std::find_if(std::begin(kFigures), std::end(kFigures),
                                     [&](const Figure& figure) { return figure.key == key; });
    // The end pointer is one past the last row and must not be read, so a miss becomes null here.
    return found == std::end(kFigures) ? nullptr : found;
}

const Figure& FigureEntry::figure() const
{
    // Static, because the function returns a reference that must outlive the call. Its empty name
    // and unit are what an unknown key shows.
    static constexpr Figure kNone{};
    const Figure* found = FindFigure(key);
    return found != nullptr ? *found : kNone;
}

// The member pointer picks which flag filters the rows: `&Figure::goal` gives the nine keys from
// riseTime_s to peakVoltage_V, and `&Figure::search` adds switchings, the margins, the disturbance
// figures and the voltage noise.
std::vector<std::string> FigureKeys(bool Figure::*where)
{
    std::vector<std::string> keys;
    for (const Figure& figure : kFigures) {
        if (figure.*where) {
            keys.emplace_back(figure.key);
        }
    }
    return keys;
}

}  // namespace pidmodel
