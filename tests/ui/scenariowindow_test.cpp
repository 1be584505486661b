#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <map>

#include <sstream>

#include "analysis/poles.h"
#include "app/commandline.h"
#include "core/numbertext.h"
#include "core/stepmetrics.h"
#include "scenario/run.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "teaching/challengesearch.h"
#include "tests/ui/uifixture.h"
#include "ui/gainscrollbar.h"
#include "ui/lab/tuninglab.h"
#include "ui/loopoptionswindow.h"
#include "ui/mainwindow.h"
#include "ui/numberfield.h"
#include "ui/recentfiles.h"
#include "ui/teaching/challengepanel.h"
#include "ui/trendplot.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

class ScenarioWindow : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
    }

    QString File(const char* json)
    {
        const QString path = dir.filePath("scenario.json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        return path;
    }
    // The text of `name` in the test's folder, as `save` wrote it there.
    QString Saved(const QString& name, const std::function<bool(const QString&)>& save)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(save(path)) << name.toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll());
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            form->live().Tick();
        }
    }
    std::vector<std::string> MarkerLabels() const
    {
        std::vector<std::string> labels;
        for (const TrendMarker& marker : form->recorder().markers()) {
            labels.push_back(marker.label);
        }
        return labels;
    }

    QTemporaryDir dir;
};

// The same session through the window's controls and through a scenario file
// gives the same CSV, byte for byte.
TEST_F(ScenarioWindow, WindowAndScenarioFileGiveTheSameCsv)
{
    Ticks(25);
    Find<QScrollBar>(kSetpointBarName)->setValue(1571);
    Ticks(75);
    for (int i = 0; i < 5; ++i) {
        ClickScrollBar(Find<QScrollBar>(kKiBarName), QStyle::SC_ScrollBarSubLine);
    }
    Ticks(50);
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    Ticks(50);
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    Ticks(10);
    QTest::mouseClick(Find<QPushButton>(kMotorSwitchName), Qt::LeftButton);
    Ticks(90);
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "0.5");
        ClickAccept(dialog);
    });
    form->live().Timer1().stop();
    Ticks(20);
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    const QString windowCsv = dir.filePath("window.csv");
    ASSERT_TRUE(form->trendWindow()->SaveCsv(windowCsv, true));

    const ScenarioRead read = ReadScenario(R"({"events": [
        {"tick": 25, "setpoint": 1.571},
        {"tick": 100, "gains": {"Integral": 5}},
        {"tick": 150, "gravityLoad": true},
        {"tick": 200, "mode": "onoff"},
        {"tick": 210, "motorSwitch": "off"},
        {"tick": 300, "motor": {"FrictionConstant": 0.5}}]})",
                                           "session.json");
    ASSERT_TRUE(read.scenario) << read.error.toStdString();
    std::ostringstream fileCsv;
    RunScenario(*read.scenario, {320, {}}, fileCsv);

    QFile file(windowCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string fromWindow = file.readAll().toStdString();
    EXPECT_EQ(std::count(fromWindow.begin(), fromWindow.end(), '\n'), 2 + 320);
    EXPECT_EQ(fromWindow, fileCsv.str());
}

TEST_F(ScenarioWindow, OpeningAppliesTheSetupAndPlaysTheEventsWithMarkers)
{
    Ticks(10);
    ASSERT_TRUE(form->OpenScenario(File(R"({
        "gains": {"Proportional": 30, "Derivative": 4}, "springLoad": true, "setpoint": 1,
        "events": [{"tick": 5, "mode": "onoff"}, {"at": 0.4, "motorSwitch": "off"}]})")));
    EXPECT_EQ(state.ProportionalGain, 30.0f);
    EXPECT_EQ(Find<GainScrollBar>(kKpBarName)->GainValue(), 30);
    EXPECT_EQ(Find<QLabel>(kKdReadoutName)->text(), "4");
    EXPECT_EQ(Find<GainScrollBar>(kKiBarName)->GainValue(), 0);  // not in the file: left alone
    EXPECT_TRUE(Find<QCheckBox>(kSpringLoadName)->isChecked());
    EXPECT_EQ(Find<QScrollBar>(kSetpointBarName)->value(), 1000);
    Ticks(5);
    EXPECT_EQ(state.ControlMode, ControlMode::OnOff);
    EXPECT_TRUE(ControlsShowTheControlMode());
    Ticks(6);  // 0.4 s is reached after the 11th tick from the opening
    EXPECT_EQ(Find<QPushButton>(kMotorSwitchName)->text(), "TURN ON");
    const std::vector<std::string> expected = {"Spring on",  "Kp 30",          "Kd 4",
                                               "Setpoint 1", "On/off control", "Motor off"};
    EXPECT_EQ(MarkerLabels(), expected);
}

// After gravity and a fine step, opening a file gives the experiment --run
// gives: from start-up at model time 0, recording afresh, a new activity
// clear of the runs kept before it.
TEST_F(ScenarioWindow, OpeningGivesTheExperimentTheCommandLineRuns)
{
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kIntegrationTimeFieldName, "0.0004");
        ClickAccept(dialog);
    });
    form->live().Timer1().stop();
    Ticks(30);
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    Ghost kept;
    kept.trace.times = {0.1, 0.2};
    kept.trace.angles = {0.5f, 0.6f};
    kept.label = "kept";
    form->live().AddGhost(kept);
    const QString example = QString(PIDMODEL_SOURCE_DIR) + "/examples/noise-filter.json";
    ASSERT_TRUE(form->OpenScenario(example));
    EXPECT_EQ(simulation.Time(), 0.0);
    EXPECT_FALSE(simulation.GravityLoadChecked());
    EXPECT_EQ(state.IntegrationTime, 0.04f);
    EXPECT_EQ(form->recorder().size(), 0u);
    EXPECT_EQ(form->history().size(), 0u);
    EXPECT_TRUE(form->trendWindow()->plot().Ghosts().empty());
    Ticks(600);
    const QString windowCsv = dir.filePath("window.csv");
    ASSERT_TRUE(form->trendWindow()->SaveCsv(windowCsv, true));
    const ScenarioRead read = ReadScenarioFile(example);
    ASSERT_TRUE(read.scenario);
    std::ostringstream fileCsv;
    RunScenario(*read.scenario, {600, {}}, fileCsv);
    QFile file(windowCsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), fileCsv.str());
}

// The run the README's table gives each example, in s; a challenge runs for
// its own seconds.
std::map<QString, double> ReadmeRuns()
{
    QFile readme(QString(PIDMODEL_SOURCE_DIR) + "/README.md");
    EXPECT_TRUE(readme.open(QIODevice::ReadOnly));
    const QRegularExpression row(R"(^\| `examples/([a-z-]+\.json)` \| (\d+) s \|)");
    std::map<QString, double> runs;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split('\n')) {
        if (const auto match = row.match(line); match.hasMatch()) {
            runs[match.captured(1)] = match.captured(2).toDouble();
        }
    }
    return runs;
}

// Every example, opened in a fresh window and run as long as the README
// runs it, records what --run writes for it, byte for byte: its events and
// its disturbance play in the window as on the command line.
TEST(ScenarioWindows, EveryExampleRunsInTheWindowAsOnTheCommandLine)
{
    const std::map<QString, double> runs = ReadmeRuns();
    const QDir examples(QString(PIDMODEL_SOURCE_DIR) + "/examples");
    const QStringList files = examples.entryList({"*.json"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir dir;
    for (const QString& name : files) {
        const ScenarioRead read = ReadScenarioFile(examples.filePath(name));
        ASSERT_TRUE(read.scenario) << name.toStdString();
        const bool challenge = read.scenario->challenge.has_value();
        ASSERT_TRUE(challenge || runs.count(name)) << name.toStdString() << " has no run";
        const double seconds = challenge ? read.scenario->challenge->seconds : runs.at(name);
        std::ostringstream expected;
        const RunResult run = RunScenario(*read.scenario, {std::nullopt, seconds}, expected);
        ASSERT_FALSE(run.fault) << name.toStdString();

        Session session;
        MainWindow window(session);
        window.live().Timer1().stop();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.live().Timer1().stop();
        ASSERT_TRUE(window.OpenScenario(examples.filePath(name))) << name.toStdString();
        for (std::uint64_t i = 0; i < run.ticks; ++i) {
            window.live().Tick();
        }
        window.findChild<QAction*>("OpenTrend")->trigger();
        const QString csv = dir.filePath(name + ".csv");
        ASSERT_TRUE(window.trendWindow()->SaveCsv(csv, true)) << name.toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().toStdString(), expected.str()) << name.toStdString();
        EXPECT_EQ(session.disturbed().has_value(), read.scenario->disturbance.has_value())
            << name.toStdString();
    }
}

// A jump of the arm at an opening is not a setpoint step.
TEST_F(ScenarioWindow, OpeningWithAStartMakesNoStepOfTheJump)
{
    Ticks(40);
    ASSERT_TRUE(form->OpenScenario(File(R"({"start": {"Angle": 0.5}, "setpoint": 0.5})")));
    Ticks(60);
    const auto step = MeasureLatestStep(form->recorder());
    EXPECT_FALSE(step.has_value());  // at rest at its setpoint from the start
    ASSERT_TRUE(form->OpenScenario(File(R"({"start": {"Angle": 0}, "setpoint": 0.5})")));
    Ticks(60);
    const auto run = MeasureLatestStep(form->recorder());
    ASSERT_TRUE(run.has_value());
    EXPECT_EQ(run->initial, 0.0);  // from the file's start, not the arm before it
    EXPECT_EQ(run->stepTime, 0.0);
}

// Events at 1000 and 2000 ticks from the opening, a branch before both and
// one between them: each plays at its tick, and the run goes on as before.
TEST_F(ScenarioWindow, BranchPlaysTheEventsAfterItAgainAtTheirTicks)
{
    ASSERT_TRUE(form->OpenScenario(File(R"({"events": [
        {"tick": 1000, "setpoint": 2}, {"tick": 2000, "setpoint": 5}]})")));
    Ticks(2200);
    std::vector<float> before;
    for (std::size_t i = 0; i < form->recorder().size(); ++i) {
        before.push_back(form->recorder()[i].Angle);
    }
    for (const std::size_t at : {1500u, 600u}) {
        form->BranchAt(at);
        EXPECT_EQ(state.Setpoint, at < 1000 ? 0.0f : 2.0f);
        Ticks(static_cast<int>(before.size() - at - 1));
        ASSERT_EQ(form->recorder().size(), before.size());
        for (std::size_t i = at; i < before.size(); ++i) {
            ASSERT_EQ(form->recorder()[i].Angle, before[i]) << "branch at " << at << ", tick " << i;
        }
    }
}

TEST_F(ScenarioWindow, BadFileIsReportedOnceAndChangesNothing)
{
    const float gain = state.ProportionalGain;
    EXPECT_FALSE(form->OpenScenario(File(R"({"gains": {"Proportional": 60}})")));
    auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains("gains.Proportional: 60 is outside 0 to 50"))
        << message->text().toStdString();
    message->accept();
    EXPECT_EQ(state.ProportionalGain, gain);
    EXPECT_TRUE(form->recorder().markers().empty());
}

// A file's text is shown as text: markup in a challenge's title or task, or
// in a key a refusal quotes, is neither rendered nor loaded (an image of
// /dev/zero would take every byte of memory there is).
TEST_F(ScenarioWindow, TextFromAFileStaysText)
{
    struct Case {
        const char* title;
        const char* task;
    };
    const Case cases[] = {
        {"Zero", "<img src='/dev/zero'>"},
        {"<b>Bold</b>", "<i>slanted</i> and <b>bold</b>"},
        {"A picture", "<img src='" PIDMODEL_SOURCE_DIR "/docs/screenshot.png'>"},
        {"Tom & Jerry\\tthe chase", "a & b"},
    };
    for (const Case& c : cases) {
        const std::string json = std::string(R"({"challenge": {"title": ")") + c.title +
                                 R"(", "task": ")" + c.task +
                                 R"(", "goals": {"overshoot_pct": 10}}})";
        ASSERT_TRUE(form->OpenScenario(File(json.c_str()))) << json;
        ChallengePanel* panel = form->challengePanel();
        ASSERT_NE(panel, nullptr);
        for (const auto& [name, text] :
             {std::pair{"ChallengeTitle", c.title}, std::pair{"ChallengeTask", c.task}}) {
            const auto* label = panel->findChild<QLabel*>(name);
            ASSERT_NE(label, nullptr) << name;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
            EXPECT_EQ(label->text(), QString::fromUtf8(text).replace("\\t", "\t")) << name;
        }
    }
    EXPECT_FALSE(form->OpenScenario(File(R"({"<img src='/dev/zero'>": 1})")));
    auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->text().contains("<img src='/dev/zero'>: unknown key"))
        << message->text().toStdString();
    message->accept();
}

// A hidden motor stays hidden: a setup saved from the window leaves it out,
// and the answer still grades, by its gains, as --check grades it.
TEST_F(ScenarioWindow, SavingAHiddenMotorChallengeLeavesTheMotorOut)
{
    const QString challenge =
        QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-hidden-motor.json";
    ASSERT_TRUE(form->OpenScenario(challenge));
    const QString path = dir.filePath("answer.json");
    ASSERT_TRUE(form->SaveScenario(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    for (const char* key : {"FrictionConstant", "InertialMoment", "MotorConstant", "\"motor\""}) {
        EXPECT_FALSE(json.contains(key)) << key << ": " << json.toStdString();
    }
    const ScenarioRead answer = ReadScenarioFile(path);
    ASSERT_TRUE(answer.scenario) << answer.error.toStdString();
    const Scenario task = *ReadScenarioFile(challenge).scenario;
    EXPECT_EQ(AnswerOf(task, *answer.scenario).gains,
              (std::array<int, 3>{int(state.ProportionalGain), int(state.IntegralGain),
                                  int(state.DerivativeGain)}));
}

// Where a challenge hides the motor, no text names its DC voltage: the Tune
// tab's offer, Loop Options' limit at it, a saved answer, the report's setup
// and its trend's limit say "the motor's DC voltage" instead.
TEST_F(ScenarioWindow, AHiddenMotorsDcVoltageIsNamedNowhere)
{
    ASSERT_TRUE(form->OpenScenario(File(R"({"challenge": {"goals": {"overshoot_pct": 5},
        "allow": "gainsAndLoop", "hideMotor": true, "unlimitedVoltage": true},
        "motor": {"DcVoltage": 7.77},
        "start": {"Angle": 0}, "events": [{"at": 0.5, "setpoint": 2}]})")));
    form->findChild<QAction*>("OpenTuningLab")->trigger();
    ASSERT_NE(form->tuningLab(), nullptr);
    auto* offer = form->tuningLab()->findChild<QCheckBox*>("TuneLimitVoltage");
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->text(), "Limit the voltage to the motor's DC voltage");
    form->findChild<QAction*>("OpenLoopOptions")->trigger();
    form->live().Apply(VoltageLimitChange(7.77f));
    Ticks(300);
    const auto* limit = form->loopOptionsWindow()->findChild<NumberField*>("VoltageLimit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->text(), "DC voltage");
    form->tuningLab()->Refresh();
    EXPECT_EQ(offer->text(), "The loop limits the voltage already");

    const QString json =
        Saved("answer.json", [&](const QString& path) { return form->SaveScenario(path); });
    EXPECT_FALSE(json.contains("7.77")) << json.toStdString();
    EXPECT_FALSE(json.contains("voltageLimit")) << json.toStdString();
    const QString page =
        Saved("report.html", [&](const QString& path) { return form->SaveReport(path); });
    EXPECT_TRUE(page.contains("<tr><th>Voltage limit</th><td>the motor's DC voltage</td></tr>"));
    EXPECT_TRUE(page.contains("limit \u00B1 the motor's DC voltage"));
    EXPECT_FALSE(page.contains("limit \u00B17.77")) << "the trend's limit names the value";
}

// A path in the recent-files menu is its text: an "&" is no mnemonic, a tab
// no shortcut column, and a long one loses its middle, whole in the tooltip.
TEST(RecentMenu, ShowsAPathAsItsText)
{
    EXPECT_EQ(MenuText("/home/tom & jerry/a.json"), "/home/tom && jerry/a.json");
    EXPECT_EQ(MenuText("/tmp/a\tb.json"), "/tmp/ab.json");
    const QString longest = "/" + QString(4000, 'x') + "/end.json";
    const QString shown = MenuText(longest);
    EXPECT_LE(shown.size(), 80);
    EXPECT_TRUE(shown.startsWith("/xxx"));
    EXPECT_TRUE(shown.endsWith("x/end.json"));
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
}

TEST_F(ScenarioWindow, SavedSetupOpensToTheSameSetup)
{
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    ClickScrollBar(Find<QScrollBar>(kKdBarName), QStyle::SC_ScrollBarSubLine);
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    const QString path = dir.filePath("saved.json");
    ASSERT_TRUE(form->SaveScenario(path));
    const ScenarioRead read = ReadScenarioFile(path);
    ASSERT_TRUE(read.scenario) << read.error.toStdString();
    EXPECT_EQ(read.scenario->setup.gravityLoad, std::optional<bool>(true));
    EXPECT_EQ(read.scenario->setup.gains[int(Gain::Derivative)], std::optional<int>(1));
    EXPECT_EQ(read.scenario->setup.mode, std::optional<ControlMode>(ControlMode::OnOff));
    EXPECT_FALSE(form->SaveScenario(dir.filePath("missing/saved.json")));
    auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains("does not exist")) << message->text().toStdString();
    message->accept();
}

TEST_F(ScenarioWindow, KeysAndTheMenuOutsideTheArenaOpenAndSave)
{
    for (const auto& [key, dialogName] :
         {std::pair{Qt::Key_O, "OpenDialog"}, std::pair{Qt::Key_S, "SaveDialog"},
          std::pair{Qt::Key_R, "SaveDialog"}}) {
        form->activateWindow();  // shortcuts work in the active window
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        bool asked = false;
        QTimer::singleShot(0, form.get(), [&, name = dialogName] {
            auto* dialog = form->findChild<QFileDialog*>(name);
            asked = dialog != nullptr;
            for (QFileDialog* open : form->findChildren<QFileDialog*>()) {
                open->reject();
            }
        });
        QTest::keyClick(form.get(), key, Qt::ControlModifier);
        EXPECT_TRUE(asked) << dialogName;
    }
    // Outside the arena the right button brings the menu; inside it points.
    bool menu = false;
    QTimer::singleShot(0, form.get(), [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList names;
        for (const QAction* action : popup != nullptr ? popup->actions() : QList<QAction*>{}) {
            names << (action->menu() != nullptr ? action->menu()->objectName()
                                                : action->objectName());
        }
        menu = names == QStringList({"OpenScenario", "OpenRecent", "SaveScenario", "SaveReport", "",
                                     "PauseResume", "SetSetpoint", "SetGains", "KickForward",
                                     "KickBackward"});  // "" is the separator
        if (popup != nullptr) {
            popup->close();
        }
    });
    const QPoint outside = form->canvas().ToPixel({-6.0, -4.5}).toPoint();
    QContextMenuEvent event(QContextMenuEvent::Mouse, outside, form->canvas().mapToGlobal(outside));
    QApplication::sendEvent(&form->canvas(), &event);
    EXPECT_TRUE(menu);
}

// "Save Answer…" hands in what --check grades, with the student's name and
// the challenge it answers; a hidden motor is never written.
TEST_F(ScenarioWindow, AnAnswerSaysWhoAndWhat)
{
    EXPECT_FALSE(form->findChild<QAction*>("SaveAnswer")->isEnabled()) << "no challenge open";
    const QString challenge =
        QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-hidden-motor.json";
    ASSERT_TRUE(form->OpenScenario(challenge));
    EXPECT_TRUE(form->findChild<QAction*>("SaveAnswer")->isEnabled());
    const QString path = dir.filePath("answer.json");
    ASSERT_TRUE(form->SaveAnswer(path, "Ada"));
    const ScenarioRead read = ReadScenarioFile(path);
    ASSERT_TRUE(read.scenario && read.scenario->answer) << read.error.toStdString();
    const Challenge* opened = form->activity().record().challenge();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(read.scenario->answer->student, "Ada");
    EXPECT_EQ(read.scenario->answer->challenge, opened->title);
    EXPECT_EQ(read.scenario->answer->digest, opened->digest);
    EXPECT_FALSE(read.scenario->setup.motor.has_value()) << "a hidden motor is never written";
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunCommandLine(
        {"--check", challenge.toStdString(), "--answer", path.toStdString()}, out, err);
    EXPECT_NE(status, kExitUsage) << err.str();
    EXPECT_EQ(err.str(), "") << "matched to the challenge it answers";
}

TEST_F(ScenarioWindow, ChallengeShowsItsTaskHidesTheMotorAndGradesItsOwnExperiment)
{
    const QString path = QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-hidden-motor.json";
    ASSERT_TRUE(form->OpenScenario(path));
    ChallengePanel* panel = form->challengePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    WithDialog([&](MotorPropertiesDialog& dialog) {
        for (const char* field :
             {kInertialMomentFieldName, kFrictionConstantFieldName, kMotorConstantFieldName}) {
            EXPECT_EQ(dialog.findChild<QLineEdit*>(field)->text(), "hidden") << field;
        }
        ClickAccept(dialog);
    });
    form->live().Timer1().stop();
    EXPECT_EQ(state.InertialMoment, 5.0f);  // accepting did not reveal or change them
    EXPECT_EQ(state.MotorConstant, 2.0f);
    // The verdict is the command line's for the gains the window runs with,
    // the goals by their names and units, the figures as --check prints them.
    const Scenario challenge = *ReadScenarioFile(path).scenario;
    const ChallengeReport expected = CheckChallenge(challenge, AnswerOf(challenge, challenge));
    ASSERT_TRUE(panel->Check());
    EXPECT_EQ(ReportText(*panel->Check()), ReportText(expected));
    ASSERT_TRUE(expected.metrics && expected.metrics->overshoot);
    const QString overshoot =
        QString::fromStdString(ValueBesideLimit(*expected.metrics->overshoot, 5.0));
    EXPECT_TRUE(panel->GoalsText().contains("Overshoot \u2264 5 %: " + overshoot + " %"))
        << panel->GoalsText().toStdString();
    EXPECT_TRUE(panel->GoalsText().contains("Kp 20, Ki 0, Kd 0"));
    EXPECT_FALSE(panel->GoalsText().contains("overshoot_pct"));
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    const QString csv = dir.filePath("hidden.csv");
    ASSERT_TRUE(form->trendWindow()->SaveCsv(csv, true));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith("# motor characteristics hidden"));
}

// A goal missed for a reason no region shows is named beside the regions:
// 4, 0, 13 stays inside every region of "Fast and calm" from 3.5 s on, but
// is not at rest at 10 s. A design that passes leaves no such note.
TEST_F(ScenarioWindow, AMissNoRegionShowsIsNamedOnTheTrend)
{
    const QString path = QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json";
    ASSERT_TRUE(form->OpenScenario(path));
    struct Case {
        std::array<double, 3> gains;
        const char* note;
    };
    for (const Case c :
         {Case{{4, 0, 13}, "Missed beyond the regions: not at rest."}, Case{{46, 0, 14}, ""}}) {
        Change gains;
        gains.gains = {c.gains[0], c.gains[1], c.gains[2]};
        form->live().Apply(gains);
        form->findChild<QAction*>("RunChallenge")->trigger();  // opens the trend the first time
        ASSERT_NE(form->trendWindow(), nullptr);
        EXPECT_EQ(form->trendWindow()->plot().chart().EnvelopeNote(), c.note) << c.gains[0];
    }
}

// A retry: changed gains make the verdict stale; F5 runs the challenge from
// its start with them, the panel shows what --check says of them, and the
// trend plays that very experiment. Reopening keeps the student's gains.
TEST_F(ScenarioWindow, RunWithMyGainsGradesTheChallengeAsCheckDoes)
{
    const QString path = QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json";
    ASSERT_TRUE(form->OpenScenario(path));
    const Scenario challenge = *ReadScenarioFile(path).scenario;
    ChallengePanel* panel = form->challengePanel();
    ASSERT_NE(panel, nullptr);
    auto* stale = panel->findChild<QLabel*>("ChallengeStale");
    ASSERT_NE(stale, nullptr);
    EXPECT_FALSE(panel->Stale());
    Ticks(100);  // past the scripted step at 1 s
    Change gains;
    gains.gains = {5.0, 0.0, 3.0};
    form->live().Apply(gains);
    EXPECT_TRUE(panel->Stale());
    EXPECT_FALSE(stale->isHidden());

    auto* run = form->findChild<QAction*>("RunChallenge");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->shortcut(), QKeySequence(Qt::Key_F5));
    run->trigger();
    const ChallengeAnswer answer{{5, 0, 3}, std::nullopt};
    const ChallengeReport expected = CheckChallenge(challenge, answer);
    ASSERT_TRUE(panel->Check());
    EXPECT_EQ(ReportText(*panel->Check()), ReportText(expected));
    EXPECT_TRUE(panel->GoalsText().contains("Kp 5, Ki 0, Kd 3"));
    EXPECT_EQ(panel->GoalsText().contains("Passed."), expected.AllMet());
    EXPECT_FALSE(panel->Stale());
    EXPECT_TRUE(stale->isHidden());
    ASSERT_NE(form->trendWindow(), nullptr);
    EXPECT_TRUE(form->trendWindow()->isVisible());
    // The window's run of the challenge's seconds measures what grading measured.
    const int ticks = static_cast<int>(
        std::lround(challenge.challenge->seconds / form->simulation().State().IntegrationTime));
    Ticks(ticks);
    const auto step = LatestStep(form->recorder(), form->simulation());
    ASSERT_TRUE(step && expected.metrics);
    EXPECT_EQ(step->overshoot, expected.metrics->overshoot);
    EXPECT_EQ(step->settlingTime, expected.metrics->settlingTime);

    ASSERT_TRUE(form->OpenScenario(path));  // reopened: the gains stay
    EXPECT_EQ(state.ProportionalGain, 5.0f);
    EXPECT_EQ(state.DerivativeGain, 3.0f);
    EXPECT_EQ(ReportText(*panel->Check()), ReportText(expected));
    // A challenge that sets a gain sets it on every opening.
    ASSERT_TRUE(form->OpenScenario(File(
        R"({"challenge": {"title": "Set", "goals": {"overshoot_pct": 10}},
            "gains": {"Proportional": 7}, "events": [{"at": 0.2, "setpoint": 1}]})")));
    EXPECT_EQ(state.ProportionalGain, 7.0f);
    EXPECT_EQ(state.DerivativeGain, 3.0f);
}

// Once the student passes, the panel counts how many of all the designs pass
// the challenge: those the command line's search of it counts.
TEST_F(ScenarioWindow, PassedChallengeCountsTheDesignsThatPass)
{
    ASSERT_TRUE(form->OpenScenario(File(
        R"({"challenge": {"title": "Gentle", "goals": {"peakVoltage_V": 30}, "seconds": 10},
            "start": {"Angle": 0}, "setpoint": 0, "gains": {"Proportional": 4, "Derivative": 2},
            "events": [{"at": 0.08, "setpoint": 1}]})")));
    ChallengePanel* panel = form->challengePanel();
    ASSERT_NE(panel, nullptr);
    QPushButton* count = panel->findChild<QPushButton*>("CountDesigns");
    ASSERT_NE(count, nullptr);
    // Graded on opening: the design passes.
    EXPECT_TRUE(panel->GoalsText().contains("\u2714")) << panel->GoalsText().toStdString();
    ASSERT_TRUE(count->isEnabled());
    QTest::mouseClick(count, Qt::LeftButton);
    panel->WaitForCount();
    const TuneResult expected =
        SearchChallenge(*ReadScenarioFile(dir.filePath("scenario.json")).scenario);
    ASSERT_GT(expected.feasible, 0u);
    ASSERT_LT(expected.feasible, expected.total);
    EXPECT_TRUE(panel->CountText().startsWith(
        QString("%1 of 132651 designs pass this challenge").arg(expected.feasible)))
        << panel->CountText().toStdString();
}

// The files opened and saved last come back in the menu, latest first, up
// to eight, and one chosen there opens as "Open Scenario…" opens it.
TEST_F(ScenarioWindow, RecentFilesAreRememberedAndOpenFromTheMenu)
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "pid-controller-model",
              "pid-controller-model")
        .remove("recentScenarios");
    const QString examples = QString(PIDMODEL_SOURCE_DIR) + "/examples/";
    ASSERT_TRUE(form->OpenScenario(examples + "windup.json"));
    ASSERT_TRUE(form->OpenScenario(examples + "challenge-quick-step.json"));
    const QString saved = dir.filePath("mine.pidscenario.json");
    ASSERT_TRUE(form->SaveScenario(saved));
    EXPECT_EQ(RecentFiles::Paths(), QStringList({saved, examples + "challenge-quick-step.json",
                                                 examples + "windup.json"}));
    for (int i = 0; i < 10; ++i) {
        const QString copy = dir.filePath(QString("copy%1.json").arg(i));
        ASSERT_TRUE(QFile::copy(examples + "windup.json", copy));
        RecentFiles::Add(copy);
    }
    EXPECT_EQ(RecentFiles::Paths().size(), RecentFiles::kMost);
    QFile::remove(dir.filePath("copy9.json"));  // gone: left out
    EXPECT_EQ(RecentFiles::Paths().front(), dir.filePath("copy8.json"));

    RecentFiles::Add(examples + "challenge-gravity.json");
    QMenu menu;
    form->AddRecentMenu(menu);
    QMenu* recent = menu.findChild<QMenu*>("OpenRecent");
    ASSERT_NE(recent, nullptr);
    ASSERT_FALSE(recent->actions().isEmpty());
    EXPECT_EQ(recent->actions().front()->text(),
              QDir::toNativeSeparators(examples + "challenge-gravity.json"));
    recent->actions().front()->trigger();
    ASSERT_NE(form->challengePanel(), nullptr);
    EXPECT_TRUE(form->challengePanel()->isVisible());
}

// "Save Report…" writes the run so far: the challenge's goals as the panel
// grades them, the motor hidden, the trend inline, the latest step's figures.
TEST_F(ScenarioWindow, ReportOfTheWindowsRunHoldsWhatThePanelShows)
{
    ASSERT_TRUE(
        form->OpenScenario(QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-hidden-motor.json"));
    Ticks(400);
    ASSERT_TRUE(form->live().KeepGhost());
    const QString page =
        Saved("report.html", [&](const QString& path) { return form->SaveReport(path); });
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<svg"));
    EXPECT_TRUE(page.contains("hidden by the challenge"));
    EXPECT_FALSE(page.contains("Inertial Moment"));
    EXPECT_TRUE(page.contains("challenge-hidden-motor.json"));
    const auto step = MeasureLatestStep(form->recorder());
    ASSERT_TRUE(step && step->overshoot);
    EXPECT_TRUE(page.contains(QString("data-key=\"overshoot_pct\" data-value=\"%1\"")
                                  .arg(QString::fromStdString(ExactText(*step->overshoot)))));
    EXPECT_EQ(page.contains("\u2718 not met"), *step->overshoot > 5.0);
    // The kept run beside the live one, as "Runs Side by Side" shows them.
    EXPECT_TRUE(page.contains("<h3>Side by side</h3>"));
    EXPECT_TRUE(page.contains("<th title=\"\">Live</th>"));
    EXPECT_TRUE(page.contains(">Kept 1</th>"));
    EXPECT_FALSE(form->SaveReport(dir.filePath("missing/report.html")));
}

}  // namespace
}  // namespace pidmodel
