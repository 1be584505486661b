/*
 * Grades a set of controller gains by running a challenge's own experiment with them and measuring
 * each goal. AnswerOf picks what a saved scenario contributes, CheckChallenge puts that into a
 * copy of the challenge and runs it, and ReportText prints the outcome. A fault in the run travels
 * in the report and leaves every goal unmet.
 */
#include "scenario/challenge.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "scenario/run.h"

namespace pidmodel {

// With no goals this is true unless a fault is set, since all_of holds on an empty list.
bool ChallengeReport::AllMet() const
{
    return !fault &&
           std::all_of(goals.begin(), goals.end(), [](const GoalResult& goal) { return goal.met; });
}

ChallengeAnswer AnswerOf(const Scenario& challenge, const Scenario& saved)
{
    ChallengeAnswer answer;
    for (int i = 0; i < 3; ++i) {
        // A gain the saved file leaves out falls back to the challenge's, then to 20 for the
        // proportional gain and 0 for the other two.
        answer.gains[i] = saved.setup.gains[i].value_or(
            challenge.setup.gains[i].value_or(i == static_cast<int>(Gain::Proportional) ? 20 : 0));
    }
    if (challenge.challenge && challenge.challenge->allows == ChallengeAllows::GainsAndLoop) {
        answer.loop = saved.setup.loop;
    }
    return answer;
}

ChallengeReport CheckChallenge(const Scenario& challenge, const ChallengeAnswer& answer)
{
    Scenario experiment = challenge;
    for (int i = 0; i < 3; ++i) {
        // A gain out of range is graded at the nearer bound, not refused.
        experiment.setup.gains[i] = std::clamp(answer.gains[i], kLowestGain, kHighestGain);
    }
    const bool loopAllowed =
        challenge.challenge && challenge.challenge->allows == ChallengeAllows::GainsAndLoop;
    if (loopAllowed && answer.loop) {
        experiment.setup.loop = answer.loop;
    }
    const double seconds = challenge.challenge ? challenge.challenge->seconds : 10.0;
    std::ostringstream csv;
    RunResult run = RunScenario(experiment, {std::nullopt, seconds}, csv);
    ChallengeReport report;
    report.fault = std::move(run.fault);
    if (!challenge.challenge) {
        return report;
    }
    for (const auto& [key, limit] : challenge.challenge->goals) {
        GoalResult goal{key, limit, MetricValue(run.metrics, key), false};
        goal.met = !report.fault && goal.value && std::abs(*goal.value) <= limit;
        report.goals.push_back(goal);
    }
    return report;
}

std::string ReportText(const ChallengeReport& report)
{
    std::ostringstream text;
    int met = 0;
    for (const GoalResult& goal : report.goals) {
        text << goal.key << ": ";
        if (goal.value) {
            text << *goal.value;
        } else {
            text << "undefined";
        }
        text << " (limit " << goal.limit << ") " << (goal.met ? "met" : "NOT met") << '\n';
        // A met goal adds 1, an unmet one 0.
        met += goal.met;
    }
    if (report.fault) {
        text << "The experiment stopped: " << report.fault->what() << '\n';
    }
    if (report.AllMet()) {
        text << "All " << report.goals.size() << " goals met.\n";
    } else {
        text << met << " of " << report.goals.size() << " goals met.\n";
    }
    return text.str();
}

}  // namespace pidmodel
