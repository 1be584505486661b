// The activity open in the window: a scenario, a challenge, or a lesson and
// its pages. It owns what was opened, the goals in force and the challenge's
// verdict, and the runs kept to compare belong to it: opening another file
// or lesson starts a new activity, clear of what the last one left on the
// trend. The windows show it and send the student's requests to it, as the
// controls send their edits to the live session.
#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "core/goal.h"
#include "scenario/scenario.h"
#include "teaching/challenge.h"
#include "teaching/lessonprogress.h"

namespace pidmodel {

class LiveSession;

/// What an activity is.
enum class ActivityKind {
    None,       ///< nothing opened since start-up
    Scenario,   ///< a scenario file, played from its start
    Challenge,  ///< a scenario file with a challenge: played and graded
    Lesson      ///< a lesson, whose pages play in turn
};

/// An activity as a value: what a report of it reads.
struct ActivityRecord {
    ActivityKind kind = ActivityKind::None;
    QString source;                        ///< the file (or lesson) opened, named in reports
    QString lessonKey;                     ///< the lesson's progress key, for a lesson
    std::optional<Scenario> scenario;      ///< as read (a lesson's: its page's), to play again
    std::optional<ChallengeReport> check;  ///< the verdict of the challenge's own experiment
    ChallengeAnswer answer;                ///< the gains (and options) the verdict is of
    std::vector<Goal> tunedGoals;          ///< the Tune tab's design applied last
    QString gainsNote;                     ///< where the gains came from, where that needs saying

    /// The challenge the scenario holds, else null.
    [[nodiscard]] const Challenge* challenge() const;
    /// The challenge hides the motor's characteristics.
    [[nodiscard]] bool MotorHidden() const;
    /// The goals drawn and graded: a challenge's, else those of the Tune
    /// tab's design applied last.
    [[nodiscard]] const std::vector<Goal>& GoalsInForce() const;
};

class Activity : public QObject {
    Q_OBJECT

public:
    /// The activities played on `live`.
    explicit Activity(LiveSession& live, QObject* parent = nullptr);

    [[nodiscard]] const ActivityRecord& record() const { return record_; }

    /// A scenario file read from `source`: a new activity, played from its
    /// start. A challenge keeps the gains the student has where the file
    /// sets none, and is graded.
    void Open(const Scenario& scenario, const QString& source);
    /// A lesson page's setup, within the lesson known by `key` and titled
    /// `title`: a new activity unless that lesson is the one open. The clock
    /// runs, for `seconds` of model time (`pagePlaying`).
    void PlayLessonPage(const Scenario& scenario, const QString& key, const QString& title,
                        double seconds);
    /// Plays what was opened last again from its start, within the same
    /// activity; false when nothing is open.
    bool Restart();
    /// The open challenge's experiment from its start with the gains (and
    /// the options the challenge allows) the session has now, graded as
    /// `--check` grades it; false when no challenge is open.
    bool RunChallengeWithCurrentGains();
    /// The Tune tab's design was applied: its goals are in force where no
    /// challenge sets them.
    void SetTunedGoals(std::vector<Goal> goals);

signals:
    /// The activity's scenario is about to play from its start: the record
    /// holds it, its challenge ungraded.
    void playing();
    /// The goals in force, or the verdict, changed.
    void goalsChanged();
    /// A lesson's page plays, for `seconds` of model time (s).
    void pagePlaying(double seconds);

private:
    // Clears what the last activity left: its kept runs and its goals.
    void Begin(ActivityKind kind, const QString& source);
    void Play(const Scenario& scenario);
    void PlayChallenge(const ChallengeAnswer& answer);

    LiveSession& live_;
    ActivityRecord record_;
};

}  // namespace pidmodel
