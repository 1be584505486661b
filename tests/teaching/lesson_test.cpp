// Lesson files: what the reader refuses and where, and the right answers,
// placeholders and claims the run decides.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sstream>

#include "app/commands.h"
#include "app/exitstatus.h"
#include "scenario/run.h"
#include "teaching/lesson.h"
#include "teaching/lessonrun.h"

namespace pidmodel {
namespace {

// A lesson of one or more pages around `pages` (the JSON of the list's items).
QByteArray LessonJson(const std::string& pages)
{
    // The items go in as raw JSON, so a caller with several pages joins them with commas itself.
    // An item's place in that string is the index the reader's messages give: the second item is
    // pages[1].
    return QByteArray::fromStdString(R"({"title": "T", "pages": [)" + pages + "]}");
}

// A step of P control on the bare arm, as the shipped lessons make it.
std::string StepPage(const std::string& id, int kp, const std::string& more = {}, int seconds = 40)
{
    // The id doubles as the title. `more` is spliced in after the scenario's closing brace and
    // before the page's own, so it must be empty or start with a comma, and its keys land on the
    // page, not in the scenario. The setpoint steps from 0 to 1 half a second into the run, and
    // only the proportional gain acts.
    return R"({"id": ")" + id + R"(", "title": ")" + id + R"(", "text": "x", "seconds": )" +
           std::to_string(seconds) + R"(,
        "scenario": {"start": {"Angle": 0}, "setpoint": 0,
                     "gains": {"Proportional": )" +
           std::to_string(kp) + R"(, "Integral": 0, "Derivative": 0},
                     "events": [{"at": 0.5, "setpoint": 1}]})" +
           more + "}";
}

// Reads pages that are expected to be sound. On a refusal the test is marked failed but goes on
// with a default Lesson, so an index into its pages after this call relies on the read having
// succeeded.
Lesson Read(const std::string& pages)
{
    const LessonRead read = ReadLesson(LessonJson(pages), "lesson.json", QDir::tempPath());
    // EXPECT, not ASSERT: GoogleTest's ASSERT macros return without a value, which a function
    // returning a Lesson cannot do.
    EXPECT_TRUE(read.lesson) << read.error.toStdString();
    return read.lesson.value_or(Lesson{});
}

// Each row holds one mistake, and the message must begin with the path of the very key or item at
// fault. To cover a new refusal, add a row.
TEST(LessonReader, RefusesWhatItCannotCheckNamingThePlace)
{
    struct Case {
        std::string pages;
        const char* error;  // the message after "lesson.json: "
    };
    // A sound page to put first, so that the page under test becomes pages[1] and has an earlier
    // page to refer to or to clash with.
    const std::string page = StepPage("a", 1);
    const Case cases[] = {
        {StepPage("a", 1, R"(, "colour": "red")"), "pages[0].colour: unknown key"},
        {StepPage("a", 1, R"(, "explanation": "{overshoot}")"),
         "pages[0].explanation: placeholder {overshoot}: \"overshoot\" is not a figure of a run "
         "page"},
        {page + "," + StepPage("b", 2, R"(, "explanation": "{c:overshoot_pct}")"),
         "pages[1].explanation: placeholder {c:overshoot_pct}: \"c\" names no earlier page"},
        {R"({"title": "a", "text": "{overshoot_pct} already", "scenario": {}})",
         "pages[0].text: placeholder {overshoot_pct}: quotes this page's figure before its run"},
        {StepPage("a", 1, R"(, "explanation": "an { open")"),
         "pages[0].explanation: a \"{\" opens a placeholder that is never closed"},
        {StepPage("a", 1, R"(, "explanation": "{feasible}")"),
         "pages[0].explanation: placeholder {feasible}: \"feasible\" is not a figure of a run "
         "page"},
        {StepPage("a", 1,
                  R"(, "prediction": {"question": "q", "figure": "riseTime_s", "than": "a"})"),
         "pages[0].prediction.than: \"a\" names no earlier page"},
        {page + "," +
             StepPage("b", 1,
                      R"(, "prediction": {"question": "q", "figure": "riseTime_s", "than": "z"})"),
         "pages[1].prediction.than: \"z\" names no earlier page"},
        {StepPage("a", 1, R"(, "prediction": {"question": "q", "figure": "overshoot_pct",
            "ranges": [{"label": "low", "to": 20}, {"label": "high", "from": 10}]})"),
         "pages[0].prediction.ranges[1]: overlaps the choice before it"},
        {StepPage("a", 1, R"(, "prediction": {"question": "q", "figure": "overshoot_pct"})"),
         "pages[0].prediction: names exactly one of \"ranges\", \"than\" and \"number\""},
        {StepPage("a", 1, R"(, "claims": [{"figure": "overshoot_pct", "is": "higher"}])"),
         "pages[0].claims[0]: claims a comparison"},
        {page + "," + StepPage("a", 2), "pages[1].id: \"a\" is the id of an earlier page too"},
        {R"({"title": "x", "text": "y", "scenario": "../secret.json"})",
         "pages[0].scenario: \"../secret.json\" is not the name of a file beside the lesson"},
        {R"({"title": "x", "text": "y", "scenario": {"challenge": {"goals": {"overshoot_pct": 5}}}})",
         "pages[0].scenario: holds a challenge; a page sets its task with \"tryIt\""},
        {R"({"title": "x", "text": "y", "scenario": {}, "search": {}, "tryIt": {"goals": {"overshoot_pct": 5}}})",
         "pages[0].tryIt: goes with a run page, not a search"},
        {R"({"title": "x", "text": "y", "scenario": {"gains": {"Proportional": 5.5}}})",
         "pages[0].scenario.gains.Proportional:"},
        {R"({"id": "2", "title": "x", "text": "y", "scenario": {}},
            {"title": "z", "text": "y", "scenario": {}})",
         "pages[1]: has no id, so its id is its position, \"2\", which pages[0] gives itself"},
        {R"({"title": "x", "title": "w", "text": "y", "scenario": {}})",
         "pages[0].title: is given twice in one object"},
        {R"({"title": "x", "text": "y", "scenario": {"challenge": {}, "challenge": {}}})",
         "pages[0].scenario.challenge: is given twice in one object"},
        {R"({"title": "x\ud800", "text": "y", "scenario": {}})",
         "pages[0].title: holds half of a surrogate pair"},
        {R"({"title": "x", "text": "\u0000", "scenario": {}})",
         "pages[0].text: holds a NUL character"},
        {R"({"title": "x", "text": "y", "scenario": {"motor": {"IntegrationTime": 1e-6}},
            "search": {"goals": {"overshoot_pct": 5}}})",
         "pages[0].search: cannot run, as --tune could not: the horizon of 10 s is 1e+07 ticks"},
        {R"({"title": "x", "text": "y", "scenario": {}, "search": {"minimize": "phaseMargin_deg"}})",
         "pages[0].search.minimize: \"phaseMargin_deg\": a larger margin is the better one"},
        {R"({"title": "x", "text": "y", "scenario": {},
            "search": {"front": ["overshoot_pct", "overshoot_pct"]}})",
         "pages[0].search.front: names one figure twice"},
        {R"({"title": "x", "text": "y", "scenario": {}, "seconds": 0})",
         "pages[0].seconds: 0 is not a length above 0, at most 3600 s"},
    };
    for (const Case& c : cases) {
        const LessonRead read = ReadLesson(LessonJson(c.pages), "lesson.json", QDir::tempPath());
        ASSERT_FALSE(read.lesson) << c.pages;
        // Only the start is compared, so a row may stop early: the one for the Proportional gain
        // gives just the place and leaves the reason open.
        EXPECT_TRUE(read.error.startsWith(QString("lesson.json: ") + c.error))
            << read.error.toStdString() << "\n  expected: " << c.error;
    }
    // Text that does not parse has no pages to point into, so the message gives the line in the
    // file, here 1, in place of a path.
    const LessonRead syntax = ReadLesson("{\"title\": ", "lesson.json", QDir::tempPath());
    EXPECT_TRUE(syntax.error.startsWith("lesson.json:1:")) << syntax.error.toStdString();
}

// A page may name a scenario file beside the lesson, and only there.
TEST(LessonReader, ReadsAScenarioFileBesideTheLesson)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile scenario(dir.filePath("arm.pidscenario.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"gains": {"Proportional": 7}})");
    // Closing writes out what QFile has buffered; without it the reader could find the file empty.
    scenario.close();
    QFile lesson(dir.filePath("l.pidlesson.json"));
    ASSERT_TRUE(lesson.open(QIODevice::WriteOnly));
    lesson.write(LessonJson(R"({"title": "x", "text": "y", "scenario": "arm.pidscenario.json"})"));
    lesson.close();
    // Only the lesson's path is passed, so the folder in which "arm.pidscenario.json" is found has
    // to come from that path.
    const LessonRead read = ReadLessonFile(lesson.fileName());
    ASSERT_TRUE(read.lesson) << read.error.toStdString();
    EXPECT_EQ(read.lesson->pages[0].scenario.setup.gains[0], 7.0);
}

// A try-it that --check could not grade makes its page unsound, with the
// reason, as --check refuses it; one that can be graded does not.
TEST(LessonCheck, ATryItThatCannotBeGradedIsUnsound)
{
    struct Case {
        const char* motor;
        bool graded;
    };
    // With an IntegrationTime of 1e-6 s the try-it's 20 s come to 2e+07 ticks, while the page's
    // own second is 1e+06. The empty motor keeps the default time step and is the control: the
    // same try-it must then pass.
    for (const Case c : {Case{R"({"IntegrationTime": 1e-6})", false}, Case{"{}", true}}) {
        const Lesson lesson = Read(std::string(R"({"title": "p", "text": "t", "seconds": 1,
            "scenario": {"motor": )") +
                                   c.motor + R"(},
            "tryIt": {"seconds": 20, "goals": {"overshoot_pct": 5}}})");
        LessonFigures figures(lesson);
        const std::vector<PageCheck> checks = CheckLesson(lesson, figures);
        ASSERT_EQ(checks.size(), 1u);
        // Looks for this one reason among those the page has, so another reason on the same page
        // does not decide the result.
        const bool unsound = std::any_of(
            checks[0].unsound.begin(), checks[0].unsound.end(),
            [](const std::string& why) { return why.starts_with("its try-it cannot be graded"); });
        EXPECT_EQ(unsound, !c.graded) << c.motor;
    }
}

// Figures put in by hand, so that each edge is exactly where the case puts it.
class Answers : public ::testing::Test {
protected:
    // Page 0 is "a" and page 1 is "b"; the tests below address them by these indexes. The lesson
    // is read first because the figures are built from it.
    void SetUp() override
    {
        lesson = Read(StepPage("a", 1) + "," + StepPage("b", 2));
        figures = std::make_unique<LessonFigures>(lesson);
    }
    // Hands the page a set of figures with this one key in it. An empty value stands for a figure
    // the run leaves undefined, which is not the same as 0.
    void Give(std::size_t page, const std::string& key, std::optional<double> value)
    {
        PageFigures given;
        given.values[key] = value;
        figures->Set(page, given);
    }
    Lesson lesson;
    std::unique_ptr<LessonFigures> figures;
};

// The ranges meet at 10 and 40, and a shared end belongs to the upper one: 9.999 is "low" (0),
// 10.0 is "mid" (1), 39.99 is still "mid", and 40.0 is "high" (2). An undefined figure has no
// right choice.
TEST_F(Answers, AChoiceHoldsFromItsLowerEndUpToItsUpperOne)
{
    Prediction prediction;
    prediction.figure = {1, "overshoot_pct"};
    // A missing bound leaves that side open: "low" has no lower end and "high" no upper one.
    prediction.ranges = {{"low", std::nullopt, 10.0}, {"mid", 10.0, 40.0}, {"high", 40.0, {}}};
    struct Case {
        std::optional<double> value;
        std::optional<std::size_t> right;
    };
    const Case cases[] = {{9.999, 0}, {10.0, 1}, {39.99, 1}, {40.0, 2}, {std::nullopt, {}}};
    for (const Case& c : cases) {
        Give(1, "overshoot_pct", c.value);
        const PredictionAnswer answer = AnswerTo(prediction, *figures);
        EXPECT_EQ(answer.right, c.right) << c.value.value_or(-1);
        // The two go together: a reason is given exactly when no choice is right.
        EXPECT_EQ(answer.unsound.empty(), c.right.has_value());
        // Only the range that holds the figure is right; with none, no guess is.
        for (std::size_t guess = 0; guess < prediction.ranges.size(); ++guess) {
            // An empty optional equals no number, so for the undefined figure the expected value
            // is false for each guess.
            EXPECT_EQ(ChoiceRight(answer, guess), c.right == guess) << guess;
        }
    }
    // Now there is a gap from 40 to 50. The figure 45 is defined but falls into it, which must be
    // reported as the prediction's fault and not pass as a wrong guess.
    prediction.ranges = {{"mid", 10.0, 40.0}, {"high", 50.0, {}}};
    Give(1, "overshoot_pct", 45.0);
    EXPECT_EQ(AnswerTo(prediction, *figures).unsound,
              "overshoot_pct is 45, in none of the prediction's choices");
}

// The tolerance is a share of the figure compared with, page 0's, and its edges count as the same.
// The comparison keeps the sign: -5.0 is lower than 2.0, though larger in size.
TEST_F(Answers, AComparisonIsAboutTheSameWithinItsTolerance)
{
    Prediction prediction;
    prediction.kind = Prediction::Kind::Compare;
    prediction.figure = {1, "riseTime_s"};
    prediction.than = FigureRef{0, "riseTime_s"};
    prediction.tolerance = 0.25;
    Give(0, "riseTime_s", 2.0);
    struct Case {
        double value;
        Comparison right;
    };
    // 25 % of 2 is 0.5: 1.5 and 2.5 lie exactly on the tolerance's edges.
    const Case cases[] = {{1.49, Comparison::Lower},  {1.5, Comparison::Same},
                          {2.0, Comparison::Same},    {2.5, Comparison::Same},
                          {2.51, Comparison::Higher}, {-5.0, Comparison::Lower}};
    for (const Case& c : cases) {
        Give(1, "riseTime_s", c.value);
        // For a comparison the right choice is the Comparison value itself used as an index, so
        // the order of that enumeration matters to whoever lists the choices.
        EXPECT_EQ(AnswerTo(prediction, *figures).right, std::size_t(c.right)) << c.value;
    }
    // With page 0's figure undefined there is no base for the tolerance, so a reason is expected
    // and not one of the three answers.
    Give(0, "riseTime_s", std::nullopt);
    EXPECT_NE(AnswerTo(prediction, *figures).unsound.find("nothing to compare"), std::string::npos);
}

// A tolerance of 0.2 on 0.5 allows 0.1 either way, so 0.4 and 0.6 are right and 0.39 and 0.61 are
// not. The guess -0.5 has the right size but the wrong sign, and is wrong.
TEST_F(Answers, ANumberIsRightWithinItsRelativeTolerance)
{
    Prediction prediction;
    prediction.kind = Prediction::Kind::Number;
    prediction.figure = {0, "steadyStateError_rad"};
    prediction.tolerance = 0.2;
    Give(0, "steadyStateError_rad", 0.5);
    const PredictionAnswer answer = AnswerTo(prediction, *figures);
    // The first item spells out std::pair because the list's type is deduced from it; the bare
    // braces after it have no type of their own.
    for (const auto& [guess, right] :
         {std::pair{0.4, true}, {0.6, true}, {0.39, false}, {0.61, false}, {-0.5, false}}) {
        EXPECT_EQ(NumberRight(prediction, answer, guess), right) << guess;
    }
}

TEST(LessonText, QuotesEachFigureAndKeepsDoubledBraces)
{
    // The two raw strings are joined by the compiler into one explanation. A bare {overshoot_pct}
    // means the page's own figure, the prefix "a:" picks the page with that id, and "{{x}}" is
    // plain text that keeps one pair of braces.
    Lesson lesson = Read(StepPage("a", 1) + "," +
                         StepPage("b", 2,
                                  R"(, "explanation": "{{x}} {overshoot_pct} % against )"
                                  R"({a:overshoot_pct} %, {a:riseTime_s} s")"));
    LessonFigures figures(lesson);
    // Figures set by hand spare the test a run, and the two overshoots differ so that a mix-up of
    // the pages would show in the text.
    PageFigures a;
    a.values = {{"overshoot_pct", 30.2957}, {"riseTime_s", 1.96}};
    PageFigures b;
    b.values = {{"overshoot_pct", 56.6354}};
    figures.Set(0, a);
    figures.Set(1, b);
    EXPECT_EQ(QuotedText(lesson.pages[1].explanation, figures),
              "{x} 56.6 % against 30.3 %, 1.96 s");
}

// Digits before the point are not rounded away, so 1234 keeps four. Trailing zeros fill up to
// three digits, as in -0.500, but not in the exponent form, 1.5e-07.
TEST(LessonText, QuotesAFigureToThreeSignificantDigits)
{
    const std::pair<std::optional<double>, const char*> cases[] = {
        {1234.0, "1234"}, {0.0451234, "0.0451"}, {12.349, "12.3"},
        {-0.5, "-0.500"}, {1.5e-7, "1.5e-07"},   {std::nullopt, "undefined"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FigureText(value), text);
    }
}

// The run decides: the answers are those of the run's own figures, which
// --run --metrics prints.
TEST(LessonCheck, AnswersAndClaimsComeFromTheRun)
{
    // Page "b" has four times the gain of "a". Its first claim, a higher overshoot, holds; its
    // second, a longer rise time, does not, so exactly one reason is expected below.
    const Lesson lesson = Read(
        StepPage("a", 1, R"(, "prediction": {"question": "q", "figure": "overshoot_pct",
            "ranges": [{"label": "under 30", "to": 30}, {"label": "30 or more", "from": 30}]})") +
        "," +
        StepPage("b", 4, R"(, "claims": [{"figure": "overshoot_pct", "than": "a", "is": "higher"},
            {"figure": "riseTime_s", "than": "a", "is": "higher"}])"));
    LessonFigures figures(lesson);
    const std::vector<PageCheck> checks = CheckLesson(lesson, figures);
    ASSERT_EQ(checks.size(), 2u);
    std::ostringstream csv;
    // Runs page "a" again without the lesson code, for the 40 s that StepPage sets by default.
    // Change one length and the other must follow, or the figures may differ. The CSV is not
    // looked at.
    const RunResult run = RunScenario(lesson.pages[0].scenario, RunLength{std::nullopt, 40.0}, csv);
    ASSERT_TRUE(run.metrics && run.metrics->overshoot);
    // Compared exactly, with no tolerance: both must come from the same computation.
    EXPECT_EQ(checks[0].answer->value, run.metrics->overshoot);
    // The expected choice is worked out from the run, so a change in the model that moves the
    // overshoot across 30 does not break the test. Exactly 30 belongs to the second choice.
    EXPECT_EQ(checks[0].answer->right, *run.metrics->overshoot < 30 ? 0u : 1u);
    EXPECT_TRUE(checks[0].unsound.empty());
    // A larger gain rises faster: the second claim is false, and says so.
    ASSERT_EQ(checks[1].unsound.size(), 1u);
    EXPECT_NE(checks[1].unsound[0].find("it claims riseTime_s"), std::string::npos)
        << checks[1].unsound[0];
}

TEST(LessonCheck, AFigureThatIsUndefinedMakesThePageUnsound)
{
    // Four seconds: the response has not come to rest, so it has no settling time.
    const Lesson lesson = Read(StepPage("a", 1, R"(, "explanation": "{settlingTime_s}")", 4));
    LessonFigures figures(lesson);
    const std::vector<PageCheck> checks = CheckLesson(lesson, figures);
    ASSERT_EQ(checks[0].unsound.size(), 1u);
    EXPECT_EQ(checks[0].unsound[0], "the figure settlingTime_s it names is undefined");
}

// --lesson's exit statuses: 2 for what the reader sees, 1 for what the run shows.
TEST(LessonCommand, ExitsAsTheFileAndItsRunsDeserve)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the path of the file written. The QFile closes as the lambda ends, so the content is
    // on disk before PrintLesson opens it.
    const auto write = [&](const char* name, const QByteArray& json) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return dir.filePath(name).toStdString();
    };
    const std::string sound = write("sound.json", LessonJson(StepPage("a", 1)));
    // The reader accepts this page, as settlingTime_s is a known figure; only the run of 4 s shows
    // that it has no value.
    const std::string unsound = write(
        "unsound.json", LessonJson(StepPage("a", 1, R"(, "explanation": "{settlingTime_s}")", 4)));
    const std::string bad = write("bad.json", LessonJson(StepPage("a", 1, R"(, "x": 1)")));
    const std::pair<std::string, int> cases[] = {
        {sound, kExitDone}, {unsound, kExitFault}, {bad, kExitUsage}};
    for (const auto& [path, status] : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(PrintLesson(path, out, err), status) << path << "\n" << err.str();
        if (status == kExitFault) {
            // This message counts pages from 1 and adds the id, while the reader's messages count
            // from 0: the same page is "page 1 (a)" here and "pages[0]" below.
            EXPECT_NE(err.str().find("page 1 (a): the figure settlingTime_s it names is undefined"),
                      std::string::npos)
                << err.str();
        }
        if (status == kExitUsage) {
            EXPECT_NE(err.str().find("pages[0].x: unknown key"), std::string::npos) << err.str();
            // A file the reader refuses must leave the output empty, with the message going to
            // `err` alone.
            EXPECT_TRUE(out.str().empty());
        }
    }
}

}  // namespace
}  // namespace pidmodel
