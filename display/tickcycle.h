// The heartbeat: every 40 ms the model advances one step, the arm, bob and
// setpoint mark are redrawn by inversion, the lamp colour is set, and the
// controller chooses the next voltage.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/arithmeticfault.h"
#include "core/simulation.h"

namespace pidmodel {

class Canvas;

class TickCycle : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 40;
    static constexpr QRgb kLampOff = 0xFF0000;
    static constexpr QRgb kLampOn = 0x00FF00;

    /// Steps `simulation` and draws it on `canvas`.
    TickCycle(Simulation& simulation, Canvas& canvas, QObject* parent = nullptr);

    /// Clears the canvas, enables the timer (unless the user paused it) and
    /// draws the arena.
    void ActivateScene();
    /// The user's pause: the timer stops, as the motor dialog's freeze stops
    /// it, and stays stopped until resumed, across that freeze too.
    void SetPaused(bool paused);
    [[nodiscard]] bool Paused() const { return paused_; }
    /// One step of the model, then its picture; bound to the timer.
    void Tick();

    /// The periodic timer that runs `Tick`.
    [[nodiscard]] QTimer& Timer1() { return timer_; }

signals:
    /// The lamp's fill colour, set on every tick.
    void lampColourChanged(QColor colour);
    /// A tick ran to its end: the model has advanced by one step.
    void ticked();
    /// A tick failed at `fault`: the timer has stopped.
    void faulted(const pidmodel::ArithmeticFault& fault);

private:
    void DrawScene();
    void DrawArmAndBob(LogicalPoint end);
    void DrawSetpointMark(LogicalPoint inner);
    void Stop(const ArithmeticFault& fault);

    bool paused_ = false;

    Simulation& simulation_;
    Canvas& canvas_;
    QTimer timer_;
};

}  // namespace pidmodel
