// Every window as a screen reader and the keyboard meet it: each control of
// each window named, in the accessible tree, and reached by Tab in order.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

#include <set>

#include "tests/ui/uifixture.h"
#include "ui/announcer.h"
#include "ui/lab/tuninglab.h"
#include "ui/loopoptionswindow.h"
#include "ui/teaching/challengepanel.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

// Whether `widget` is one a user tabs to and acts on.
bool Interactive(const QWidget& widget, const QWidget& window)
{
    return widget.isVisibleTo(&window) && (widget.focusPolicy() & Qt::TabFocus) != 0 &&
           widget.focusProxy() == nullptr && widget.window() == &window;
}

// What a screen reader misses of `widget`: no name, a name that is only its
// value, or no place in the window's tree. Empty where it misses nothing.
QString Missed(QWidget& widget)
{
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&widget);
    const QString what = widget.metaObject()->className() + QString(" ") + widget.objectName();
    if (shown == nullptr) {
        return what + ": no interface";
    }
    for (QAccessibleInterface* child = shown; child->object() != widget.window();) {
        QAccessibleInterface* parent = child->parent();
        if (parent == nullptr || parent->indexOfChild(child) < 0) {
            return what + ": not in the tree";
        }
        child = parent;
    }
    const QString name = shown->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) {
        return what + ": no name";
    }
    if (auto* combo = qobject_cast<QComboBox*>(&widget); combo && name == combo->currentText()) {
        return what + ": named by its value \"" + name + "\"";
    }
    return {};
}

QStringList MissedIn(QWidget& window)
{
    QStringList missed;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (Interactive(*widget, window)) {
            if (const QString why = Missed(*widget); !why.isEmpty()) {
                missed << why;
            }
        }
    }
    return missed;
}

// The enabled controls of `window` that Tab, pressed from its first control
// over and over, never reaches: those it skips, or those a control that
// keeps Tab for itself cuts off.
struct Walk {
    QStringList order;      ///< the controls Tab reached, by their object names, the first time
    QStringList unreached;  ///< those it never reached
};

Walk WalkByTab(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // An exclusive group's other choices are reached by the arrows, not by Tab.
        auto* choice = qobject_cast<QRadioButton*>(widget);
        const bool arrowed = choice != nullptr && choice->autoExclusive() && !choice->isChecked();
        if (Interactive(*widget, window) && widget->isEnabled() && !arrowed) {
            controls.push_back(widget);
        }
    }
    if (controls.empty()) {
        return {};
    }
    Walk walk;
    window.raise();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << window.objectName().toStdString();
    controls.front()->setFocus(Qt::TabFocusReason);
    std::set<QWidget*> reached;
    for (std::size_t i = 0; i < 3 * controls.size() + 10; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            break;
        }
        if (reached.insert(focus).second) {
            walk.order << focus->objectName();
        }
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    for (QWidget* control : controls) {
        if (reached.count(control) == 0) {
            walk.unreached << control->metaObject()->className() + QString(" ") +
                                  control->objectName();
        }
    }
    return walk;
}

// What a screen reader misses of `window` beyond its controls: a tool window
// that is not a window named by its title, a drawn view with no name or no
// description of what it shows, a description read as raw HTML.
QStringList DrawnOrWindowMissed(QWidget& window)
{
    QStringList missed;
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&window);
    if (shown->role() != QAccessible::Window) {
        missed << "not a window to a screen reader";
    }
    if (shown->text(QAccessible::Name) != window.windowTitle() && !window.windowTitle().isEmpty()) {
        missed << "named " + shown->text(QAccessible::Name) + ", not by its title";
    }
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        QAccessibleInterface* child = QAccessible::queryAccessibleInterface(widget);
        const QString description = child->text(QAccessible::Description);
        if (Qt::mightBeRichText(description)) {
            missed << widget->objectName() + ": its description is raw HTML";
        }
        if (child->role() == QAccessible::Chart &&
            (child->text(QAccessible::Name).isEmpty() || description.isEmpty())) {
            missed << widget->objectName() + ": a drawn view without words";
        }
    }
    return missed;
}

class Accessibility : public UiTest {};

// Every window (each tab of the lab, the relay's rules and a challenge
// open): each control named for what it is for, in the tree, and reached by
// Tab; the main window's order as it was specified.
TEST_F(Accessibility, EveryControlIsNamedInTheTreeAndReachedByTab)
{
    ASSERT_TRUE(
        form->OpenScenario(QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json"));
    for (const char* action : {"OpenTrend", "OpenTuningLab", "OpenLoopOptions", "OpenRunComparison",
                               "OpenLessons", "GradeClass", "ShowGlossary", "ShowShortcuts"}) {
        form->findChild<QAction*>(action)->trigger();
    }
    LoopOptions delayed;
    delayed.sensorDelay = 3;  // a relay that proposes rules to apply
    simulation.SetLoopOptions(delayed);
    form->tuningLab()->RunRelayTest();
    ASSERT_GT(form->tuningLab()->RuleCount(), 0);
    std::vector<QWidget*> windows = {form.get()};
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top != form.get()) {
            windows.push_back(top);
        }
    }
    ASSERT_GE(windows.size(), 10u) << "the main window and nine tool windows";
    for (const char* drawn :
         {"Canvas", "TrendPlot", "ZPlane", "BodePlot", "NyquistPlot", "GainMap"}) {
        QWidget* view = nullptr;
        for (QWidget* window : windows) {
            view = view != nullptr ? view : window->findChild<QWidget*>(drawn);
        }
        ASSERT_NE(view, nullptr) << drawn;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view);
        EXPECT_EQ(read->role(), QAccessible::Chart) << drawn;
        EXPECT_FALSE(read->text(QAccessible::Description).isEmpty()) << drawn;
    }
    for (QWidget* window : windows) {
        auto* tabs = window->findChild<QTabWidget*>();
        for (int page = 0; page < (tabs != nullptr ? tabs->count() : 1); ++page) {
            if (tabs != nullptr) {
                tabs->setCurrentIndex(page);
            }
            const std::string where =
                window->objectName().toStdString() + " " + std::to_string(page);
            for (const QString& why : MissedIn(*window)) {
                ADD_FAILURE() << where << ": " << why.toStdString();
            }
            for (const QString& why : DrawnOrWindowMissed(*window)) {
                ADD_FAILURE() << where << ": " << why.toStdString();
            }
            const Walk walk = WalkByTab(*window);
            for (const QString& unreached : walk.unreached) {
                ADD_FAILURE() << where << ": Tab never reaches " << unreached.toStdString();
            }
            if (window == form.get()) {
                // Command1 is off in feedback control; Option2, a choice, takes the arrows.
                const QStringList specified = {"VScroll1", "VScroll2", "VScroll3", "Option1",
                                               "Check1",   "Check2",   "HScroll1", "Command2"};
                EXPECT_EQ(walk.order.mid(0, specified.size()), specified);
            }
        }
    }
}

// The motor dialog, modal, as the others: named, in the tree, reached by Tab.
TEST_F(Accessibility, TheMotorDialogIsNamedAndReachedByTab)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        EXPECT_EQ(MissedIn(dialog), QStringList());
        EXPECT_EQ(WalkByTab(dialog).unreached, QStringList());
        dialog.close();
    });
}

// What a screen reader reads of the switch, the lamp and Loop Options'
// number fields: the caption, the lamp's state, the number shown.
TEST_F(Accessibility, StatesAndValuesReadAsShown)
{
    const auto read = [](QWidget* widget, QAccessible::Text kind) {
        return QAccessible::queryAccessibleInterface(widget)->text(kind);
    };
    auto* motorSwitch = Find<QPushButton>(kMotorSwitchName);
    EXPECT_EQ(read(motorSwitch, QAccessible::Name), motorSwitch->text());
    EXPECT_EQ(read(motorSwitch, QAccessible::Description), "Motor switch");
    Lamp& lamp = *form->findChild<Lamp*>();
    EXPECT_FALSE(read(&lamp, QAccessible::Name).isEmpty());
    lamp.SetFillSolid(true);
    lamp.SetFillColour(QColor(0x00FF00));
    EXPECT_EQ(read(&lamp, QAccessible::Description), "on, green");
    lamp.SetFillColour(QColor(0xFF0000));
    EXPECT_EQ(read(&lamp, QAccessible::Description), "off, red");
    lamp.SetFillSolid(false);
    EXPECT_EQ(read(&lamp, QAccessible::Description), "hollow: feedback control");
    form->findChild<QAction*>("OpenLoopOptions")->trigger();
    LoopOptions options;
    options.voltageLimit = 12.0f;
    simulation.SetLoopOptions(options);
    form->live().Apply({});
    auto* limit = form->loopOptionsWindow()->findChild<QAbstractSpinBox*>("VoltageLimit");
    ASSERT_NE(limit, nullptr);
    QAccessibleValueInterface* value =
        QAccessible::queryAccessibleInterface(limit)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 12.0);
    EXPECT_EQ(read(limit, QAccessible::Name), "Voltage limit");
}

// F5 runs the challenge where the student is: the trend comes up beside,
// the focus stays on the control it was on, and the verdict is announced.
// Escape closes the challenge's panel, as every tool window.
TEST_F(Accessibility, AVerdictIsAnnouncedWithoutTakingFocus)
{
    ASSERT_TRUE(
        form->OpenScenario(QString(PIDMODEL_SOURCE_DIR) + "/examples/challenge-quick-step.json"));
    QStringList said;
    const auto heard = QObject::connect(&Announcer::Instance(), &Announcer::announced,
                                        [&](QWidget*, const QString& text) { said << text; });
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    auto* kp = Find<QWidget>(kKpBarName);
    kp->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), kp);
    QTest::keyClick(kp, Qt::Key_F5);
    ASSERT_NE(form->trendWindow(), nullptr);
    EXPECT_TRUE(form->trendWindow()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), kp) << "F5 leaves the focus where it was";
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.front().contains("passed.")) << said.front().toStdString();
    QObject::disconnect(heard);

    ChallengePanel* panel = form->challengePanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    panel->activateWindow();
    QApplication::setActiveWindow(panel);
    QWidget* inside = panel->focusWidget() != nullptr ? panel->focusWidget() : panel;
    QTest::keyClick(inside, Qt::Key_Escape);
    EXPECT_FALSE(panel->isVisible()) << "Escape closes the challenge's panel";
}

// The status line keeps its name while its text changes each tick; its
// text is read as its value.
TEST_F(Accessibility, TheStatusLineKeepsItsNameAndReadsItsText)
{
    auto* line = form->findChild<QLabel*>("StatusLine");
    ASSERT_NE(line, nullptr);
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(line);
    for (int i = 0; i < 5; ++i) {
        form->live().Tick();
        EXPECT_EQ(shown->text(QAccessible::Name), "Status line");
        EXPECT_EQ(shown->text(QAccessible::Value), line->text());
    }
    EXPECT_TRUE(shown->text(QAccessible::Value).startsWith("Angle ")) << "the text itself";
}

// The trend plot shows it has the keyboard: a ring, before any key placed
// its cursor; none without the focus.
TEST_F(Accessibility, TheTrendPlotShowsAFocusRing)
{
    form->findChild<QAction*>("OpenTrend")->trigger();
    auto* plot = form->trendWindow()->findChild<QWidget*>("TrendPlot");
    ASSERT_NE(plot, nullptr);
    const QColor ring = plot->palette().highlight().color();
    const auto corner = [&] { return plot->grab().toImage().pixelColor(1, plot->height() / 2); };
    form->trendWindow()->activateWindow();
    QApplication::setActiveWindow(form->trendWindow());
    plot->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(plot->hasFocus());
    EXPECT_EQ(corner(), ring);
    plot->clearFocus();
    EXPECT_NE(corner(), ring);
}

// A lesson page's choices, made for the page, are reached by Tab after its
// text and before "Run", as they are read.
TEST_F(Accessibility, APagesChoicesComeBetweenItsTextAndRun)
{
    form->ShowLessons();
    LessonPanel* panel = form->lessonPanel();
    ASSERT_TRUE(panel->OpenLesson(LessonPanel::ShippedLessons().front()));
    QCoreApplication::processEvents();  // the page's new choices are shown
    const QStringList order = WalkByTab(*panel).order;
    const auto at = [&](const char* name) { return order.indexOf(name); };
    ASSERT_GE(at("LessonText"), 0) << order.join(", ").toStdString();
    ASSERT_GE(at("LessonChoice0"), 0) << order.join(", ").toStdString();
    EXPECT_LT(at("LessonText"), at("LessonChoice0")) << order.join(", ").toStdString();
    EXPECT_LT(at("LessonChoice0"), at("LessonRun") < 0 ? order.size() : at("LessonRun"));
    EXPECT_LT(at("LessonChoice0"), at("LessonNext")) << order.join(", ").toStdString();
}

}  // namespace
}  // namespace pidmodel
