// --lesson: a lesson checked without a display, every page run for its
// length and every prediction's right answer computed from the run.
#include <QString>

#include "app/commandfiles.h"
#include "app/commands.h"
#include "app/exitstatus.h"
#include "scenario/jsonwriter.h"
#include "teaching/lessonrun.h"

namespace pidmodel {
namespace {

// "than" appears only where the prediction compares two figures. A number's right answer is the
// computed value itself, given with its tolerance; for a choice it is the label at the index
// `right`, or an empty value where no choice is right.
JsonValue PredictionJson(const Prediction& prediction, const PredictionAnswer& answer)
{
    JsonValue::Object json = {{"figure", prediction.figure.key}, {"value", answer.value}};
    if (prediction.than) {
        json.push_back({"than", answer.than});
    }
    if (prediction.kind == Prediction::Kind::Number) {
        json.push_back({"answer", answer.value});
        json.push_back({"tolerance", prediction.tolerance});
    } else {
        json.push_back({"answer", answer.right ? JsonValue(ChoiceLabels(prediction)[*answer.right])
                                               : JsonValue()});
    }
    return json;
}

JsonValue::Object TryItJson(const ChallengeReport& report)
{
    JsonValue::List goals;
    for (const GoalResult& goal : report.goals) {
        // The limit's key tells its direction: a limit of 5 is written as "min" 5 for an at-least
        // goal and as "max" 5 otherwise.
        goals.push_back(JsonValue::Object{{"key", goal.goal.key},
                                          {goal.goal.atLeast ? "min" : "max", goal.goal.limit},
                                          {"value", goal.value},
                                          {"met", goal.met},
                                          {"implied", goal.goal.implied}});
    }
    // True for Passed alone, so a report that was not graded reads as not met.
    return {{"met", report.Verdict() == ChallengeVerdict::Passed},
            {"stable", report.stable},
            {"goals", std::move(goals)}};
}

// Joins the page's text, its check and its figures. `check` must belong to the page at `index`: a
// page with a prediction has its answer read from there without a test.
JsonValue PageJson(const Lesson& lesson, std::size_t index, const PageCheck& check,
                   LessonFigures& figures)
{
    const LessonPage& page = lesson.pages[index];
    JsonValue::Object named;
    for (const FigureRef& figure : NamedFigures(page)) {
        named.push_back({FigureName(figure, index, lesson), figures.Value(figure)});
    }
    JsonValue::Object json = {{"page", page.id},
                              {"title", page.title},
                              {"kind", page.search ? "search" : "run"},
                              {"figures", std::move(named)}};
    if (page.prediction) {
        json.push_back({"prediction", PredictionJson(*page.prediction, *check.answer)});
    }
    if (check.tryIt) {
        JsonValue::Object tryIt = TryItJson(*check.tryIt);
        if (check.tryItPassing) {
            // The pair holds the passing designs first and the number tried second; both become
            // doubles for the JSON.
            tryIt.push_back({"designsPassing", double(check.tryItPassing->first)});
            tryIt.push_back({"designs", double(check.tryItPassing->second)});
        }
        json.push_back({"tryIt", std::move(tryIt)});
    }
    JsonValue::List unsound;
    for (const std::string& reason : check.unsound) {
        unsound.emplace_back(reason);
    }
    // Written for a sound page too, as an empty list, so readers find the key on every page.
    json.push_back({"unsound", std::move(unsound)});
    return json;
}

}  // namespace

int PrintLesson(const std::string& path, std::ostream& out, std::ostream& err)
{
    const LessonRead read = ReadLessonFile(QString::fromStdString(path));
    if (!read.lesson) {
        err << kProgram << ": " << read.error.toStdString() << '\n';
        return kExitUsage;
    }
    const Lesson& lesson = *read.lesson;
    // One object serves both the check and the JSON, so the printed figures come from the same
    // source as the verdicts.
    LessonFigures figures(lesson);
    const std::vector<PageCheck> checks = CheckLesson(lesson, figures);
    JsonValue::List pages;
    bool sound = true;
    // Checks and pages share their index, while messages count from 1: index 0 is told as page 1.
    for (std::size_t i = 0; i < checks.size(); ++i) {
        pages.push_back(PageJson(lesson, i, checks[i], figures));
        for (const std::string& reason : checks[i].unsound) {
            err << kProgram << ": " << path << ": page " << i + 1 << " (" << lesson.pages[i].id
                << "): " << reason << '\n';
            // One reason on one page makes the whole lesson unsound, but the loop goes on so that
            // every reason is told.
            sound = false;
        }
    }
    const JsonValue json =
        JsonValue::Object{{"lesson", lesson.title}, {"sound", sound}, {"pages", std::move(pages)}};
    // The JSON is written for an unsound lesson as well; only a lesson that could not be read
    // leaves `out` empty.
    out << json.Text() << '\n';
    return sound ? kExitDone : kExitFault;
}

}  // namespace pidmodel
