/*
 * Lets assistive tools read a gain label as a number in a range, taking the value from the label's
 * text at each query, so no second copy has to be kept in step.
 */
#include "ui/gainreadout.h"

#include <QAccessibleWidget>

#include "ui/accessiblefactory.h"

namespace pidmodel {
namespace {

// The readout's gain as a value and as its value's text, beside its name.
class GainReadoutAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GainReadoutAccessible(QWidget* readout)
        : QAccessibleWidget(readout, QAccessible::StaticText)
    {
    }

    // Each pointer must become its base type before it turns into void*: with two bases, the value
    // interface does not sit at the object's own address.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? Label().text() : QAccessibleWidget::text(kind);
    }
    [[nodiscard]] QVariant currentValue() const override { return Label().text().toDouble(); }
    void setCurrentValue(const QVariant&) override {}  // it shows the gain; the bar sets it
    [[nodiscard]] QVariant maximumValue() const override { return 50; }
    [[nodiscard]] QVariant minimumValue() const override { return 0; }
    [[nodiscard]] QVariant minimumStepSize() const override { return 1; }

private:
    [[nodiscard]] const QLabel& Label() const { return *static_cast<const QLabel*>(widget()); }
};

}  // namespace

GainReadout::GainReadout(QWidget* parent) : QLabel(parent)
{
    InstallAccessible<GainReadout, GainReadoutAccessible>();
}

}  // namespace pidmodel
