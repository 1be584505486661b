// The main window: the canvas with the arena, the column of controls on the
// left and the setpoint scroll bar across the top. A view of the simulation:
// each control sends its action to `Simulation` and shows what it reports.
#pragma once

#include <QWidget>

#include <array>
#include <memory>

#include "core/marker.h"
#include "core/session.h"
#include "core/simulation.h"
#include "core/statehistory.h"
#include "core/trendrecorder.h"
#include "scenario/scenario.h"

class QAction;
class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace pidmodel {

class Canvas;
class ChallengePanel;
class GainScrollBar;
class Lamp;
class LoopOptionsWindow;
class MotorPropertiesDialog;
class PointerSetpoint;
class TickCycle;
class TrendWindow;
class TuningLab;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// The window over `session`, whose simulation it steps and changes.
    explicit MainWindow(Session& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    [[nodiscard]] Canvas& canvas() { return *canvas_; }
    [[nodiscard]] TickCycle& tickCycle() { return *tickCycle_; }
    [[nodiscard]] const Simulation& simulation() const { return simulation_; }
    /// The motor-properties dialog while it exists (shown or hidden), else null.
    [[nodiscard]] MotorPropertiesDialog* motorPropertiesDialog() const { return dialog_.get(); }
    /// The response recorded since start-up.
    [[nodiscard]] const TrendRecorder& recorder() const { return session_.recorder(); }
    /// The trend window once it has been opened, else null.
    [[nodiscard]] TrendWindow* trendWindow() const { return trendWindow_; }
    /// The challenge's panel while a challenge is open, else null.
    [[nodiscard]] ChallengePanel* challengePanel() const { return challengePanel_; }
    /// The Tuning Lab once it has been opened, else null.
    [[nodiscard]] TuningLab* tuningLab() const { return tuningLab_; }
    /// The loop-options window once it has been opened, else null.
    [[nodiscard]] LoopOptionsWindow* loopOptionsWindow() const { return loopWindow_; }

    /// Applies the scenario at `path` as if the user clicked its setup, and
    /// plays its events at their ticks from now on, with markers on the
    /// trend. A file that cannot be read is reported in one message and
    /// changes nothing. Returns whether the file was read.
    bool OpenScenario(const QString& path);
    /// Goes back to the exact state after recorded sample `index`: what came
    /// after it becomes a ghost run on the trend, and the run goes on from there.
    void BranchAt(std::size_t index);
    /// The states kept beside the recorded samples.
    [[nodiscard]] const StateHistory& history() const { return session_.history(); }
    /// Writes the current setup (not the events) as a scenario to `path`;
    /// a failure is reported in one message. Returns whether it was written.
    bool SaveScenario(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void CreateGainColumn();
    void CreateModeControls();
    void SetTabOrder();
    void Load();
    // The switch button, the lamp's fill and the chosen option, as the
    // model's control mode is.
    void ShowControlMode();
    void CreateScenarioActions();
    void CreateLoopActions();
    // One warning box a purpose, made on first use and reused.
    void ShowMessage(QMessageBox*& box, const char* name, const QString& message);
    void ShowFault(const QString& message);
    void ShowScenarioMessage(const QString& message);
    // After any change of the setup: the lab follows it.
    void Changed();
    // Applies the user's `change` through the session and reports its faults.
    AppliedChange Apply(const Change& change);
    void ShowFaults(const AppliedChange& applied);
    // The picture, the controls and the dialog as the simulation is after an
    // opening or a branch.
    void ShowExperiment();
    // The controls as the simulation is: the gain bars named in `gainBars`
    // (the others keep their thumbs), the setpoint bar, the boxes, the mode,
    // the switch and the loop options.
    void ShowControls(const std::array<bool, 3>& gainBars);
    void CreateTrendWindow();
    void PlayDueEvents();
    // Opens the challenge a scenario carries, or closes the one open.
    void ShowChallenge(const std::optional<Challenge>& challenge);
    // The envelope and the hidden motor on the trend, as the challenge says.
    void ShowChallengeOnTrend();

    // Handlers.
    void OnGainChanged(Gain gain, int value);
    void OnSetpointChanged(int value);
    void OnSpringLoadClicked();
    void OnGravityLoadClicked();
    void OnModeChosen(ControlMode mode);
    void OnMotorSwitchClicked();
    void OnChangeMotorPropertiesClicked();
    void OnTrendClicked();
    void OnTicked();
    void OnTuningLabClicked();
    void OnGainsChosen(const std::array<int, 3>& gains);
    void OnRelayOnArm(bool on);
    void OnLoopOptionsClicked();
    void OnLoopOptionsChanged(const LoopChange& loop);
    void OnKick(double radiansPerSecond);
    void OnOpenScenario();
    void OnSaveScenario();
    void OnCanvasMenu(const QPoint& position);

    Session& session_;
    Simulation& simulation_;
    Canvas* canvas_ = nullptr;
    TickCycle* tickCycle_ = nullptr;
    PointerSetpoint* pointer_ = nullptr;
    GainScrollBar* gainBars_[3] = {};
    QLabel* gainReadouts_[3] = {};
    QScrollBar* setpointBar_ = nullptr;
    QCheckBox* springLoadBox_ = nullptr;
    QCheckBox* gravityLoadBox_ = nullptr;
    QRadioButton* feedbackOption_ = nullptr;
    QRadioButton* onOffOption_ = nullptr;
    QPushButton* motorSwitch_ = nullptr;
    QPushButton* motorPropertiesButton_ = nullptr;
    QPushButton* trendButton_ = nullptr;
    QPushButton* loopOptionsButton_ = nullptr;
    QPushButton* tuningLabButton_ = nullptr;
    Lamp* lamp_ = nullptr;
    QMessageBox* faultMessage_ = nullptr;
    QMessageBox* scenarioMessage_ = nullptr;
    QAction* openScenario_ = nullptr;
    QAction* saveScenario_ = nullptr;
    std::unique_ptr<MotorPropertiesDialog> dialog_;
    TrendWindow* trendWindow_ = nullptr;
    LoopOptionsWindow* loopWindow_ = nullptr;
    TuningLab* tuningLab_ = nullptr;
    std::optional<Challenge> challenge_;
    ChallengePanel* challengePanel_ = nullptr;
    bool sceneActivated_ = false;
};

}  // namespace pidmodel
