// Ghost runs: responses kept to compare with the live one, built from the
// recording or from an experiment.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "stepmetrics.h"
#include "trendrecorder.h"

namespace pidmodel {

/// A response kept to compare with: the angle at its times.
struct GhostTrace {
    std::vector<double> times;  ///< s from its step, or model times with `atModelTime`
    std::vector<float> angles;  ///< rad
    bool atModelTime = false;   ///< the times are model times (a branch's old future)
};

/// The samples recorded after `index`, at their model times: what a branch
/// at `index` leaves behind. Empty when nothing came after.
GhostTrace FutureAfter(const TrendRecorder& recorder, std::size_t index);

/// The response to `step` from its step on, as long as the mode it started
/// in lasts, at times from the step.
GhostTrace StepTrace(const TrendRecorder& recorder, const StepMetrics& step);

/// An experiment's angle after each tick of `integrationTime` s, at times from its start.
GhostTrace ExperimentTrace(std::vector<float> angles, double integrationTime);

}  // namespace pidmodel
