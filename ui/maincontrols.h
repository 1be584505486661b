// The main window's controls, made on the window itself so that they keep
// their legacy names and places: the gain columns, the setpoint bar, the load
// boxes, the mode options, the motor switch and its lamp, and the buttons.
// Each shows the simulation and sends the user's edit as a change; none
// holds a model value of its own.
#pragma once

#include <QObject>

#include <array>

#include "core/change.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QWidget;

namespace pidmodel {

class GainScrollBar;
class Lamp;
class LiveSession;

class MainControls : public QObject {
    Q_OBJECT

public:
    /// Makes the controls on `window`, over `live`.
    MainControls(QWidget& window, LiveSession& live);

    /// The controls as the simulation is: the gain bars named in `gainBars`
    /// (the others keep their thumbs where the user left them), the setpoint
    /// bar, the boxes, the mode, the switch and the lamp's fill.
    void Show(const std::array<bool, 3>& gainBars);
    /// The chosen option, the switch button and the lamp's fill, as the
    /// model's control mode is.
    void ShowControlMode();
    /// Gives the focus to the first control of the tab order, the Kp bar.
    void FocusFirst();

    [[nodiscard]] Lamp& lamp() { return *lamp_; }
    [[nodiscard]] QScrollBar& setpointBar() { return *setpointBar_; }
    [[nodiscard]] GainScrollBar& gainBar(Gain gain) { return *gainBars_[int(gain)]; }

signals:
    void motorPropertiesClicked();
    void trendClicked();
    void loopOptionsClicked();
    void tuningLabClicked();

private:
    void CreateGainColumns();
    void CreateModeControls();
    void CreateButtons();
    void SetTabOrder();
    // The controls a change made by anyone names, as the simulation is now.
    void ShowApplied(const AppliedChange& applied);
    void Send(const Change& change);

    QWidget& window_;
    LiveSession& live_;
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
};

}  // namespace pidmodel
