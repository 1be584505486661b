// The main window's menu bar and the help it leads to: the actions the
// window made, laid out by their object names, and the windows of text
// (glossary, keyboard shortcuts) that the Help menu opens.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "ui/toolwindow.h"

class QAction;
class QMainWindow;
class QMenu;

namespace pidmodel {

/// Fills `window`'s menu bar with the actions it holds, found by their
/// object names: File, View, Simulation and Help. `fillRecent` fills the
/// "Open Recent" submenu each time the File menu opens; the "Examples" and
/// "Lessons" submenus list what `examples` and `lessons` give, each item
/// opened by `open` (the file, and whether it is a lesson).
void FillMenuBar(QMainWindow& window, std::function<void(QMenu&)> fillRecent,
                 std::function<void(const QString& path, bool lesson)> open);

/// Every glossary entry as rich text: the term in bold, its meaning as text.
QString GlossaryHtml();

/// Each of `actions` that has a shortcut, with its keys, then the keys and
/// clicks that no action carries, as rich text.
QString ShortcutsHtml(const QList<QAction*>& actions);

/// A tool window that shows a page of rich text: the glossary or the keys.
class TextWindow : public ToolWindow {
    Q_OBJECT

public:
    TextWindow(const QString& title, const QString& html, QWidget* parent);
};

}  // namespace pidmodel
