/*
 * Keeps lesson progress and the list of opened lesson files in the application's `QSettings`. Each
 * lesson has a group under "lessons/", with one subgroup per page index holding the prediction,
 * the measured figure and the verdict. The functions hold no state of their own: each opens the
 * settings anew, so callers should pass keys from `KeyOf` to reach the same group every time.
 */
#include "teaching/lessonprogress.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

namespace pidmodel {
namespace {

// A verdict as the settings keep it, from one version to the next.
constexpr const char* kRightKey = "right";
// Changing either word makes verdicts already stored read back as `None`.
constexpr const char* kNotRightKey = "not right";

QString VerdictKey(PredictionVerdict verdict)
{
    switch (verdict) {
        case PredictionVerdict::Right:
            return kRightKey;
        case PredictionVerdict::NotRight:
            return kNotRightKey;
        case PredictionVerdict::None:
            break;
    }
    return {};
}

PredictionVerdict VerdictOf(const QString& key)
{
    return key == kRightKey      ? PredictionVerdict::Right
           : key == kNotRightKey ? PredictionVerdict::NotRight
                                 : PredictionVerdict::None;
}

// A lesson's group: its key with the separators QSettings reads escaped.
QString Group(const QString& key)
{
    // A path such as "/a/b" becomes the single group "%2Fa%2Fb" instead of nested ones. The
    // encoded text is ASCII, so Latin-1 loses nothing.
    return "lessons/" + QString::fromLatin1(QUrl::toPercentEncoding(key));
}

constexpr char kOpenedKey[] = "lessonFiles";

}  // namespace

QString LessonProgress::KeyOf(const QString& path)
{
    if (path.startsWith(":/")) {
        return path;
    }
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // The canonical path is empty for a file that does not exist; the absolute path then stands
    // in.
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

void LessonProgress::Adopt(const QString& path)
{
    const QString key = KeyOf(path);
    if (!Pages(key).empty()) {
        return;
    }
    for (const QString& older : {path, QFileInfo(path).absoluteFilePath()}) {
        // Skipping `key` itself matters: the `Reset` below would otherwise erase what was just
        // recorded.
        if (older == key || Pages(older).empty()) {
            continue;
        }
        for (const auto& [page, progress] : Pages(older)) {
            Record(key, page, progress);
        }
        // Removed after the copy, so an interruption between the two leaves the old entries in
        // place. The first older name with pages ends the search.
        Reset(older);
        return;
    }
}

std::map<std::size_t, PageProgress> LessonProgress::Pages(const QString& key)
{
    QSettings settings;
    settings.beginGroup(Group(key));
    std::map<std::size_t, PageProgress> pages;
    for (const QString& group : settings.childGroups()) {
        bool ok = false;
        const uint page = group.toUInt(&ok);
        // Subgroups whose name is not a number are no page and are passed over.
        if (!ok) {
            continue;
        }
        settings.beginGroup(group);
        pages[page] = {settings.value("prediction").toString(),
                       settings.value("measured").toString(),
                       VerdictOf(settings.value("verdict").toString())};
        // Without this, the next page's group would be opened inside this one.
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
    settings.setValue("verdict", VerdictKey(progress.verdict));
}

void LessonProgress::Reset(const QString& key)
{
    QSettings settings;
    settings.remove(Group(key));
}

QStringList LessonProgress::OpenedFiles()
{
    QStringList files;
    for (const QString& path : QSettings().value(kOpenedKey).toStringList()) {
        // Stored paths are resolved again at each reading, so two that now lead to one file merge
        // at the earlier place.
        const QString key = KeyOf(path);
        if (!files.contains(key)) {
            files << key;
        }
    }
    return files;
}

void LessonProgress::AddOpened(const QString& path)
{
    QStringList files = OpenedFiles();
    const QString key = KeyOf(path);
    // A file already listed keeps its place, and nothing is written.
    if (!files.contains(key)) {
        files << key;
        QSettings().setValue(kOpenedKey, files);
    }
}

}  // namespace pidmodel
