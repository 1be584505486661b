// A vertical scroll bar for a gain: 50 at the top, 0 at the bottom, moving
// by 1 for an arrow or track click in the direction of the click. The gain
// is reported when the thumb is released, not while it is dragged.
#pragma once

#include <QScrollBar>

namespace pidmodel {

class GainScrollBar : public QScrollBar {
    Q_OBJECT

public:
    static constexpr int kTopValue = 50;

    explicit GainScrollBar(QWidget* parent = nullptr);

    /// The gain shown: 50 with the thumb at the top, 0 at the bottom.
    [[nodiscard]] int GainValue() const { return kTopValue - value(); }
    /// Moves the thumb to `gain` without reporting it as a user change.
    void SetGainValue(int gain);

signals:
    /// The gain after an arrow or track click, a key, or a released drag.
    void gainChanged(int gain);
};

}  // namespace pidmodel
