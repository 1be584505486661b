/*
 * Keeps the record of what is open and starts it on the live session. A new file or lesson first
 * resets the record and the ghosts; then the scenario is stored and played, directly or, with a
 * challenge, as an experiment built from the gains and graded. Listeners hear `playing` before the
 * session is reopened and `goalsChanged` once the record is complete.
 */
#include "activity/activity.h"

#include "activity/livesession.h"

namespace pidmodel {

const Challenge* ActivityRecord::challenge() const
{
    // The pointer leads into this record's own scenario, so it must not be held across an opening
    // that replaces it.
    return scenario && scenario->challenge ? &*scenario->challenge : nullptr;
}

bool ActivityRecord::MotorHidden() const
{
    return challenge() != nullptr && challenge()->hideMotor;
}

const std::vector<Goal>& ActivityRecord::GoalsInForce() const
{
    return challenge() != nullptr ? challenge()->goals : tunedGoals;
}

Activity::Activity(LiveSession& live, QObject* parent) : QObject(parent), live_(live) {}

void Activity::Begin(ActivityKind kind, const QString& source)
{
    record_ = ActivityRecord{};
    record_.kind = kind;
    record_.source = source;
    // `ClearGhosts` signals even on an empty shelf, so the test spares listeners a needless
    // `ghostsChanged`.
    if (!live_.ghosts().All().empty()) {
        live_.ClearGhosts();
    }
}

void Activity::Open(const Scenario& scenario, const QString& source)
{
    Begin(scenario.challenge ? ActivityKind::Challenge : ActivityKind::Scenario, source);
    Play(scenario);
}

void Activity::PlayLessonPage(const Scenario& scenario, const QString& key, const QString& title,
                              double seconds)
{
    // Pages under the same key skip `Begin`, so ghosts and tuned goals carry over from page to
    // page.
    if (record_.kind != ActivityKind::Lesson || record_.lessonKey != key) {
        Begin(ActivityKind::Lesson, title);
        record_.lessonKey = key;
    }
    Play(scenario);
    live_.SetPaused(false);
    emit pagePlaying(seconds);
}

bool Activity::Restart()
{
    if (!record_.scenario) {
        return false;
    }
    // `Play` overwrites `record_.scenario`, so it gets a copy and not a reference into that field.
    Play(Scenario(*record_.scenario));
    return true;
}

void Activity::Play(const Scenario& scenario)
{
    record_.scenario = scenario;
    // Dropped before `playing`, or listeners would see the last verdict beside the new scenario.
    record_.check.reset();
    emit playing();
    if (!scenario.challenge) {
        live_.Open(scenario.start, scenario.setup, scenario.events, scenario.disturbance);
        emit goalsChanged();
        return;
    }
    // The student's gains stay where the challenge sets none: a retry goes
    // on from the design at hand.
    const Scenario current = ScenarioOf(live_.simulation());
    ChallengeAnswer answer;
    // The scenario's gain wins, then the session's, then 0; the cast drops a fraction, so 12.7
    // becomes 12.
    for (std::size_t i = 0; i < answer.gains.size(); ++i) {
        // Both lie within the bars' whole 0 to 50.
        answer.gains[i] =
            static_cast<int>(scenario.setup.gains[i].value_or(current.setup.gains[i].value_or(0)));
    }
    PlayChallenge(answer);
}

bool Activity::RunChallengeWithCurrentGains()
{
    if (record_.challenge() == nullptr) {
        return false;
    }
    PlayChallenge(AnswerOf(*record_.scenario, ScenarioOf(live_.simulation())));
    return true;
}

void Activity::PlayChallenge(const ChallengeAnswer& answer)
{
    const Scenario experiment = ChallengeExperiment(*record_.scenario, answer);
    live_.Open(experiment.start, experiment.setup, experiment.events, experiment.disturbance);
    // Graded from the scenario and the answer, not from the live run, so the verdict is there
    // before the clock moves.
    record_.check = CheckChallenge(*record_.scenario, answer);
    record_.answer = answer;
    emit goalsChanged();
}

void Activity::SetTunedGoals(std::vector<Goal> goals)
{
    record_.tunedGoals = std::move(goals);
    emit goalsChanged();
}

}  // namespace pidmodel
