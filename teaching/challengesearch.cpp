#include "teaching/challengesearch.h"

#include "teaching/challenge.h"

namespace pidmodel {

DesignExperiment ChallengeDesigns(const Scenario& challenge, const TuneSettings& settings)
{
    const bool margins = NeedsMargins(settings);
    const std::vector<Goal> goals = settings.goals;
    return [challenge, goals, margins](const std::array<int, 3>& gains, bool everyFigure) {
        const ChallengeAnswer answer{gains, std::nullopt};
        // The figures are taken as the run is graded, and the stability is
        // judged after them: the search needs only whether a design is
        // feasible, and a design whose figures miss a goal is not. For the
        // same reason its run stops where a goal can no longer be met.
        DesignFigures design;
        const ChallengeReport report = CheckChallenge(
            challenge, answer,
            [&](const ChallengeReport& graded) {
                design.metrics = graded.metrics;
                design.disturbance = graded.disturbance;
                if (margins || everyFigure) {
                    const Scenario experiment = ChallengeExperiment(challenge, answer);
                    Simulation simulation;
                    simulation.SetMarkerLabels(false);
                    ApplyStart(simulation, experiment.start);
                    ApplyChange(simulation, experiment.setup);
                    design.margins = LoopMarginsOf(simulation);
                }
                return everyFigure || MeetsJudgedGoals(goals, design);
            },
            !everyFigure);
        if (report.missed || report.fault || !report.Graded() || !report.stable ||
            report.restDenied) {
            return DesignFigures{};  // a stable report was judged: the figures are taken
        }
        design.feasible = MeetsJudgedGoals(goals, design);
        return design;
    };
}

TuneResult SearchChallenge(const Scenario& challenge, int threads, const std::atomic<bool>* cancel)
{
    TuneSettings settings;
    if (challenge.challenge) {
        settings.goals = challenge.challenge->goals;
    }
    return Search(StartOf(challenge), settings, ChallengeDesigns(challenge, settings), threads,
                  cancel);
}

}  // namespace pidmodel
