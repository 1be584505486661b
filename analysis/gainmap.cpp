#include "analysis/gainmap.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <memory>

namespace pidmodel {
namespace {

constexpr int kValues = kHighestGain - kLowestGain + 1;

}  // namespace

std::array<Gain, 2> AxisGains(MapAxes axes)
{
    switch (axes) {
        case MapAxes::ProportionalIntegral:
            return {Gain::Proportional, Gain::Integral};
        case MapAxes::IntegralDerivative:
            return {Gain::Integral, Gain::Derivative};
        case MapAxes::ProportionalDerivative:
            break;
    }
    return {Gain::Proportional, Gain::Derivative};
}

std::uint64_t HorizonTicks(const Simulation& simulation, double horizon)
{
    const double step = simulation.State().IntegrationTime;
    if (!(step > 0.0)) {
        return 0;
    }
    return static_cast<std::uint64_t>(std::max(1.0, std::round(std::min(horizon / step, 1e7))));
}

Simulation PrepareExperiment(const Simulation& live, const std::array<int, 3>& gains, double step)
{
    const ModelState& l = live.State();
    Simulation s;
    s.EditState().Angle = static_cast<float>(double{l.Setpoint} - step);
    s.OpenMotorProperties();
    s.ApplyMotorProperties(MotorPropertiesOf(l));
    s.SetSpringLoad(live.SpringLoadChecked());
    s.SetGravityLoad(live.GravityLoadChecked());
    for (const Gain gain : {Gain::Proportional, Gain::Integral, Gain::Derivative}) {
        s.SetGain(gain, gains[static_cast<int>(gain)]);
    }
    s.SetSetpoint(static_cast<int>(std::nearbyint(double{l.Setpoint} * kMilliradiansPerRadian)));
    s.ChooseMode(l.ControlMode);
    s.SetMotorSwitch(live.MotorSwitchOn());
    s.SetLoopOptions(live.Options());
    return s;
}

std::vector<float> ExperimentAngles(const Simulation& live, const std::array<int, 3>& gains,
                                    const MapSettings& settings)
{
    Simulation s = PrepareExperiment(live, gains, settings.step);
    std::vector<float> angles;
    const std::uint64_t ticks = HorizonTicks(s, settings.horizon);
    for (std::uint64_t i = 0; i < ticks && s.Step().Complete(); ++i) {
        angles.push_back(s.State().Angle);
    }
    return angles;
}

MapCell RunCell(const Simulation& live, const std::array<int, 3>& gains,
                const MapSettings& settings)
{
    Simulation s = PrepareExperiment(live, gains, settings.step);
    const TrendSample start = SampleOf(s);
    const std::uint64_t ticks = HorizonTicks(s, settings.horizon);
    std::vector<TrendSample> samples;
    samples.reserve(ticks);
    MapCell cell;
    cell.gains = gains;
    for (std::uint64_t i = 0; i < ticks; ++i) {
        if (!s.Step().Complete()) {
            cell.outcome = CellOutcome::Fault;
            return cell;
        }
        samples.push_back(SampleOf(s));
    }
    cell.metrics = MeasureRun(samples, start);
    cell.outcome =
        cell.metrics && cell.metrics->settlingTime ? CellOutcome::Settled : CellOutcome::Unsettled;
    return cell;
}

std::vector<MapCell> ComputeMap(const Simulation& live, const MapSettings& settings, int threads)
{
    std::unique_ptr<tbb::global_control> limit;
    if (threads > 0) {
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                      threads);
    }
    const auto [rowGain, columnGain] = AxisGains(settings.axes);
    const float current[] = {live.State().ProportionalGain, live.State().IntegralGain,
                             live.State().DerivativeGain};
    std::vector<MapCell> cells(kValues * kValues);
    tbb::parallel_for(tbb::blocked_range<int>(0, kValues * kValues), [&](const auto& range) {
        for (int index = range.begin(); index != range.end(); ++index) {
            std::array<int, 3> gains = {static_cast<int>(current[0]), static_cast<int>(current[1]),
                                        static_cast<int>(current[2])};
            gains[static_cast<int>(rowGain)] = index / kValues;
            gains[static_cast<int>(columnGain)] = index % kValues;
            cells[index] = RunCell(live, gains, settings);
        }
    });
    return cells;
}

}  // namespace pidmodel
