/*
 * Keeps a list of absolute file paths in the user's settings, newest first, and reads it back on
 * each call, so nothing is cached in memory.
 */
#include "ui/recentfiles.h"

#include <QFileInfo>
#include <QSettings>

namespace pidmodel {
namespace {

constexpr const char* kKey = "recentScenarios";

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "pid-controller-model",
                     "pid-controller-model");
}

}  // namespace

QStringList RecentFiles::Paths()
{
    QStringList paths;
    for (const QString& path : Store().value(kKey).toStringList()) {
        if (QFileInfo(path).isFile()) {
            paths << path;
        }
    }
    return paths;
}

// Works on the stored list, missing files included, so a file that is gone for now still takes one
// of the kMost places.
void RecentFiles::Add(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = Store().value(kKey).toStringList();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMost) {
        paths.removeLast();
    }
    QSettings store = Store();
    store.setValue(kKey, paths);
}

QString RecentFiles::LatestFolder()
{
    const QStringList paths = Paths();
    return paths.isEmpty() ? QString() : QFileInfo(paths.front()).absolutePath();
}

}  // namespace pidmodel
