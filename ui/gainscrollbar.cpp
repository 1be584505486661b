#include "ui/gainscrollbar.h"

#include <QSignalBlocker>

namespace pidmodel {

GainScrollBar::GainScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    // A plain bar whose position is mapped: an inverted appearance would make
    // the upper arrow lower the value.
    setRange(0, kTopValue);
    setSingleStep(1);
    setPageStep(1);
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QScrollBar::valueChanged, this,
            [this](int position) { emit gainChanged(kTopValue - position); });
}

void GainScrollBar::SetGainValue(int gain)
{
    const QSignalBlocker blocker(this);
    setValue(kTopValue - gain);
}

}  // namespace pidmodel
