/*
 * Runs a challenge's experiment with a given design, grades the outcome and puts the report into
 * words. AnswerOf takes the design from a saved scenario and ChallengeExperiment lays it over the
 * challenge's own setup. CheckChallenge then runs the result in a session of its own and passes it
 * to GradeRun, while RunChallenge runs it in the caller's session. GradeRun needs that session as
 * the run left it, because it takes the loop's poles, the voltage limit and the DC voltage from
 * its simulation. The text functions only read the finished report.
 */
#include "teaching/challenge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/continuedrest.h"
#include "core/numbertext.h"

#include "analysis/poles.h"
#include "scenario/run.h"

namespace pidmodel {
namespace {

// A model time as a person reads it: to the microsecond, no trailing zeros.
std::string ReadableTime(double seconds)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", seconds);
    std::string text = buffer;
    // The zeros go first and a bare point after them: 2.500000 becomes 2.5, and 10.000000 becomes
    // "10." and then 10. The point stops the stripping, so the zero of 10 is kept.
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text + " s";
}

// The model time the longest run reaches, s, when no event changes the
// integration time its setup gives; nothing otherwise.
std::optional<double> Reach(const Scenario& scenario)
{
    // One product of ticks and step holds only while the step stays the same, so an event that
    // sets the integration time leaves the reach unknown.
    for (const ScenarioEvent& event : scenario.events) {
        if (event.change.motor && event.change.motor->IntegrationTime) {
            return std::nullopt;
        }
    }
    Simulation simulation;
    simulation.SetMarkerLabels(false);
    // The setup is applied to a fresh simulation so that a setup without an integration time gives
    // the simulation's default.
    ApplyChange(simulation, scenario.setup);
    const double step = simulation.State().IntegrationTime;
    // With a step of 0 time never advances, so there is no reach to give.
    if (!(step > 0.0)) {
        return std::nullopt;
    }
    return double(kMostRunTicks) * step;
}

}  // namespace

// GradeRun fills `unlimitedDcVoltage` only when the voltage limit is off, so with the limit on
// this is false. A peak exactly at the DC voltage is not above it.
bool ChallengeReport::AboveDcVoltage() const
{
    return metrics && unlimitedDcVoltage && metrics->peakVoltage > *unlimitedDcVoltage;
}

// Meeting the listed goals is not enough: a fault, an early miss or a loop not shown to be stable
// each spoils the pass. std::all_of is true for an empty list, so the goals alone could not carry
// the result.
bool ChallengeReport::AllMet() const
{
    return Graded() && !fault && !missed && stable &&
           std::all_of(goals.begin(), goals.end(), [](const GoalResult& goal) { return goal.met; });
}

ChallengeVerdict ChallengeReport::Verdict() const
{
    // Graded() is asked first because AllMet() is false for an ungraded report too and would make
    // it look failed.
    return !Graded()  ? ChallengeVerdict::NotGraded
           : AllMet() ? ChallengeVerdict::Passed
                      : ChallengeVerdict::NotPassed;
}

// Each gain falls back from the saved file to the challenge's setup and then to the start value.
// With no integral gain saved and 5 in the challenge the answer has 5; with none in either it has
// 0, and only the proportional gain starts at kStartProportionalGain.
ChallengeAnswer AnswerOf(const Scenario& challenge, const Scenario& saved)
{
    ChallengeAnswer answer;
    for (int i = 0; i < 3; ++i) {
        answer.gains[i] = saved.setup.gains[i].value_or(challenge.setup.gains[i].value_or(
            i == static_cast<int>(Gain::Proportional) ? kStartProportionalGain : 0.0));
    }
    if (challenge.challenge && challenge.challenge->allows == ChallengeAllows::GainsAndLoop) {
        answer.loop = saved.setup.loop;
    }
    return answer;
}

// Starts from a copy of the challenge, so motor, setpoint, events and the rest stay the
// challenge's own whatever the answer came from. Gains beyond the bounds are clamped, not refused.
Scenario ChallengeExperiment(const Scenario& challenge, const ChallengeAnswer& answer)
{
    Scenario experiment = challenge;
    for (int i = 0; i < 3; ++i) {
        experiment.setup.gains[i] = std::clamp(answer.gains[i], kLowestGain, kHighestGain);
    }
    const bool loopAllowed =
        challenge.challenge && challenge.challenge->allows == ChallengeAllows::GainsAndLoop;
    // The permission is tested again here because an answer need not come from AnswerOf. The
    // answer's loop replaces the challenge's whole loop change and is not merged with it; an
    // answer without one leaves the challenge's in force.
    if (loopAllowed && answer.loop) {
        experiment.setup.loop = answer.loop;
    }
    return experiment;
}

// The results follow the goals that JudgedGoals returns, which need not be the list passed in. A
// figure that is undefined stays in the result as an empty value.
std::vector<GoalResult> Grade(std::span<const Goal> goals,
                              const std::optional<StepMetrics>& metrics)
{
    std::vector<GoalResult> results;
    for (const Goal& goal : JudgedGoals(goals, metrics)) {
        const auto value = MetricValue(metrics, goal.key);
        results.push_back({goal, value, Meets(goal, value)});
    }
    return results;
}

// `worthJudging` sees the report once its goals are graded and before the poles are computed; if
// it returns false the report stays not stable and so cannot pass. An empty function means every
// run without a fault is judged.
ChallengeReport CheckChallenge(const Scenario& challenge, const ChallengeAnswer& answer,
                               const std::function<bool(const ChallengeReport&)>& worthJudging,
                               bool stopWhenMissed)
{
    const Scenario experiment = ChallengeExperiment(challenge, answer);
    const double seconds = ChallengeSeconds(challenge);
    // A run known to fall short is turned down before any ticks are spent on it.
    if (auto unreached = UnreachedLength(experiment, seconds)) {
        ChallengeReport report;
        report.notGraded = std::move(*unreached);
        return report;
    }
    Session session(Session::Keeping::Bare);
    std::optional<GoalMissWatch> watch;
    if (stopWhenMissed && challenge.challenge) {
        watch.emplace(challenge.challenge->goals);
    }
    // A search asks whether a design's response stays at rest only where its
    // figures, taken as if it did, meet the goals.
    const RestCheck rest = stopWhenMissed ? RestCheck::Assumed : RestCheck::Continued;
    // The run gets a plain pointer to `watch`, which therefore has to live in this method until
    // the run is over.
    RunResult run = RunScenarioIn(session, experiment, {std::nullopt, seconds}, nullptr, true,
                                  watch ? &*watch : nullptr, rest);
    return GradeRun(challenge, answer, session, std::move(run), worthJudging, rest);
}

// Uses the same experiment and length as CheckChallenge but no watch, and leaves the run in the
// caller's session. UnreachedLength is not asked here.
RunResult RunChallenge(Session& session, const Scenario& challenge, const ChallengeAnswer& answer)
{
    return RunScenarioIn(session, ChallengeExperiment(challenge, answer),
                         {std::nullopt, ChallengeSeconds(challenge)}, nullptr);
}

double ChallengeSeconds(const Scenario& challenge)
{
    return challenge.challenge ? challenge.challenge->seconds : 10.0;
}

// An unknown reach raises no objection here; a run that then falls short is caught by
// `timeStalled` in GradeRun. A reach equal to the length is enough.
std::optional<std::string> UnreachedLength(const Scenario& experiment, double seconds)
{
    if (const auto reach = Reach(experiment); reach && *reach < seconds) {
        return "at its integration time, the " + std::to_string(kMostRunTicks) +
               " ticks a run takes at most reach only " + ReadableTime(*reach) + " of the " +
               ReadableTime(seconds) +
               " the challenge runs: the experiment cannot be measured in full";
    }
    return std::nullopt;
}

ChallengeReport GradeRun(const Scenario& challenge, const ChallengeAnswer& answer,
                         const Session& session, RunResult run,
                         const std::function<bool(const ChallengeReport&)>& worthJudging,
                         RestCheck rest)
{
    const double seconds = ChallengeSeconds(challenge);
    ChallengeReport report;
    report.missed = run.missed;
    // An early miss settles the verdict, so no figures or goals are filled in.
    if (report.missed) {
        return report;
    }
    report.fault = std::move(run.fault);
    report.metrics = run.metrics;
    report.disturbance = run.disturbance;
    if (run.timeStalled) {
        report.notGraded = "model time reached only " + ReadableTime(run.time) + " of the " +
                           ReadableTime(seconds) + " the challenge runs, after " +
                           std::to_string(run.ticks) +
                           " ticks: the experiment was not measured in full";
        return report;
    }
    // Without a challenge there are no goals, and the report carries only the fault and the
    // measurements.
    if (!challenge.challenge) {
        return report;
    }
    report.goals = Grade(challenge.challenge->goals, run.metrics);
    // The poles are computed only for a run without a fault that the caller finds worth it.
    // Otherwise `stable` is false, which then means "not judged" as much as "unstable".
    const bool worth = !report.fault && (!worthJudging || worthJudging(report));
    const auto poles = worth ? LoopPoles(session.simulation()) : std::nullopt;
    report.stable = worth && Stable(poles);
    // Figures taken as if at rest knew nothing of the loop's poles.
    if (rest == RestCheck::Assumed && poles && StabilityOf(*poles) == Stability::Unstable &&
        report.metrics && !report.metrics->growing) {
        // The goals were graded above from figures that assumed rest, so once the poles deny it
        // the figures are marked and the goals graded again.
        MarkGrowing(*report.metrics);
        report.goals = Grade(challenge.challenge->goals, report.metrics);
    }
    if (report.stable && rest == RestCheck::Assumed && report.metrics &&
        report.metrics->restWithin) {
        const auto [lowest, highest] = *report.metrics->restWithin;
        // Asks whether the response really stays within the band that the assumed rest gave.
        if (!LoopRest(session.simulation(), poles).Stays(lowest, highest)) {
            // Not at rest after all: the figures are taken again as the whole run gives them.
            ChallengeReport exact = CheckChallenge(challenge, answer);
            // Lets the caller tell this report from one whose first figures held. The call above
            // must not assume rest itself, or this branch could be entered again.
            exact.restDenied = true;
            return exact;
        }
    }
    if (!session.simulation().Options().voltageLimit) {
        report.unlimitedDcVoltage = session.simulation().State().DcVoltage;
    }
    report.motorHidden = challenge.challenge->hideMotor;
    if (report.fault) {
        // Figures measured before a fault stay in the report for display, but none of them may
        // count as met.
        for (GoalResult& goal : report.goals) {
            goal.met = false;
        }
    }
    return report;
}

// Gives the fewest digits, from four up, at which the printed number stands on the same side of
// the limit as the value. For 0.050001 against 0.05, four digits print 0.05, which would look
// exactly at the limit, so five are used and 0.050001 is shown. If sixteen digits do not do, the
// exact text is given.
std::string ValueBesideLimit(double value, double limit)
{
    const auto text = [](double number, int digits) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, number);
        return std::string(buffer);
    };
    for (int digits = 4; digits < 17; ++digits) {
        const std::string shown = text(value, digits);
        const double read = std::strtod(shown.c_str(), nullptr);
        if ((read <= limit) == (value <= limit) && (read == limit) == (value == limit)) {
            return shown;
        }
    }
    return ExactText(value);
}

std::string ImpliedGoalText(const GoalResult& goal)
{
    char limit[64];
    std::snprintf(limit, sizeof limit, "%.4g", goal.goal.limit);
    // Streamed, not summed: GCC 12 warns falsely on `"-" + std::string` at -O3.
    std::ostringstream text;
    text << "reaches the target: error ";
    if (goal.value) {
        // The limit applies to the magnitude, so the sign is printed apart and the digits are
        // chosen for the absolute value.
        text << (*goal.value < 0.0 ? "-" : "")
             << ValueBesideLimit(std::abs(*goal.value), goal.goal.limit) << " rad";
    } else {
        text << "undefined (not at rest)";
    }
    text << ", limit " << limit << " rad (implied by the task) \u2014 "
         << (goal.met ? "met" : "not met");
    return text.str();
}

std::string UnshownMisses(const ChallengeReport& report)
{
    std::vector<std::string> misses;
    // Only the first reason that fits is named: a growing swing already explains a missing final
    // value, and a fault explains both.
    if (report.fault) {
        misses.emplace_back("a fault stopped the run");
    } else if (report.metrics && report.metrics->growing) {
        misses.emplace_back("the swing grows");
    } else if (report.metrics && !report.metrics->finalValue) {
        misses.emplace_back("not at rest");
    }
    // After a fault or an early miss the loop was never judged, so a false `stable` says nothing
    // there. This remark can join one from above, as in "the swing grows; the loop is not
    // asymptotically stable".
    if (!report.fault && report.Graded() && !report.stable && !report.missed) {
        misses.emplace_back("the loop is not asymptotically stable");
    }
    if (misses.empty()) {
        return {};
    }
    std::string text = "Missed beyond the regions: " + misses.front();
    for (std::size_t i = 1; i < misses.size(); ++i) {
        text += "; " + misses[i];
    }
    return text + ".";
}

std::vector<std::string> ReportRemarks(const ChallengeReport& report)
{
    std::vector<std::string> remarks;
    if (report.AboveDcVoltage()) {
        std::ostringstream line;
        // Against a limit of 0 any positive peak keeps its side at once, so this is simply four
        // digits: 24.1234 is shown as 24.12.
        line << "peak voltage " << ValueBesideLimit(report.metrics->peakVoltage, 0.0)
             << " V, above the motor's DC voltage";
        // When the challenge hides its motor, the remark must not give away the DC voltage.
        if (!report.motorHidden) {
            line << " of " << ExactText(*report.unlimitedDcVoltage) << " V";
        }
        line << ": in feedback control the model applies any voltage, which the motor as built "
                "could not";
        remarks.push_back(line.str());
    }
    if (report.metrics && report.metrics->growing) {
        remarks.emplace_back(
            "unstable: the swing grows, so its overshoot and settling time mean nothing");
    }
    // A fault leaves `stable` false without any look at the poles, so the remark is held back
    // then.
    if (report.Graded() && !report.fault && !report.stable) {
        remarks.emplace_back(
            "asymptotically stable: no, the linear loop at the end has a pole on or outside the "
            "unit circle (implied by the task) \u2014 not met");
    }
    if (report.fault) {
        std::string stopped = "The experiment stopped: ";
        stopped += report.fault->what();
        remarks.push_back(std::move(stopped));
    }
    return remarks;
}

std::string ReportText(const ChallengeReport& report)
{
    if (!report.Graded()) {
        return "Not graded: " + report.notGraded + ".\n";
    }
    std::ostringstream text;
    int met = 0;
    for (const GoalResult& goal : report.goals) {
        // Goals implied by the task have a sentence of their own but count in `met` and in the
        // total like the others.
        if (goal.goal.implied) {
            text << ImpliedGoalText(goal) << '\n';
            met += goal.met;
            continue;
        }
        text << goal.goal.key << ": ";
        if (goal.value) {
            // The steady-state error is limited in magnitude: its sign is shown, its
            // size compared.
            const double compared = std::abs(*goal.value);
            const std::string shown = ValueBesideLimit(compared, goal.goal.limit);
            text << (*goal.value < 0.0 ? "-" : "") << shown;
        } else {
            text << "undefined";
        }
        text << " (" << (goal.goal.atLeast ? "at least " : "limit ") << ExactText(goal.goal.limit)
             << ") " << (goal.met ? "met" : "NOT met") << '\n';
        met += goal.met;
    }
    for (const std::string& remark : ReportRemarks(report)) {
        text << remark << '\n';
    }
    // AllMet() asks for more than the goals, so with three goals met and an unstable loop the last
    // line is "3 of 3 goals met." and the remark above it gives the reason for the failure.
    if (report.AllMet()) {
        text << "All " << report.goals.size() << " goals met.\n";
    } else {
        text << met << " of " << report.goals.size() << " goals met.\n";
    }
    return text.str();
}

}  // namespace pidmodel
