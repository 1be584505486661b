// What a student has done in each lesson, kept from one run of the program
// to the next, as desktop programs keep their settings.
#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace pidmodel {

/// What a prediction came to.
enum class PredictionVerdict {
    None,     ///< nothing was predicted ("I don't know", or a page without a question)
    Right,    ///< the prediction was right
    NotRight  ///< it was not
};

/// One page as the student left it.
struct PageProgress {
    QString prediction;  ///< what the student predicted, as shown ("I don't know" too)
    QString measured;    ///< the figure the run measured, as shown
    PredictionVerdict verdict = PredictionVerdict::None;
};

/// One page of a lesson as the student did it, for a report.
struct LessonPageRecord {
    std::string page;      ///< its title
    std::string question;  ///< the prediction asked, or empty
    PageProgress progress;
};

/// The lesson open in the window, with the pages the student has done.
struct LessonRecord {
    std::string title;
    std::vector<LessonPageRecord> pages;
};

class LessonProgress {
public:
    /// The key a lesson's progress is kept under: its file's canonical path
    /// (links resolved), so that every name of one file finds one progress
    /// and two files of one name never share it; a built-in lesson's own.
    [[nodiscard]] static QString KeyOf(const QString& path);
    /// Moves what an older version kept under `path` as given, or under its
    /// absolute path, to `KeyOf(path)`, where nothing is kept yet.
    static void Adopt(const QString& path);
    /// The pages done of the lesson known by `key` (its file), by index.
    [[nodiscard]] static std::map<std::size_t, PageProgress> Pages(const QString& key);
    /// Page `page` of `key` is done, as `progress` says.
    static void Record(const QString& key, std::size_t page, const PageProgress& progress);
    /// Forgets every page of `key`.
    static void Reset(const QString& key);
    /// The lesson files opened from outside the program, oldest first, each
    /// by its key and once.
    [[nodiscard]] static QStringList OpenedFiles();
    static void AddOpened(const QString& path);
};

}  // namespace pidmodel
