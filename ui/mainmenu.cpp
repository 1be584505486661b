/*
 * Lays out the menu bar from a fixed table of names and builds the rich text that the help windows
 * show. FillMenuBar looks up each name among the window's actions, so those actions must exist,
 * with their object names set, before it is called. The submenus of recent, example and lesson
 * files are filled as their parent menu opens, and a chosen example or lesson goes back to the
 * window through the open callback. GlossaryHtml and ShortcutsHtml return escaped HTML, the form
 * TextWindow takes.
 */
#include "ui/mainmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <initializer_list>
#include <string_view>
#include <utility>

#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/mainwindow.h"
#include "ui/shippedfiles.h"

namespace pidmodel {
namespace {

// A menu's items by their actions' object names; "" is a separator and
// "OpenRecent" the submenu of recent files.
struct MenuLayout {
    const char* title;
    const char* name;
    std::initializer_list<const char*> items;
};

// Each item must equal an action's object name exactly. A name that matches no action adds nothing
// to the menu and raises no error.
const MenuLayout kMenus[] = {
    {"&File",
     "FileMenu",
     {"OpenScenario", "OpenRecent", "ExamplesMenu", "LessonsMenu", "", "SaveScenario", "SaveAnswer",
      "SaveReport", "", "GradeClass", "", "Quit"}},
    {"&View",
     "ViewMenu",
     {"OpenTrend", "OpenTuningLab", "OpenLoopOptions", "OpenRunComparison", "", "OpenLessons"}},
    {"&Simulation",
     "SimulationMenu",
     {"PauseResume", "RestartScenario", "RunChallenge", "", "KickForward", "KickBackward",
      "SetSetpoint", "SetGains"}},
    {"&Help", "HelpMenu", {"ShowGlossary", "ShowShortcuts", "", "ShowAbout"}},
};

// An action's text as a sentence reads it: no mnemonic marks, no ellipsis.
QString PlainActionText(const QAction& action)
{
    // A doubled "&&" stands for a real ampersand, so it is parked as \x01 while the single
    // mnemonic marks are removed. "Save && &Quit" becomes "Save \x01 &Quit", then "Save \x01
    // Quit", then "Save & Quit". Only the one-character ellipsis is removed; three typed dots
    // would stay.
    QString text = action.text();
    text.remove(QChar(0x2026));
    return text.replace("&&", "\x01").remove('&').replace("\x01", "&");
}

// A submenu of the files that ship, each titled, its file name as its
// tooltip: filled the first time `menu` opens, since reading every file's
// title would hold the window's first picture back.
void AddShippedMenu(QMenu& menu, const char* name, const QString& title,
                    QList<ShippedFile> (*files)(), const std::function<void(const QString&)>& open)
{
    QMenu* shipped = menu.addMenu(title);
    shipped->setObjectName(name);
    shipped->setToolTipsVisible(true);
    // Hooked to the parent menu, not to the submenu itself, so that the submenu's entry is already
    // enabled or greyed when the parent is drawn.
    QObject::connect(&menu, &QMenu::aboutToShow, shipped, [shipped, files, open] {
        if (shipped->property("filled").toBool()) {
            return;
        }
        // Set before the files are read and never cleared, so the list is read once for the life
        // of the menu, and an empty result leaves the entry disabled.
        shipped->setProperty("filled", true);
        const QList<ShippedFile> found = files();
        for (const ShippedFile& file : found) {
            QAction* item = shipped->addAction(MenuText(file.title));
            item->setToolTip(QFileInfo(file.path).fileName());
            item->setData(file.path);
            QObject::connect(item, &QAction::triggered, shipped,
                             [open, path = file.path] { open(path); });
        }
        shipped->setEnabled(!found.isEmpty());
    });
}

}  // namespace

void FillMenuBar(QMainWindow& window, std::function<void(QMenu&)> fillRecent,
                 std::function<void(const QString& path, bool lesson)> open)
{
    for (const MenuLayout& layout : kMenus) {
        QMenu* menu = window.menuBar()->addMenu(layout.title);
        menu->setObjectName(layout.name);
        for (const char* item : layout.items) {
            if (*item == '\0') {
                menu->addSeparator();
            } else if (std::string_view(item) == "OpenRecent") {
                QMenu* recent = menu->addMenu("Open &Recent");
                recent->setObjectName("OpenRecent");
                recent->setToolTipsVisible(true);
                QObject::connect(menu, &QMenu::aboutToShow, recent,
                                 [recent, fillRecent] { fillRecent(*recent); });
                // Filled now as well as at each opening, so fillRecent is called repeatedly on
                // this same menu.
                fillRecent(*recent);
            } else if (std::string_view(item) == "ExamplesMenu") {
                AddShippedMenu(*menu, item, "&Examples", ShippedExamples,
                               [open](const QString& path) { open(path, false); });
            } else if (std::string_view(item) == "LessonsMenu") {
                AddShippedMenu(*menu, item, "Lesso&ns", ShippedLessonFiles,
                               [open](const QString& path) { open(path, true); });
            } else if (auto* action = window.findChild<QAction*>(item)) {
                menu->addAction(action);
            }
        }
    }
}

QString GlossaryHtml()
{
    QString html;
    // The two-argument arg() fills both places in one pass, so a "%2" inside a term is not taken
    // for a placeholder. Escaping keeps a "<" in the text from starting a tag.
    for (const GlossaryEntry& entry : Glossary()) {
        html += QString("<p><b>%1</b>: %2</p>")
                    .arg(ToQString(entry.term).toHtmlEscaped(),
                         ToQString(entry.meaning).toHtmlEscaped());
    }
    return html;
}

QString ShortcutsHtml(const QList<QAction*>& actions)
{
    // A line a shortcut, not a table: a screen reader reads a table's text
    // with the document's cell marks between its cells.
    QString rows;
    const auto row = [&rows](const QString& keys, const QString& what) {
        rows += QString("<p><b>%1</b>: %2</p>").arg(keys.toHtmlEscaped(), what.toHtmlEscaped());
    };
    // Rows follow the order of the list given. An action without a shortcut is left out, while a
    // disabled one is still listed.
    for (const QAction* action : actions) {
        if (!action->shortcut().isEmpty()) {
            row(action->shortcut().toString(QKeySequence::NativeText), PlainActionText(*action));
        }
    }
    for (const auto& [keys, what] : {
             std::pair{"A press or a drag in the arena", "Sets the setpoint where the pointer is"},
             std::pair{"A right-click outside the arena", "The menu of files and the simulation"},
             std::pair{"Arrow keys", "Move the focused bar: a gain or the setpoint"},
             std::pair{"Escape", "Closes the tool window in front"},
         }) {
        row(keys, what);
    }
    return rows;
}

// The html is shown as markup, so the caller must already have escaped any plain text in it.
TextWindow::TextWindow(const QString& title, const QString& html, QWidget* parent)
    : ToolWindow(parent)
{
    setWindowTitle(title + " \u2013 PID Controller Model");
    auto* browser = new QTextBrowser(this);
    browser->setObjectName("Text");
    browser->setAccessibleName(title);
    // A click on a link must not replace the page, as the window offers no way back to it.
    browser->setOpenLinks(false);
    browser->setTabChangesFocus(true);  // Tab leaves the text, as it leaves any control
    browser->setHtml(html);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    resize(520, 480);
}

}  // namespace pidmodel
