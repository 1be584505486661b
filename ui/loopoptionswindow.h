// "Loop Options": the options that make the loop a real one (a voltage limit
// and anti-windup, the derivative's source and filter, feedforward, sensor
// noise and delay, a load torque) and kicks, in a window of its own. A view:
// it reports what the user sets and shows what the simulation holds.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/change.h"
#include "core/loop.h"
#include "ui/loopoptioneditors.h"
#include "ui/toolwindow.h"

class QDoubleSpinBox;
class QFormLayout;
class QPushButton;

namespace pidmodel {
class LiveSession;
}  // namespace pidmodel

namespace pidmodel {

class LoopOptionsWindow : public ToolWindow {
    Q_OBJECT

public:
    /// The kick's size until the user sets another, rad/s.
    static constexpr double kDefaultKick = 2.0;

    /// A window of its own over `live`: it shows the session's options and
    /// applies the user's edits to it.
    explicit LoopOptionsWindow(LiveSession& live, QWidget* parent = nullptr);

    /// Shows `options` without reporting them as a change, the delay also
    /// in seconds of `integrationTime`.
    void ShowOptions(const LoopOptions& options, double integrationTime = kStartIntegrationTime);
    /// A challenge hides the motor: a voltage limit at its DC voltage is
    /// named, not shown.
    void SetMotorHidden(bool hidden);
    /// The options the controls show.
    [[nodiscard]] LoopOptions Options() const;
    /// The kick's size, rad/s.
    [[nodiscard]] double KickSize() const;

private:
    void CreateKickRow(QFormLayout& form);
    // Applies the option `set` puts into a change of its own.
    void Report(const std::function<void(LoopChange&)>& set);
    void Kick(double radiansPerSecond);

    void ShowWhatApplies();

    LiveSession& live_;
    bool motorHidden_ = false;

    std::vector<std::unique_ptr<OptionEditor>> editors_;  // one for each loop option, in order
    QDoubleSpinBox* kick_ = nullptr;
    QPushButton* kickForward_ = nullptr;
    QPushButton* kickBackward_ = nullptr;
};

}  // namespace pidmodel
