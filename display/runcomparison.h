// The runs side by side: each kept run and the live one with its gains, its
// loop options, every figure of its latest step and the margins of its loop,
// the baseline against the current tuning.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "analysis/frequency.h"
#include "core/session.h"
#include "core/setup.h"
#include "core/stepmetrics.h"

namespace pidmodel {

/// One run of the comparison.
struct ComparedRun {
    QString name;                     ///< "Kept 1" (the oldest kept), …, "Live"
    QString label;                    ///< what its ghost's legend says; empty for the live run
    Setup setup;                      ///< the setup it ran in
    std::optional<StepMetrics> step;  ///< its latest step's figures
    std::optional<LoopMargins> margins;
};

/// The margins of setups, each worked out once: a comparison that follows
/// the live run asks for the same ones again and again.
class MarginsBySetup {
public:
    /// The margins of the loop `setup` gives from the start-up state.
    [[nodiscard]] std::optional<LoopMargins> Of(const Setup& setup);

private:
    static constexpr std::size_t kMostKept = 16;  // five kept runs and the live one, and more
    std::vector<std::pair<Setup, std::optional<LoopMargins>>> known_;
};

/// The kept runs, oldest first, then the live one (its latest step as the
/// trend measures it), each with the margins of its setup's loop; those
/// `known` already holds are not worked out again.
std::vector<ComparedRun> CompareRuns(const Session& session, MarginsBySetup* known = nullptr);

/// One line of the table: a figure's key (or "Kp", "loopOptions") and its
/// title, then its value in each run ("—" where undefined).
struct ComparisonRow {
    std::string key;
    QString title;
    std::vector<std::optional<double>> values;  ///< for a figure or a gain
    std::vector<QString> texts;                 ///< for the loop options
};

/// The rows: Kp, Ki and Kd, the loop options that differ from the classic
/// loop, every step figure, then every margin.
std::vector<ComparisonRow> ComparisonRows(const std::vector<ComparedRun>& runs);

/// A cell as a person reads it: 4 significant digits, "—" when undefined.
QString CellText(const ComparisonRow& row, std::size_t run);

/// The table as CSV: a header of "key" and the runs' names, then a row a
/// line, each number in its shortest exact text, empty where undefined.
std::string ComparisonCsv(const std::vector<ComparedRun>& runs);

}  // namespace pidmodel
