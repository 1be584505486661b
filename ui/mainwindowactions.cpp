// The main window's actions, its menus and the files they open: what the
// menu bar, the right-click menu and the keys reach.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include <cmath>

#include "display/canvas.h"
#include "display/scene.h"
#include "ui/loopoptionswindow.h"
#include "ui/mainmenu.h"
#include "ui/mainwindow.h"
#include "ui/recentfiles.h"
#include "ui/runcomparisonwindow.h"
#include "ui/savedialog.h"
#include "ui/savedsetup.h"
#include "ui/settingsorigin.h"
#include "ui/shippedfiles.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

// Scenario files by the name the desktop knows them by, and any JSON.
const QString kScenarioFilter =
    QString("Scenario files (*%1 *.json);;All files (*)").arg(QString::fromLatin1(kScenarioSuffix));

}  // namespace

// Creates the action as a child of the window and adds it to the window itself, so its key works
// even while no menu shows it, and actions() lists it for the shortcuts help. The object name is
// what findChild looks it up by, as OnCanvasMenu does. The action is returned so that a caller can
// go on to change it, for example to disable it.
QAction* MainWindow::AddAction(const char* name, const QString& text, const QKeySequence& key,
                               Qt::ShortcutContext context, std::function<void()> triggered)
{
    auto* made = new QAction(text, this);
    made->setObjectName(name);
    made->setShortcut(key);
    made->setShortcutContext(context);
    connect(made, &QAction::triggered, this, std::move(triggered));
    addAction(made);
    return made;
}

void MainWindow::CreateActions()
{
    // Asked at each kick rather than once here: loopWindow_ is null until the options window is
    // first opened, and until then the default size applies.
    const auto kickSize = [this] {
        return loopWindow_ != nullptr ? loopWindow_->KickSize() : LoopOptionsWindow::kDefaultKick;
    };
    AddAction("KickForward", "Kick Forward", Qt::Key_K, Qt::WindowShortcut,
              [this, kickSize] { Kick(kickSize()); });
    AddAction("KickBackward", "Kick Backward", Qt::SHIFT | Qt::Key_K, Qt::WindowShortcut,
              [this, kickSize] { Kick(-kickSize()); });
    AddAction("PauseResume", "Pause", Qt::Key_P, Qt::WindowShortcut,
              [this] { SetPaused(!Paused()); });
    // Disabled at the start, as there is nothing to play again before a scenario has been opened.
    // It has no key of its own.
    AddAction("RestartScenario", "Restart the Open Scenario", {}, Qt::WindowShortcut, [this] {
        RestartScenario();
    })->setEnabled(false);
    // The key reaches the whole application, so F5 also works while another of its windows has the
    // focus.
    AddAction("RunChallenge", "Run the Challenge with My Gains", Qt::Key_F5,
              Qt::ApplicationShortcut, [this] { RunChallengeWithMyGains(); })
        ->setEnabled(false);
    AddAction("SetSetpoint", "Set Setpoint\u2026", Qt::CTRL | Qt::Key_G, Qt::WindowShortcut,
              [this] {
                  bool ok = false;
                  // The field starts with the current setpoint at six significant digits: 1.5
                  // shows as 1.5 and 1.5707963 as 1.5708.
                  const QString text = QInputDialog::getText(
                      this, windowTitle(),
                      "Setpoint, in rad or in degrees (\u00B0), 0 to 10 rad:", QLineEdit::Normal,
                      QString::number(simulation().State().Setpoint, 'g', 6), &ok);
                  // Cancel leaves ok false and the text unused. Whatever was confirmed goes on
                  // unchecked, since SetSetpointFromText does the refusing.
                  if (ok) {
                      SetSetpointFromText(text);
                  }
              });
    AddAction("SetGains", "Set Gains\u2026", Qt::CTRL | Qt::SHIFT | Qt::Key_G, Qt::WindowShortcut,
              [this] {
                  const ModelState& s = simulation().State();
                  bool ok = false;
                  // The starting text has the form SetGainsFromText reads, so one gain can be
                  // changed with the other two left in place: gains of 30, 2 and 6 show as "30, 2,
                  // 6".
                  const QString text = QInputDialog::getText(
                      this, windowTitle(),
                      "Kp, Ki and Kd, whole numbers from 0 to 50:", QLineEdit::Normal,
                      QString("%1, %2, %3")
                          .arg(s.ProportionalGain)
                          .arg(s.IntegralGain)
                          .arg(s.DerivativeGain),
                      &ok);
                  if (ok) {
                      SetGainsFromText(text);
                  }
              });
    // Closes the window instead of ending the application outright, so the window gets its close
    // event as it does from the title bar.
    AddAction("Quit", "&Quit", QKeySequence::Quit, Qt::ApplicationShortcut, [this] { close(); });
}

void MainWindow::CreateViewActions()
{
    AddAction("OpenTrend", "&Trend", {}, Qt::WindowShortcut, [this] { OnTrendClicked(); });
    AddAction("OpenTuningLab", "Tuning &Lab\u2026", Qt::CTRL | Qt::Key_T, Qt::ApplicationShortcut,
              [this] { OnTuningLabClicked(); });
    AddAction("OpenLoopOptions", "Loop &Options\u2026", Qt::CTRL | Qt::Key_L,
              Qt::ApplicationShortcut, [this] { OnLoopOptionsClicked(); });
    AddAction("OpenLessons", "L&essons\u2026", Qt::Key_F2, Qt::ApplicationShortcut,
              [this] { ShowLessons(); });
    // The comparison is reached through the trend window, so that window has to exist first, even
    // if the user has never opened the trend.
    AddAction("OpenRunComparison", "Runs &Side by Side", {}, Qt::WindowShortcut, [this] {
        if (trendWindow_ == nullptr) {
            CreateTrendWindow();
        }
        trendWindow_->ShowComparison().activateWindow();
    });
}

void MainWindow::CreateHelpActions()
{
    AddAction("ShowGlossary", "&Glossary", Qt::Key_F1, Qt::ApplicationShortcut,
              [this] { ShowTextWindow(glossaryWindow_, "Glossary", GlossaryHtml()); });
    // The list is built from the window's actions at this moment, so an action shows up in it only
    // if it was added to the window with addAction.
    AddAction("ShowShortcuts", "&Keyboard Shortcuts", {}, Qt::WindowShortcut, [this] {
        ShowTextWindow(shortcutsWindow_, "Keyboard Shortcuts", ShortcutsHtml(actions()));
    });
    AddAction("ShowAbout", "&About", {}, Qt::WindowShortcut, [this] {
        QMessageBox::about(
            this, "About PID Controller Model",
            QString("<p><b>PID Controller Model</b> %1</p><p>Tune a PID controller, or switch "
                    "to on/off control, and watch a motor-driven arm chase its target angle.</p>"
                    "<p>Built with Qt %2.</p>")
                .arg(PIDMODEL_VERSION, qVersion()));
    });
}

// The pointer is taken by reference so that the first call fills in the caller's member and later
// calls find the same window again. The title and html count on that first call alone; afterwards
// the existing window comes back with the text it has. The main window is its parent and deletes
// it.
void MainWindow::ShowTextWindow(TextWindow*& window, const QString& title, const QString& html)
{
    if (window == nullptr) {
        window = new TextWindow(title, html, this);
        // The title without its spaces gives the name: "Keyboard Shortcuts" becomes
        // KeyboardShortcutsWindow.
        window->setObjectName(title.simplified().remove(' ') + "Window");
    }
    window->show();
    // Showing a window that is already open does not bring it out from behind others, so it is
    // also raised and given the focus.
    window->raise();
    window->activateWindow();
}

// Needs canvas_ to exist, because the end of the function sets the canvas's menu policy and
// connects its signal. The open, save and report actions are kept in members, from which
// OnCanvasMenu puts the same actions into its menu.
void MainWindow::CreateScenarioActions()
{
    openScenario_ = new QAction("Open Scenario\u2026", this);
    openScenario_->setObjectName("OpenScenario");
    openScenario_->setShortcut(QKeySequence::Open);
    connect(openScenario_, &QAction::triggered, this, &MainWindow::OnOpenScenario);
    saveScenario_ = new QAction("Save Scenario\u2026", this);
    saveScenario_->setObjectName("SaveScenario");
    saveScenario_->setShortcut(QKeySequence::Save);
    connect(saveScenario_, &QAction::triggered, this, &MainWindow::OnSaveScenario);
    saveReport_ = new QAction("Save Report\u2026", this);
    saveReport_->setObjectName("SaveReport");
    saveReport_->setShortcut(Qt::CTRL | Qt::Key_R);
    connect(saveReport_, &QAction::triggered, this, [this] {
        const QString path = AskPath(this, PathUse::Save, "Save Report", "report.html",
                                     "Web pages (*.html);;All files (*)");
        // An empty path means that no file was chosen, and nothing is written. The other handlers
        // here treat AskPath's result the same way.
        if (!path.isEmpty()) {
            SaveReport(path);
        }
    });
    saveAnswer_ = new QAction("Save Answer\u2026", this);
    saveAnswer_->setObjectName("SaveAnswer");
    saveAnswer_->setEnabled(false);  // while a challenge is open
    connect(saveAnswer_, &QAction::triggered, this, &MainWindow::OnSaveAnswer);
    addAction(saveAnswer_);
    auto* gradeClass = new QAction("&Grade a Class…", this);
    gradeClass->setObjectName("GradeClass");
    connect(gradeClass, &QAction::triggered, this, &MainWindow::ShowClassGrading);
    addAction(gradeClass);
    // The keys work from the trend window too.
    for (QAction* action : {openScenario_, saveScenario_, saveReport_}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        addAction(action);
    }
    // A right-click inside the arena points at the setpoint; outside it, it
    // opens the menu.
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(canvas_, &QWidget::customContextMenuRequested, this, &MainWindow::OnCanvasMenu);
}

void MainWindow::OnOpenScenario()
{
    // The first time, the examples that ship are where the dialog starts.
    const QString latest = RecentFiles::LatestFolder();
    const QString path = AskPath(this, PathUse::Open, "Open Scenario",
                                 latest.isEmpty() ? ExamplesFolder() : latest, kScenarioFilter);
    if (!path.isEmpty()) {
        OpenScenario(path);
    }
}

void MainWindow::OnSaveAnswer()
{
    // The student's name, asked the first time and remembered.
    QSettings settings;
    QString student = settings.value(kStudentNameKey).toString();
    if (student.isEmpty()) {
        bool ok = false;
        // Trimmed before the test below, so a name of nothing but spaces counts as none and is not
        // stored.
        student = QInputDialog::getText(this, windowTitle(),
                                        "Your name, as your teacher knows it:", QLineEdit::Normal,
                                        {}, &ok)
                      .trimmed();
        if (!ok || student.isEmpty()) {
            return;
        }
        // Stored before the path is asked for, so a student who cancels the file dialog does not
        // have to type the name again.
        settings.setValue(kStudentNameKey, student);
    }
    const QString path = AskPath(this, PathUse::Save, "Save Answer",
                                 QString("answer") + kScenarioSuffix, kScenarioFilter);
    if (!path.isEmpty()) {
        SaveAnswer(path, student);
    }
}

bool MainWindow::SaveAnswer(const QString& path, const QString& student)
{
    const Challenge* challenge = activity_.record().challenge();
    // Tested before the setup is gathered, as the tag below takes its title and digest from the
    // challenge.
    if (challenge == nullptr) {
        return false;
    }
    Scenario answer = SavedSetupOf(simulation(), MotorHidden());
    answer.answer = AnswerTag{student.toStdString(), challenge->title, challenge->digest};
    return SaveSetup(path, answer);
}

void MainWindow::OnSaveScenario()
{
    const QString path = AskPath(this, PathUse::Save, "Save Scenario",
                                 QString("scenario") + kScenarioSuffix, kScenarioFilter);
    if (!path.isEmpty()) {
        SaveScenario(path);
    }
}

// Builds a new menu at each right-click, so the recent files in it are current. The actions
// themselves belong to the window and outlive the menu, which is gone when the function returns.
void MainWindow::OnCanvasMenu(const QPoint& position)
{
    const QPointF logical = canvas_->ToLogical(position);
    // Logical coordinates have their origin at the arena's centre, so one half side serves both
    // axes. A point must be inside on both to be left to the arena; one exactly on the edge opens
    // the menu.
    if (std::abs(logical.x()) < kArenaHalfSide && std::abs(logical.y()) < kArenaHalfSide) {
        return;
    }
    QMenu menu(this);
    menu.addAction(openScenario_);
    AddRecentMenu(menu);
    menu.addAction(saveScenario_);
    menu.addAction(saveReport_);
    menu.addSeparator();
    for (const char* name :
         {"PauseResume", "SetSetpoint", "SetGains", "KickForward", "KickBackward"}) {
        // These names must match the ones CreateActions gives: findChild returns null for a name
        // it does not find.
        menu.addAction(findChild<QAction*>(name));
    }
    // Blocks until the menu closes, which is why a menu on the stack is enough.
    menu.exec(canvas_->mapToGlobal(position));
}

QString MenuText(const QString& path)
{
    constexpr qsizetype kLongest = 80;  // characters: longer paths lose their middle
    QString text = path;
    text.remove(QChar('\t'));
    // The length is judged before "&" is doubled, so the limit counts the path's own characters
    // and the cut cannot split a doubled pair.
    if (text.size() > kLongest) {
        // 39 characters, the ellipsis and 40 characters make 80 again. A path of 100 loses the 21
        // in its middle and keeps its file name's end; one of exactly 80 stays whole.
        text = text.left(kLongest / 2 - 1) + QChar(0x2026) + text.right(kLongest / 2);
    }
    return text.replace(QChar('&'), QStringLiteral("&&"));
}

void MainWindow::AddRecentMenu(QMenu& menu)
{
    QMenu* recent = menu.addMenu("Open Recent");
    recent->setObjectName("OpenRecent");
    recent->setToolTipsVisible(true);
    FillRecentMenu(*recent);
}

void MainWindow::FillRecentMenu(QMenu& recent)
{
    // Clearing also deletes the actions the menu made for the last list, and their connections go
    // with them, so the menu can be refilled any number of times.
    recent.clear();
    const QStringList paths = RecentFiles::Paths();
    // With no files to offer, the submenu stays in place but is greyed out.
    recent.setEnabled(!paths.isEmpty());
    for (const QString& path : paths) {
        const QString shown = QDir::toNativeSeparators(path);
        QAction* open = recent.addAction(MenuText(shown));
        // The tip gives the path in full, since the item may have lost its middle. It is escaped
        // because a tool tip that looks like HTML is rendered as such.
        open->setToolTip(shown.toHtmlEscaped());
        // Captures a copy of the path as it is stored, not the shown text, which has changed
        // separators, doubled "&" and perhaps a gap.
        connect(open, &QAction::triggered, this, [this, path] { OpenScenario(path); });
    }
}

}  // namespace pidmodel
