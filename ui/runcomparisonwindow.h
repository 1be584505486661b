// "Runs Side by Side": the kept runs and the live one in one table, gains,
// loop options, every step figure and the margins, saved as CSV on request.
#pragma once

#include <QTimer>
#include <QWidget>

#include "display/runcomparison.h"
#include "ui/toolwindow.h"

class QTableWidget;

namespace pidmodel {

class LiveSession;

class RunComparisonWindow : public ToolWindow {
    Q_OBJECT

public:
    explicit RunComparisonWindow(LiveSession& live, QWidget* parent = nullptr);
    /// Fills the table from the session's kept runs and its live run.
    void Refresh();
    /// Writes the table as CSV to `path`; false, with a message, when it cannot.
    bool SaveCsv(const QString& path);
    [[nodiscard]] QTableWidget& table() { return *table_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LiveSession& live_;
    QTableWidget* table_ = nullptr;
    MarginsBySetup margins_;  // a kept run's never change; the live one's with its setup
    // The live run's figures change as it runs: the table follows twice a second.
    QTimer follow_;
};

}  // namespace pidmodel
