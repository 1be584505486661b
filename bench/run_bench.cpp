// A headless run of a million ticks beside its reference: a plain core that
// steps the model and writes the same rows with std::to_chars into one
// buffer. The run streams its rows to a sink that drops them, as a run to
// /dev/null does, with its two passes of the model.
#include <benchmark/benchmark.h>

#include <string>

#include "core/numbertext.h"
#include "core/simulation.h"
#include "scenario/run.h"

namespace {

constexpr std::uint64_t kTicks = 1000000;

// The reference: the classic model, each row written into one buffer.
void BM_PlainCoreRows(benchmark::State& bench)
{
    for (auto _ : bench) {
        pidmodel::Simulation simulation;
        std::string text;
        text.reserve(std::size_t{64} << 20);
        for (std::uint64_t i = 0; i < kTicks; ++i) {
            simulation.Step();
            const pidmodel::ModelState& s = simulation.State();
            pidmodel::AppendExactText(text, simulation.Time());
            for (const float value : {s.Setpoint, s.Angle, s.AngularVelocity, s.AppliedVoltage,
                                      s.ProportionalTerm, s.IntegralTerm, s.DerivativeTerm}) {
                text += ',';
                pidmodel::AppendExactText(text, value);
            }
            text += ",Feedback\n";
        }
        benchmark::DoNotOptimize(text.data());
        bench.counters["bytes"] = static_cast<double>(text.size());
    }
}
BENCHMARK(BM_PlainCoreRows)->Unit(benchmark::kMillisecond);

// The program's run of the empty scenario, streamed.
void BM_StreamedRun(benchmark::State& bench)
{
    const pidmodel::Scenario scenario;
    std::size_t bytes = 0;
    const pidmodel::CsvSink drop = [&bytes](std::string_view block) {
        bytes += block.size();
        return true;
    };
    for (auto _ : bench) {
        bytes = 0;
        const auto result = pidmodel::StreamScenario(scenario, {kTicks, {}}, drop, false);
        benchmark::DoNotOptimize(result.ticks);
        bench.counters["bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_StreamedRun)->Unit(benchmark::kMillisecond);

}  // namespace
