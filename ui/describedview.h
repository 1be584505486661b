// A drawn view, as a screen reader meets it: a name, and a description of
// what it shows now (the angle and setpoint, the latest step's figures, the
// dominant poles, the margins, the cell under the keyboard's cursor), asked
// for when it is read instead of sent at every frame.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace pidmodel {

/// Names `view` and gives it `describe` as the description it is read with.
void DescribeView(QWidget& view, const QString& name, std::function<QString()> describe);

/// Gives each tool window the window role, with its title as its name.
void InstallToolWindowRole();

/// Gives each control of `window` whose tooltip is rich text, and that has
/// no description of its own, that tooltip as plain text for its
/// description, which a screen reader would read raw (its tags and
/// entities) otherwise.
void PlainTipDescriptions(QWidget& window);

}  // namespace pidmodel
