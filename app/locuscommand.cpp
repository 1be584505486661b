// --locus: the poles of the starting setup as one parameter runs over a
// range, as CSV, or the values where the loop's stability changes, as JSON.
#include <algorithm>

#include "analysis/locus.h"
#include "analysis/poles.h"
#include "app/commandfiles.h"
#include "app/commands.h"
#include "app/exitstatus.h"
#include "core/numbertext.h"
#include "scenario/jsonwriter.h"

namespace pidmodel {
namespace {

// The poles are worked out afresh by PolesAt at the given value. PrintLocus passes a crossing's
// own value, so they belong to the crossing and not to a sampled point near it. A value without
// poles gives an empty array.
JsonValue PolesJson(const Simulation& setup, const LocusParameter& parameter, double value)
{
    JsonValue::List poles;
    for (const Pole& pole : PolesAt(setup, parameter, value)) {
        poles.push_back(JsonValue::Object{
            {"re", pole.z.real()}, {"im", pole.z.imag()}, {"magnitude", pole.magnitude}});
    }
    return poles;
}

JsonValue StableJson(const Locus& locus, double from, double to)
{
    JsonValue::List stretches;
    for (const StableStretch& stretch : StableStretches(locus, from, to)) {
        stretches.push_back(JsonValue::Object{{"from", stretch.from}, {"to", stretch.to}});
    }
    return stretches;
}

}  // namespace

int PrintLocus(const Request& request, std::ostream& out, std::ostream& err)
{
    const auto setup = StartingSetup(*request.locus, err);
    if (!setup) {
        return kExitUsage;
    }
    if (RefusedWithoutLoop(*setup, "--locus", err)) {
        return kExitUsage;
    }
    const LocusRequest& asked = request.locusRequest;
    // The pointer is set by now: ReadLocus refuses --locus without a known --parameter.
    const LocusParameter& parameter = *asked.parameter;
    // An end not given takes the parameter's default. ReadLocus compares the ends with the same
    // defaults filled in, so from lies below to here.
    const double from = asked.from.value_or(parameter.from);
    const double to = asked.to.value_or(parameter.to);
    // --bode and --locus share bodePoints, so the number alone cannot tell whether --points was
    // given. Without pointsSet the locus's own default count holds.
    const int points = asked.pointsSet ? request.bodePoints : kDefaultLocusPoints;
    const Locus locus = LocusOf(*setup, parameter, from, to, points);
    // One value without poles is no failure: it just has no rows in the CSV. The command gives up
    // when no point has a pole, and since all_of is true of an empty list, a locus without points
    // ends here too.
    if (std::all_of(locus.points.begin(), locus.points.end(),
                    [](const LocusPoint& point) { return point.poles.empty(); })) {
        err << kProgram << ": the setup has no poles at any value of " << parameter.key << " from "
            << ExactText(from) << " to " << ExactText(to) << ": "
            << PolesMissingReason(*setup).value_or("every value's tick faults") << '\n';
        return kExitFault;
    }
    if (!asked.crossings) {
        std::string csv = "value,index,re,im,magnitude\n";
        for (const LocusPoint& point : locus.points) {
            for (std::size_t i = 0; i < point.poles.size(); ++i) {
                const std::complex<double> z = point.poles[i];
                csv += ExactText(point.value) + ',' + std::to_string(i) + ',' +
                       ExactText(z.real()) + ',' + ExactText(z.imag()) + ',' +
                       ExactText(std::abs(z)) + '\n';
            }
        }
        out << csv;
        return kExitDone;
    }
    JsonValue::List crossings;
    for (const LocusCrossing& crossing : locus.crossings) {
        crossings.push_back(
            JsonValue::Object{{"value", crossing.value},
                              {"becomes", crossing.becomesStable ? "stable" : "unstable"},
                              {"poles", PolesJson(*setup, parameter, crossing.value)}});
    }
    // The range is written as used, with defaults filled in, so the JSON tells what was searched
    // even when neither end was given.
    const JsonValue json = JsonValue::Object{{"parameter", parameter.key},
                                             {"from", from},
                                             {"to", to},
                                             {"crossings", std::move(crossings)},
                                             {"stable", StableJson(locus, from, to)}};
    out << json.Text() << '\n';
    return kExitDone;
}

}  // namespace pidmodel
