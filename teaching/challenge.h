// Grading a challenge: its experiment run with the student's gains, each goal
// measured against its limit.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/session.h"
#include "core/stepmetrics.h"
#include "scenario/run.h"
#include "scenario/scenario.h"

namespace pidmodel {

struct GoalResult {
    Goal goal;
    std::optional<double> value;  ///< measured; none when undefined (no rise, not settled)
    bool met = false;
};

/// Each goal `goals` imply (`JudgedGoals`) with the figure `metrics` gives it
/// and its verdict.
std::vector<GoalResult> Grade(std::span<const Goal> goals,
                              const std::optional<StepMetrics>& metrics);

/// What a challenge's run came to.
enum class ChallengeVerdict {
    Passed,     ///< graded, and every goal met by a loop that holds its position
    NotPassed,  ///< graded, and not passed
    NotGraded   ///< the run did not reach the challenge's length
};

struct ChallengeReport {
    std::vector<GoalResult> goals;
    std::optional<StepMetrics> metrics;  ///< the latest step's figures, as the goals read them
    std::optional<DisturbanceMetrics> disturbance;  ///< for a disturbance experiment
    std::optional<ArithmeticFault> fault;           ///< the experiment stopped with it
    /// The linear loop at the run's end (its setup and setpoint) is
    /// asymptotically stable: a design that holds no position passes no task.
    bool stable = false;
    /// The motor's DC voltage (V) where the loop sets no voltage limit, so
    /// that the model applies any voltage the controller asks for.
    std::optional<double> unlimitedDcVoltage;
    bool motorHidden = false;  ///< the challenge hides the motor: its voltage is not shown
    /// Whether the step asked for more than that voltage.
    [[nodiscard]] bool AboveDcVoltage() const;
    /// Why the experiment was not graded: its model time did not reach the
    /// challenge's length (an integration time of 0 or one so small that the
    /// run's tick bound came first). Empty when it was graded.
    std::string notGraded;
    /// A search's design whose figures were taken as if it stayed at rest
    /// (`RestCheck::Assumed`) does not, continued: it meets no task.
    bool restDenied = false;
    [[nodiscard]] bool Graded() const { return notGraded.empty(); }
    /// The run stopped early, where a goal could no longer be met (see
    /// `CheckChallenge`): it has no figures, and the task is not passed.
    bool missed = false;
    [[nodiscard]] bool AllMet() const;
    [[nodiscard]] ChallengeVerdict Verdict() const;
};

/// What the student hands in: gains, and loop options where the challenge allows them.
struct ChallengeAnswer {
    std::array<int, 3> gains{};
    std::optional<LoopChange> loop;
};

/// The answer a saved setup gives: its gains (the challenge's where it names
/// none) and, where the challenge allows them, its loop options.
ChallengeAnswer AnswerOf(const Scenario& challenge, const Scenario& saved);

/// `challenge`'s scenario with the answer's gains (0 to 50) and, where the
/// challenge allows them, its loop options: the experiment `CheckChallenge` runs.
Scenario ChallengeExperiment(const Scenario& challenge, const ChallengeAnswer& answer);

/// Runs `challenge`'s scenario with the answer's gains (and loop options, if
/// allowed) for the challenge's seconds and measures its latest step; a goal
/// is met when its figure is defined and at most the limit (the steady-state
/// error in magnitude). The goals include the one they imply, and the task
/// is passed only where the linear loop at the run's end is asymptotically
/// stable as well. With `worthJudging`, that stability is judged only where
/// it says so of the graded run (a search needs it only for a design that
/// meets its goals); elsewhere `stable` is left false, unjudged. With
/// `stopWhenMissed` the run stops where its goals can no longer all be met
/// (`GoalMissWatch`), for a search that needs no figures of such a design.
ChallengeReport CheckChallenge(
    const Scenario& challenge, const ChallengeAnswer& answer,
    const std::function<bool(const ChallengeReport&)>& worthJudging = nullptr,
    bool stopWhenMissed = false);

/// How long a challenge's experiment runs (s).
double ChallengeSeconds(const Scenario& challenge);

/// The challenge's experiment with `answer` run in `session` for
/// `ChallengeSeconds`, its recording kept: the run a report or the trend
/// draws, graded as `CheckChallenge` grades it by `GradeRun`.
RunResult RunChallenge(Session& session, const Scenario& challenge, const ChallengeAnswer& answer);

/// Why `experiment` cannot be graded over `seconds` (s): at its integration
/// time the ticks a run takes at most end before. Nothing when it can.
std::optional<std::string> UnreachedLength(const Scenario& experiment, double seconds);

/// The verdict on `run`, the challenge's experiment run with `answer` for
/// `ChallengeSeconds` in `session` (as `CheckChallenge` runs it): each goal
/// graded, the loop's stability at the run's end, and the remarks. A run
/// made with `RestCheck::Assumed` whose rest does not hold is graded again
/// in full.
ChallengeReport GradeRun(const Scenario& challenge, const ChallengeAnswer& answer,
                         const Session& session, RunResult run,
                         const std::function<bool(const ChallengeReport&)>& worthJudging = nullptr,
                         RestCheck rest = RestCheck::Continued);

/// The implied goal's line: "reaches the target: error 0.375 rad, limit
/// 0.03 rad (implied by the task) — not met".
std::string ImpliedGoalText(const GoalResult& goal);

/// What the graded run missed that no goal's region on the trend can show,
/// as one sentence: that it is not at rest, that its swing grows, that its
/// loop is not asymptotically stable, or that a fault stopped it; empty
/// where it missed nothing of the kind.
std::string UnshownMisses(const ChallengeReport& report);

/// What the verdict rests on beside the goals, a line each as `--check`
/// prints them: a peak voltage above the DC voltage, a growing swing, a
/// loop not asymptotically stable, the fault that stopped the experiment.
std::vector<std::string> ReportRemarks(const ChallengeReport& report);

/// The report as text: one line a goal with the measured value and the
/// limit, then the verdict; or why it was not graded.
std::string ReportText(const ChallengeReport& report);

/// `value` as a person reads it beside `limit`: 4 significant digits, or
/// more where fewer would hide which side of the limit it lies on (a value
/// over the limit never reads as the limit or below it), e.g. "5.155" or,
/// for a value just over 5.1554, "5.15540001".
std::string ValueBesideLimit(double value, double limit);

}  // namespace pidmodel
