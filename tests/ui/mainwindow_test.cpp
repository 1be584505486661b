/*
 * Drives the main window with simulated clicks, keys and drags, then checks both what the controls
 * show and the model behind them. Input goes in through a widget or through form->live(), and the
 * result is read back from the fixture's state and from labels, lamp and canvas. Some tests write
 * to state first, so the next click or Tick() starts from a chosen situation. Ticks are mostly
 * called by hand to make the number of steps exact; the fault tests also watch the timer itself.
 * MainWindowTest and Keyboard are two aliases of the same fixture, while the settings, steady
 * label and status text tests do without it.
 */
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFocusFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <cmath>
#include <string_view>
#include <vector>

#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/controller.h"
#include "display/glossary.h"
#include "tests/ui/uifixture.h"
#include "ui/captionfit.h"
#include "ui/gainscrollbar.h"
#include "ui/icon.h"
#include "ui/lab/tuninglab.h"
#include "ui/lamp.h"
#include "ui/loopoptionswindow.h"
#include "ui/runcomparisonwindow.h"
#include "ui/settingsorigin.h"
#include "ui/statusline.h"
#include "ui/steadylabel.h"
#include "ui/teaching/challengepanel.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendplot.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

using MainWindowTest = UiTest;

TEST_F(MainWindowTest, WindowHasItsTitleSizeAndControls)
{
    EXPECT_EQ(form->windowTitle(), "PID Controller Model");
    // Lengths are given in 1440ths of a logical inch and scaled by the screen's own dpi, so the
    // same numbers hold at any scale. At 96 dpi the width is 9915 * 96 / 1440 = 661 px and the
    // height 7365 * 96 / 1440 = 491 px.
    const int dpiX = form->logicalDpiX();
    const int dpiY = form->logicalDpiY();
    // The classic client area, the menu bar and the status line outside it.
    const QWidget& area = form->clientArea();
    EXPECT_EQ(area.width(), qRound(9915 * dpiX / 1440.0));
    EXPECT_EQ(area.height(), qRound(7365 * dpiY / 1440.0));
    EXPECT_EQ(form->width(), area.width());
    EXPECT_GT(form->height(), area.height());
    EXPECT_EQ(form->canvas().size(), area.size());
    // The wrench at every size: the 16-colour drawings at 16 and 32 px, the
    // vectors above; the drawing's corner is transparent.
    // The icon comes after the window's first picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->windowIcon().availableSizes().isEmpty(); }));
    const QList<QSize> sizes = form->windowIcon().availableSizes();
    for (const int size : kIconSizes) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        const QImage image = WrenchImage(size);
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
    }
    for (const char* name :
         {kKpCaptionName, kKpBarName, kKpReadoutName, kKiCaptionName, kKiBarName, kKiReadoutName,
          kKdCaptionName, kKdBarName, kKdReadoutName, kSpringLoadName, kGravityLoadName,
          kFeedbackOptionName, kOnOffOptionName, kMotorSwitchName, kLampName,
          kMotorPropertiesButtonName, kSetpointBarName, kSetpointCaptionName}) {
        // The null check has to be an ASSERT, because the next line dereferences the pointer. The
        // accessible name is checked since a bar or a lamp has no caption of its own for a screen
        // reader to fall back on.
        QWidget* control = Find<QWidget>(name);
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(control->accessibleName().isEmpty()) << name;
    }
    // At 96 dpi this is x 160, y 8, 401 px wide and 25 px high. Each edge is rounded by itself, so
    // the expected values must be rounded one by one too, not computed from a scaled right or
    // bottom edge.
    EXPECT_EQ(Find<QScrollBar>(kSetpointBarName)->geometry(),
              QRect(qRound(2400 * dpiX / 1440.0), qRound(120 * dpiY / 1440.0),
                    qRound(6015 * dpiX / 1440.0), qRound(375 * dpiY / 1440.0)));
    EXPECT_EQ(Find<QPushButton>(kMotorPropertiesButtonName)->text(), "Change Motor Properties");
    EXPECT_EQ(Find<QPushButton>(kMotorSwitchName)->text(), "TURN OFF");
    EXPECT_EQ(Find<QPushButton>(kTrendButtonName)->text(), "Trend");
}

// Every control lies inside the window, and none that takes the pointer
// covers another: a click always reaches the control it is aimed at.
TEST_F(MainWindowTest, ControlsLieInsideTheWindowAndNoneCoversAnother)
{
    // The order matters only for the messages: places[i] belongs to names[i], because the loop
    // below stores one rectangle for each name it visits.
    const char* const names[] = {kKpBarName,
                                 kKiBarName,
                                 kKdBarName,
                                 kSpringLoadName,
                                 kGravityLoadName,
                                 kFeedbackOptionName,
                                 kOnOffOptionName,
                                 kMotorSwitchName,
                                 kMotorPropertiesButtonName,
                                 kTrendButtonName,
                                 kLoopOptionsButtonName,
                                 kTuningLabButtonName,
                                 kSetpointBarName};
    std::vector<QRect> places;
    for (const char* name : names) {
        const QRect place = Find<QWidget>(name)->geometry();
        // A widget's geometry is in its parent's coordinates, so comparing it with
        // clientArea().rect() means what it says for direct children of the client area. A control
        // moved into a nested container would need mapping first.
        EXPECT_TRUE(form->clientArea().rect().contains(place)) << name;
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_FALSE(place.intersects(places[i])) << name << " and " << names[i];
        }
        // Stored after the comparison, so that a control is never compared with itself; each pair
        // is tested once, when its later member is reached.
        places.push_back(place);
    }
    // Each gain's readout sits under its bar.
    for (const auto& [bar, readout] :
         {std::pair{kKpBarName, kKpReadoutName}, std::pair{kKiBarName, kKiReadoutName},
          std::pair{kKdBarName, kKdReadoutName}}) {
        // QRect::bottom() is top + height - 1. For a bar at y 10 that is 100 px high it is 109,
        // and a readout placed flush beneath it starts at 110.
        EXPECT_GE(Find<QWidget>(readout)->geometry().top(), Find<QWidget>(bar)->geometry().bottom())
            << readout;
    }
}

// A screen reader reads each gain bar's value, 0 to 50 with up raising it,
// not its thumb's place from the top (set through it, the gain follows), and
// each readout's gain beside its name.
TEST_F(MainWindowTest, AGainBarReadsAsItsValue)
{
    // The text gives the gains in the order proportional, integral, derivative, and the two tables
    // below rely on that. Three different values, one of them 0, show a mix-up between bars and
    // also that a zero is read out as "0" and not as nothing.
    ASSERT_TRUE(form->SetGainsFromText("30, 0, 6"));
    const struct {
        const char* bar;
        int gain;
    } bars[] = {{kKpBarName, 30}, {kKiBarName, 0}, {kKdBarName, 6}};
    for (const auto& b : bars) {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Find<QWidget>(b.bar));
        ASSERT_NE(bar, nullptr) << b.bar;
        // The value interface is what assistive programs use for numbers, and the text value is
        // what they speak. Both are checked, as they are separate calls and could disagree.
        QAccessibleValueInterface* value = bar->valueInterface();
        ASSERT_NE(value, nullptr) << b.bar;
        EXPECT_EQ(value->currentValue().toInt(), b.gain) << b.bar;
        EXPECT_EQ(bar->text(QAccessible::Value), QString::number(b.gain)) << b.bar;
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), 50);
    }
    // Each readout reads its name and the gain as its value.
    for (const auto& [readout, gain] : {std::pair{kKpReadoutName, 30}, std::pair{kKiReadoutName, 0},
                                        std::pair{kKdReadoutName, 6}}) {
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(Find<QWidget>(readout));
        ASSERT_NE(shown, nullptr) << readout;
        EXPECT_TRUE(shown->text(QAccessible::Name).endsWith("gain readout")) << readout;
        EXPECT_EQ(shown->text(QAccessible::Value), QString::number(gain)) << readout;
        ASSERT_NE(shown->valueInterface(), nullptr) << readout;
        EXPECT_EQ(shown->valueInterface()->currentValue().toInt(), gain) << readout;
    }
    // Writes through the accessible interface instead of the widget. The 12 must arrive in the
    // model as a gain of 12, which shows that the conversion from the thumb's place works in both
    // directions.
    QAccessibleInterface* kd = QAccessible::queryAccessibleInterface(Find<QWidget>(kKdBarName));
    kd->valueInterface()->setCurrentValue(12);
    EXPECT_EQ(state.DerivativeGain, 12.0f);
}

// Every caption of the main window fits its control, in the font chosen for
// it (run again at 1.5 times the scale: the at_144_dpi tests).
TEST_F(MainWindowTest, EveryCaptionFitsItsControl)
{
    // Each overflow is reported with ADD_FAILURE, which does not end the test, so one run names
    // all captions that are too long along with the pixels they lack.
    for (const CaptionOverflow& c : CaptionsCutShort(form->clientArea())) {
        ADD_FAILURE() << c.control.toStdString() << " \"" << c.caption.toStdString() << "\" needs "
                      << c.needed << " px of " << c.width;
    }
    // A caption that has disappeared overflows nothing and would pass the check above. This list
    // makes sure that these texts are really on the window.
    const QStringList captions = {"Proportional",  "Integral",     "Derivative",
                                  "Spring Load",   "Gravity Load", "Feedback Control",
                                  "On/Off Control"};
    QStringList shown;
    for (const QWidget* control : form->clientArea().findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // QAbstractButton covers push buttons, check boxes and radio buttons alike, so the two
            // casts gather the labels and the captions of all three kinds.
            shown << label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            shown << button->text();
        }
        // The lower limit keeps a caption from being made to fit by shrinking its font until
        // nobody can read it. The canvas is left out of the font check.
        if (!control->inherits("pidmodel::Canvas")) {
            EXPECT_GE(control->font().pointSizeF(), 6.0)
                << control->objectName().toStdString() << ": still readable";
        }
    }
    for (const QString& caption : captions) {
        EXPECT_TRUE(shown.contains(caption)) << caption.toStdString();
    }
}

// The settings are the program's own organization's; what a version before
// kept under Qt's "Unknown Organization" is carried over, once.
TEST(Settings, WhatAnEarlierVersionKeptIsCarriedOverOnce)
{
    // QSettings() without arguments finds its store through these two process-wide names. They are
    // kept here and put back at the end, or tests that run later in the same process would use the
    // store of this one.
    const QString organization = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    // The process id makes the application name different for each running test program, so two
    // running side by side do not write to the same settings.
    const QString name = "carried over " + QString::number(QCoreApplication::applicationPid());
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, kEarlierOrganizationName,
                      name);
    earlier.setValue("lessons/progress/page", 3);
    // Writes the value out before AdoptEarlierSettings looks for it.
    earlier.sync();
    EXPECT_EQ(AdoptEarlierSettings(name), 1);
    EXPECT_EQ(QCoreApplication::organizationName(), kOrganizationName);
    EXPECT_EQ(QSettings().value("lessons/progress/page").toInt(), 3);
    // The new value differs from the earlier one on purpose: were the second call to copy again, 3
    // would replace 4 and the check after it would show that.
    QSettings().setValue("lessons/progress/page", 4);
    EXPECT_EQ(AdoptEarlierSettings(name), 0) << "carried over once, not over what is kept now";
    EXPECT_EQ(QSettings().value("lessons/progress/page").toInt(), 4);
    // Both stores are emptied so that nothing of the test stays in the user's settings. The checks
    // above are EXPECTs, which let the test go on, so this cleanup is reached even when one of
    // them fails.
    QSettings().clear();
    earlier.clear();
    QCoreApplication::setOrganizationName(organization);
    QCoreApplication::setApplicationName(application);
}

// File › Examples and File › Lessons list what ships, each by its title with
// its file name as a tooltip, and open it as Open does.
TEST_F(MainWindowTest, TheExamplesAndLessonsThatShipAreAtHand)
{
    auto* examples = form->menuBar()->findChild<QMenu*>("ExamplesMenu");
    auto* lessons = form->menuBar()->findChild<QMenu*>("LessonsMenu");
    ASSERT_NE(examples, nullptr);
    ASSERT_NE(lessons, nullptr);
    // Filled as the File menu opens, not before the window's first picture.
    EXPECT_TRUE(examples->actions().isEmpty());
    // Emitting aboutToShow runs whatever fills the submenus without opening a menu on the screen,
    // where it would wait for input.
    emit form->menuBar()->findChild<QMenu*>("FileMenu")->aboutToShow();
    const QDir folder(QString(PIDMODEL_SOURCE_DIR) + "/examples");
    const QStringList files = folder.entryList({"*.json"}, QDir::Files, QDir::Name);
    // The expected number is read from the examples folder, so a new .json file there needs no
    // change here. It is an ASSERT because comparing the single items is pointless once the counts
    // differ.
    ASSERT_EQ(examples->actions().size(), files.size());
    QStringList titles;
    for (const QAction* item : examples->actions()) {
        titles << item->text();
        EXPECT_TRUE(files.contains(item->toolTip())) << item->toolTip().toStdString();
    }
    EXPECT_TRUE(titles.contains("Step response"));
    EXPECT_TRUE(titles.contains("Challenge: Fast and calm")) << "a challenge by its own title";
    QAction* quick = nullptr;
    for (QAction* item : examples->actions()) {
        // Looked up by the tooltip, which holds the file name, since the item's text is the title
        // written inside the file. The loop leaves quick null if there is no such item, and the
        // ASSERT stops the test before it is used.
        if (item->toolTip() == "challenge-quick-step.json") {
            quick = item;
        }
    }
    ASSERT_NE(quick, nullptr);
    quick->trigger();
    EXPECT_EQ(form->activity().record().source, "challenge-quick-step.json");
    ASSERT_NE(form->challengePanel(), nullptr);
    EXPECT_TRUE(form->challengePanel()->isVisible());

    // Unlike the examples, the lessons are counted by a fixed number, so adding or removing one
    // means changing it here.
    ASSERT_EQ(lessons->actions().size(), 8);
    EXPECT_EQ(lessons->actions().front()->text(), "1. Proportional control");
    EXPECT_EQ(lessons->actions().front()->toolTip(), "01-proportional.pidlesson.json");
    lessons->actions().front()->trigger();
    ASSERT_NE(form->lessonPanel(), nullptr);
    ASSERT_NE(form->lessonPanel()->lesson(), nullptr);
    EXPECT_EQ(form->lessonPanel()->lesson()->title, "1. Proportional control");
}

// Everything can be found: each menu holds its actions in order, and each
// action that has a key shows it; no two share one.
TEST_F(MainWindowTest, MenuBarHoldsEveryActionWithItsKey)
{
    struct Menu {
        const char* name;
        QStringList items;  // "" is a separator
    };
    const Menu menus[] = {
        {"FileMenu",
         {"OpenScenario", "OpenRecent", "ExamplesMenu", "LessonsMenu", "", "SaveScenario",
          "SaveAnswer", "SaveReport", "", "GradeClass", "", "Quit"}},
        {"ViewMenu",
         {"OpenTrend", "OpenTuningLab", "OpenLoopOptions", "OpenRunComparison", "", "OpenLessons"}},
        {"SimulationMenu",
         {"PauseResume", "RestartScenario", "RunChallenge", "", "KickForward", "KickBackward",
          "SetSetpoint", "SetGains"}},
        {"HelpMenu", {"ShowGlossary", "ShowShortcuts", "", "ShowAbout"}},
    };
    for (const Menu& menu : menus) {
        auto* shown = form->menuBar()->findChild<QMenu*>(menu.name);
        ASSERT_NE(shown, nullptr) << menu.name;
        QStringList items;
        for (const QAction* action : shown->actions()) {
            // An entry that opens a submenu is known by the name of its menu, any other by the
            // name of its action. A separator has no object name, which is why "" stands for one
            // in the lists above; the comparison therefore covers the grouping as well as the
            // order.
            items << (action->menu() != nullptr ? action->menu()->objectName()
                                                : action->objectName());
        }
        EXPECT_EQ(items, menu.items) << menu.name;
    }
    const std::pair<const char*, QKeySequence> keys[] = {
        {"OpenScenario", QKeySequence::Open},
        {"SaveScenario", QKeySequence::Save},
        {"SaveReport", Qt::CTRL | Qt::Key_R},
        {"Quit", QKeySequence::Quit},
        {"OpenTuningLab", Qt::CTRL | Qt::Key_T},
        {"OpenLoopOptions", Qt::CTRL | Qt::Key_L},
        {"PauseResume", Qt::Key_P},
        {"RunChallenge", Qt::Key_F5},
        {"KickForward", Qt::Key_K},
        {"KickBackward", Qt::SHIFT | Qt::Key_K},
        {"SetSetpoint", Qt::CTRL | Qt::Key_G},
        {"SetGains", Qt::CTRL | Qt::SHIFT | Qt::Key_G},
        {"ShowGlossary", Qt::Key_F1},
        {"OpenLessons", Qt::Key_F2},
    };
    for (const auto& [name, key] : keys) {
        const auto* action = form->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->shortcut(), key) << name;
    }
    QStringList taken;
    for (const QAction* action : form->actions()) {
        const QString key = action->shortcut().toString();
        // Actions without a key all give an empty string, so that case has to be let through
        // before looking for duplicates; otherwise the second action without a key would count as
        // a clash.
        EXPECT_TRUE(key.isEmpty() || !taken.contains(key)) << key.toStdString();
        taken << key;
    }
    // Nothing to restart or to retry until a scenario, a challenge, is open.
    EXPECT_FALSE(form->findChild<QAction*>("RestartScenario")->isEnabled());
    EXPECT_FALSE(form->findChild<QAction*>("RunChallenge")->isEnabled());
}

// F1 opens the glossary, every term in it; Escape closes it. The list of
// keys names every action that has one.
TEST_F(MainWindowTest, HelpShowsTheGlossaryAndEveryKey)
{
    QTest::keyClick(form.get(), Qt::Key_F1);
    auto* glossary = form->findChild<QWidget*>("GlossaryWindow");
    ASSERT_NE(glossary, nullptr);
    EXPECT_TRUE(glossary->isVisible());
    const QString text = glossary->findChild<QTextBrowser*>("Text")->toPlainText();
    // Goes through the glossary's own table, so a term added there is expected in the window
    // without a change here. The length is passed along with the data, so the term need not end in
    // a null character.
    for (const GlossaryEntry& entry : Glossary()) {
        EXPECT_TRUE(
            text.contains(QString::fromUtf8(entry.term.data(), qsizetype(entry.term.size()))))
            << entry.term;
    }
    QTest::keyClick(glossary->findChild<QTextBrowser*>("Text"), Qt::Key_Escape);
    EXPECT_FALSE(glossary->isVisible());

    form->findChild<QAction*>("ShowShortcuts")->trigger();
    auto* keys = form->findChild<QWidget*>("KeyboardShortcutsWindow");
    ASSERT_NE(keys, nullptr);
    const QString listed = keys->findChild<QTextBrowser*>("Text")->toPlainText();
    // Takes the keys from the actions themselves, in the platform's native spelling, so a shortcut
    // that is added or changed must show up in the list too.
    for (const QAction* action : form->actions()) {
        if (!action->shortcut().isEmpty()) {
            EXPECT_TRUE(listed.contains(action->shortcut().toString(QKeySequence::NativeText)))
                << action->objectName().toStdString();
        }
    }
    EXPECT_TRUE(listed.contains("Kick Backward"));
    // Plain lines, as a screen reader reads them: no table's cell marks.
    EXPECT_FALSE(listed.contains(QChar(0xFDD0))) << listed.toStdString();
    EXPECT_TRUE(listed.contains("F5: Run the Challenge with My Gains")) << listed.toStdString();
}

// The status line follows the arm, the setpoint and the voltage as the run
// goes on; Quit closes the window.
TEST_F(MainWindowTest, StatusLineFollowsTheRunAndQuitCloses)
{
    auto* status = form->findChild<QLabel*>("StatusLine");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith("Angle 1.000 rad (57.3\u00B0)   Setpoint 0.000 rad"))
        << status->text().toStdString();
    // Applying a change has to update the line at once, without a tick: 1500 milliradians are
    // 1.500 rad, and 1.5 * 180 / pi is 85.9 degrees.
    Change change;
    change.setpointMilliradians = 1500;
    form->live().Apply(change);
    EXPECT_TRUE(status->text().contains("Setpoint 1.500 rad (85.9\u00B0)"))
        << status->text().toStdString();
    for (int i = 0; i < 10; ++i) {
        form->live().Tick();
    }
    // Compared with the text built from the present state instead of fixed numbers, so the test
    // does not depend on how far ten ticks move the arm. The next check makes sure that it did
    // move.
    EXPECT_EQ(status->text(), StatusText(state, false));
    EXPECT_FALSE(status->text().startsWith("Angle 1.000"));
    form->findChild<QAction*>("Quit")->trigger();
    EXPECT_FALSE(form->isVisible());
}

// A wrapped steady label asks its window for the height its text needs at
// its width, more lines or fewer, and nothing else moves while that holds.
TEST(SteadyLabel, WrappedTakesTheHeightItsTextNeeds)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* readouts = new SteadyLabel(&window, SteadyLabel::Lines::Wrapped);
    auto* below = new QLabel("below", &window);
    layout->addWidget(readouts);
    layout->addWidget(below);
    // The stretch takes up whatever room is left. With it, a change in the height of the readouts
    // moves the label below them and does not spread over both labels.
    layout->addStretch(1);
    window.setFixedSize(240, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A new text only posts a request for a new layout. Delivering the posted events and
    // activating the layout makes the heights final before they are read; without this the checks
    // would see the old geometry.
    const auto settle = [&] {
        QCoreApplication::sendPostedEvents();
        layout->activate();
    };
    const QString oneLine = "Stable.";
    // Four times 54 characters make 216, far too many for one line in a window 240 px wide, so the
    // text must wrap onto several lines.
    const QString manyLines =
        QString("Stable: the largest |z| is 0.9899, inside the circle. ").repeated(4);
    readouts->SetText(oneLine);
    settle();
    const int short_ = readouts->height();
    readouts->SetText(manyLines);
    settle();
    // The height must be exactly what the inner label reports for this width, neither cut off nor
    // padded. Going back to the short text afterwards shows that the label shrinks again as well
    // as grows.
    EXPECT_EQ(readouts->height(), readouts->label()->heightForWidth(readouts->width()));
    EXPECT_GT(readouts->height(), 2 * short_);
    EXPECT_EQ(readouts->label()->geometry(), readouts->rect());
    EXPECT_GE(below->y(), readouts->geometry().bottom());
    readouts->SetText(oneLine);
    settle();
    EXPECT_EQ(readouts->height(), short_);
    EXPECT_EQ(readouts->label()->text(), oneLine);
}

// Fixes the exact wording and rounding of the status line. Small negative values lose their sign,
// so -1e-7 rad reads 0.000 and -0.001 V reads 0.00 without a minus. As a float, 12.345 lies
// slightly above that number, at about 12.3450003, and therefore becomes 12.35. Very large values
// switch to an exponent, as 1e+09 does, which keeps the line short, and a paused run adds one more
// word at the end.
TEST(StatusText, WritesValuesAsAPersonReadsThem)
{
    struct Case {
        float angle, setpoint, voltage;
        bool paused;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, false,
         "Angle 0.000 rad (0.0\u00B0)   Setpoint 0.000 rad (0.0\u00B0)   Voltage 0.00 V"},
        {-1e-7f, 3.14159265f, -0.001f, false,
         "Angle 0.000 rad (0.0\u00B0)   Setpoint 3.142 rad (180.0\u00B0)   Voltage 0.00 V"},
        {-1.5f, 10.0f, 12.345f, true,
         "Angle -1.500 rad (-85.9\u00B0)   Setpoint 10.000 rad (573.0\u00B0)   Voltage 12.35 V"
         "   Paused"},
        {1e9f, 0.0f, -3e7f, false,
         "Angle 1e+09 rad (5.73e+10\u00B0)   Setpoint 0.000 rad (0.0\u00B0)   Voltage -3e+07 V"},
    };
    for (const Case& c : cases) {
        ModelState s;
        s.Angle = c.angle;
        s.Setpoint = c.setpoint;
        s.AppliedVoltage = c.voltage;
        EXPECT_EQ(StatusText(s, c.paused), QString::fromUtf8(c.text)) << c.text;
    }
}

// Checks the state before any input, which the tests below start from: feedback chosen, the switch
// out of use and the lamp drawn without a fill.
TEST_F(MainWindowTest, StartsInFeedbackWithTheSwitchDisabledAndTheLampHollow)
{
    EXPECT_TRUE(Find<QRadioButton>(kFeedbackOptionName)->isChecked());
    EXPECT_FALSE(Find<QPushButton>(kMotorSwitchName)->isEnabled());
    EXPECT_FALSE(Find<Lamp>(kLampName)->FillSolid());
}

// The bar and the gain disagree at the start, 15 against 20, and the readout shows the gain. The
// first step is taken from the bar's own position, so one click on the upper arrow gives 15 + 1 =
// 16: the gain falls although the arrow points up. Reading the start value from the gain would
// give 21.
TEST_F(MainWindowTest, ProportionalBarSitsAtFifteenWhileTheGainIsTwenty)
{
    auto* bar = Find<GainScrollBar>(kKpBarName);
    EXPECT_EQ(bar->GainValue(), 15);
    EXPECT_EQ(state.ProportionalGain, 20.0f);
    EXPECT_EQ(Find<QLabel>(kKpReadoutName)->text(), "20");
    EXPECT_EQ(Find<QLabel>(kKiReadoutName)->text(), "0");
    EXPECT_EQ(Find<QLabel>(kKdReadoutName)->text(), "0");

    ClickScrollBar(bar, QStyle::SC_ScrollBarSubLine);  // the upper arrow
    EXPECT_EQ(state.ProportionalGain, 16.0f);
    EXPECT_EQ(Find<QLabel>(kKpReadoutName)->text(), "16");
}

// One row of the parameter table. The gain is a pointer to a member, so one test body can read
// whichever field of ModelState belongs to the bar, written as state.*gain.
struct GainBar {
    const char* bar;
    const char* readout;
    float ModelState::*gain;
};

// Joins the window fixture with a parameter, so the TEST_P bodies below run once for each gain
// bar, on a window of their own.
class GainBars : public MainWindowTest, public ::testing::WithParamInterface<GainBar> {};

TEST_P(GainBars, ArrowsTrackAndKeysMoveByOneInTheirDirection)
{
    auto* bar = Find<GainScrollBar>(GetParam().bar);
    const float ModelState::*gain = GetParam().gain;
    // Starts at 10 so that the single steps stay clear of both ends of the range. The gain then
    // runs 11, 12, 11, 10, 11, and jumps to 50 with Home and to 0 with End. A click in the track
    // moves by one as well, so the page step equals the single step.
    bar->SetGainValue(10);
    ClickScrollBar(bar, QStyle::SC_ScrollBarSubLine);
    EXPECT_EQ(state.*gain, 11.0f);
    ClickScrollBar(bar, QStyle::SC_ScrollBarSubPage);  // the track above the thumb
    EXPECT_EQ(state.*gain, 12.0f);
    ClickScrollBar(bar, QStyle::SC_ScrollBarAddLine);  // the lower arrow
    EXPECT_EQ(state.*gain, 11.0f);
    ClickScrollBar(bar, QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(state.*gain, 10.0f);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Up);
    EXPECT_EQ(state.*gain, 11.0f);
    QTest::keyClick(bar, Qt::Key_Home);
    EXPECT_EQ(state.*gain, 50.0f);
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(state.*gain, 0.0f);
    EXPECT_EQ(Find<QLabel>(GetParam().readout)->text(), "0");
}

TEST_P(GainBars, DraggingChangesTheGainOnlyOnRelease)
{
    auto* bar = Find<GainScrollBar>(GetParam().bar);
    // Taken from the model, not from the bar. For the proportional gain this is 20 while the thumb
    // stands at 15, so the drag must carry the thumb up by at least six steps for the last
    // comparison to hold.
    const float before = state.*GetParam().gain;
    const QPoint thumb = PartCentre(bar, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    // The move event is built by hand so that it names the left button as held; a scroll bar
    // ignores a move with no button down. The button argument before it is NoButton, because a
    // move is not caused by pressing one. Thirty pixels up is a smaller y.
    QMouseEvent move(QEvent::MouseMove, thumb - QPoint(0, 30),
                     bar->mapToGlobal(thumb - QPoint(0, 30)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    // Still the old gain in the middle of the drag. The setpoint bar behaves the other way and
    // passes on each position as it moves.
    EXPECT_EQ(state.*GetParam().gain, before);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, thumb - QPoint(0, 30));
    EXPECT_GT(state.*GetParam().gain, before);
    EXPECT_EQ(state.*GetParam().gain, static_cast<float>(bar->GainValue()));
}

// Runs both tests above for each of the three gains. A row that paired a bar with the wrong
// readout or field would fail at once, as only the gain of the bar that was moved changes.
INSTANTIATE_TEST_SUITE_P(
    Gains, GainBars,
    ::testing::Values(GainBar{kKpBarName, kKpReadoutName, &ModelState::ProportionalGain},
                      GainBar{kKiBarName, kKiReadoutName, &ModelState::IntegralGain},
                      GainBar{kKdBarName, kKdReadoutName, &ModelState::DerivativeGain}));

// The bar counts in thousandths of a radian, so a value of 1 is 0.001 rad and its right end,
// 10000, is 10 rad. Exact comparison of floats works because the expected value is formed by the
// same division in double, narrowed to float at the end.
TEST_F(MainWindowTest, SetpointBarSetsTheSetpointAndFollowsADrag)
{
    auto* bar = Find<QScrollBar>(kSetpointBarName);
    ClickScrollBar(bar, QStyle::SC_ScrollBarAddLine);
    EXPECT_EQ(state.Setpoint, 0.001f);
    ClickScrollBar(bar, QStyle::SC_ScrollBarAddPage);
    EXPECT_EQ(state.Setpoint, 0.002f);
    const QPoint thumb = PartCentre(bar, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, thumb);
    const QPoint to = thumb + QPoint(100, 0);
    QMouseEvent move(QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_GT(state.Setpoint, 1.0f);  // during the drag
    EXPECT_EQ(state.Setpoint, static_cast<float>(bar->value() / 1000.0));
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, to);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_End);
    EXPECT_EQ(state.Setpoint, 10.0f);
}

// Ticking the spring box copies the spring constant into the load, and clearing it sets the load
// to 0, so the constant is set to an unusual 3.5 to show where the load comes from. The gravity
// box is cleared with the space bar, which covers the keyboard as well.
TEST_F(MainWindowTest, LoadBoxesApplyTheirLoads)
{
    state.SpringConstant = 3.5f;
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    EXPECT_EQ(state.SpringLoad, 3.5f);
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);
    EXPECT_EQ(state.GravityLoad, 5.0f);
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    EXPECT_EQ(state.SpringLoad, 0.0f);
    Find<QCheckBox>(kGravityLoadName)->setFocus();
    QTest::keyClick(Find<QCheckBox>(kGravityLoadName), Qt::Key_Space);
    EXPECT_EQ(state.GravityLoad, 0.0f);
}

TEST_F(MainWindowTest, OnOffOptionEnablesTheSwitchAndFillsTheLamp)
{
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    EXPECT_EQ(state.ControlMode, ControlMode::OnOff);
    EXPECT_TRUE(Find<QPushButton>(kMotorSwitchName)->isEnabled());
    EXPECT_TRUE(Find<Lamp>(kLampName)->FillSolid());
    // Choosing the option fills the lamp at once, but the applied voltage and the lamp's colour
    // are checked after a tick. Here that gives 9 V and green.
    form->live().Tick();
    EXPECT_EQ(state.AppliedVoltage, 9.0f);
    EXPECT_EQ(Find<Lamp>(kLampName)->FillColour(), QColor(0x00FF00));
}

// The caption names what the next click will do, so it reads "TURN ON" while the motor is off. The
// switch voltage changes with the click itself, between 9 and 0, whereas the lamp turns red only
// after the next tick.
TEST_F(MainWindowTest, MotorSwitchFlipsItsCaptionAndTheLampFollowsOnTheNextTick)
{
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    auto* motorSwitch = Find<QPushButton>(kMotorSwitchName);
    QTest::mouseClick(motorSwitch, Qt::LeftButton);
    EXPECT_EQ(motorSwitch->text(), "TURN ON");
    EXPECT_EQ(state.OnOffVoltage, 0.0f);
    form->live().Tick();
    EXPECT_EQ(Find<Lamp>(kLampName)->FillColour(), QColor(0xFF0000));
    QTest::mouseClick(motorSwitch, Qt::LeftButton);
    EXPECT_EQ(motorSwitch->text(), "TURN OFF");
    EXPECT_EQ(state.OnOffVoltage, 9.0f);
}

TEST_F(MainWindowTest, FeedbackOptionStopsTheArmAndReducesTheAngleOnce)
{
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(kMotorSwitchName), Qt::LeftButton);
    state.Angle = 13.0f;
    state.AngularVelocity = 2.0f;
    QTest::mouseClick(Find<QRadioButton>(kFeedbackOptionName), Qt::LeftButton);
    EXPECT_EQ(state.ControlMode, ControlMode::Feedback);
    // Two turns are taken off: 13 - 2 * 6.2828 = 0.4344. The model's turn is 6.2828, not 2 pi,
    // which would give 0.4336 and fail this exact comparison.
    EXPECT_EQ(state.Angle, static_cast<float>(13.0 - 2 * 6.2828));
    EXPECT_EQ(state.AngularVelocity, 0.0f);
    EXPECT_FALSE(Find<QPushButton>(kMotorSwitchName)->isEnabled());
    EXPECT_EQ(Find<QPushButton>(kMotorSwitchName)->text(), "TURN ON");
    EXPECT_FALSE(Find<Lamp>(kLampName)->FillSolid());

    // Clicking the chosen option again changes nothing.
    state.Angle = 7.0f;
    // An angle of 7 is more than one turn, so reducing it a second time would show as 0.7172, and
    // stopping the arm again would show as a velocity of 0.
    state.AngularVelocity = 1.5f;
    QTest::mouseClick(Find<QRadioButton>(kFeedbackOptionName), Qt::LeftButton);
    EXPECT_EQ(state.Angle, 7.0f);
    EXPECT_EQ(state.AngularVelocity, 1.5f);
}

TEST_F(MainWindowTest, FocusFollowsTheControlOrder)
{
    // On/off control comes first because it enables the motor switch and makes feedback the option
    // not chosen, which the check of the Tab policy below depends on.
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    const QStringList expected = {kKpBarName,          kKiBarName,
                                  kKdBarName,          kMotorSwitchName,
                                  kFeedbackOptionName, kOnOffOptionName,
                                  kSpringLoadName,     kGravityLoadName,
                                  kSetpointBarName,    kMotorPropertiesButtonName,
                                  kTrendButtonName};
    QStringList chain;
    QWidget* widget = Find<QWidget>(kKpBarName);
    // The focus chain is a ring, so the walk needs a limit of its own: without the 100 it would
    // never end if an expected control were missing. Widgets not in the list are stepped over, and
    // the order of the others is what counts.
    for (int i = 0; i < 100 && chain.size() < expected.size(); ++i) {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(chain, expected);
    // Tab reaches every control; of the option group only the chosen option,
    // and the arrow keys move within the group.
    for (const QString& name : expected) {
        // The temporary byte array lives until the end of this statement, which is long enough for
        // the lookup. Keeping its pointer for a later line would not be.
        QWidget* control = Find<QWidget>(name.toLatin1().constData());
        const bool unchosenOption = name == kFeedbackOptionName;
        EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, !unchosenOption)
            << name.toStdString();
    }
}

TEST_F(MainWindowTest, FaultStopsTheTimerAndShowsOneMessage)
{
    RunTimer();
    // An inertial moment of 0 makes the next step impossible to compute. The fault is set while
    // the timer is running, so the stop has to come from the session itself, and the wait handles
    // events until then or for five seconds at most.
    state.InertialMoment = 0.0f;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->live().Timer1().isActive(); }, 5000));
    const auto boxes = form->findChildren<QMessageBox*>("FaultMessage");
    // Exactly one box, even if several ticks were due when the fault occurred. The ASSERT also
    // protects the calls to front() below.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front()->isVisible());
    EXPECT_TRUE(
        boxes.front()->text().startsWith("The simulation stopped: the inertial moment is 0"))
        << boxes.front()->text().toStdString();
    const std::size_t recorded = form->recorder().size();
    boxes.front()->accept();
    // Three timer intervals are enough for further ticks to show up in the recorder, if dismissing
    // the message had started the simulation again.
    QTest::qWait(3 * LiveSession::kIntervalMs);
    EXPECT_FALSE(form->live().Timer1().isActive());  // dismissing it restarts nothing
    EXPECT_EQ(form->recorder().size(), recorded);
    EXPECT_TRUE(Find<QRadioButton>(kFeedbackOptionName)->isChecked());
    EXPECT_FALSE(Find<QPushButton>(kMotorSwitchName)->isEnabled());
}

// Friction -50 runs the arm away until the acceleration overflows; friction
// 1 lets it go on, so far out that choosing feedback cannot count its turns.
TEST_F(MainWindowTest, FeedbackEntryBeyondTheTurnRangeSaysWhatStillRunsAndShowsFeedback)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "-50");
        ClickAccept(dialog);
    });
    // From here on the steps come only from the loop below. A tick from the timer in between would
    // make the number of steps depend on the speed of the machine.
    form->live().Timer1().stop();
    // Ticks until the fault message is visible, and gives up with null after 1000 steps so that
    // the test cannot hang. Being visible is part of the condition, since a message box can exist
    // while it is hidden.
    auto* box = [&]() -> QMessageBox* {
        for (int i = 0; i < 1000; ++i) {
            form->live().Tick();
            auto* fault = form->findChild<QMessageBox*>("FaultMessage");
            if (fault != nullptr && fault->isVisible()) {
                return fault;
            }
        }
        return nullptr;
    }();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("friction constant, -50, is negative"))
        << box->text().toStdString();
    // The box is only dismissed here, and the same pointer is used again below, so the window must
    // keep this object and show it again with a new text instead of making another.
    box->accept();
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "1");
        ClickAccept(dialog);
    });
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    QTest::mouseClick(Find<QRadioButton>(kFeedbackOptionName), Qt::LeftButton);

    // The mode has changed although the angle could not be reduced, so model, radio buttons and
    // message must all say feedback. The text must no longer contain "stopped:", which would
    // belong to the earlier fault.
    EXPECT_EQ(state.ControlMode, ControlMode::Feedback);
    EXPECT_TRUE(ControlsShowTheControlMode());
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().startsWith("Feedback control is on")) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains("The simulation goes on"));
    EXPECT_FALSE(box->text().contains("stopped:"));
    // The timer was stopped by hand further up, so finding it active shows that it has been
    // started again since.
    EXPECT_TRUE(form->live().Timer1().isActive());  // as the message says
    box->accept();
}

// An infinite angle has no number of turns to take off. The mode must change all the same, the
// controls must agree with it, and the message must give the angle as "Infinity rad".
TEST_F(MainWindowTest, FeedbackEntryWithAnInfiniteAngleStillShowsFeedback)
{
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    state.Angle = INFINITY;
    QTest::mouseClick(Find<QRadioButton>(kFeedbackOptionName), Qt::LeftButton);
    EXPECT_EQ(state.ControlMode, ControlMode::Feedback);
    EXPECT_TRUE(ControlsShowTheControlMode());
    auto* box = form->findChild<QMessageBox*>("FaultMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains("Infinity rad")) << box->text().toStdString();
    box->accept();
}

// Comes back from another program: the picture stays exact, with no ghost
// of the arm from before.
TEST_F(MainWindowTest, SwitchingProgramsLeavesNoGhost)
{
    for (int i = 0; i < 5; ++i) {
        form->live().Tick();
    }
    QWidget other;
    other.resize(200, 200);
    other.show();
    other.activateWindow();
    // The deactivate and activate events are sent straight to the window, so the test does not
    // depend on how the window system passes the focus between the two windows.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.get(), &deactivate);
    QApplication::processEvents();
    other.hide();
    form->activateWindow();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i) {
        form->live().Tick();
    }

    // Draws the expected picture from nothing, with the arm only at its last position. Any trace
    // of an earlier arm in the window's canvas would then be a difference between the images. The
    // size must match first, as images of different sizes are never equal.
    Canvas reference;
    reference.resize(form->canvas().size());
    reference.SetLogicalWindow(-7, 5, 5, -5);
    reference.ClearCanvas();
    reference.DrawBox(-4, -4, 4, 4);
    reference.DrawSegment(0, 0, 0, 0);
    reference.DrawDisc(0, 0, 0.4);
    reference.DrawDisc(state.LastArmEnd.x, state.LastArmEnd.y, 0.4);
    reference.DrawSegment(0, 0, state.LastArmEnd.x, state.LastArmEnd.y);
    // The wider pen applies to the two segments after it. Setting it earlier would thicken the arm
    // and the box and spoil the comparison.
    reference.SetPenWidth(4);
    reference.DrawSegment(0, 0, 0, 0);
    reference.DrawSegment(3.5, 0, 3.85f, 0);
    EXPECT_EQ(form->canvas().image(), reference.image());
}

}  // namespace
}  // namespace pidmodel

namespace pidmodel {
namespace {

using Keyboard = UiTest;

// Right raises the setpoint, as the bar's right end is 10 rad; Up raises a gain.
TEST_F(Keyboard, ArrowsMoveTheBarsTheWayTheyPoint)
{
    auto* setpoint = Find<QScrollBar>(kSetpointBarName);
    // One click in the track moves the bar by one, from 0 to 1, which leaves it just off its left
    // end. Twenty presses of Right then make 21, or 0.021 rad, and twenty of Left return to 1
    // without running into the end.
    ClickScrollBar(setpoint, QStyle::SC_ScrollBarAddPage);  // a click in the track
    const int clicked = setpoint->value();
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(setpoint, Qt::Key_Right);
    }
    EXPECT_EQ(setpoint->value(), clicked + 20);
    EXPECT_EQ(state.Setpoint, static_cast<float>((clicked + 20) / 1000.0));
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(setpoint, Qt::Key_Left);
    }
    EXPECT_EQ(setpoint->value(), clicked);
    auto* kd = Find<QScrollBar>(kKdBarName);
    QTest::keyClick(kd, Qt::Key_Up);
    EXPECT_EQ(state.DerivativeGain, 1.0f);
    QTest::keyClick(kd, Qt::Key_Down);
    EXPECT_EQ(state.DerivativeGain, 0.0f);
}

// Tab goes the legacy way first (gains, switch, modes, loads, setpoint,
// motor properties), then to the added buttons; a frame shows the focused bar.
TEST_F(Keyboard, TabFollowsTheLegacyOrderThenTheAddedButtons)
{
    // Qt reports a focus widget only for an active window, so without waiting for activation the
    // comparisons in the loop would all see null.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName),
                      Qt::LeftButton);  // the switch takes focus
    Find<QWidget>(kKpBarName)->setFocus(Qt::TabFocusReason);
    const char* const order[] = {kKpBarName,
                                 kKiBarName,
                                 kKdBarName,
                                 kMotorSwitchName,
                                 kOnOffOptionName,
                                 kSpringLoadName,
                                 kGravityLoadName,
                                 kSetpointBarName,
                                 kMotorPropertiesButtonName,
                                 kTrendButtonName,
                                 kLoopOptionsButtonName,
                                 kTuningLabButtonName};
    // The focus is checked before Tab is pressed: the first name is the one set by hand above, and
    // each press must lead to the next. The feedback option is not in the list, because Tab stops
    // only at the chosen option of a group.
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(name)) << name;
        // rfind with position 0 tests whether the name begins with "VScroll". The focus frame is
        // expected around the bars, and it must have moved to the bar that has the focus now.
        if (std::string_view(name).rfind("VScroll", 0) == 0 ||
            std::string_view(name) == kSetpointBarName) {
            auto* frame = form->findChild<QFocusFrame*>("FocusFrame");
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->widget(), Find<QWidget>(name)) << name;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(Keyboard, EscapeClosesTheLoopOptionsAndTheLab)
{
    for (const auto key : {Qt::Key_L, Qt::Key_T}) {
        // The tool window opened in the first round may have taken activation, and a shortcut is
        // handled in the active window. The main window is therefore made active again before each
        // key.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), key, Qt::ControlModifier);
        // The pointer is fetched after the shortcut has been pressed, and the ASSERT ends the test
        // if no window was made for it.
        QWidget* window = key == Qt::Key_L ? static_cast<QWidget*>(form->loopOptionsWindow())
                                           : static_cast<QWidget*>(form->tuningLab());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
}

// Every tool window closes with Escape; where the trend's cursor is set,
// Escape clears it first.
TEST_F(Keyboard, EscapeClosesEveryToolWindowAfterTheTrendsCursor)
{
    // A few ticks give the trend some samples, so that the Left key has a point to put the cursor
    // on.
    for (int i = 0; i < 5; ++i) {
        form->live().Tick();
    }
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);  // "Trend"
    TrendWindow* trend = form->trendWindow();
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(trend->isVisible());
    QTest::keyClick(&trend->plot(), Qt::Key_Left);
    ASSERT_TRUE(trend->plot().Cursor());
    // The first Escape takes the cursor away and leaves the window open; only the second, with no
    // cursor left, closes it. The visibility check between the two tells these steps apart.
    QTest::keyClick(&trend->plot(), Qt::Key_Escape);
    EXPECT_FALSE(trend->plot().Cursor());
    EXPECT_TRUE(trend->isVisible());
    QTest::keyClick(&trend->plot(), Qt::Key_Escape);
    EXPECT_FALSE(trend->isVisible());
    // Built directly on the running session, as a local object. It is destroyed at the end of the
    // test body, before the fixture takes down the form whose session it refers to.
    RunComparisonWindow runs(form->live());
    runs.show();
    ASSERT_TRUE(runs.isVisible());
    QTest::keyClick(&runs, Qt::Key_Escape);
    EXPECT_FALSE(runs.isVisible());
}

TEST_F(Keyboard, EnterInAFieldAcceptsTheMotorDialog)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "0.75");
        // Return is sent to the field, not to the button, so the value still being edited must be
        // taken over as the dialog closes. The model is read after the dialog has gone, when the
        // accepted 0.75 must have reached it.
        QTest::keyClick(dialog.findChild<QLineEdit*>(kFrictionConstantFieldName), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(state.FrictionConstant, 0.75f);
}

}  // namespace
}  // namespace pidmodel
