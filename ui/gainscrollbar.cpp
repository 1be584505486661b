#include "ui/gainscrollbar.h"

#include <QAccessibleWidget>
#include <QSignalBlocker>

#include <algorithm>

#include "ui/accessiblefactory.h"

namespace pidmodel {
namespace {

// What a screen reader reads of a gain bar: the bar's value, 0 to 50, up
// raising it, not its thumb's place from the top; set through it, the bar
// moves as a key would move it.
class GainBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GainBarAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? QString::number(Bar().GainValue())
                                          : QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QVariant currentValue() const override { return Bar().GainValue(); }
    void setCurrentValue(const QVariant& value) override
    {
        Bar().setValue(GainScrollBar::kTopValue -
                       std::clamp(value.toInt(), 0, GainScrollBar::kTopValue));
    }
    [[nodiscard]] QVariant maximumValue() const override { return GainScrollBar::kTopValue; }
    [[nodiscard]] QVariant minimumValue() const override { return 0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

private:
    [[nodiscard]] GainScrollBar& Bar() const { return *static_cast<GainScrollBar*>(widget()); }
};

}  // namespace

GainScrollBar::GainScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    InstallAccessible<GainScrollBar, GainBarAccessible>();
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
