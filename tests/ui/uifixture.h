// A shown main window over its own simulation, and ways to reach its controls and
// its modal dialog through real events.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <functional>

#include "activity/livesession.h"
#include "core/modelstate.h"
#include "core/session.h"
#include "display/canvas.h"
#include "tests/support/testaccess.h"
#include "ui/lamp.h"
#include "ui/mainwindow.h"
#include "ui/motorpropertiesdialog.h"
#include "ui/objectnames.h"

namespace pidmodel {

/// A tooltip as its reader sees it: rich text as plain.
inline QString PlainTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip)) {
        return tip;
    }
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<MainWindow>(session);
        // Tests tick by hand: neither the wait for the window to show nor an
        // activation of it, which starts the timer as the program's does,
        // may tick behind their back.
        form->live().Timer1().stop();
        form->live().Timer1().setInterval(kHeldIntervalMs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->live().Timer1().stop();
    }

    // The timer running at its own pace, as the program runs.
    void RunTimer()
    {
        form->live().Timer1().setInterval(LiveSession::kIntervalMs);
        form->live().Timer1().start();
    }

    static constexpr int kHeldIntervalMs = 24 * 60 * 60 * 1000;
    void TearDown() override { form.reset(); }

    // A control of the client area by its name, else a window or box of the
    // main window's own (not one of a dialog's controls of the same name).
    template <class Widget>
    Widget* Find(const char* name) const
    {
        auto* widget = form->clientArea().findChild<Widget*>(name, Qt::FindDirectChildrenOnly);
        if (widget == nullptr) {
            widget = form->findChild<Widget*>(name, Qt::FindDirectChildrenOnly);
        }
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Clicks the given part (arrow, track, thumb) of a scroll bar.
    static void ClickScrollBar(QScrollBar* bar, QStyle::SubControl part)
    {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, PartCentre(bar, part));
    }

    static QPoint PartCentre(QScrollBar* bar, QStyle::SubControl part)
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
    }

    // Sends a pointer event to the canvas at the pixel of a logical point,
    // as the window system would deliver it.
    void SendPointer(QEvent::Type type, QPointF logical, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        Canvas& canvas = form->canvas();
        const QPointF pixel = canvas.ToPixel(logical);
        QMouseEvent event(type, pixel, canvas.mapToGlobal(pixel), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&canvas, &event);
    }

    // Clicks "Change Motor Properties" and runs `inDialog` while the modal
    // dialog is open; `inDialog` must accept or close it.
    void WithDialog(const std::function<void(MotorPropertiesDialog&)>& inDialog)
    {
        bool ran = false;
        QTimer::singleShot(0, form.get(), [&] {
            ran = true;
            MotorPropertiesDialog* dialog = form->motorPropertiesDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            inDialog(*dialog);
            if (dialog == form->motorPropertiesDialog() && dialog->isVisible()) {
                dialog->close();  // the dialog refused: leave it by its close box
            }
        });
        QTest::mouseClick(Find<QPushButton>(kMotorPropertiesButtonName), Qt::LeftButton);
        EXPECT_TRUE(ran);
    }

    static void Type(MotorPropertiesDialog& dialog, const char* field, const QString& text)
    {
        auto* edit = dialog.findChild<QLineEdit*>(field);
        ASSERT_NE(edit, nullptr) << field;
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    static void ClickAccept(MotorPropertiesDialog& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(kAcceptButtonName), Qt::LeftButton);
    }

    // Whether the chosen option, the switch button and the lamp's fill show
    // the model's control mode.
    [[nodiscard]] bool ControlsShowTheControlMode() const
    {
        const bool feedback = state.ControlMode == ControlMode::Feedback;
        return form->findChild<QRadioButton*>(kFeedbackOptionName)->isChecked() == feedback &&
               form->findChild<QRadioButton*>(kOnOffOptionName)->isChecked() == !feedback &&
               form->findChild<QPushButton*>(kMotorSwitchName)->isEnabled() == !feedback &&
               form->findChild<Lamp*>(kLampName)->FillSolid() == !feedback;
    }

    Session session;
    // The simulation and its record, for the checks and for set-ups no
    // control reaches.
    Simulation& simulation = SessionTestAccess::Of(session);
    ModelState& state = SessionTestAccess::State(session);
    std::unique_ptr<MainWindow> form;
};

}  // namespace pidmodel
