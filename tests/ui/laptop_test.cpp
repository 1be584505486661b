// Every tool window on a laptop: a 1366 × 768 screen less a 40 px desktop
// panel (the screen of tests/ui/laptop-screen.json, which the "on_a_laptop."
// run of these tests is given). Each opens within it, beside the main window
// where there is room and over none of its controls, keeps working when made
// smaller, does not grow when a choice changes, and comes back where it was.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTableWidget>

#include "tests/ui/uifixture.h"
#include "ui/lab/relaypane.h"
#include "ui/lab/tuninglab.h"
#include "ui/teaching/challengepanel.h"
#include "ui/teaching/lessonpanel.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

class ToolWindows : public UiTest {
protected:
    [[nodiscard]] QRect Screen() const { return form->screen()->availableGeometry(); }

    // Every tool window, opened as its action or button opens it.
    std::vector<QWidget*> OpenAll()
    {
        for (const char* action :
             {"OpenTrend", "OpenTuningLab", "OpenLoopOptions", "OpenRunComparison", "OpenLessons",
              "ShowGlossary", "ShowShortcuts"}) {
            form->findChild<QAction*>(action)->trigger();
        }
        EXPECT_TRUE(form->OpenScenario(QString(PIDMODEL_SOURCE_DIR) +
                                       "/examples/challenge-quick-step.json"));
        std::vector<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != form.get() && window->isVisible() &&
                qobject_cast<ToolWindow*>(window) != nullptr) {
                windows.push_back(window);
            }
        }
        return windows;
    }
};

TEST_F(ToolWindows, EachOpensWithinTheScreenBesideTheMainWindowsControls)
{
    if (Screen().size() != QSize(1366, 728)) {
        GTEST_SKIP() << "run on the laptop's screen (the on_a_laptop. tests)";
    }
    const std::vector<QWidget*> windows = OpenAll();
    ASSERT_GE(windows.size(), 8u);
    for (const QWidget* window : windows) {
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(Screen().contains(frame))
            << window->objectName().toStdString() << " at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
        // The controls: every control of the client area, the arena aside.
        for (const QWidget* control :
             form->clientArea().findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible() || control->objectName() == "Canvas") {
                continue;
            }
            const QRect place(control->mapToGlobal(QPoint(0, 0)), control->size());
            EXPECT_FALSE(frame.intersects(place))
                << window->objectName().toStdString() << " covers "
                << control->objectName().toStdString();
        }
    }
}

TEST_F(ToolWindows, TheLabScrollsWhenSmallerAndDoesNotGrowWithAChoice)
{
    form->findChild<QAction*>("OpenTuningLab")->trigger();
    TuningLab* lab = form->tuningLab();
    ASSERT_NE(lab, nullptr);
    lab->WaitForMap();
    EXPECT_LE(lab->frameGeometry().height(), Screen().height());
    const QSize opened = lab->size();
    auto* over = lab->findChild<QComboBox*>("LocusParameter");
    ASSERT_NE(over, nullptr);
    for (int i = 0; i < over->count(); ++i) {
        over->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(lab->size(), opened) << over->currentText().toStdString();
    }
    lab->resize(560, 360);
    QApplication::processEvents();
    EXPECT_EQ(lab->size(), QSize(560, 360)) << "made smaller, it stays smaller";
    auto* scroll = lab->findChild<QScrollArea*>("LabScroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->maximum() > 0 ||
                scroll->horizontalScrollBar()->maximum() > 0)
        << "what does not fit scrolls";
}

TEST_F(ToolWindows, TheRelaysApplyButtonsAreWhole)
{
    form->findChild<QAction*>("OpenTuningLab")->trigger();
    TuningLab* lab = form->tuningLab();
    ASSERT_NE(lab, nullptr);
    LoopOptions delayed;
    delayed.sensorDelay = 3;  // a relay that does not chatter: rules to apply
    simulation.SetLoopOptions(delayed);
    lab->RunRelayTest();
    ASSERT_GT(lab->RuleCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (int i = 0; i < lab->RuleCount(); ++i) {
        const auto* apply = lab->findChild<QPushButton*>(QString("ApplyRule%1").arg(i));
        ASSERT_NE(apply, nullptr);
        EXPECT_GE(apply->width(), apply->sizeHint().width()) << i;
    }
}

TEST_F(ToolWindows, EachComesBackWhereItWas)
{
    form->findChild<QAction*>("OpenLoopOptions")->trigger();
    auto* options = form->findChild<ToolWindow*>("LoopOptions");
    ASSERT_NE(options, nullptr);
    const QRect moved(Screen().left() + 20, Screen().top() + 60, options->width() + 10,
                      options->height() + 10);
    options->setGeometry(moved);
    options->close();
    EXPECT_EQ(QSettings().value("windows/LoopOptions/geometry").toRect(), moved);
    // A new main window's loop options open where the last ones were left.
    form.reset();
    form = std::make_unique<MainWindow>(session);
    form->show();
    form->findChild<QAction*>("OpenLoopOptions")->trigger();
    auto* again = form->findChild<ToolWindow*>("LoopOptions");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->geometry(), moved);
}

}  // namespace
}  // namespace pidmodel
