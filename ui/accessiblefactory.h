// A widget class's own accessible interface, installed once: what a screen
// reader reads of it where Qt's interface for its base class reads wrong.
#pragma once

#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QWidget>

namespace pidmodel {

/// The factory Qt asks for `Widget`'s interface: an `Interface` over it.
template <class Widget, class Interface>
QAccessibleInterface* AccessibleOf(const QString& className, QObject* object)
{
    if (className == QLatin1String(Widget::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new Interface(static_cast<QWidget*>(object));
    }
    return nullptr;
}

/// Installs that factory, once however many widgets ask.
template <class Widget, class Interface>
void InstallAccessible()
{
    static const bool installed =
        (QAccessible::installFactory(AccessibleOf<Widget, Interface>), true);
    static_cast<void>(installed);
}

}  // namespace pidmodel
