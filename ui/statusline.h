// The line under the main window's client area: the arm's angle, the
// setpoint and the voltage applied, live, in rad and in degrees.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace pidmodel {

/// A one-line label whose text changes every frame without moving anything
/// around it: the text lies in a child that fills this widget, which has no
/// layout, so a new text makes no layout of the window run again (a layout
/// asks the label for its size hint, and so lays out its text, each time).
class SteadyLabel : public QWidget {
public:
    explicit SteadyLabel(QWidget* parent = nullptr);
    [[nodiscard]] QLabel* label() const { return label_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* label_;
};

struct ModelState;

/// "Angle 1.234 rad (70.7°)   Setpoint 1.500 rad (85.9°)   Voltage 3.21 V",
/// then "   Paused" while the user's pause holds. An angle is the model's,
/// never wrapped; a value below a microradian reads as 0.
QString StatusText(const ModelState& state, bool paused);

}  // namespace pidmodel
