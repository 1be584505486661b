#include "ui/describedview.h"
#include "display/qtext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <map>

namespace pidmodel {
namespace {

// Each described view's description, while the view lives.
std::map<const QObject*, std::function<QString()>>& Describers()
{
    static std::map<const QObject*, std::function<QString()>> describers;
    return describers;
}

class DescribedViewAccessible : public QAccessibleWidget {
public:
    explicit DescribedViewAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Chart) {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        const auto found = Describers().find(object());
        if (kind == QAccessible::Description && found != Describers().end()) {
            const QString now = PlainText(found->second());
            return now.isEmpty() ? QString("Nothing shown yet.") : now;
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* DescribedViewOf(const QString&, QObject* object)
{
    if (object != nullptr && object->isWidgetType() && Describers().count(object) != 0) {
        return new DescribedViewAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

QAccessibleInterface* ToolWindowOf(const QString& className, QObject* object)
{
    // Asked for each class of the object from its own up: answered at the
    // tool window's class, after its own class found no interface.
    if (className == QLatin1String("pidmodel::ToolWindow") && object != nullptr &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

}  // namespace

void DescribeView(QWidget& view, const QString& name, std::function<QString()> describe)
{
    static const bool installed = (QAccessible::installFactory(DescribedViewOf), true);
    static_cast<void>(installed);
    view.setAccessibleName(name);
    Describers()[&view] = std::move(describe);
    QObject::connect(&view, &QObject::destroyed, [](QObject* gone) { Describers().erase(gone); });
    // An interface made for the view before it was described (as it was
    // made and named) gives way to the described one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&view);
    if (dynamic_cast<DescribedViewAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

void PlainTipDescriptions(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (Qt::mightBeRichText(widget->toolTip()) && Describers().count(widget) == 0 &&
            widget->accessibleDescription().isEmpty()) {
            widget->setAccessibleDescription(PlainText(widget->toolTip()));
        }
    }
}

void InstallToolWindowRole()
{
    static const bool installed = (QAccessible::installFactory(ToolWindowOf), true);
    static_cast<void>(installed);
}

}  // namespace pidmodel
