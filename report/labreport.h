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

#include "activity/activity.h"
#include "core/session.h"
#include "core/stepmetrics.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "teaching/lessonprogress.h"

namespace pidmodel {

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

/// What a report of `activity`, run in `session`, holds: the run's step
/// (and, for a disturbance experiment, `disturbance`) figures, and for a
/// challenge each goal as the challenge's own experiment graded it (else as
/// the run's step meets it). `lesson` is the lesson's pages done, for a
/// lesson. The window's "Save Report…" and `--report` both make it here.
LabReport ActivityReport(const Session& session, const ActivityRecord& activity,
                         const std::optional<StepMetrics>& step,
                         const std::optional<DisturbanceMetrics>& disturbance = std::nullopt,
                         std::optional<LessonRecord> lesson = std::nullopt);

/// The report as one HTML document. Each figure's cell carries its key and
/// its exact value (`data-key`, `data-value`) for programs that read it.
QString ReportHtml(const LabReport& report);

}  // namespace pidmodel
