/*
 * Points QSettings at the program's own organization and, while that store is still empty, copies
 * into it each value found under the earlier one.
 */
#include "ui/settingsorigin.h"

#include <QCoreApplication>
#include <QSettings>

namespace pidmodel {

int AdoptEarlierSettings(const QString& applicationName)
{
    // Both names come first: a default-constructed QSettings takes its place from them.
    QCoreApplication::setApplicationName(applicationName);
    QCoreApplication::setOrganizationName(kOrganizationName);
    QSettings now;
    if (!now.allKeys().isEmpty()) {
        return 0;
    }
    const QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, kEarlierOrganizationName,
                            applicationName);
    const QStringList keys = earlier.allKeys();
    for (const QString& key : keys) {
        now.setValue(key, earlier.value(key));
    }
    return int(keys.size());
}

}  // namespace pidmodel
