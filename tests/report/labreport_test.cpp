// The report of an activity: a challenge graded by its own experiment where
// it ran, else by the step at hand; a lesson's pages with their verdicts, the
// student's text kept as text; and only the activity's own kept runs.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "activity/activity.h"
#include "core/session.h"
#include "report/labreport.h"

namespace pidmodel {
namespace {

// A step of 1 rad that overshot by 12 % and settled in 3 s.
StepMetrics OvershotStep()
{
    StepMetrics step;
    step.initial = 0.0;
    step.target = 1.0;
    step.overshoot = 12.0;
    step.settlingTime = 3.0;
    step.finalValue = 1.0;
    step.steadyStateError = 0.0;
    return step;
}

ActivityRecord ChallengeActivity()
{
    Challenge challenge;
    challenge.title = "Quick <step>";
    challenge.goals = {{"overshoot_pct", 10.0, false}, {"settlingTime_s", 4.0, false}};
    Scenario scenario;
    scenario.challenge = challenge;
    ActivityRecord activity;
    activity.kind = ActivityKind::Challenge;
    activity.source = "quick.json";
    activity.scenario = scenario;
    return activity;
}

TEST(ActivityReport, AChallengeIsGradedByItsOwnRunWhereItRan)
{
    const Session session;
    ActivityRecord activity = ChallengeActivity();
    // Not run: the step at hand meets the settling goal and misses the overshoot.
    const LabReport byStep = ActivityReport(session, activity, OvershotStep());
    ASSERT_EQ(byStep.goals.size(), 3u);  // and the implied target
    EXPECT_FALSE(byStep.goals[0].met);
    EXPECT_TRUE(byStep.goals[1].met);
    EXPECT_EQ(byStep.source, "quick.json");
    // Run: its verdict is the experiment's, whatever the step at hand.
    ChallengeReport check;
    check.goals = {{{"overshoot_pct", 10.0, false}, 4.0, true}};
    check.notGraded = "the run stopped at 1 s";
    activity.check = check;
    const LabReport byCheck = ActivityReport(session, activity, OvershotStep());
    ASSERT_EQ(byCheck.goals.size(), 1u);
    EXPECT_TRUE(byCheck.goals[0].met);
    EXPECT_EQ(byCheck.notGraded, "the run stopped at 1 s");
}

TEST(ActivityReport, AScenarioHasNoChallengeAndALessonItsPages)
{
    int argc = 1;
    char name[] = "labreport_test";
    char* argv[] = {name, nullptr};
    const QGuiApplication fonts(argc, argv);
    const Session session;
    ActivityRecord activity;
    activity.kind = ActivityKind::Lesson;
    activity.source = "Proportional";
    LessonRecord lesson{"Proportional", {}};
    lesson.pages.push_back(
        {"First", "How far?", {"<b>1</b>", "0.5 rad", PredictionVerdict::Right}});
    lesson.pages.push_back({"Second", "", {"I don't know", "2 s", PredictionVerdict::None}});
    const LabReport report = ActivityReport(session, activity, std::nullopt, std::nullopt, lesson);
    EXPECT_FALSE(report.challenge.has_value());
    EXPECT_TRUE(report.goals.empty());
    const QString html = ReportHtml(report);
    EXPECT_TRUE(html.contains("<h2>Lesson: Proportional</h2>"));
    EXPECT_TRUE(html.contains("&lt;b&gt;1&lt;/b&gt;")) << "the student's text, as text";
    EXPECT_TRUE(html.contains("<td class=\"met\">\u2714 right</td>"));
    EXPECT_TRUE(html.contains("<td class=\"unmet\"></td>"));
    EXPECT_FALSE(html.contains("Runs kept to compare"));
    EXPECT_FALSE(html.contains("Challenge:"));
}

// A pole at z = 0 (a delay line's) has no finite natural frequency: the
// report says none, never "inf".
TEST(ActivityReport, APoleAtTheOriginHasNoNaturalFrequency)
{
    int argc = 1;
    char name[] = "labreport_test";
    char* argv[] = {name, nullptr};
    const QGuiApplication fonts(argc, argv);
    Session session;
    Change delayed;
    delayed.loop = LoopChange{};
    delayed.loop->sensorDelay = 2;
    session.Apply(delayed);
    const QString html = ReportHtml(ActivityReport(session, ActivityRecord{}, std::nullopt));
    EXPECT_FALSE(html.contains("inf")) << "no infinite frequency";
    EXPECT_TRUE(html.contains("<td>0</td><td>1</td><td>\u2014</td>"))
        << "|z| 0, damping 1, no natural frequency";
}

}  // namespace
}  // namespace pidmodel
