/*
 * Keeps a bounded shelf of past traces and builds traces from a recorder or from bare angles. Two
 * time bases are in use: FutureAfter keeps model time and sets `atModelTime` to say so, while the
 * other two builders count from the step or the start of the experiment.
 */
#include "ghost.h"

#include <cstdio>

#include "numbertext.h"

namespace pidmodel {

void GhostShelf::Add(Ghost ghost)
{
    // The counter advances on each add and removal leaves it alone, so a serial is not reused when
    // a ghost goes.
    ghost.serial = added_++;
    if (ghosts_.size() >= kMost) {
        // Ghosts are appended at the back, so the front one is the oldest.
        ghosts_.erase(ghosts_.begin());
    }
    ghosts_.push_back(std::move(ghost));
}

void GhostShelf::Remove(std::size_t index)
{
    if (index < ghosts_.size()) {
        ghosts_.erase(ghosts_.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

std::string KeptLabel(const ModelState& s, bool loopOptions, const StepMetrics& step)
{
    const auto fixed = [](double value, const char* format) {
        char text[48];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    // A missing overshoot shows as a dash and a missing settling time as "not yet"; an overshoot
    // of 4.23 reads "4.2 %".
    return "Kp " + FormatNumber(s.ProportionalGain) + " Ki " + FormatNumber(s.IntegralGain) +
           " Kd " + FormatNumber(s.DerivativeGain) + (loopOptions ? ", loop options" : "") +
           ": overshoot " + (step.overshoot ? fixed(*step.overshoot, "%.1f %%") : "\u2014") +
           ", settling " + (step.settlingTime ? fixed(*step.settlingTime, "%.2f s") : "not yet");
}

GhostTrace FutureAfter(const TrendRecorder& recorder, std::size_t index)
{
    GhostTrace ghost;
    ghost.atModelTime = true;
    for (std::size_t i = index + 1; i < recorder.size(); ++i) {
        ghost.times.push_back(recorder[i].time);
        ghost.angles.push_back(recorder[i].Angle);
    }
    return ghost;
}

GhostTrace TraceOfStep(const TrendRecorder& recorder, const StepMetrics& step)
{
    GhostTrace ghost;
    ghost.stepFrom = step.initial;
    ghost.stepTo = step.target;
    const std::size_t first = recorder.FirstAtOrAfter(step.stepTime);
    for (std::size_t i = first; i < recorder.size(); ++i) {
        // A change of control mode ends the trace. `recorder[first]` is read only inside the loop,
        // so a `first` past the end gives an empty trace.
        if (recorder[i].ControlMode != recorder[first].ControlMode) {
            break;
        }
        ghost.times.push_back(recorder[i].time - step.stepTime);
        ghost.angles.push_back(recorder[i].Angle);
    }
    return ghost;
}

GhostTrace ExperimentTrace(std::vector<float> angles, double integrationTime, double stepFrom,
                           double stepTo)
{
    GhostTrace ghost;
    ghost.stepFrom = stepFrom;
    ghost.stepTo = stepTo;
    ghost.angles = std::move(angles);
    for (std::size_t i = 0; i < ghost.angles.size(); ++i) {
        // Angle 0 is the state after one tick, not at the start: with a 0.01 s tick the third
        // angle lies at 0.03 s.
        ghost.times.push_back(double(i + 1) * integrationTime);
    }
    return ghost;
}

}  // namespace pidmodel
