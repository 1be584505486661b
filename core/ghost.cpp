#include "ghost.h"

namespace pidmodel {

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

GhostTrace StepTrace(const TrendRecorder& recorder, const StepMetrics& step)
{
    GhostTrace ghost;
    const std::size_t first = recorder.FirstAtOrAfter(step.stepTime);
    for (std::size_t i = first; i < recorder.size(); ++i) {
        if (recorder[i].ControlMode != recorder[first].ControlMode) {
            break;
        }
        ghost.times.push_back(recorder[i].time - step.stepTime);
        ghost.angles.push_back(recorder[i].Angle);
    }
    return ghost;
}

GhostTrace ExperimentTrace(std::vector<float> angles, double integrationTime)
{
    GhostTrace ghost;
    ghost.angles = std::move(angles);
    for (std::size_t i = 0; i < ghost.angles.size(); ++i) {
        ghost.times.push_back(double(i + 1) * integrationTime);
    }
    return ghost;
}

}  // namespace pidmodel
