// The lab report: one self-contained HTML page a student can hand in, with
// the setup, the trend as inline SVG, the latest step's figures and their
// definitions, the poles and margins, the kept runs and, for a challenge,
// each goal with its verdict.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/stepmetrics.h"
#include "scenario/challenge.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// One page of a lesson as the student did it.
struct LessonPageRecord {
    std::string page;        ///< its title
    std::string question;    ///< the prediction asked, or empty
    std::string prediction;  ///< what the student predicted ("I don't know" too)
    std::string measured;    ///< the figure the run measured, with its unit
    std::string verdict;     ///< "right", "not right", or empty with nothing predicted
};

/// The lesson open in the window, with the pages the student has done.
struct LessonRecord {
    std::string title;
    std::vector<LessonPageRecord> pages;
};

struct LabReport {
    const Session* session = nullptr;  ///< the run: its setup, recording and ghosts
    std::optional<StepMetrics> step;   ///< the latest step's figures, if any
    /// For a disturbance experiment that reached its moment: what the loop did.
    std::optional<DisturbanceMetrics> disturbance;
    std::optional<Challenge> challenge;
    std::vector<GoalResult> goals;       ///< the challenge's goals, measured
    std::string notGraded;               ///< why the challenge was not graded, if it was not
    QString source;                      ///< the scenario file's name, or empty
    QString gainsNote;                   ///< where the gains came from, where that needs saying
    std::optional<LessonRecord> lesson;  ///< the lesson open in the window, if any
    QDateTime made = QDateTime::currentDateTime();
    QFont font;  ///< for the chart's text
};

/// The report as one HTML document. Each figure's cell carries its key and
/// its exact value (`data-key`, `data-value`) for programs that read it.
QString ReportHtml(const LabReport& report);

}  // namespace pidmodel
