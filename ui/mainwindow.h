// The main window: the canvas with the arena, the column of controls on the
// left and the setpoint scroll bar across the top, in a client area of its
// own, with the menu bar above it and a status line under it. A view of the
// session: its controls send the user's edits as changes and show what the
// session holds; the other windows listen to the session themselves.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

#include "activity/activity.h"
#include "activity/livesession.h"
#include "core/session.h"
#include "scenario/scenario.h"

class QAction;
class QLabel;
class QMenu;
class QMessageBox;

namespace pidmodel {

class ArenaView;
class Canvas;
class ChallengePanel;
struct ChallengeAnswer;
class ClassWindow;
class LessonPanel;
class LoopOptionsWindow;
class MainControls;
class MotorPropertiesDialog;
class PointerSetpoint;
class TextWindow;
class TrendWindow;
class TuningLab;

/// A file's path as a menu item shows it: tabs dropped (an action's tab
/// starts its shortcut column), "&" doubled (a single one marks a mnemonic),
/// and the middle of a long path elided.
QString MenuText(const QString& path);

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    /// The window over `session`, which it ticks and changes through its live session.
    explicit MainWindow(Session& session, QWidget* parent = nullptr);
    /// Adds the context menu's "Open Recent" to `menu`: the files opened or
    /// saved last, each opening as "Open Scenario…" opens it.
    void AddRecentMenu(QMenu& menu);
    /// Fills `recent` with those files, replacing what it held.
    void FillRecentMenu(QMenu& recent);
    ~MainWindow() override;

    /// The classic client area, with the canvas and the controls: the
    /// menu bar lies above it and the status line under it.
    [[nodiscard]] QWidget& clientArea() const { return *area_; }

    [[nodiscard]] Canvas& canvas() { return *canvas_; }
    [[nodiscard]] const Simulation& simulation() const { return live_.simulation(); }
    [[nodiscard]] LiveSession& live() { return live_; }
    /// The activity open: what was opened, its goals and its verdict.
    [[nodiscard]] const Activity& activity() const { return activity_; }
    /// The motor-properties dialog while it exists (shown or hidden), else null.
    [[nodiscard]] MotorPropertiesDialog* motorPropertiesDialog() const { return dialog_.get(); }
    /// The response recorded since start-up.
    [[nodiscard]] const TrendRecorder& recorder() const { return live_.recorder(); }
    /// The states kept beside the recorded samples.
    [[nodiscard]] const StateHistory& history() const { return live_.session().history(); }
    /// The trend window once it has been opened, else null.
    [[nodiscard]] TrendWindow* trendWindow() const { return trendWindow_; }
    /// The challenge's panel while a challenge is open, else null.
    [[nodiscard]] ChallengePanel* challengePanel() const { return challengePanel_; }
    /// The Tuning Lab once it has been opened, else null.
    [[nodiscard]] TuningLab* tuningLab() const { return tuningLab_; }
    /// The lessons' panel once it has been opened, else null.
    [[nodiscard]] LessonPanel* lessonPanel() const { return lessonPanel_; }
    /// Opens the lessons' panel beside the window.
    void ShowLessons();
    /// Shows the trend window (made if need be) in front, its focus left
    /// where it is: where a run the student started elsewhere is drawn.
    void BringTrendIntoView();
    /// Opens "Grade a Class" beside the window.
    void ShowClassGrading();
    /// "Grade a Class" once it has been opened, else null.
    [[nodiscard]] ClassWindow* classWindow() const { return classWindow_; }
    /// Opens the lesson file at `path` in the panel, as its "Open Lesson…"
    /// does; a file that cannot be read is refused there in one message.
    bool OpenLesson(const QString& path);
    /// The loop-options window once it has been opened, else null.
    [[nodiscard]] LoopOptionsWindow* loopOptionsWindow() const { return loopWindow_; }

    /// Opens the scenario at `path` as `--run` runs it: the start-up setup at
    /// model time 0, then the file's start and setup, its events playing at
    /// their ticks from now on. A file that cannot be read is reported in
    /// one message and changes nothing. Returns whether the file was read.
    /// A challenge keeps the gains the student has where the file sets none,
    /// and the panel shows the verdict of that experiment.
    bool OpenScenario(const QString& path);
    /// Plays the scenario opened last again from its start, as opening it
    /// does; false when none is open.
    bool RestartScenario();
    /// "Run the challenge with my gains": the open challenge's experiment
    /// from its start, with the current gains and, where the challenge
    /// allows them, loop options, as `--check` runs it; the panel shows its
    /// verdict and the trend plays it. False when no challenge is open.
    bool RunChallengeWithMyGains();
    /// Goes back to the exact state after recorded sample `index`: what came
    /// after it becomes a ghost run on the trend, and the run goes on from there.
    void BranchAt(std::size_t index);
    /// Writes the current setup (not the events) as a scenario to `path`;
    /// a failure is reported in one message. Returns whether it was written.
    bool SaveScenario(const QString& path);
    /// Writes the open challenge's answer to `path`: the setup as "Save
    /// Scenario…" writes it, with `student`'s name and the challenge it
    /// answers, its title and its experiment's digest. False, with nothing
    /// written, where no challenge is open; failures as for `SaveScenario`.
    bool SaveAnswer(const QString& path, const QString& student);
    /// The user's pause: the timer stops, across the motor dialog's freeze
    /// too, and the title says so.
    void SetPaused(bool paused);
    [[nodiscard]] bool Paused() const;
    /// Puts a typed setpoint ("1.5", "90°") through the setpoint bar; text
    /// that is not a number or lies outside the bar's range is refused in a
    /// message naming the range, and nothing changes.
    bool SetSetpointFromText(const QString& text);
    /// Puts typed gains ("30, 2, 6": Kp, Ki, Kd) through the gain bars, as a
    /// drag of each moves it; text that is not three whole numbers from 0 to
    /// 50 is refused in a message naming the range, and nothing changes.
    bool SetGainsFromText(const QString& text);
    /// Writes the lab report of the run so far (see `ReportHtml`) to `path`;
    /// failures as for `SaveScenario`.
    bool SaveReport(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QAction* AddAction(const char* name, const QString& text, const QKeySequence& key,
                       Qt::ShortcutContext context, std::function<void()> triggered);
    void CreateActions();
    void CreateScenarioActions();
    void CreateViewActions();
    void CreateHelpActions();
    void CreateStatusLine();
    void ShowStatus();
    void ShowTextWindow(TextWindow*& window, const QString& title, const QString& html);
    // One warning box a purpose, made on first use and reused.
    void ShowMessage(QMessageBox*& box, const char* name, const QString& message);
    void ShowFault(const QString& message);
    void ShowScenarioMessage(const QString& message);
    void ShowFaults(const AppliedChange& applied);
    // A fresh picture, and the clock running unless paused.
    void ActivateScene();
    // After an opening or a branch: a fresh picture, and a dialog that shows
    // the motor as it is now.
    void Restarted();
    void CreateTrendWindow();
    // Shows the challenge the activity plays in the panel, or hides the
    // panel when it plays none.
    void ShowChallenge();
    // The envelope and the hidden motor on the trend, as the activity says.
    void ShowChallengeOnTrend();
    // The panel shows the verdict of the activity's challenge.
    void ShowCheck();

    void Kick(double radiansPerSecond);

    void OnChangeMotorPropertiesClicked();
    void OnTrendClicked();
    void OnTuningLabClicked();
    void OnLoopOptionsClicked();
    // A lesson's page plays: the trend shows it for `seconds` of model time.
    void ShowLessonPage(double seconds);
    // The title, the pause action and the status line say whether it is paused.
    void ShowPaused(bool paused);
    [[nodiscard]] bool MotorHidden() const { return activity_.record().MotorHidden(); }
    void OnOpenScenario();
    void OnSaveScenario();
    void OnSaveAnswer();
    // Writes `saved` to `path` whole; a failure is reported in one message.
    bool SaveSetup(const QString& path, const Scenario& saved);
    void OnCanvasMenu(const QPoint& position);

    LiveSession live_;
    Activity activity_;
    QWidget* area_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* readingNote_ = nullptr;  // how "Accept" read a field, until the next change
    Canvas* canvas_ = nullptr;
    ArenaView* arena_ = nullptr;
    MainControls* controls_ = nullptr;
    PointerSetpoint* pointer_ = nullptr;
    QMessageBox* faultMessage_ = nullptr;
    QMessageBox* scenarioMessage_ = nullptr;
    QAction* openScenario_ = nullptr;
    QAction* saveScenario_ = nullptr;
    QAction* saveReport_ = nullptr;
    QAction* saveAnswer_ = nullptr;
    TextWindow* glossaryWindow_ = nullptr;
    TextWindow* shortcutsWindow_ = nullptr;
    std::unique_ptr<MotorPropertiesDialog> dialog_;
    TrendWindow* trendWindow_ = nullptr;
    LoopOptionsWindow* loopWindow_ = nullptr;
    TuningLab* tuningLab_ = nullptr;
    LessonPanel* lessonPanel_ = nullptr;
    ClassWindow* classWindow_ = nullptr;
    bool iconSet_ = false;  // the window icon, set after the first paint
    ChallengePanel* challengePanel_ = nullptr;
    bool sceneActivated_ = false;
    bool accepting_ = false;  // the dialog's own "Accept" is being applied
};

}  // namespace pidmodel
