// Pointing at the target angle: a press with any button inside the arena, or
// a drag with the left button alone, writes the pointer's angle about the hub
// into the setpoint scroll bar.
#pragma once

#include <QObject>
#include <QPointF>

#include "core/simulation.h"

class QScrollBar;

namespace pidmodel {

class Canvas;

class PointerSetpoint : public QObject {
    Q_OBJECT

public:
    /// Watches the pointer events of `canvas`.
    PointerSetpoint(Simulation& simulation, Canvas& canvas, QScrollBar& setpointBar,
                    QObject* parent = nullptr);

    /// Converts a logical point and writes the scroll value, if the point
    /// lies inside the arena.
    void SetpointFromPointer(QPointF logical);

signals:
    /// The conversion failed; `message` says so.
    void faulted(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Simulation& simulation_;
    Canvas& canvas_;
    QScrollBar& setpointBar_;
};

}  // namespace pidmodel
