// Pointing at the target angle: a press with any button inside the arena, or
// a drag with the left button alone, writes the pointer's angle about the hub
// into the setpoint scroll bar.
#pragma once

#include <QObject>
#include <QPointF>

#include "core/modelstate.h"

class QScrollBar;

namespace pidmodel {

class Canvas;

class PointerSetpoint : public QObject {
    Q_OBJECT

public:
    /// Watches the pointer events of `canvas`.
    PointerSetpoint(ModelState& state, Canvas& canvas, QScrollBar& setpointBar,
                    QObject* parent = nullptr);

    /// Converts a logical point and writes the scroll value, if the point
    /// lies inside the arena.
    void SetpointFromPointer(QPointF logical);

signals:
    void faulted(const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModelState& state_;
    Canvas& canvas_;
    QScrollBar& setpointBar_;
};

}  // namespace pidmodel
