// Pointing at the target angle: a press with any button inside the arena, or
// a drag with the left button alone, sends the pointer's position as a
// change, which turns it into an angle about the hub, the setpoint bar's
// value in mrad.
#pragma once

#include <QObject>
#include <QPointF>

namespace pidmodel {

class Canvas;
class LiveSession;

class PointerSetpoint : public QObject {
    Q_OBJECT

public:
    /// Watches the pointer events of `canvas` and sends them to `live`.
    PointerSetpoint(LiveSession& live, Canvas& canvas, QObject* parent = nullptr);

    /// Sends the logical point as the pointer's change (see `PointerChange`).
    void SetpointFromPointer(QPointF logical);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LiveSession& live_;
    Canvas& canvas_;
};

}  // namespace pidmodel
