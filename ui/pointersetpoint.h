// Pointing at the target angle: a press with any button inside the arena, or
// a drag with the left button alone, turns the pointer's position into an
// angle about the hub, as the setpoint bar's value in mrad.
#pragma once

#include <QObject>
#include <QPointF>

#include "core/simulation.h"

namespace pidmodel {

class Canvas;

class PointerSetpoint : public QObject {
    Q_OBJECT

public:
    /// Watches the pointer events of `canvas`.
    PointerSetpoint(Simulation& simulation, Canvas& canvas, QObject* parent = nullptr);

    /// Converts a logical point and reports its scroll value, if the point
    /// lies inside the arena.
    void SetpointFromPointer(QPointF logical);

signals:
    /// The pointer points at `milliradians`, the setpoint bar's value.
    void pointedAt(int milliradians);
    /// The conversion failed; `message` says so.
    void faulted(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Simulation& simulation_;
    Canvas& canvas_;
};

}  // namespace pidmodel
