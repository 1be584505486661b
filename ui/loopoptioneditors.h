// The Loop Options window's rows, one editor for each loop option, made from
// the table of loop options: the kind of control follows the option's type
// (a switch with its number, a choice, a switch, a number, a delay, noise),
// and a small table gives each its object names, its first value and its
// formula.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/loop.h"
#include "core/modelstate.h"

class QWidget;

namespace pidmodel {

/// Puts what `set` writes into a change of its own and applies it.
using ReportLoopChange = std::function<void(const std::function<void(LoopChange&)>&)>;

/// The controls of one loop option.
/// What the editors show beside the options themselves.
struct ShownSetup {
    double integrationTime = kStartIntegrationTime;  ///< s, a delay's tick
    /// The voltage limit is a hidden motor's DC voltage (`LimitIsDcVoltage`):
    /// it is named, not shown.
    bool limitUnnamed = false;
};

class OptionEditor {
public:
    virtual ~OptionEditor() = default;

    /// The row's label: the option's name from the table.
    [[nodiscard]] virtual QString Label() const = 0;
    /// The controls, laid out in a row of their own.
    [[nodiscard]] virtual QWidget* Row() const = 0;
    /// Shows what `options` holds, without reporting it; a delay also in
    /// seconds of `setup`'s tick.
    virtual void Show(const LoopOptions& options, const ShownSetup& setup) = 0;
    /// Puts what the controls show into `options`.
    virtual void Read(LoopOptions& options) const = 0;
    /// Enables what counts with `options`: a number while its switch is on,
    /// and an option only while the one it needs is set (or its note says so).
    virtual void ShowWhatApplies(const LoopOptions& options) = 0;
};

/// The editors of every loop option, in the table's order, whose edits go
/// to `report`.
std::vector<std::unique_ptr<OptionEditor>> MakeOptionEditors(QWidget* parent,
                                                             const ReportLoopChange& report);

/// `widgets` side by side, with the space after them.
QWidget* OptionRow(QWidget* parent, std::initializer_list<QWidget*> widgets);
/// Gives each of `widgets` the tooltip `tip`.
void SetTip(const QString& tip, std::initializer_list<QWidget*> widgets);

}  // namespace pidmodel
