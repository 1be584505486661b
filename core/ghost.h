// Ghost runs: responses kept to compare with the live one, built from the
// recording or from an experiment.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "setup.h"
#include "stepmetrics.h"
#include "trendrecorder.h"

namespace pidmodel {

/// A response kept to compare with: the angle at its times.
struct GhostTrace {
    std::vector<double> times;  ///< s from its step, or model times with `atModelTime`
    std::vector<float> angles;  ///< rad
    bool atModelTime = false;   ///< the times are model times (a branch's old future)
    double stepFrom = 0.0;      ///< rad: the step it answers starts here...
    double stepTo = 0.0;        ///< ...and ends here (both 0 for a branch's old future)
};

/// What a ghost is: it tells its colour, and where its times count from.
enum class GhostKind {
    Kept,       ///< a latest step frozen by "Keep"
    Predicted,  ///< an experiment of the lab's, for gains it chose
    Branch      ///< what came after a branch point, at its model times
};

struct Ghost {
    GhostTrace trace;
    std::string label;  ///< its gains, options and figures
    GhostKind kind = GhostKind::Kept;
    int serial = 0;  ///< counts the ghosts kept so far: their colours cycle by it
    /// For a kept run: the setup it ran in, and its step's figures.
    std::optional<Setup> setup;
    std::optional<StepMetrics> step;
};

/// The ghosts kept to compare with, the oldest first.
class GhostShelf {
public:
    /// The most ghosts kept at once; the oldest goes beyond.
    static constexpr std::size_t kMost = 5;

    /// Keeps `ghost`, numbering it; the oldest goes beyond `kMost`.
    void Add(Ghost ghost);
    /// Removes ghost `index`, counted from the oldest; nothing if there is none.
    void Remove(std::size_t index);
    void Clear() { ghosts_.clear(); }
    [[nodiscard]] const std::vector<Ghost>& All() const { return ghosts_; }

private:
    std::vector<Ghost> ghosts_;
    int added_ = 0;
};

/// The label of the latest step kept from `state` with `options`: its gains,
/// whether loop options were on, its overshoot and settling time.
std::string KeptLabel(const ModelState& state, bool loopOptions, const StepMetrics& step);

/// The samples recorded after `index`, at their model times: what a branch
/// at `index` leaves behind. Empty when nothing came after.
GhostTrace FutureAfter(const TrendRecorder& recorder, std::size_t index);

/// The response to `step` from its step on, as long as the mode it started
/// in lasts, at times from the step.
GhostTrace TraceOfStep(const TrendRecorder& recorder, const StepMetrics& step);

/// An experiment's angle after each tick of `integrationTime` s, at times
/// from its start, for its step from `stepFrom` to `stepTo` (rad).
GhostTrace ExperimentTrace(std::vector<float> angles, double integrationTime, double stepFrom,
                           double stepTo);

}  // namespace pidmodel
