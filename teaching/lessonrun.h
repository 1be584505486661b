// Running a lesson's pages: each page's experiment measured, each
// prediction's right answer computed from the run, each claim confirmed.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/setup.h"
#include "teaching/challenge.h"
#include "teaching/lesson.h"

namespace pidmodel {

/// Every figure a page may name, by key; an undefined figure is none.
struct PageFigures {
    std::map<std::string, std::optional<double>> values;
    /// Why the experiment gave no figures to trust: a fault stopped the run,
    /// its clock stalled, or the search was cancelled. Empty when it ran.
    std::string failure;
    /// A run page's setup at the run's end, which its margins are of.
    std::optional<Setup> end;
    [[nodiscard]] std::optional<double> At(const std::string& key) const;
};

/// Runs `page`'s experiment: its scenario from start-up for its seconds, as
/// `--run --metrics` runs it, with the margins of the setup at the run's end;
/// or, for a search page, the tuner's search over its setup.
PageFigures MeasurePage(const LessonPage& page, const std::atomic<bool>* cancel = nullptr);

/// `a` against `b`: about the same within `tolerance` of |b|, else lower or higher.
Comparison Compare(double a, double b, double tolerance);

/// The figures of a lesson's pages, each page measured once, when first asked for.
class LessonFigures {
public:
    explicit LessonFigures(const Lesson& lesson) : lesson_(lesson) {}
    /// Page `page`'s figures, measured now if they were not yet.
    const PageFigures& Of(std::size_t page);
    /// Stores figures measured elsewhere (a search in the background).
    void Set(std::size_t page, PageFigures figures);
    [[nodiscard]] bool Has(std::size_t page) const { return pages_.contains(page); }
    std::optional<double> Value(const FigureRef& figure) { return Of(figure.page).At(figure.key); }

private:
    const Lesson& lesson_;
    std::map<std::size_t, PageFigures> pages_;
};

/// What the run says of a prediction.
struct PredictionAnswer {
    std::optional<double> value;       ///< the figure measured
    std::optional<double> than;        ///< the figure it is compared with
    std::optional<std::size_t> right;  ///< the right choice (`Comparison` for a comparison)
    /// Why there is no right answer: a figure undefined, or outside every choice.
    std::string unsound;
};
PredictionAnswer AnswerTo(const Prediction& prediction, LessonFigures& figures);

/// Whether `guess` (a choice's index, or a number) is right.
bool ChoiceRight(const PredictionAnswer& answer, std::size_t guess);
bool NumberRight(const Prediction& prediction, const PredictionAnswer& answer, double guess);

/// Whether the run confirms `claim`, or why not.
std::optional<std::string> ClaimFails(const Claim& claim, LessonFigures& figures);

/// A figure as a page quotes it: whole numbers as such, others to 3
/// significant digits ("12.3", "0.0451"); "undefined" where there is none.
std::string FigureText(const std::optional<double>& value);

/// How a figure reads beside its value: "Overshoot" and "%", "Feasible
/// designs" and "", "Best design's Kp" and "".
struct FigureLabel {
    std::string name;
    std::string unit;
};
FigureLabel LabelOf(const std::string& key);

/// The figure with its unit: "30.3 %", "1.96 s", "undefined".
std::string FigureWithUnit(const std::string& key, const std::optional<double>& value);

/// `text` with every placeholder replaced by its figure's text.
std::string QuotedText(const LessonText& text, LessonFigures& figures);

/// How a page names `figure`: its key on the page itself (index `page`),
/// "PAGE:KEY" on another.
std::string FigureName(const FigureRef& figure, std::size_t page, const Lesson& lesson);

/// The answers a choice or a comparison offers, in order: the ranges' labels,
/// or the comparison's three; none for a number.
std::vector<std::string> ChoiceLabels(const Prediction& prediction);

/// Every figure `page` names: its prediction's, its claims' and those its
/// text and explanation quote, each once, in that order.
std::vector<FigureRef> NamedFigures(const LessonPage& page);

/// A page's try-it task as the challenge it is: the page's scenario with the task.
Scenario TryItChallenge(const LessonPage& page);

/// What checking one page found.
struct PageCheck {
    std::optional<PredictionAnswer> answer;
    std::optional<ChallengeReport> tryIt;  ///< graded with the gains the page sets
    /// How many of the whole gain triples 0 to 50 pass the try-it, and of how
    /// many, as `--tune` of it counts them: a task no design passes is none.
    std::optional<std::pair<std::size_t, std::size_t>> tryItPassing;
    std::vector<std::string> unsound;  ///< one reason a line; empty when sound
};

/// Runs every page and checks it: every figure it names defined, every
/// prediction with a right answer, every claim confirmed, and every try-it
/// passed by at least one design.
std::vector<PageCheck> CheckLesson(const Lesson& lesson, LessonFigures& figures);

}  // namespace pidmodel
