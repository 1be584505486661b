#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <cmath>
#include <random>

#include "tests/ui/uifixture.h"

namespace pidmodel {
namespace {

bool ModelIsFinite(const ModelState& s)
{
    const float values[] = {s.Angle,          s.AngularVelocity, s.AngularAcceleration,
                            s.AppliedVoltage, s.ControlError,    s.ProportionalTerm,
                            s.IntegralTerm,   s.DerivativeTerm,  s.Setpoint,
                            s.OnOffVoltage,   s.LastArmEnd.x,    s.LastSetpointMark.y};
    return std::all_of(std::begin(values), std::end(values),
                       [](float v) { return std::isfinite(v); });
}

class RandomEvents : public UiTest {
protected:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    float Coordinate() { return std::uniform_real_distribution<float>(-6.0f, 6.0f)(random); }

    QString RandomText()
    {
        static const char* const texts[] = {"1",    "2.5",  "0",   "-1", "0.04", "abc",  "",
                                            "1e39", "&HFF", " 3 ", "50", "1e-3", "-0.2", "9"};
        if (Pick(5) == 0) {
            QString noise;
            for (int i = Pick(8); i > 0; --i) {
                noise += QChar(32 + Pick(95));
            }
            return noise;
        }
        return texts[Pick(std::size(texts))];
    }

    void ClickSomething()
    {
        static const char* const buttons[] = {"Check1", "Check2", "Option1", "Option2", "Command1"};
        auto* button = Find<QAbstractButton>(buttons[Pick(std::size(buttons))]);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void PressAKey()
    {
        static const char* const controls[] = {"VScroll1", "VScroll2", "VScroll3", "HScroll1",
                                               "Check1",   "Option2",  "Command1"};
        static const Qt::Key keys[] = {Qt::Key_Up,    Qt::Key_Down,   Qt::Key_Left,
                                       Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                       Qt::Key_Home,  Qt::Key_End,    Qt::Key_Space};
        QWidget* control = Find<QWidget>(controls[Pick(std::size(controls))]);
        control->setFocus();
        QTest::keyClick(control, keys[Pick(std::size(keys))]);
    }

    void ClickAScrollBar()
    {
        static const char* const bars[] = {"VScroll1", "VScroll2", "VScroll3", "HScroll1"};
        static const QStyle::SubControl parts[] = {
            QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubPage,
            QStyle::SC_ScrollBarAddPage};
        ClickScrollBar(Find<QScrollBar>(bars[Pick(std::size(bars))]), parts[Pick(4)]);
    }

    void UsePointer()
    {
        static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::RightButton,
                                                  Qt::MiddleButton};
        const Qt::MouseButton button = buttons[Pick(3)];
        SendPointer(QEvent::MouseButtonPress, {Coordinate(), Coordinate()}, button, button);
        for (int i = Pick(5); i > 0; --i) {
            SendPointer(QEvent::MouseMove, {Coordinate(), Coordinate()}, Qt::NoButton,
                        Pick(3) == 0 ? Qt::MouseButtons(Qt::RightButton) : Qt::LeftButton);
        }
    }

    void EditMotorProperties()
    {
        WithDialog([&](Form2& dialog) {
            for (const char* field : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"}) {
                if (Pick(3) == 0) {
                    Type(dialog, field, RandomText());
                }
            }
            if (Pick(4) == 0) {
                dialog.close();
            } else {
                ClickAccept(dialog);
            }
        });
        form->tickCycle().Timer1().stop();
    }

    // Dismisses a fault report; returns whether there was one.
    bool DismissFault()
    {
        auto* box = form->findChild<QMessageBox*>("FaultMessage");
        if (box == nullptr || !box->isVisible()) {
            return false;
        }
        box->accept();
        return true;
    }

    std::mt19937 random{20261222};
};

TEST_F(RandomEvents, ProgramSurvivesThousandsOfRandomEvents)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int faults = 0;
    int events = 0;
    for (; events < 3000 && Clock::now() < deadline; ++events) {
        switch (Pick(12)) {
            case 0:
            case 1:
                ClickSomething();
                break;
            case 2:
            case 3:
                PressAKey();
                break;
            case 4:
            case 5:
                ClickAScrollBar();
                break;
            case 6:
            case 7:
                UsePointer();
                break;
            case 8:
                if (Pick(6) == 0) {
                    EditMotorProperties();
                }
                break;
            default:
                form->tickCycle().Tick();
                break;
        }
        faults += DismissFault();
    }
    EXPECT_GE(events, 500);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ModelIsFinite(state) || faults > 0);
    RecordProperty("events", events);
    RecordProperty("faults", faults);
}

}  // namespace
}  // namespace pidmodel
