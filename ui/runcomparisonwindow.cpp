/*
 * Lays out the session's kept runs and its live run as table columns, with one row per figure.
 * Refresh and SaveCsv each compute the runs anew, so a saved file holds the figures of the moment
 * of saving, which may be newer than those on the screen. Both pass margins_ along, so the two
 * share one store of margins. The timer runs from showEvent to hideEvent, and a change of the kept
 * runs refreshes a visible window at once.
 */
#include "ui/runcomparisonwindow.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "activity/livesession.h"
#include "display/runcomparison.h"
#include "scenario/savefile.h"
#include "ui/savedialog.h"

namespace pidmodel {
namespace {

constexpr int kFollowMs = 500;

}  // namespace

RunComparisonWindow::RunComparisonWindow(LiveSession& live, QWidget* parent)
    : ToolWindow(parent), live_(live)
{
    setObjectName("RunComparisonWindow");
    setWindowTitle("Runs Side by Side");
    auto* layout = new QVBoxLayout(this);
    auto* definitions = new QLabel(
        "Each run's latest step: rise time from 10 % to 90 % of the way, overshoot and the "
        "\u00B12 % settling band relative to the final value once the arm is at rest. Margins of "
        "the sampled loop broken at the plant's input, as --margins gives them.",
        this);
    definitions->setWordWrap(true);
    layout->addWidget(definitions);
    table_ = new QTableWidget(this);
    table_->setObjectName("RunComparison");
    table_->setAccessibleName("Runs side by side");
    table_->setTabKeyNavigation(false);  // Tab leaves the table; arrows move in it
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setToolTip(
        "Each kept run (Keep on the trend) and the live run: the step figures of its latest "
        "step, relative to its final value once at rest, and the margins of its loop broken at "
        "the plant's input.");
    layout->addWidget(table_, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    auto* save = new QPushButton("Save CSV\u2026", this);
    save->setObjectName("SaveComparisonCsv");
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = AskPath(this, PathUse::Save, "Save Comparison", "runs.csv",
                                     "CSV files (*.csv);;All files (*)");
        // An empty path means the dialog was cancelled, and nothing is written.
        if (!path.isEmpty()) {
            SaveCsv(path);
        }
    });
    bar->addWidget(save);
    layout->addLayout(bar);
    // Sets the interval only; showEvent starts the timer.
    follow_.setInterval(kFollowMs);
    connect(&follow_, &QTimer::timeout, this, &RunComparisonWindow::Refresh);
    connect(&live_, &LiveSession::ghostsChanged, this, [this] {
        // A hidden window can skip this, since showEvent refreshes before the table is seen.
        if (isVisible()) {
            Refresh();
        }
    });
    resize(760, 660);
}

void RunComparisonWindow::Refresh()
{
    const std::vector<ComparedRun> runs = CompareRuns(live_.session(), &margins_);
    const std::vector<ComparisonRow> rows = ComparisonRows(runs);
    // The size is set before the items, as a header or cell outside the table's counts is not
    // placed. A smaller count than before also drops the surplus rows or columns with their items.
    table_->setRowCount(int(rows.size()));
    table_->setColumnCount(int(runs.size()));
    for (std::size_t c = 0; c < runs.size(); ++c) {
        // The table owns the items it is given and deletes the one each replaces, so repeated
        // refreshes do not pile them up.
        auto* header = new QTableWidgetItem(runs[c].name);
        // A tooltip may render text that looks like HTML, so a label is escaped to keep its angle
        // brackets from acting as tags.
        header->setToolTip(runs[c].label.isEmpty() ? QString("The run going on now")
                                                   : runs[c].label.toHtmlEscaped());
        table_->setHorizontalHeaderItem(int(c), header);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        table_->setVerticalHeaderItem(int(r), new QTableWidgetItem(rows[r].title));
        for (std::size_t c = 0; c < runs.size(); ++c) {
            auto* cell = new QTableWidgetItem(CellText(rows[r], c));
            // A row without texts of its own holds numbers, set to the right; a row of texts reads
            // from the left.
            cell->setTextAlignment(rows[r].texts.empty() ? (Qt::AlignRight | Qt::AlignVCenter)
                                                         : (Qt::AlignLeft | Qt::AlignVCenter));
            table_->setItem(int(r), int(c), cell);
        }
    }
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Comes last because the heights depend on the cells' contents.
    table_->resizeRowsToContents();
}

bool RunComparisonWindow::SaveCsv(const QString& path)
{
    const std::string csv = ComparisonCsv(CompareRuns(live_.session(), &margins_));
    const auto failure = SaveWhole(path, [&](QIODevice& file) {
        // A write may take fewer bytes than asked or return -1; either way the comparison tells
        // SaveWhole that it failed.
        return file.write(csv.data(), qint64(csv.size())) == qint64(csv.size());
    });
    if (failure) {
        // Both arguments go to one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    QString("Could not save \u201c%1\u201d: %2. Nothing was saved.")
                                        .arg(QDir::toNativeSeparators(path), *failure),
                                    QMessageBox::Ok, this);
        box->setObjectName("ComparisonFailure");
        // Keeps a path with angle brackets from being shown as markup.
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // open() returns at once, so the caller gets false while the message is still up; the box
        // deletes itself when closed.
        box->open();
    }
    return !failure;
}

void RunComparisonWindow::showEvent(QShowEvent* event)
{
    Refresh();
    follow_.start();
    ToolWindow::showEvent(event);
}

void RunComparisonWindow::hideEvent(QHideEvent* event)
{
    follow_.stop();
    ToolWindow::hideEvent(event);
}

}  // namespace pidmodel
