/*
 * Carries out checked command-line requests: the loop's margins, its frequency response, its
 * poles, a gain map, a relay experiment, or a plain run of a scenario. A command reads its setup
 * or scenario from a file, returns an exit status at once when that fails, and otherwise writes
 * figures to `out` and messages to `err`. The two frequency commands share ReadLoop, which
 * delivers a simulation with its loop gain or the status to return. The relay command gathers its
 * whole result into one JSON object, while the run hands its rows on block by block as they are
 * made.
 */
#include "app/commands.h"

#include <QString>

#include <cmath>
#include <memory>
#include <sstream>

#include "analysis/poles.h"
#include "app/commandfiles.h"
#include "app/exitstatus.h"
#include "core/numbertext.h"
#include "scenario/jsonwriter.h"
#include "scenario/scenario.h"

namespace pidmodel {
namespace {

// The exact gains sit at the top level and the rounded ones under `rounded`, so both can be read
// from one row. An empty caveat becomes null rather than an empty string, and `stable` is the
// negation of the row's own Unstable().
JsonValue RuleJson(const TuningRow& row)
{
    const JsonValue::Object rounded = {
        {"Kp", row.rounded[0]}, {"Ki", row.rounded[1]}, {"Kd", row.rounded[2]}};
    return JsonValue::Object{{"rule", row.rule},
                             {"Kp", row.kp},
                             {"Ki", row.ki},
                             {"Kd", row.kd},
                             {"rounded", rounded},
                             {"clipped", row.clipped},
                             {"termsChanged", row.termsChanged},
                             {"predicted", MetricsObject(row.predicted.metrics)},
                             {"exactPredicted", MetricsObject(row.exactPredicted.metrics)},
                             {"stable", !row.Unstable()},
                             {"sensitivityPeak", row.predicted.robustness.sensitivityPeak},
                             {"phaseMargin_deg", row.predicted.robustness.phaseMargin},
                             {"fragile", row.Fragile()},
                             {"caveat", row.caveat.empty() ? JsonValue() : JsonValue(row.caveat)}};
}

// The loop of the file's starting setup, or the exit status and message why not.
struct LoopOfFile {
    // Kept beside the loop because the callers still need it for the poles and the closed loop.
    std::optional<Simulation> simulation;
    // The field callers test. It is filled only after `simulation` is, so a caller that finds it
    // set may dereference both.
    std::optional<LoopGain> loop;
    // Changed only where ReadLoop gives up early; callers return it as it stands when `loop` is
    // empty.
    int status = kExitDone;
};

// Writes the message itself, so a caller that finds no loop only has to pass the status on.
LoopOfFile ReadLoop(const std::string& path, std::ostream& err)
{
    LoopOfFile read;
    read.simulation = StartingSetup(path, err);
    if (!read.simulation) {
        read.status = kExitUsage;
        return read;
    }
    // Asked before LoopGain::Of so that a setup without a loop ends with its reason in words.
    if (const auto missing = LoopGainMissingReason(*read.simulation)) {
        err << kProgram << ": no loop to break: " << *missing << '\n';
        // Outside Feedback mode the setup simply has no loop to break, which counts as wrong use
        // (2). In Feedback mode the loop ought to exist, so its absence counts as a fault (1).
        const bool onOff = read.simulation->State().ControlMode != ControlMode::Feedback;
        read.status = onOff ? kExitUsage : kExitFault;
        return read;
    }
    read.loop = LoopGain::Of(*read.simulation);
    return read;
}

// A kind other than Phase is written as "gain", so a further kind would need its own branch here.
JsonValue CrossoverJson(const Crossover& crossover)
{
    return JsonValue::Object{{"kind", crossover.kind == CrossoverKind::Phase ? "phase" : "gain"},
                             {"omega_rad_per_s", crossover.omega},
                             {"margin", crossover.margin}};
}

double Decibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

}  // namespace

// The keys come out in the order they are pushed: first the entries of the MarginFields table,
// then the peaks, the stability figures and the crossovers. An entry added to that table reaches
// the output without a change here.
int PrintMargins(const std::string& path, std::ostream& out, std::ostream& err)
{
    const LoopOfFile read = ReadLoop(path, err);
    if (!read.loop) {
        return read.status;
    }
    // Closed-loop stability is judged from the poles of the same simulation and handed in; PeaksOf
    // below takes the same verdict from the margins, so the two cannot disagree.
    const LoopMargins margins = MarginsOf(*read.loop, Stable(LoopPoles(*read.simulation)));
    JsonValue::Object json;
    for (const MarginField& field : MarginFields()) {
        json.push_back({std::string(field.key), field.read(margins)});
    }
    JsonValue::List crossovers;
    for (const Crossover& crossover : margins.crossovers) {
        crossovers.push_back(CrossoverJson(crossover));
    }
    const DisturbancePeaks peaks =
        PeaksOf(*ClosedLoop::Of(*read.simulation), *read.loop, margins.closedLoopStable);
    json.push_back({std::string(kTorqueToAnglePeakKey), peaks.torqueToAngle});
    json.push_back({std::string(kNoiseToVoltagePeakKey), peaks.noiseToVoltage});
    json.push_back({"closedLoopStable", margins.closedLoopStable});
    json.push_back({"openLoopUnstablePoles", margins.openLoopUnstablePoles});
    json.push_back({"openLoopPolesOnCircle", margins.openLoopPolesOnCircle});
    json.push_back({"crossovers", std::move(crossovers)});
    out << JsonValue(std::move(json)).Text() << '\n';
    return kExitDone;
}

int PrintBode(const std::string& path, int points, std::ostream& out, std::ostream& err)
{
    const LoopOfFile read = ReadLoop(path, err);
    if (!read.loop) {
        return read.status;
    }
    // Only the crossovers of these margins are used: BodeRows takes them along with the number of
    // points.
    const LoopMargins margins = MarginsOf(*read.loop, Stable(LoopPoles(*read.simulation)));
    const std::optional<ClosedLoop> closed = ClosedLoop::Of(*read.simulation);
    out << "omega_rad_per_s,magnitude_dB,phase_deg,re,im,sensitivity_dB,complementary_dB,"
           "torqueToAngle_dB,noiseToVoltage_dB\n";
    // The values must follow the header's column order. Magnitudes are turned into decibels, while
    // `re` and `im` keep the loop's plain complex value.
    for (const BodeRow& row : BodeRows(*read.loop, points, margins.crossovers, &*closed)) {
        out << ExactText(row.omega) << ',' << ExactText(Decibels(std::abs(row.loop))) << ','
            << ExactText(row.phase) << ',' << ExactText(row.loop.real()) << ','
            << ExactText(row.loop.imag()) << ',' << ExactText(Decibels(row.sensitivity)) << ','
            << ExactText(Decibels(row.complementary)) << ','
            << ExactText(Decibels(row.torqueToAngle)) << ','
            << ExactText(Decibels(row.noiseToVoltage)) << '\n';
    }
    return kExitDone;
}

int PrintPoles(const std::string& path, std::ostream& out, std::ostream& err)
{
    const auto simulation = StartingSetup(path, err);
    if (!simulation) {
        return kExitUsage;
    }
    // Comes before the poles are computed, so that a setup with no feedback loop is wrong use (2),
    // and poles missing after this point can be reported as a fault (1).
    if (RefusedWithoutLoop(*simulation, "--poles", err)) {
        return kExitUsage;
    }
    const auto poles = LoopPoles(*simulation);
    if (!poles) {
        err << kProgram << ": the setup has no poles: " << *PolesMissingReason(*simulation) << '\n';
        return kExitFault;
    }
    // These lines have no header: real part, imaginary part, magnitude, damping, natural
    // frequency. A damping that is not a number leaves its field empty, which keeps the fifth
    // column in place.
    for (const Pole& pole : *poles) {
        out << ExactText(pole.z.real()) << ',' << ExactText(pole.z.imag()) << ','
            << ExactText(pole.magnitude) << ','
            << (std::isnan(pole.damping) ? std::string() : ExactText(pole.damping)) << ','
            << ExactText(pole.naturalFrequency) << '\n';
    }
    // The last line has two fields instead of five, so a reader of the CSV must treat it apart.
    // Marginal is an answer of its own, not a form of "no".
    const Stability stability = StabilityOf(*poles);
    out << "stable,"
        << (stability == Stability::Stable     ? "yes"
            : stability == Stability::Marginal ? "marginal"
                                               : "no")
        << '\n';
    return kExitDone;
}

int PrintMap(const std::string& path, const MapSettings& settings, std::ostream& out,
             std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    if (RefusedWithoutLoop(*live, "--map", err)) {
        return kExitUsage;
    }
    // Checked before the header goes out, so a refused horizon leaves `out` empty.
    if (const auto beyond = HorizonBeyondBudget(*live, settings.horizon)) {
        err << kProgram << ": --horizon: " << *beyond << '\n';
        return kExitUsage;
    }
    out << "Kp,Ki,Kd," << MetricsCsvHeader() << ",outcome,sensitivityPeak,phaseMargin_deg\n";
    if (!out.flush()) {
        return kExitUsage;  // an output that cannot take the header gets no map computed for it
    }
    // Indexed by the outcome's integer value: the order must match the enumerators, and a new
    // enumerator without a text here would read past the end.
    const char* const outcomes[] = {"settled", "unsettled", "fault"};
    // A figure the cell does not have becomes an empty field, so the columns stay aligned.
    const auto text = [](const std::optional<double>& value) {
        return value ? ExactText(*value) : std::string();
    };
    for (const MapCell& cell : ComputeMap(*live, settings)) {
        out << cell.gains[0] << ',' << cell.gains[1] << ',' << cell.gains[2] << ','
            << MetricsCsv(cell.metrics) << ',' << outcomes[static_cast<int>(cell.outcome)] << ','
            << text(cell.robustness.sensitivityPeak) << ',' << text(cell.robustness.phaseMargin)
            << '\n';
    }
    return kExitDone;
}

namespace {

// The shape of the relay's last cycles, or null where there were too few.
JsonValue CycleJson(const std::optional<CycleShape>& shape)
{
    if (!shape) {
        return {};
    }
    return JsonValue::Object{{"phase_deg", shape->phase},
                             {"fundamentalShare", shape->fundamentalShare},
                             {"dutyCycle", shape->dutyCycle},
                             {"offset_rad", shape->offset},
                             {"ticksPerPeriod", shape->ticksPerPeriod}};
}

}  // namespace

int PrintRelay(const std::string& path, const RelaySettings& settings, std::ostream& out,
               std::ostream& err)
{
    const auto live = StartingSetup(path, err);
    if (!live) {
        return kExitUsage;
    }
    const RelayResult relay = RunRelay(*live, settings);
    const PolesUltimate& poles = relay.poles;
    // A note does not end the command; the JSON still follows on `out`.
    if (!relay.note.empty()) {
        err << kProgram << ": " << relay.note << '\n';
    }
    JsonValue::List rules;
    // Guards the two dereferences below, since the rules are computed from the ultimate gain and
    // the period. Without a proposal `rules` is an empty list, not a missing key.
    if (relay.ProposesRules()) {
        for (const TuningRow& row : TuningRules(*live, *relay.ultimateGain, *relay.period)) {
            rules.push_back(RuleJson(row));
        }
    }
    const JsonValue json = JsonValue::Object{{"amplitude_rad", relay.amplitude},
                                             {"period_s", relay.period},
                                             {"ultimateGain", relay.ultimateGain},
                                             {"regular", relay.regular},
                                             {"polesUltimateGain", poles.gain},
                                             {"polesPeriod_s", poles.period},
                                             {"phase_deg", relay.phase},
                                             {"pointGain", relay.pointGain},
                                             {"chatter", relay.chatter},
                                             {"rules", std::move(rules)},
                                             {"receivedAmplitude_V", relay.receivedAmplitude},
                                             {"polesDifference", relay.polesDifference},
                                             {"cycle", CycleJson(relay.shape)}};
    out << json.Text() << '\n';
    // Only a fault fails the command. Any other issue exits with 0 and has to be read from the
    // note or the figures.
    return relay.issue == RelayIssue::Fault ? kExitFault : kExitDone;
}

// Needs `options.scenario` set. The order of the output is fixed: rows, metrics, notes, then the
// reason for a failing status.
int Run(const Request& options, std::ostream& out, std::ostream& err)
{
    // Has to come before StreamFile, which writes to the path while the scenario would already
    // have been read from it.
    if (options.csv && SameFile(*options.csv, *options.scenario)) {
        err << kProgram << ": --csv " << *options.csv
            << " is the scenario file itself: the run would overwrite its own input\n";
        return kExitUsage;
    }
    const auto scenario = ReadFile(*options.scenario, err);
    if (!scenario) {
        return kExitUsage;
    }
    // The rows go out as the run makes them; a run that faults keeps its rows.
    RunResult result;
    // The result is stored through the capture because StreamFile is only given the callable and
    // reports success or failure. Both destinations below use this same run and differ only in the
    // sink.
    const auto run = [&](const CsvSink& sink) {
        result = StreamScenario(*scenario, options.length, sink, options.metrics);
    };
    if (options.csv) {
        if (!StreamFile(*options.csv, run, err)) {
            return kExitUsage;
        }
    } else {
        // The sink returns the stream's state after each write, which tells the run whether the
        // output still takes rows.
        run([&out](std::string_view block) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            return bool(out);
        });
    }
    // Goes to `out` even when the rows went to a file; without --csv it follows the rows on the
    // same stream. A run that faulted still gets its metrics.
    if (options.metrics) {
        out << RunMetricsJson(result, scenario->disturbance.has_value());
    }
    for (const std::string& note : result.notes) {
        err << kProgram << ": " << note << '\n';
    }
    if (result.eventsLeft > 0) {
        err << kProgram << ": " << result.eventsLeft
            << " event(s) lie beyond the end of the run and were not applied\n";
    }
    // `ticks` counts the completed ticks: after 41 of them the fault is reported at tick 42 and
    // the run as stopped after tick 41.
    if (result.fault) {
        err << kProgram << ": arithmetic fault at tick " << result.ticks + 1 << ": "
            << result.fault->what() << "; the run stopped after tick " << result.ticks << '\n';
        return kExitFault;
    }
    // Asked after the fault, so a run with both reports the fault and exits with 1.
    if (result.timeStalled) {
        err << kProgram << ": model time stopped at " << result.ticks
            << " ticks before reaching --seconds; use --ticks\n";
        return kExitUsage;
    }
    return kExitDone;
}

}  // namespace pidmodel
