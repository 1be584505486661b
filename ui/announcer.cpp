/*
 * Raises an alert on a widget, stores the text as its accessible description before reporting that
 * change, so a reader asking then finds the new text, and emits it.
 */
#include "ui/announcer.h"

#include <QAccessible>
#include <QWidget>

namespace pidmodel {

Announcer& Announcer::Instance()
{
    static Announcer announcer;
    return announcer;
}

void Announcer::Announce(QWidget& where, const QString& text)
{
    QAccessibleEvent alert(&where, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent changed(&where, QAccessible::DescriptionChanged);
    where.setAccessibleDescription(text);
    QAccessible::updateAccessibility(&changed);
    emit announced(&where, text);
}

}  // namespace pidmodel
