// Lessons: pages that each set up an experiment, ask the student to predict
// what it will show, run it, and explain the outcome with the figures the
// run measured. The right answer to a prediction is never in the file: it
// is computed from the run.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/tune.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// The ending the desktop knows lesson files by (the MIME type
/// application/x-pid-lesson+json); any other name opens as well.
inline constexpr const char* kLessonSuffix = ".pidlesson.json";

/// The relative tolerance of "about the same" and of a number's prediction
/// where the file gives none: 10 %.
inline constexpr double kDefaultLessonTolerance = 0.1;

/// The three answers of a comparison, in the order lower, the same, higher.
enum class Comparison { Lower, Same, Higher };
inline constexpr std::array<const char*, 3> kComparisonWords = {"lower", "about the same",
                                                                "higher"};

/// One figure of a page: its key (`--metrics`, `--margins`, or for a search
/// page `feasible`, `total`, `best.KEY`), of this page or an earlier one.
struct FigureRef {
    std::size_t page = 0;  ///< index in `Lesson::pages`
    std::string key;
};

/// One answer of a choice: the figure lies in [from, to), either end open.
struct ChoiceRange {
    std::string label;
    std::optional<double> from;
    std::optional<double> to;
    [[nodiscard]] bool Holds(double value) const;
};

/// What the student predicts before the run.
struct Prediction {
    enum class Kind {
        Choice,   ///< which of `ranges` holds the figure
        Compare,  ///< the figure against `than`'s: `labels` in `Comparison`'s order
        Number,   ///< the figure itself, in `unit`, right within `tolerance` of it
    };
    Kind kind = Kind::Choice;
    std::string question;
    FigureRef figure;
    std::vector<ChoiceRange> ranges;
    std::optional<FigureRef> than;
    std::array<std::string, 3> labels{kComparisonWords[0], kComparisonWords[1],
                                      kComparisonWords[2]};
    std::string unit;
    double tolerance = kDefaultLessonTolerance;  ///< relative
};

/// What a page's text asserts, which the run must confirm: a comparison
/// with an earlier page, a range the figure lies in, or that it is undefined.
struct Claim {
    FigureRef figure;
    std::optional<FigureRef> than;
    Comparison is = Comparison::Same;
    double tolerance = kDefaultLessonTolerance;
    std::optional<ChoiceRange> range;
    bool undefined = false;
};

/// A stretch of a page's text: words as written, or a figure to quote.
struct TextPiece {
    std::string words;
    std::optional<FigureRef> figure;
};

/// A page's text or explanation: Markdown in which `{KEY}` quotes a figure
/// of the page and `{PAGE:KEY}` one of an earlier page; `{{` and `}}` are
/// braces as such.
struct LessonText {
    std::vector<TextPiece> pieces;
};

struct LessonPage {
    std::string id;  ///< how other pages name it; its position ("3") where the file gives none
    std::string title;
    LessonText text;
    Scenario scenario;
    double seconds = 10.0;  ///< how long the run lasts, s of model time
    /// A search page runs the tuner's search over the setup with these
    /// goals instead of a run; its figures are feasible, total and best.KEY.
    std::optional<TuneSettings> search;
    std::optional<Prediction> prediction;
    LessonText explanation;
    std::vector<Claim> claims;
    /// A try-it task: goals graded as a challenge is, on the page's setup.
    std::optional<Challenge> tryIt;
};

struct Lesson {
    std::string title;
    std::string summary;
    std::vector<LessonPage> pages;
    QString folder;  ///< where its images and scenario files lie
};

/// Whether `key` is a figure a run page may name: a `--metrics` key (the
/// step's figures, `growing`, the disturbance figures) or a `--margins` key.
bool IsRunFigure(const std::string& key);
/// Whether `key` is a figure a search page may name: `feasible`, `total`,
/// `best.Kp`, `best.Ki`, `best.Kd` and `best.KEY` for each search key.
bool IsSearchFigure(const std::string& key);

/// A lesson, or why it could not be read.
struct LessonRead {
    std::optional<Lesson> lesson;
    QString error;  ///< "FILE:LINE:COLUMN: ..." or "FILE: PATH: ...", when there is no lesson
};

/// Reads lesson JSON text as strictly as a scenario: every key is known,
/// every figure, page and placeholder it names exists, and a scenario file a
/// page names lies in `folder` (a plain name, links resolved within it) and
/// reads. With an empty `folder`, the names of scenario files are checked
/// but nothing is read: those pages' scenarios stay empty.
LessonRead ReadLesson(const QByteArray& json, const QString& fileName, const QString& folder);
/// Reads the lesson file at `path`, a regular file within a scenario file's
/// budget; its folder is the file's.
LessonRead ReadLessonFile(const QString& path);
/// The lesson at `path` as a list of lessons shows it: read as
/// `ReadLessonFile` reads it, but no page's scenario file is opened, so the
/// pages that name one have an empty scenario. For titles and counts only.
LessonRead ReadLessonOutline(const QString& path);

}  // namespace pidmodel
