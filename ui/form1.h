// The main window: the canvas with the arena, the column of controls on the
// left and the setpoint scroll bar across the top.
#pragma once

#include <QWidget>

#include <memory>

#include "core/modelstate.h"
#include "core/trendrecorder.h"

class QCheckBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace pidmodel {

class Canvas;
class Form2;
class GainScrollBar;
class Lamp;
class PointerSetpoint;
class TickCycle;
class TrendWindow;

class Form1 : public QWidget {
    Q_OBJECT

public:
    explicit Form1(ModelState& state, QWidget* parent = nullptr);
    ~Form1() override;

    [[nodiscard]] Canvas& canvas() { return *canvas_; }
    [[nodiscard]] TickCycle& tickCycle() { return *tickCycle_; }
    /// The motor-properties dialog while it exists (shown or hidden), else null.
    [[nodiscard]] Form2* form2() const { return form2_.get(); }
    /// The response recorded since start-up.
    [[nodiscard]] const TrendRecorder& recorder() const { return recorder_; }
    /// The trend window once it has been opened, else null.
    [[nodiscard]] TrendWindow* trendWindow() const { return trendWindow_; }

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
    void ShowFault(const QString& message);

    // Handlers.
    void OnGainChanged(int index, int gain);
    void OnSetpointChanged(int value);
    void OnSpringLoadClicked();
    void OnGravityLoadClicked();
    void OnFeedbackChosen();
    void OnOnOffChosen();
    void OnMotorSwitchClicked();
    void OnChangeMotorPropertiesClicked();
    void OnTrendClicked();
    void OnTicked();

    ModelState& state_;
    Canvas* canvas_ = nullptr;
    TickCycle* tickCycle_ = nullptr;
    PointerSetpoint* pointer_ = nullptr;
    GainScrollBar* gainBars_[3] = {};
    QLabel* gainReadouts_[3] = {};
    QScrollBar* HScroll1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;
    Lamp* Shape1 = nullptr;
    QMessageBox* faultMessage_ = nullptr;
    std::unique_ptr<Form2> form2_;
    TrendRecorder recorder_;
    TrendWindow* trendWindow_ = nullptr;
    bool sceneActivated_ = false;
};

}  // namespace pidmodel
