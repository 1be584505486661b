// The gradebook: every grading of every challenge kept in one SQLite file
// (Qt SQL's QSQLITE driver), and exported as one table of the class.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/scenario.h"
#include "teaching/classgrading.h"

namespace pidmodel {

class Gradebook;

/// A gradebook opened, or why it could not be.
struct GradebookOpen {
    std::unique_ptr<Gradebook> gradebook;
    std::string error;  ///< empty when it opened
};

class Gradebook {
public:
    /// The schema this program writes: `PRAGMA user_version` of the file.
    static constexpr int kSchemaVersion = 1;
    /// What marks a gradebook: `PRAGMA application_id` of the file ("PIDM").
    static constexpr int kApplicationId = 0x5049444D;

    /// Opens the gradebook at `path`, making it (with its schema) where the
    /// file is missing or empty. Refuses a file that is not SQLite, a
    /// database that is not a gradebook, and one of a later schema.
    static GradebookOpen Open(const QString& path);

    Gradebook(const Gradebook&) = delete;
    Gradebook& operator=(const Gradebook&) = delete;
    ~Gradebook();

    /// Records `answers`, graded against `challenge` (by its title and
    /// digest), each answer whole in one transaction: its student, file,
    /// content digest, the file's time and the grading's, and each figure
    /// and verdict. An answer already there (the same file with the same
    /// content) is left as it is. `recorded`, where given, is told the index
    /// of each answer once it is kept. Returns the error, or empty.
    std::string Record(const Challenge& challenge, const std::vector<ClassAnswer>& answers,
                       const std::function<void(std::size_t)>& recorded = nullptr);

    /// Every student against every challenge, as CSV (RFC 4180, CRLF): a row
    /// a student (an answer without a name counts under its file), and for
    /// each challenge (by title, then digest) whether the student passed it
    /// and the best attempt's figures. The best attempt is a passed one
    /// before one that did not pass, then the one that met more goals, then
    /// the latest graded. Empty, with `error` set, where it cannot be read.
    std::string ExportCsv(std::string& error) const;

    /// The answers kept, over every challenge.
    [[nodiscard]] int Attempts() const;

private:
    explicit Gradebook(QString connection);
    std::string RecordOne(int challengeId, const ClassAnswer& answer, const QString& gradedAt);
    QString connection_;
};

}  // namespace pidmodel
