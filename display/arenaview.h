// The arena, a view of the live session: on every tick that moves the arm
// the arm, bob and setpoint mark are redrawn by inversion, erasing the
// previous tick's picture, and the lamp colour is set.
#pragma once

#include <QColor>
#include <QObject>

#include "core/modelstate.h"

namespace pidmodel {

class Canvas;
class LiveSession;

class ArenaView : public QObject {
    Q_OBJECT

public:
    static constexpr QRgb kLampOff = 0xFF0000;
    static constexpr QRgb kLampOn = 0x00FF00;

    /// Draws `live`'s ticks on `canvas`.
    ArenaView(LiveSession& live, Canvas& canvas, QObject* parent = nullptr);

    /// Clears the canvas and draws the arena's box: a fresh picture.
    void Clear();

signals:
    /// The lamp's fill colour, set on every tick that moves the arm.
    void lampColourChanged(QColor colour);

private:
    // The tick's picture; a fault met on the way halts the clock.
    void Draw();
    void DrawScene();
    void DrawArmAndBob(LogicalPoint end);
    void DrawSetpointMark(LogicalPoint inner);

    LiveSession& live_;
    Canvas& canvas_;
};

}  // namespace pidmodel
