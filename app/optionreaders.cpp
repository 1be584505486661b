/*
 * Turns the texts of the parsed options into the fields of a Request, and throws a UsageError at
 * the first value or combination it refuses. The Read functions fetch values through IfSet, so an
 * option that was not given leaves its field as it was, and hand each text to a Parse function for
 * its kind. Order matters: tune, locus, goals and goalsFrom must be in the Request beforehand, as
 * they decide what the other options mean or whether they are allowed. ReadAnalysis must also run
 * before ReadTune, which copies the step and horizon stored there.
 */
#include "app/optionreaders.h"

#include <QString>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/gainmap.h"
#include "analysis/locus.h"
#include "analysis/relay.h"
#include "analysis/tune.h"
#include "core/numbertext.h"

namespace pidmodel {
namespace {

// The whole of `text` as a number of type `Number`, or the usage error.
template <class Number>
Number ParseValue(const std::string& option, const std::string& text)
{
    Number value{};
    // from_chars ignores the locale and skips no leading spaces. It stops at the first character
    // that does not fit, so the end must be checked as well as the error: "12abc" reads 12 without
    // an error, and "2.5" read as an int stops at the point. A minus sign is refused for an
    // unsigned type. For a double, "nan" and "inf" are read as numbers, so callers must check for
    // them.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError{"--" + option + " needs a number, not \"" + text + "\""};
    }
    return value;
}

// A finite single from `lowest` up (above it when `above`), as a scenario
// file's values are: "--step needs a number of rad above 0, not \"nan\"".
double ParseSingle(const std::string& option, const std::string& text, const char* unit, bool above)
{
    const double value = ParseValue<double>(option, text);
    // A nan fails both comparisons and so counts as out of range. The cast below catches what a
    // double can hold and a single cannot, such as 1e39. The double is returned as read, not
    // narrowed.
    const bool inRange = above ? value > 0.0 : value >= 0.0;
    if (!std::isfinite(static_cast<float>(value)) || !inRange) {
        throw UsageError{"--" + option + " needs a number of " + unit +
                         (above ? " above 0" : " from 0 up") +
                         " within the range of a single, not \"" + text + "\""};
    }
    return value;
}

std::array<int, 3> ParseGains(const std::string& text)
{
    // split keeps empty parts, so "1,,2" has three parts and is refused by ParseValue at the empty
    // one, while "1,2" is refused here for its count.
    const QStringList parts = QString::fromStdString(text).split(',');
    if (parts.size() != 3) {
        throw UsageError{"--gains needs three whole numbers: Kp,Ki,Kd, not \"" + text + "\""};
    }
    std::array<int, 3> gains{};
    for (int i = 0; i < 3; ++i) {
        gains[i] = ParseValue<int>("gains", parts[i].toStdString());
        // The message spells out the range, so its words have to change together with the two
        // constants.
        if (gains[i] < kLowestGain || gains[i] > kHighestGain) {
            throw UsageError{"--gains are whole numbers from 0 to 50, not \"" + text + "\""};
        }
    }
    return gains;
}

MapAxes ParseAxes(const std::string& axes)
{
    // The text must match exactly, order and case included: "kd,kp" is refused, unlike in
    // ParseFreeGains.
    const std::pair<const char*, MapAxes> choices[] = {{"kp,kd", MapAxes::ProportionalDerivative},
                                                       {"kp,ki", MapAxes::ProportionalIntegral},
                                                       {"ki,kd", MapAxes::IntegralDerivative}};
    for (const auto& [name, value] : choices) {
        if (axes == name) {
            return value;
        }
    }
    throw UsageError{"--axes is kp,kd, kp,ki or ki,kd, not \"" + axes + "\""};
}

// The gains a search varies: "free" (all three) or kp, ki and kd joined by commas.
std::array<bool, 3> ParseFreeGains(const std::string& axes)
{
    if (axes == "free") {
        return {true, true, true};
    }
    const char* const names[] = {"kp", "ki", "kd"};
    // The flags stand in the order Kp, Ki, Kd whatever order the names come in: "kd,kp" gives
    // true, false, true.
    std::array<bool, 3> free{};
    std::stringstream list(axes);
    std::string name;
    while (std::getline(list, name, ',')) {
        const auto* it = std::find(std::begin(names), std::end(names), name);
        // The flag already set is what reveals a repeated name, as in "kp,kp". The test for an
        // unknown name must come first, since its index would lie past the end of the array.
        if (it == std::end(names) || free[it - std::begin(names)]) {
            throw UsageError{
                "--axes for --tune is free or gains among kp, ki and kd joined by "
                "commas, each once, not \"" +
                axes + "\""};
        }
        free[it - std::begin(names)] = true;
    }
    // Reached with no flag set when the text is empty, as getline then yields no name and the loop
    // never runs.
    if (!free[0] && !free[1] && !free[2]) {
        throw UsageError{"--axes for --tune names no gain"};
    }
    return free;
}

// A figure's key the search can read, for `option`.
std::string ParseTuneKey(const char* option, const std::string& key)
{
    const std::vector<std::string>& keys = TuneKeys();
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
        std::string known;
        for (const std::string& each : keys) {
            known += (known.empty() ? "" : ", ") + each;
        }
        throw UsageError{std::string("--") + option + ": \"" + key + "\" is not a figure; one of " +
                         known};
    }
    return key;
}

std::array<std::string, 2> ParseFront(const std::string& value)
{
    // Exactly one comma is allowed, so the two halves cannot hide a third figure. Both are checked
    // as keys before they are compared, so a misspelt key is named as such even when it is given
    // twice.
    const auto comma = value.find(',');
    if (comma == std::string::npos || value.find(',', comma + 1) != std::string::npos) {
        throw UsageError{"--front is two figures joined by a comma, not \"" + value + "\""};
    }
    std::array<std::string, 2> front = {ParseTuneKey("front", value.substr(0, comma)),
                                        ParseTuneKey("front", value.substr(comma + 1))};
    if (front[0] == front[1]) {
        throw UsageError{"--front is two different figures, not \"" + value + "\" twice"};
    }
    return front;
}

std::string_view ParseMetric(const std::string& metric)
{
    // The user's word is turned into the figure's key. What is returned comes from the field and
    // not from `metric`, a temporary text that a view must not outlive.
    for (const MapMetricField& field : MapMetricFields()) {
        if (metric == field.option) {
            return field.key;
        }
    }
    throw UsageError{
        "--metric is settling, overshoot, iae, itae, effort, ms or phasemargin, not \"" + metric +
        "\""};
}

// A value of the locus's range: finite, within ±1e6 (a sensor delay within
// its own range, whole).
double ParseLocusEnd(const char* option, const std::string& text, const LocusParameter& parameter)
{
    const double value = ParseValue<double>(option, text);
    const double lowest = parameter.whole ? 0.0 : -1e6;
    const double highest = parameter.whole ? double(kLongestSensorDelay) : 1e6;
    // Written as a negated "inside" test so that nan, for which both comparisons are false, is
    // refused too.
    if (!(value >= lowest && value <= highest)) {
        throw UsageError{std::string("--") + option + " for " + std::string(parameter.key) +
                         " is a number from " + ExactText(lowest) + " to " + ExactText(highest) +
                         ", not \"" + text + "\""};
    }
    return value;
}

}  // namespace

UsageError ParserError(const QCommandLineParser& parser)
{
    // Unknown names are taken first, and the first of them is reported. The parser gives names
    // without dashes, so they are put back by length: "x" becomes "-x" and "foo" becomes "--foo".
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();
        return {"unknown option \"" + std::string(name.size() == 1 ? "-" : "--") +
                name.toStdString() + "\""};
    }
    // The option's name is cut from between the first and last quote of Qt's message: "Missing
    // value after '--run'." becomes "--run needs a value". If the message has another shape, a
    // translated one for instance, Qt's own words are passed on below.
    const QString text = parser.errorText();
    const qsizetype open = text.indexOf('\'');
    const qsizetype close = text.lastIndexOf('\'');
    if (text.startsWith("Missing value") && open >= 0 && close > open) {
        return {text.mid(open + 1, close - open - 1).toStdString() + " needs a value"};
    }
    return {parser.errorText().toStdString()};
}

void ReadLength(const QCommandLineParser& parser, Request& options)
{
    IfSet(parser, "ticks", [&](const std::string& value) {
        options.length.ticks = ParseValue<std::uint64_t>("ticks", value);
        if (*options.length.ticks > kMostRunTicks) {
            throw UsageError{"--ticks is at most " + std::to_string(kMostRunTicks)};
        }
    });
    IfSet(parser, "seconds", [&](const std::string& value) {
        const double seconds = ParseValue<double>("seconds", value);
        // Zero is allowed; nan and infinity are not, although ParseValue reads them.
        if (!std::isfinite(seconds) || seconds < 0.0) {
            throw UsageError{"--seconds needs a number of seconds from 0 up"};
        }
        options.length.seconds = seconds;
    });
    // ticks is an optional, so even --ticks 0 counts as given and clashes with --seconds 5.
    if (options.length.ticks && options.length.seconds) {
        throw UsageError{"give --ticks or --seconds, not both"};
    }
}

void ReadAnalysis(const QCommandLineParser& parser, Request& options)
{
    // --axes means two things: the gains a search varies with --tune, a pair of map axes
    // otherwise. The same text can therefore be right for one and refused for the other, as "free"
    // is.
    IfSet(parser, "axes", [&](const std::string& v) {
        if (options.tune) {
            options.tuneSettings.free = ParseFreeGains(v);
        } else {
            options.mapSettings.axes = ParseAxes(v);
        }
    });
    IfSet(parser, "metric",
          [&](const std::string& v) { options.mapSettings.metric = ParseMetric(v); });
    IfSet(parser, "step", [&](const std::string& v) {
        options.mapSettings.step = ParseSingle("step", v, "rad", true);
    });
    IfSet(parser, "horizon", [&](const std::string& v) {
        options.mapSettings.horizon = ParseSingle("horizon", v, "seconds", true);
    });
    IfSet(parser, "amplitude", [&](const std::string& v) {
        options.relaySettings.amplitude = ParseSingle("amplitude", v, "V", true);
    });
    IfSet(parser, "hysteresis", [&](const std::string& v) {
        options.relaySettings.hysteresis = ParseSingle("hysteresis", v, "rad", false);
    });
    IfSet(parser, "gains", [&](const std::string& v) { options.gains = ParseGains(v); });
    IfSet(parser, "points", [&](const std::string& v) {
        // Read as 64 bits and checked before the cast to int below, so a huge count is refused
        // instead of wrapping round to a small one.
        const auto points = ParseValue<std::uint64_t>("points", v);
        // The grid holds both ends at least, so a single point would be two.
        if (points < 2 || points > std::uint64_t{kMostBodePoints}) {
            throw UsageError{"--points is a whole number from 2 to " +
                             std::to_string(kMostBodePoints) + ", not \"" + v + "\""};
        }
        options.bodePoints = static_cast<int>(points);
        options.locusRequest.pointsSet = true;
    });
}

void ReadLocus(const QCommandLineParser& parser, Request& options)
{
    LocusRequest& locus = options.locusRequest;
    IfSet(parser, "parameter", [&](const std::string& v) {
        locus.parameter = FindLocusParameter(v);
        if (locus.parameter == nullptr) {
            std::string keys;
            for (const LocusParameter& parameter : LocusParameters()) {
                keys += (keys.empty() ? "" : ", ") + std::string(parameter.key);
            }
            throw UsageError{"--parameter is one of " + keys + ", not \"" + v + "\""};
        }
    });
    locus.crossings = parser.isSet("crossings");
    // An option that would have no effect without --locus is refused rather than ignored.
    for (const char* name : {"parameter", "from", "to", "crossings"}) {
        if (!options.locus && parser.isSet(name)) {
            throw UsageError{std::string("--") + name + " goes with --locus"};
        }
    }
    if (!options.locus) {
        return;
    }
    // This must come before the ends are read: their allowed range and their defaults come from
    // the parameter.
    if (locus.parameter == nullptr) {
        throw UsageError{"--locus needs --parameter, the value it runs over"};
    }
    IfSet(parser, "from",
          [&](const std::string& v) { locus.from = ParseLocusEnd("from", v, *locus.parameter); });
    IfSet(parser, "to",
          [&](const std::string& v) { locus.to = ParseLocusEnd("to", v, *locus.parameter); });
    // Compared with defaults filled in, so one end alone can be refused: for a range of 0 to 50,
    // --from 60 without --to fails, as 60 is not below 50. Equal ends fail too.
    if (locus.from.value_or(locus.parameter->from) >= locus.to.value_or(locus.parameter->to)) {
        throw UsageError{"--from must lie below --to"};
    }
}

void ReadTune(const QCommandLineParser& parser, Request& options)
{
    TuneSettings& tune = options.tuneSettings;
    IfSet(parser, "minimize", [&](const std::string& v) {
        tune.minimize = ParseTuneKey("minimize", v);
        // Asked after ParseTuneKey, so the key is known to be a figure. Minimising a margin would
        // look for the worst design, hence the refusal.
        if (LargerIsBetter(v)) {
            throw UsageError{"--minimize " + v +
                             ": a larger margin is the better one; limit it with {\"min\": ...} "
                             "in the goals instead"};
        }
    });
    IfSet(parser, "front", [&](const std::string& v) { tune.front = ParseFront(v); });
    // Copied whether or not the options were given, so the search and the map share their defaults
    // as well.
    tune.step = options.mapSettings.step;
    tune.horizon = options.mapSettings.horizon;
    // Kept apart because the values cannot tell a default from the same number typed by the user.
    options.experimentSet = parser.isSet("step") || parser.isSet("horizon");
    if (options.goals && options.goalsFrom) {
        throw UsageError{"give --goals or --goals-from, not both"};
    }
    for (const char* name : {"goals", "goals-from", "minimize", "front"}) {
        if (!options.tune && parser.isSet(name)) {
            throw UsageError{std::string("--") + name + " goes with --tune"};
        }
    }
}

}  // namespace pidmodel
