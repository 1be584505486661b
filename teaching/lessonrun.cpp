/*
 * Measures the figures of lesson pages and holds predictions, claims and quoted texts against
 * them. `MeasurePage` runs a page's scenario or its search and fills a map from key to value,
 * where an empty value means undefined. `LessonFigures` keeps these results by page, so that a
 * page is measured once however many others refer to it. `AnswerTo` and `ClaimFails` both rest on
 * `Compare`, and `CheckLesson` brings everything together, collecting for each page the reasons it
 * is unsound.
 */
#include "teaching/lessonrun.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "analysis/frequency.h"
#include "core/change.h"
#include "core/disturbance.h"
#include "core/session.h"
#include "scenario/run.h"
#include "teaching/challengesearch.h"

namespace pidmodel {

// A key that was not measured and a key whose value is undefined both come back empty; callers
// cannot tell them apart.
std::optional<double> PageFigures::At(const std::string& key) const
{
    const auto found = values.find(key);
    return found == values.end() ? std::nullopt : found->second;
}

namespace {

PageFigures MeasureRunPage(const LessonPage& page)
{
    // Declared here because the session is still needed after the run: the end setup and the
    // margins are read from its simulation.
    Session session(Session::Keeping::Bare);
    const RunResult run =
        RunScenarioIn(session, page.scenario, RunLength{std::nullopt, page.seconds}, nullptr);
    PageFigures figures;
    // A failed run is noted but does not end the measuring; the figures below are still entered,
    // undefined where the run gave none.
    if (run.fault) {
        figures.failure = "the run stopped with a fault after " + std::to_string(run.ticks) +
                          " ticks: " + run.fault->what();
    } else if (run.timeStalled) {
        figures.failure = "model time did not reach the page's length";
    }
    for (const MetricField& field : MetricFields()) {
        figures.values[std::string(field.key)] = MetricValue(run.metrics, field.key);
    }
    // The flag becomes a number so that it can be compared and quoted like the other figures;
    // without metrics it is undefined, not 0.
    figures.values[std::string(kGrowingKey)] =
        run.metrics ? std::optional(run.metrics->growing ? 1.0 : 0.0) : std::nullopt;
    for (const DisturbanceField& field : DisturbanceFields()) {
        figures.values[std::string(field.key)] =
            run.disturbance ? field.read(*run.disturbance) : std::nullopt;
    }
    // Read after the run, so the setup and the margins describe the loop as the run left it.
    figures.end = SetupOf(session.simulation());
    const auto margins = LoopMarginsOf(session.simulation());
    for (const MarginField& field : MarginFields()) {
        figures.values[std::string(field.key)] = margins ? field.read(*margins) : std::nullopt;
    }
    const auto loop = LoopGain::Of(session.simulation());
    const auto closed = ClosedLoop::Of(session.simulation());
    // The peaks need the loop, the closed loop and the margins together, the last for the verdict
    // on stability. If one is missing, a default `DisturbancePeaks` is used.
    const DisturbancePeaks peaks = loop && closed && margins
                                       ? PeaksOf(*closed, *loop, margins->closedLoopStable)
                                       : DisturbancePeaks{};
    figures.values[std::string(kTorqueToAnglePeakKey)] = peaks.torqueToAngle;
    figures.values[std::string(kNoiseToVoltagePeakKey)] = peaks.noiseToVoltage;
    return figures;
}

// `page.search` must be set, as it is dereferenced unchecked; `MeasurePage` sees to that.
PageFigures MeasureSearchPage(const LessonPage& page, const std::atomic<bool>* cancel)
{
    // A search is a task's: about the motor as built.
    Scenario searched = page.scenario;
    AsBuilt(searched);
    const TuneResult result = Tune(StartOf(searched), *page.search, 0, cancel);
    PageFigures figures;
    if (result.cancelled) {
        figures.failure = "the search was cancelled";
    }
    figures.values["feasible"] = double(result.feasible);
    figures.values["total"] = double(result.total);
    // The order must match that of the gains in `result.best`, which the loop reads by the same
    // index.
    constexpr const char* kGains[] = {"best.Kp", "best.Ki", "best.Kd"};
    for (std::size_t i = 0; i < 3; ++i) {
        figures.values[kGains[i]] =
            result.best ? std::optional<double>((*result.best)[i]) : std::nullopt;
    }
    for (const std::string& key : TuneKeys()) {
        figures.values["best." + key] =
            result.best ? FigureOf(result.bestFigures, key) : std::nullopt;
    }
    return figures;
}

}  // namespace

std::string FigureName(const FigureRef& figure, std::size_t page, const Lesson& lesson)
{
    return figure.page == page ? figure.key : lesson.pages[figure.page].id + ":" + figure.key;
}

// A label's position is the index that `AnswerTo` puts in `right` and `ChoiceRight` compares with,
// so the order must not change. A number's prediction has no labels.
std::vector<std::string> ChoiceLabels(const Prediction& prediction)
{
    switch (prediction.kind) {
        case Prediction::Kind::Choice: {
            std::vector<std::string> labels;
            for (const ChoiceRange& range : prediction.ranges) {
                labels.push_back(range.label);
            }
            return labels;
        }
        case Prediction::Kind::Compare:
            return {prediction.labels.begin(), prediction.labels.end()};
        case Prediction::Kind::Number:
            break;
    }
    return {};
}

// `cancel` reaches a search only; a run page goes on to its end.
PageFigures MeasurePage(const LessonPage& page, const std::atomic<bool>* cancel)
{
    return page.search ? MeasureSearchPage(page, cancel) : MeasureRunPage(page);
}

Comparison Compare(double a, double b, double tolerance)
{
    if (std::abs(a - b) <= tolerance * std::abs(b)) {
        return Comparison::Same;
    }
    return a < b ? Comparison::Lower : Comparison::Higher;
}

const PageFigures& LessonFigures::Of(std::size_t page)
{
    auto found = pages_.find(page);
    if (found == pages_.end()) {
        // Measured at the first request and kept. No cancel flag is passed, so the caller waits
        // for the whole run or search; `at` throws on an index beyond the pages.
        found = pages_.emplace(page, MeasurePage(lesson_.pages.at(page))).first;
    }
    return found->second;
}

void LessonFigures::Set(std::size_t page, PageFigures figures)
{
    // Replaces what was kept for the page. Figures set before the first `Of` spare it the
    // measuring.
    pages_[page] = std::move(figures);
}

// Without a value for the figure there is nothing to judge, so `unsound` says why and `right`
// stays empty. Otherwise `right` is an index into `ChoiceLabels`, except for a number, which
// `NumberRight` judges from `value`.
PredictionAnswer AnswerTo(const Prediction& prediction, LessonFigures& figures)
{
    PredictionAnswer answer;
    answer.value = figures.Value(prediction.figure);
    if (!answer.value) {
        answer.unsound = "its prediction's figure " + prediction.figure.key + " is undefined";
        return answer;
    }
    switch (prediction.kind) {
        case Prediction::Kind::Choice: {
            // The first range that holds the value wins. Ranges are half open, so with one up to 5
            // and the next from 5, a value of 5 falls in the second.
            const auto holds =
                std::find_if(prediction.ranges.begin(), prediction.ranges.end(),
                             [&](const ChoiceRange& r) { return r.Holds(*answer.value); });
            if (holds == prediction.ranges.end()) {
                answer.unsound = prediction.figure.key + " is " + FigureText(answer.value) +
                                 ", in none of the prediction's choices";
            } else {
                answer.right = std::size_t(holds - prediction.ranges.begin());
            }
            break;
        }
        case Prediction::Kind::Compare:
            // A comparison must have `than`; it is dereferenced unchecked.
            answer.than = figures.Value(*prediction.than);
            if (!answer.than) {
                answer.unsound = "its prediction compares with " + prediction.than->key +
                                 " of an earlier page, which is undefined: nothing to compare";
            } else {
                // Works because `Comparison` counts lower 0, the same 1, higher 2, the order of
                // the prediction's labels.
                answer.right =
                    std::size_t(Compare(*answer.value, *answer.than, prediction.tolerance));
            }
            break;
        case Prediction::Kind::Number:
            break;
    }
    return answer;
}

bool ChoiceRight(const PredictionAnswer& answer, std::size_t guess)
{
    // With no right answer, every guess counts as not right.
    return answer.right && *answer.right == guess;
}

// The margin is relative to the measured value, not the guess: for 20 and a tolerance of 0.1,
// guesses from 18 to 22 are right. A measured 0 accepts 0 alone.
bool NumberRight(const Prediction& prediction, const PredictionAnswer& answer, double guess)
{
    return answer.value && std::isfinite(guess) &&
           std::abs(guess - *answer.value) <= prediction.tolerance * std::abs(*answer.value);
}

// Returns nothing when the claim holds, else the reason it fails. The forms are tried in order:
// undefined, range, comparison. A claim that is neither of the first two must have `than`, which
// is dereferenced unchecked.
std::optional<std::string> ClaimFails(const Claim& claim, LessonFigures& figures)
{
    const std::optional<double> value = figures.Value(claim.figure);
    if (claim.undefined) {
        if (value) {
            return "it claims " + claim.figure.key + " undefined, but it is " + FigureText(value);
        }
        return std::nullopt;
    }
    // For a range or a comparison, an undefined figure is a failure in itself.
    if (!value) {
        return "its claim's figure " + claim.figure.key + " is undefined";
    }
    if (claim.range) {
        if (claim.range->Holds(*value)) {
            return std::nullopt;
        }
        return "it claims " + claim.figure.key + " from " + FigureText(claim.range->from) +
               " up to " + FigureText(claim.range->to) + ", but it is " + FigureText(value);
    }
    const std::optional<double> than = figures.Value(*claim.than);
    if (!than) {
        return "its claim compares " + claim.figure.key +
               " with an undefined figure: nothing to "
               "compare";
    }
    const Comparison found = Compare(*value, *than, claim.tolerance);
    if (found == claim.is) {
        return std::nullopt;
    }
    return "it claims " + claim.figure.key + " " + FigureText(value) + " " +
           kComparisonWords[std::size_t(claim.is)] + " than " + FigureText(than) + ", but it is " +
           kComparisonWords[std::size_t(found)];
}

std::string FigureText(const std::optional<double>& value)
{
    if (!value || !std::isfinite(*value)) {
        return "undefined";
    }
    const double v = *value;
    char text[48];
    // Whole values show no decimals; the bound keeps very large ones out of this form, and they
    // end up in the exponent notation below.
    if (v == std::floor(v) && std::abs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v);
    } else if (std::abs(v) >= 1e-3 && std::abs(v) < 1e6) {
        // Three significant digits: a whole exponent of 10 within −3 to 5 here.
        const int exponent = static_cast<int>(std::floor(std::log10(std::abs(v))));
        // 12.34 has exponent 1 and so gets one decimal, "12.3"; 0.01234 has exponent −2 and gets
        // four, "0.0123". From 1000 on, `max` holds the decimals at 0, so 1234.6 shows as "1235",
        // its whole part unshortened.
        std::snprintf(text, sizeof text, "%.*f", std::max(0, 2 - exponent), v);
    } else {
        std::snprintf(text, sizeof text, "%.3g", v);
    }
    return text;
}

FigureLabel LabelOf(const std::string& key)
{
    if (key == "feasible") {
        return {"Feasible designs", ""};
    }
    if (key == "total") {
        return {"Designs searched", ""};
    }
    if (key.starts_with("best.")) {
        // Labels the rest of the key by calling itself, so the unit of the plain figure carries
        // over to the best design's.
        FigureLabel figure = LabelOf(key.substr(5));
        if (!figure.name.empty()) {
            // The cast is needed because `tolower` is undefined for negative values, which a plain
            // `char` may hold.
            figure.name[0] = char(std::tolower(static_cast<unsigned char>(figure.name[0])));
        }
        figure.name = "Best design's " + figure.name;
        return figure;
    }
    if (key == "Kp" || key == "Ki" || key == "Kd") {
        return {key, ""};
    }
    if (key == kGrowingKey) {
        return {"Growing swing (1 yes, 0 no)", ""};
    }
    if (const Figure* figure = FindFigure(key)) {
        return {std::string(figure->name), std::string(figure->unit)};
    }
    // A key without a label of its own is shown as it stands, with no unit.
    return {key, ""};
}

std::string FigureWithUnit(const std::string& key, const std::optional<double>& value)
{
    const std::string unit = LabelOf(key).unit;
    if (!value || unit.empty()) {
        return FigureText(value);
    }
    // The degree sign follows the number directly; other units are set off by a space.
    return FigureText(value) + (unit == "\u00B0" ? "" : " ") + unit;
}

std::string QuotedText(const LessonText& text, LessonFigures& figures)
{
    std::string quoted;
    for (const TextPiece& piece : text.pieces) {
        // Pieces are joined without separators, since the spaces around a placeholder are part of
        // the words.
        quoted += piece.figure ? FigureText(figures.Value(*piece.figure)) : piece.words;
    }
    return quoted;
}

// Gathers the figures that the prediction, the claims and both texts refer to, earlier pages'
// included, in order of first mention. Each pair of page and key appears once, so `CheckLesson`
// reports an undefined figure once here, however often it is quoted.
std::vector<FigureRef> NamedFigures(const LessonPage& page)
{
    std::vector<FigureRef> named;
    const auto add = [&](const FigureRef& figure) {
        const bool known = std::any_of(named.begin(), named.end(), [&](const FigureRef& f) {
            return f.page == figure.page && f.key == figure.key;
        });
        if (!known) {
            named.push_back(figure);
        }
    };
    if (page.prediction) {
        add(page.prediction->figure);
        if (page.prediction->than) {
            add(*page.prediction->than);
        }
    }
    for (const Claim& claim : page.claims) {
        add(claim.figure);
        if (claim.than) {
            add(*claim.than);
        }
    }
    for (const LessonText* text : {&page.text, &page.explanation}) {
        for (const TextPiece& piece : text->pieces) {
            if (piece.figure) {
                add(*piece.figure);
            }
        }
    }
    return named;
}

Scenario TryItChallenge(const LessonPage& page)
{
    Scenario challenge = page.scenario;
    challenge.challenge = page.tryIt;
    // `AsBuilt` is left out for a task with unlimited voltage, and for a page without a task,
    // whose setup comes back unchanged.
    if (page.tryIt && !page.tryIt->unlimitedVoltage) {
        AsBuilt(challenge);
    }
    return challenge;
}

// Returns one check per page, in page order. Problems are collected, not thrown, and one does not
// stop the checks after it, so a single cause can show up in several messages.
std::vector<PageCheck> CheckLesson(const Lesson& lesson, LessonFigures& figures)
{
    std::vector<PageCheck> checks;
    for (std::size_t i = 0; i < lesson.pages.size(); ++i) {
        const LessonPage& page = lesson.pages[i];
        PageCheck check;
        const PageFigures& own = figures.Of(i);
        if (!own.failure.empty()) {
            check.unsound.push_back(own.failure);
        }
        for (const FigureRef& figure : NamedFigures(page)) {
            // A figure the page claims to be undefined is exempt here, so a text may quote it.
            // `ClaimFails` reports the opposite case, where it turns out to have a value.
            const bool claimedUndefined =
                std::any_of(page.claims.begin(), page.claims.end(), [&](const Claim& claim) {
                    return claim.undefined && claim.figure.key == figure.key &&
                           claim.figure.page == figure.page;
                });
            if (!claimedUndefined && !figures.Value(figure)) {
                check.unsound.push_back("the figure " + FigureName(figure, i, lesson) +
                                        " it names is undefined");
            }
        }
        if (page.prediction) {
            check.answer = AnswerTo(*page.prediction, figures);
            if (!check.answer->unsound.empty()) {
                check.unsound.push_back(check.answer->unsound);
            }
        }
        for (const Claim& claim : page.claims) {
            if (const auto fails = ClaimFails(claim, figures)) {
                check.unsound.push_back(*fails);
            }
        }
        if (page.tryIt) {
            const Scenario challenge = TryItChallenge(page);
            // The page's own setup is handed in as the answer. Whether it passes is not looked at,
            // just whether it can be graded.
            check.tryIt = CheckChallenge(challenge, AnswerOf(challenge, challenge));
            if (!check.tryIt->Graded()) {
                check.unsound.push_back("its try-it cannot be graded, as --check could not: " +
                                        check.tryIt->notGraded);
            } else {
                // Searched only once grading is known to work. A task that no design in the search
                // passes makes the page unsound, and the counts are kept either way.
                const TuneResult search = SearchChallenge(challenge);
                check.tryItPassing = std::pair(search.feasible, search.total);
                if (search.feasible == 0) {
                    check.unsound.push_back("no design passes its try-it: 0 of " +
                                            std::to_string(search.total) + " designs");
                }
            }
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

}  // namespace pidmodel
