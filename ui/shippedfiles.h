// The examples and lessons that ship with the program, as the File menu
// offers them: from the installed data folder, or from the source tree when
// the program runs from its build folder.
#pragma once

#include <QList>
#include <QString>

namespace pidmodel {

/// A file that ships, with the title a menu shows for it.
struct ShippedFile {
    QString path;
    QString title;  ///< a lesson's title, "Challenge: " and a challenge's, else its name in words
};

/// The examples' folder: the installed data folder's, else the source
/// tree's beside a build folder; empty where neither is found.
QString ExamplesFolder();

/// The examples in that folder, by file name.
QList<ShippedFile> ShippedExamples();

/// The lessons built into the program, in their order.
QList<ShippedFile> ShippedLessonFiles();

/// A file's name in words: "step-response.json" gives "Step response".
QString TitleFromName(const QString& fileName);

}  // namespace pidmodel
