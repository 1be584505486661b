// One activity at a time: what a Tune search, its front's slider and a Keep
// leave on the trend belongs to the activity that made them, and opening a
// challenge or running a lesson's page starts clear of it, on the trend and
// in the report.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>

#include "display/stepoverlay.h"
#include "teaching/lessonprogress.h"
#include "tests/ui/uifixture.h"
#include "ui/lab/tuneview.h"
#include "ui/lab/tuninglab.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

class OneActivity : public UiTest {
protected:
    // The lab's Tune search over Kp and Kd, and the front's next design applied.
    void SearchAndSlide()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
        TuningLab* lab = form->tuningLab();
        ASSERT_NE(lab, nullptr);
        lab->WaitForMap();
        lab->findChild<QComboBox*>("TuneAxes")->setCurrentIndex(1);
        QTest::mouseClick(lab->findChild<QPushButton*>("TuneSearch"), Qt::LeftButton);
        lab->tune().WaitForSearch();
        ASSERT_GE(lab->tune().chart().Chart().front.size(), 2u);
        QTest::keyClick(&lab->tune().frontSlider(), Qt::Key_Right);
    }

    // A step of half a radian on the setpoint, ticked until it settles, then "Keep".
    void StepAndKeep()
    {
        const QString half = QString::number(double(state.Setpoint) + 0.5, 'g', 6);
        QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
        for (int i = 0; i < 10; ++i) {
            form->live().Tick();
        }
        ASSERT_TRUE(form->SetSetpointFromText(half));
        for (int i = 0; i < 400; ++i) {
            form->live().Tick();
        }
        QTest::mouseClick(form->trendWindow()->findChild<QPushButton*>("KeepGhost"),
                          Qt::LeftButton);
    }

    // The first shipped lesson opened afresh, its page `page` started
    // without a prediction; the panel, or null.
    LessonPanel* RunLessonPage(std::size_t page)
    {
        form->findChild<QAction*>("OpenLessons")->trigger();
        LessonPanel* panel = form->lessonPanel();
        const QString lesson = LessonPanel::ShippedLessons().first();
        if (page == 0) {
            LessonProgress::Reset(LessonProgress::KeyOf(lesson));
            EXPECT_TRUE(panel->OpenLesson(lesson)) << panel->LastError().toStdString();
        }
        panel->ShowPage(page);
        if (auto* dontKnow = panel->findChild<QRadioButton*>("LessonDontKnow")) {
            dontKnow->setChecked(true);
        }
        QTest::mouseClick(panel->findChild<QPushButton*>("LessonRun"), Qt::LeftButton);
        return panel;
    }

    void TickUntilPaused()
    {
        for (int i = 0; i < 5000 && !form->Paused(); ++i) {
            form->live().Tick();
        }
    }

    [[nodiscard]] QString Report()
    {
        const QString path = dir.filePath("report.html");
        EXPECT_TRUE(form->SaveReport(path));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }

    [[nodiscard]] const TrendChart& Trend() const { return form->trendWindow()->plot().chart(); }

    QTemporaryDir dir;
};

TEST_F(OneActivity, ASecondChallengeAndALessonPageStartClearOfTheTuneSearch)
{
    SearchAndSlide();
    ASSERT_NE(form->trendWindow(), nullptr);
    StepAndKeep();
    // The search's prediction, the Keep and the search's regions are on the trend.
    ASSERT_GE(Trend().Ghosts().size(), 2u);
    ASSERT_TRUE(Trend().Envelope().has_value());
    ASSERT_TRUE(Report().contains("Runs kept to compare"));

    const QString challenge = QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-gravity.json";
    ASSERT_TRUE(form->OpenScenario(challenge));
    EXPECT_TRUE(Trend().Ghosts().empty());
    const Challenge* opened = form->activity().record().challenge();
    ASSERT_NE(opened, nullptr);
    const GoalEnvelope own = EnvelopeOf(opened->goals);
    ASSERT_TRUE(Trend().Envelope().has_value());
    EXPECT_EQ(Trend().Envelope()->overshootPercent, own.overshootPercent);
    EXPECT_EQ(Trend().Envelope()->settlingTime, own.settlingTime);
    EXPECT_EQ(Trend().Envelope()->riseTime, own.riseTime);
    const QString challengeReport = Report();
    EXPECT_FALSE(challengeReport.contains("Runs kept to compare"));
    EXPECT_TRUE(challengeReport.contains("challenge-gravity.json"));
    EXPECT_FALSE(challengeReport.contains("Lesson:"));

    // A Keep within the challenge is its own; a lesson's page starts clear of it.
    StepAndKeep();
    ASSERT_FALSE(Trend().Ghosts().empty());
    ASSERT_NE(RunLessonPage(0), nullptr);
    EXPECT_EQ(form->activity().record().kind, ActivityKind::Lesson);
    EXPECT_TRUE(Trend().Ghosts().empty());
    EXPECT_FALSE(Trend().Envelope().has_value());
    EXPECT_TRUE(Trend().EnvelopeNote().isEmpty());
    TickUntilPaused();
    const QString lessonReport = Report();
    EXPECT_FALSE(lessonReport.contains("Runs kept to compare"));
    EXPECT_FALSE(lessonReport.contains("challenge-gravity.json"));
    EXPECT_TRUE(lessonReport.contains("Lesson:"));
    EXPECT_FALSE(lessonReport.contains("Goals")) << "the challenge's goals, in a lesson's report";
}

// Within one lesson the pages are one activity: a run kept on one page is
// still there beside the next page's run.
TEST_F(OneActivity, TheLessonsPagesShareTheirKeptRuns)
{
    ASSERT_NE(RunLessonPage(0), nullptr);
    TickUntilPaused();
    ASSERT_TRUE(form->trendWindow()->isVisible());
    QTest::mouseClick(form->trendWindow()->findChild<QPushButton*>("KeepGhost"), Qt::LeftButton);
    ASSERT_EQ(Trend().Ghosts().size(), 1u);
    const QString kept = Trend().Ghosts().front().label;
    RunLessonPage(1);
    EXPECT_EQ(form->activity().record().kind, ActivityKind::Lesson);
    const auto& ghosts = Trend().Ghosts();
    EXPECT_TRUE(std::any_of(ghosts.begin(), ghosts.end(), [&](const GhostRun& ghost) {
        return ghost.label == kept;
    })) << "the Keep of page 1 stays beside page 2's run";
}

}  // namespace
}  // namespace pidmodel
