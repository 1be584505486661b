/*
 * Keeps lesson progress and the list of opened lesson files in the application's QSettings store.
 * Progress lies under one group per lesson with a numbered subgroup per page, so Record, Pages and
 * Reset must name the lesson's group alike, through Group. Nothing is held in memory between
 * calls: a call opens its own QSettings, and changes are written out at the latest when that
 * object is destroyed.
 */
#include "ui/lessonprogress.h"

#include <QSettings>
#include <QUrl>

namespace pidmodel {
namespace {

// A lesson's group: its key with the separators QSettings reads escaped.
QString Group(const QString& key)
{
    // A slash in the key would split it into nested groups; encoded, "a/b" becomes "a%2Fb" and
    // stays one.
    return "lessons/" + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

constexpr char kOpenedKey[] = "lessonFiles";

}  // namespace

std::map<std::size_t, PageProgress> LessonProgress::Pages(const QString& key)
{
    QSettings settings;
    settings.beginGroup(Group(key));
    std::map<std::size_t, PageProgress> pages;
    for (const QString& group : settings.childGroups()) {
        bool ok = false;
        const uint page = group.toUInt(&ok);
        // Only numbered groups are pages.
        if (!ok) {
            continue;
        }
        settings.beginGroup(group);
        pages[page] = {settings.value("prediction").toString(),
                       settings.value("measured").toString(), settings.value("verdict").toString()};
        settings.endGroup();
    }
    return pages;
}

void LessonProgress::Record(const QString& key, std::size_t page, const PageProgress& progress)
{
    QSettings settings;
    settings.beginGroup(Group(key) + "/" + QString::number(page));
    settings.setValue("prediction", progress.prediction);
    settings.setValue("measured", progress.measured);
    settings.setValue("verdict", progress.verdict);
}

void LessonProgress::Reset(const QString& key)
{
    QSettings settings;
    settings.remove(Group(key));
}

QStringList LessonProgress::OpenedFiles()
{
    return QSettings().value(kOpenedKey).toStringList();
}

void LessonProgress::AddOpened(const QString& path)
{
    QSettings settings;
    QStringList files = settings.value(kOpenedKey).toStringList();
    if (!files.contains(path)) {
        files << path;
        settings.setValue(kOpenedKey, files);
    }
}

}  // namespace pidmodel
