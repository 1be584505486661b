/*
 * Gives a combo box an accessibility interface that leaves its name to QAccessibleWidget and
 * offers the current text as its value. The constructor names the two classes to
 * InstallAccessible, and the interface then answers from the combo itself, keeping no state of its
 * own.
 */
#include "ui/namedcombobox.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

#include "ui/accessiblefactory.h"

namespace pidmodel {
namespace {

// Its name, its choice as the value, its list as its one child, and the
// actions that open the list.
class NamedComboAccessible : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QWidget* combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? Combo().currentText() : QAccessibleWidget::text(kind);
    }
    [[nodiscard]] int childCount() const override { return 1; }
    [[nodiscard]] QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(Combo().view()) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override
    {
        // The inverse of child(): 0 for the list's interface, -1 for a null or any other one, so
        // that the two agree on the tree.
        return child != nullptr && child->object() == Combo().view() ? 0 : -1;
    }
    [[nodiscard]] QStringList actionNames() const override
    {
        return {showMenuAction(), pressAction()};
    }
    void doAction(const QString& action) override
    {
        // Both names open the list; another action name does nothing, as it is not passed to the
        // base class.
        if (action == showMenuAction() || action == pressAction()) {
            static_cast<QComboBox*>(widget())->showPopup();
        }
    }

private:
    // The cast is unchecked, so this interface may be built only for a QComboBox.
    [[nodiscard]] const QComboBox& Combo() const
    {
        return *static_cast<const QComboBox*>(widget());
    }
};

}  // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent)
{
    InstallAccessible<NamedComboBox, NamedComboAccessible>();
}

}  // namespace pidmodel
