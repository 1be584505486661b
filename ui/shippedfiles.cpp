/*
 * Finds the shipped examples and lessons and pairs each path with a title for a menu. The examples
 * come from a folder looked for relative to the executable, the lessons from the lesson panel's
 * own list. Each file is read for its title, and one that cannot be read still gets an entry,
 * titled from its file name.
 */
#include "ui/shippedfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "scenario/scenario.h"
#include "teaching/lesson.h"
#include "ui/teaching/lessonpanel.h"

namespace pidmodel {

QString ExamplesFolder()
{
    const QDir program(QCoreApplication::applicationDirPath());
    // Installed: bin/ beside share/; built: build/PRESET/app/ under the source tree.
    for (const char* relative :
         {"../share/pid-controller-model/examples", "../../../examples", "../../examples"}) {
        const QFileInfo folder(program.filePath(relative));
        // The named file is the proof that this is the examples' folder; without it a candidate is
        // passed over, even if it exists.
        if (folder.isDir() && QDir(folder.filePath()).exists("step-response.json")) {
            return folder.canonicalFilePath();
        }
    }
    return {};
}

QString TitleFromName(const QString& fileName)
{
    // The name is cut at its first dot, so "two-tanks.v2.json" gives "Two tanks".
    QString title = fileName.section('.', 0, 0);
    title.replace('-', ' ').replace('_', ' ');
    if (!title.isEmpty()) {
        title[0] = title[0].toUpper();
    }
    return title;
}

QList<ShippedFile> ShippedExamples()
{
    QList<ShippedFile> files;
    const QString folder = ExamplesFolder();
    if (folder.isEmpty()) {
        return files;
    }
    const QDir dir(folder);
    for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        const ScenarioRead read = ReadScenarioFile(path);
        const bool titled =
            read.scenario && read.scenario->challenge && !read.scenario->challenge->title.empty();
        files.push_back(
            {path, titled ? "Challenge: " + QString::fromStdString(read.scenario->challenge->title)
                          : TitleFromName(name)});
    }
    return files;
}

QList<ShippedFile> ShippedLessonFiles()
{
    QList<ShippedFile> files;
    for (const QString& path : LessonPanel::ShippedLessons()) {
        const LessonRead read = ReadLessonOutline(path);
        files.push_back({path, read.lesson ? QString::fromStdString(read.lesson->title)
                                           : TitleFromName(QFileInfo(path).fileName())});
    }
    return files;
}

}  // namespace pidmodel
