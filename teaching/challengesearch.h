// How hard a challenge is: every design run as the challenge's own
// experiment and graded as `--check` grades it.
#pragma once

#include <atomic>

#include "analysis/tune.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// The experiment of a design on `challenge`: its own run with the design's
/// gains, graded as `CheckChallenge` grades it, then judged by the goals of
/// `settings` (the challenge's own, or others); the margins where the
/// settings name one or every figure is asked for. Unless every figure is
/// asked for, the stability is judged only for a design that meets the
/// goals, and a design that fails either comes back infeasible and bare.
DesignExperiment ChallengeDesigns(const Scenario& challenge, const TuneSettings& settings);

/// Every design of the three gains on `challenge` under its own goals, the
/// least IAE best: a design is feasible exactly when `--check` passes it.
TuneResult SearchChallenge(const Scenario& challenge, int threads = 0,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace pidmodel
