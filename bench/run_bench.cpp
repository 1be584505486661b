// A headless run of a million ticks beside its references: the classic tick
// written out here, and the program's own core, each writing the same rows
// with std::to_chars into one buffer. The run streams its rows to a sink that drops them, as a run
// to /dev/null does, with its two passes of the model; with its figures too. Then the search of a
// challenge's 51³ designs (examples/challenge-quick-step.json) beside its limit: as many designs of
// 300 plain ticks each, on every core; and a class's 300 answers graded by
// --grade beside 300 runs of those plain ticks.
#include <benchmark/benchmark.h>
#include <oneapi/tbb/parallel_for.h>

#include <charconv>
#include <cmath>
#include <string>

#include "core/numbertext.h"
#include "core/simulation.h"
#include "scenario/run.h"
#include "scenario/scenario.h"
#include "teaching/challengesearch.h"

#include <QFile>
#include <QTemporaryDir>

#include <sstream>
#include <vector>

#include "app/commandline.h"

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

// The plainest reference: the classic tick written out here, no `Simulation`,
// its rows formatted with std::to_chars into one buffer. Each store rounds
// once to single from a double right-hand side, as the model's do.
struct ClassicTick {
    float angle = 1.0f, velocity = 0.0f, acceleration = 0.0f, voltage = 0.0f;
    float motorConstant = 1.0f, friction = 1.0f, spring = 0.0f, gravity = 0.0f, inertia = 2.0f;
    float step = 0.04f, setpoint = 0.0f, kp = 20.0f, ki = 0.0f, kd = 0.0f;
    float error = 0.0f, last = 0.0f, beforeLast = 0.0f, p = 0.0f, i = 0.0f, d = 0.0f;
    double time = 0.0;

    void Tick()
    {
        const double c = std::cos(double{angle});
        acceleration =
            static_cast<float>(((((double{motorConstant} * voltage) - double{velocity} * friction) -
                                 double{spring} * angle) -
                                double{gravity} * c) /
                               inertia);
        velocity = static_cast<float>(double{step} * acceleration + velocity);
        angle = static_cast<float>(double{step} * velocity + angle);
        error = static_cast<float>(double{setpoint} - angle);
        p = static_cast<float>(double{kp} * error);
        i = ki > 0.01f ? static_cast<float>((double{ki} * error) * step + i) : 0.0f;
        d = static_cast<float>(((double{error} - beforeLast) * kd) / (double{step} + step));
        voltage = static_cast<float>((double{i} + p) + d);
        beforeLast = last;
        last = error;
        time += step;
    }
};

template <class Number>
void AppendNumber(std::string& text, Number value)
{
    char buffer[40];
    text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string ClassicRows(std::uint64_t ticks)
{
    ClassicTick s;
    std::string text;
    text.reserve(std::size_t{64} << 20);
    for (std::uint64_t n = 0; n < ticks; ++n) {
        s.Tick();
        AppendNumber(text, s.time);
        for (const float value : {s.setpoint, s.angle, s.velocity, s.voltage, s.p, s.i, s.d}) {
            text += ',';
            AppendNumber(text, value);
        }
        text += ",Feedback\n";
    }
    return text;
}

void BM_PlainClassicRows(benchmark::State& bench)
{
    // Its rows are the program's, byte for byte, or it measures nothing.
    constexpr std::uint64_t kChecked = 100000;
    std::string program;
    pidmodel::StreamScenario(
        pidmodel::Scenario{}, {kChecked, {}},
        [&](std::string_view block) {
            program += block;
            return true;
        },
        false);
    program.erase(0, program.find('\n', program.find('\n') + 1) + 1);  // the two header lines
    if (program != ClassicRows(kChecked)) {
        bench.SkipWithError("the classic tick written out writes other rows than the program");
        return;
    }
    for (auto _ : bench) {
        const std::string text = ClassicRows(kTicks);
        benchmark::DoNotOptimize(text.data());
        bench.counters["bytes"] = static_cast<double>(text.size());
    }
}
BENCHMARK(BM_PlainClassicRows)->Unit(benchmark::kMillisecond);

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
        const auto result =
            pidmodel::StreamScenario(scenario, {kTicks, {}}, drop, bench.range(0) != 0);
        benchmark::DoNotOptimize(result.ticks);
        bench.counters["bytes"] = static_cast<double>(bytes);
    }
}
BENCHMARK(BM_StreamedRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kGainValues = 51;
constexpr int kDesigns = kGainValues * kGainValues * kGainValues;
constexpr int kDesignTicks = 300;  ///< the challenge's 12 s at 0.04 s

// `count` designs' 300 plain-core ticks each, on every core: design i's gains
// are Kp i % 51, Ki i / 51 % 51, Kd i / 51² (Ki and Kd 0 below 51 designs).
void PlainDesigns(int count)
{
    tbb::parallel_for(0, count, [](int design) {
        pidmodel::Simulation simulation;
        simulation.SetGain(pidmodel::Gain::Proportional, design % kGainValues);
        simulation.SetGain(pidmodel::Gain::Integral, design / kGainValues % kGainValues);
        simulation.SetGain(pidmodel::Gain::Derivative, design / kGainValues / kGainValues);
        simulation.SetSetpoint(1500);
        for (int i = 0; i < kDesignTicks; ++i) {
            simulation.Step();
        }
        benchmark::DoNotOptimize(simulation.State().Angle);
    });
}

// The limit: every design's ticks on every core at the plain core's rate.
void BM_PlainCoreDesigns(benchmark::State& bench)
{
    for (auto _ : bench) {
        PlainDesigns(kDesigns);
    }
    bench.SetItemsProcessed(bench.iterations() * kDesigns);
}
BENCHMARK(BM_PlainCoreDesigns)->UseRealTime()->Unit(benchmark::kMillisecond);

// The program's search of the challenge, as `--tune` runs it.
void BM_ChallengeSearch(benchmark::State& bench)
{
    const auto read =
        pidmodel::ReadScenarioFile(PIDMODEL_SOURCE_DIR "/examples/challenge-quick-step.json");
    for (auto _ : bench) {
        benchmark::DoNotOptimize(pidmodel::SearchChallenge(*read.scenario, 0, nullptr));
    }
    bench.SetItemsProcessed(bench.iterations() * kDesigns);
}
BENCHMARK(BM_ChallengeSearch)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kClass = 300;  ///< answers a class hands in

// The limit for a class: each answer's 300 ticks of the plain core, every core.
void BM_PlainCoreClass(benchmark::State& bench)
{
    for (auto _ : bench) {
        PlainDesigns(kClass);
    }
    bench.SetItemsProcessed(bench.iterations() * kClass);
}
BENCHMARK(BM_PlainCoreClass)->UseRealTime()->Unit(benchmark::kMillisecond);

// `--grade` of a class of 300 answers to the challenge, its table to a string
// (argument 1: with every feedback report and the summary in a folder).
void BM_GradeClass(benchmark::State& bench)
{
    QTemporaryDir dir;
    for (int answer = 0; answer < kClass; ++answer) {
        QFile file(dir.filePath(QString("a%1.json").arg(answer, 3, 10, QChar('0'))));
        if (!file.open(QIODevice::WriteOnly)) {
            bench.SkipWithError("cannot write the class");
            return;
        }
        file.write(QString(R"({"gains": {"Proportional": %1, "Derivative": %2},
                              "answer": {"student": "Student %3"}})")
                       .arg(answer % kGainValues)
                       .arg(answer / kGainValues)
                       .arg(answer)
                       .toUtf8());
    }
    std::vector<std::string> arguments = {"--grade",
                                          PIDMODEL_SOURCE_DIR "/examples/challenge-quick-step.json",
                                          dir.path().toStdString()};
    if (bench.range(0) == 1) {
        arguments.insert(arguments.end(), {"--out", dir.filePath("feedback").toStdString()});
    }
    for (auto _ : bench) {
        std::ostringstream out;
        std::ostringstream err;
        benchmark::DoNotOptimize(pidmodel::RunCommandLine(arguments, out, err));
    }
    bench.SetItemsProcessed(bench.iterations() * kClass);
}
BENCHMARK(BM_GradeClass)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
