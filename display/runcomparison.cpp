/*
 * Gathers the kept runs and the live one, lays their figures out as rows, and renders those rows
 * as table cells or CSV. Each row holds one entry per run in the order of the runs, so a run's
 * index is its column throughout. Margins come from a simulation set up for each setup, or from a
 * cache that the caller keeps between calls.
 */
#include "display/runcomparison.h"

#include <QStringList>

#include <type_traits>

#include "analysis/poles.h"
#include "core/change.h"
#include "core/numbertext.h"
#include "display/tunechart.h"

namespace pidmodel {
namespace {

// Without a cache, the setup is applied to a fresh simulation, so the live one is untouched.
std::optional<LoopMargins> MarginsOfSetup(const Setup& setup, MarginsBySetup* known)
{
    if (known != nullptr) {
        return known->Of(setup);
    }
    Simulation simulation;
    ApplyChange(simulation, ChangeOf(setup));
    return LoopMarginsOf(simulation);
}

// The loop options of `setup` that differ from the classic loop, "none" without any.
QString OptionsText(const Setup& setup)
{
    // For a loop that counts as classic the defaults stand in, so options stored in it are not
    // listed.
    const LoopOptions options = setup.loop.Classic() ? LoopOptions{} : setup.loop;
    const LoopOptions classic;
    QStringList parts;
    // Called with a pointer to each member; the member's type picks the format at compile time, so
    // the optional branches are not compiled for enums or numbers.
    VisitLoopFields([&](const char* key, const char*, auto option, auto, const NumberRange*) {
        const auto& value = options.*option;
        if (value == classic.*option) {
            return;
        }
        using Value = std::decay_t<decltype(value)>;
        QString shown;
        if constexpr (std::is_same_v<Value, std::optional<float>>) {
            shown = QString::number(double{*value}, 'g', 4);
        } else if constexpr (std::is_same_v<Value, std::optional<SensorNoise>>) {
            shown = QString("\u03C3 %1").arg(double{value->sigma}, 0, 'g', 4);
        } else if constexpr (std::is_same_v<Value, AntiWindup>) {
            // The enum's value is the index, so the name table must keep the enum's order.
            shown = kAntiWindupNames[static_cast<int>(value)];
        } else if constexpr (std::is_same_v<Value, DerivativeSource>) {
            shown = kDerivativeNames[static_cast<int>(value)];
        } else if constexpr (std::is_same_v<Value, bool>) {
            shown = "on";
        } else {
            shown = QString::number(double(value), 'g', 4);
        }
        // Both texts go in with one call, so a "%1" inside either is not replaced again.
        parts << QString("%1 %2").arg(QString::fromUtf8(key), shown);
    });
    return parts.isEmpty() ? QString("none") : parts.join(", ");
}

// Quotes only where needed: two loop options joined by ", " would otherwise split into two
// columns. Inner quotes are doubled.
QString CsvField(const QString& text)
{
    if (!text.contains(',') && !text.contains('"')) {
        return text;
    }
    return '"' + QString(text).replace("\"", "\"\"") + '"';
}

}  // namespace

// An empty result is remembered too. A hit does not move its entry, so a full cache drops the
// setup added first, not the one unused longest.
std::optional<LoopMargins> MarginsBySetup::Of(const Setup& setup)
{
    for (const auto& [seen, margins] : known_) {
        if (seen == setup) {
            return margins;
        }
    }
    if (known_.size() >= kMostKept) {
        known_.erase(known_.begin());
    }
    // The null pointer makes the helper compute; passing this cache would call back here without
    // end.
    known_.emplace_back(setup, MarginsOfSetup(setup, nullptr));
    return known_.back().second;
}

std::vector<ComparedRun> CompareRuns(const Session& session, MarginsBySetup* known)
{
    std::vector<ComparedRun> runs;
    for (const Ghost& ghost : session.ghosts().All()) {
        if (ghost.kind == GhostKind::Kept && ghost.setup) {
            // Numbered by the runs collected so far, so ghosts passed over leave no gaps.
            runs.push_back({QString("Kept %1").arg(runs.size() + 1),
                            QString::fromStdString(ghost.label), *ghost.setup, ghost.step,
                            MarginsOfSetup(*ghost.setup, known)});
        }
    }
    // The live run is added unconditionally and last, so the result is never empty.
    const Setup live = SetupOf(session.simulation());
    runs.push_back({"Live",
                    {},
                    live,
                    LatestStep(session.recorder(), session.simulation()),
                    MarginsOfSetup(live, known)});
    return runs;
}

std::vector<ComparisonRow> ComparisonRows(const std::vector<ComparedRun>& runs)
{
    std::vector<ComparisonRow> rows;
    const char* const gains[] = {"Kp", "Ki", "Kd"};
    for (int i = 0; i < 3; ++i) {
        ComparisonRow row{gains[i],
                          QString(gains[i]) + ", " +
                              (i == 0   ? "V/rad"
                               : i == 1 ? "V/(rad\u00B7s)"
                                        : "V\u00B7s/rad"),
                          {},
                          {}};
        for (const ComparedRun& run : runs) {
            row.values.push_back(double{run.setup.gains[i]});
        }
        rows.push_back(std::move(row));
    }
    // Only this row fills `texts`; the renderers tell it from number rows by that.
    ComparisonRow options{"loopOptions", "Loop options", {}, {}};
    for (const ComparedRun& run : runs) {
        options.texts.push_back(OptionsText(run.setup));
    }
    rows.push_back(std::move(options));
    for (const MetricField& field : MetricFields()) {
        ComparisonRow row{std::string(field.key), FigureTitle(field.key), {}, {}};
        for (const ComparedRun& run : runs) {
            row.values.push_back(MetricValue(run.step, field.key));
        }
        rows.push_back(std::move(row));
    }
    for (const MarginField& field : MarginFields()) {
        ComparisonRow row{std::string(field.key), FigureTitle(field.key), {}, {}};
        for (const ComparedRun& run : runs) {
            // A run without margins still gets an empty entry, which keeps later runs in their
            // columns.
            row.values.push_back(run.margins ? field.read(*run.margins) : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString CellText(const ComparisonRow& row, std::size_t run)
{
    if (!row.texts.empty()) {
        return run < row.texts.size() ? row.texts[run] : QString();
    }
    // An index past the end counts as undefined. The conditional makes a temporary, which the
    // reference keeps alive.
    const std::optional<double>& value = run < row.values.size() ? row.values[run] : std::nullopt;
    return value ? QString::number(*value, 'g', 4).replace('-', QChar(0x2212)) : QString("\u2014");
}

std::string ComparisonCsv(const std::vector<ComparedRun>& runs)
{
    QString csv = "key";
    for (const ComparedRun& run : runs) {
        csv += "," + CsvField(run.name);
    }
    csv += '\n';
    for (const ComparisonRow& row : ComparisonRows(runs)) {
        csv += QString::fromStdString(row.key);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // Indexing needs no bounds check, since the rows were built from these same runs.
            if (!row.texts.empty()) {
                csv += "," + CsvField(row.texts[i]);
            } else {
                const auto& value = row.values[i];
                // An undefined value leaves its field empty but keeps the comma: 1.5, nothing and
                // 2 give ",1.5,,2" after the key.
                csv += "," + (value ? QString::fromStdString(ExactText(*value)) : QString());
            }
        }
        csv += '\n';
    }
    return csv.toStdString();
}

}  // namespace pidmodel
