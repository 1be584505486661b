/*
 * Drives the main window with a seeded random mix of clicks, keys, pointer moves, dialog entries,
 * exports, file openings and ticks, and checks after each event that the program still holds
 * together. RunOneEvent draws the kind of event, and its helpers draw the details from the same
 * generator, so one seed fixes the choices. Helpers that open a message box dismiss it themselves,
 * except for fault reports, which the test's loop collects through DismissFault. The loop then
 * compares the model's state before and after the event, and the controls with the control mode.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <random>

#include "tests/ui/uifixture.h"
#include "ui/trendplot.h"
#include "ui/trendwindow.h"

namespace pidmodel {
namespace {

// False as soon as one of the listed values is infinite or NaN; std::isfinite rejects both,
// whereas a range comparison would need a case for NaN.
bool ModelIsFinite(const ModelState& s)
{
    const float values[] = {s.Angle,          s.AngularVelocity, s.AngularAcceleration,
                            s.AppliedVoltage, s.ControlError,    s.ProportionalTerm,
                            s.IntegralTerm,   s.DerivativeTerm,  s.Setpoint,
                            s.OnOffVoltage,   s.LastArmEnd.x,    s.LastSetpointMark.y};
    return std::all_of(std::begin(values), std::end(values),
                       [](float v) { return std::isfinite(v); });
}

// Longest one event may take, ms: a loop that does not end shows here.
constexpr qint64 kSlowestEventMs = 5000;

class RandomEvents : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(exports.isValid());
    }

    // Both bounds of the distribution are inclusive, hence count - 1: Pick(3) gives 0, 1 or 2. The
    // count must be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }
    // The range reaches past the arena's edge at 4, so presses and drags land outside it as well.
    float Coordinate() { return std::uniform_real_distribution<float>(-6.0f, 6.0f)(random); }

    QString RandomText()
    {
        // Ordinary texts, texts that do not start with a number, and the
        // extremes that have frozen or aborted the program before.
        static const char* const texts[] = {
            "1",     "2.5",    "0",    "-1",   "0.04",  "abc",   "",       "1e39",   "&HFF",
            " 3 ",   "50",     "1e-3", "-0.2", "9",     "1e17",  "3e15",   "-3e15",  "1e16",
            "1e-40", "3.4e38", "-50",  "1e10", "-0.04", "1e-30", "-1e400", "2.25e15"};
        // One text in five is noise of 0 to 7 printable ASCII characters: 32 + Pick(95) runs from
        // the space, 32, to the tilde, 126.
        if (Pick(5) == 0) {
            QString noise;
            for (int i = Pick(8); i > 0; --i) {
                noise += QChar(32 + Pick(95));
            }
            return noise;
        }
        // The table straddles the limits of float: 3.4e38 just fits, 1e39 does not, 1e-40 is held
        // only as a subnormal, and -1e400 is too large even for a double.
        return texts[Pick(std::size(texts))];
    }

    void ClickSomething()
    {
        static const char* const buttons[] = {kSpringLoadName, kGravityLoadName,
                                              kFeedbackOptionName, kOnOffOptionName,
                                              kMotorSwitchName};
        auto* button = Find<QAbstractButton>(buttons[Pick(std::size(buttons))]);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void PressAKey()
    {
        static const char* const controls[] = {kKpBarName,       kKiBarName,      kKdBarName,
                                               kSetpointBarName, kSpringLoadName, kOnOffOptionName,
                                               kMotorSwitchName};
        static const Qt::Key keys[] = {Qt::Key_Up,    Qt::Key_Down,   Qt::Key_Left,
                                       Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                                       Qt::Key_Home,  Qt::Key_End,    Qt::Key_Space};
        QWidget* control = Find<QWidget>(controls[Pick(std::size(controls))]);
        control->setFocus();
        QTest::keyClick(control, keys[Pick(std::size(keys))]);
    }

    void ClickAScrollBar()
    {
        static const char* const bars[] = {kKpBarName, kKiBarName, kKdBarName, kSetpointBarName};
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
        // Up to four moves follow the press. The button they hold is drawn apart from the one
        // pressed, so a left drag may follow a right press, and no release is sent.
        for (int i = Pick(5); i > 0; --i) {
            SendPointer(QEvent::MouseMove, {Coordinate(), Coordinate()}, Qt::NoButton,
                        Pick(3) == 0 ? Qt::MouseButtons(Qt::RightButton) : Qt::LeftButton);
        }
    }

    void EditMotorProperties()
    {
        WithDialog([&](MotorPropertiesDialog& dialog) {
            for (const char* field :
                 {kInertialMomentFieldName, kFrictionConstantFieldName, kSpringConstantFieldName,
                  kDcVoltageFieldName, kIntegrationTimeFieldName, kMotorConstantFieldName}) {
                if (Pick(3) == 0) {
                    Type(dialog, field, RandomText());
                }
            }
            // One dialog in four is closed without accepting, which also tries leaving with edited
            // fields.
            if (Pick(4) == 0) {
                dialog.close();
            } else {
                ClickAccept(dialog);
            }
        });
        // With the timer stopped, ticks come from RunOneEvent's own calls; a running one would add
        // ticks by the clock, and a seed would no longer fix their order.
        form->live().Timer1().stop();
    }

    // Opens the trend window, changes what it shows, and paints it at once.
    void UseTheTrend()
    {
        QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
        TrendWindow* trend = form->trendWindow();
        ASSERT_NE(trend, nullptr);
        if (Pick(3) == 0) {
            QTest::mouseClick(trend->findChild<QCheckBox*>("ShowTerms"), Qt::LeftButton);
        }
        if (Pick(3) == 0) {
            trend->findChild<QComboBox*>("Span")->setCurrentIndex(Pick(3));
        }
        // repaint() paints before it returns, so the time falls within this event's limit;
        // update() would put the painting off to a later one.
        trend->plot().repaint();
    }

    // Exports into a folder of the test's own, or into one that is missing.
    void Export()
    {
        UseTheTrend();
        TrendWindow* trend = form->trendWindow();
        const QString folder = Pick(4) == 0 ? exports.filePath("missing") : exports.path();
        // Three names only, so later exports also write over earlier files.
        const QString name = QString("export%1").arg(Pick(3));
        const bool saved = Pick(2) == 0 ? trend->SaveCsv(folder + "/" + name + ".csv", Pick(2) == 0)
                                        : trend->SaveImage(folder + "/" + name + ".png");
        EXPECT_EQ(saved, folder == exports.path());
        auto* failure = trend->findChild<QMessageBox*>("ExportFailure");
        // A box from an earlier failure may still exist but be hidden, so its presence alone
        // proves nothing; visibility tells whether this export failed.
        EXPECT_EQ(failure != nullptr && failure->isVisible(), !saved);
        if (!saved) {
            EXPECT_TRUE(failure->text().contains("does not exist"))
                << failure->text().toStdString();
            failure->accept();
        }
    }

    // Opens a file from the window, hostile or not: a device, a folder, a file
    // beyond the size read, one that is not JSON, or an example. What cannot
    // be read is reported in one message, dismissed here.
    void OpenAFile()
    {
        const QString huge = exports.filePath("huge.json");
        // Written once and kept for later draws: 17 << 20 is 17 MiB of spaces. The inner scope
        // closes the file before the window opens it.
        if (!QFile::exists(huge)) {
            QFile file(huge);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(17 << 20, ' '));
        }
        const QString examples = QString(PIDMODEL_SOURCE_DIR) + "/examples/";
        const QString paths[] = {"/dev/zero",
                                 "/dev/urandom",
                                 exports.path(),
                                 huge,
                                 examples + "step-response.json",
                                 examples + "challenge-gravity.json",
                                 examples + "noise-filter.json",
                                 QString(PIDMODEL_SOURCE_DIR) + "/README.md"};
        const QString& path = paths[Pick(std::size(paths))];
        const bool opened = form->OpenScenario(path);
        auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
        // Both conditions are needed: huge.json has the right ending but lies elsewhere, and
        // README.md is no example.
        EXPECT_EQ(opened, path.endsWith(".json") && path.startsWith(examples))
            << path.toStdString();
        if (!opened) {
            ASSERT_TRUE(message != nullptr && message->isVisible()) << path.toStdString();
            message->accept();
        }
        form->live().Timer1().stop();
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

    void RunOneEvent()
    {
        // Of 15 equal draws, clicks, keys, scroll bars and the pointer get two each and a tick
        // gets three. The costly events are thinned by a second draw: an export comes once in 15 *
        // 20 = 300 events, about 10 times in 3000, and a file opening once in 450. A draw thinned
        // out does nothing.
        switch (Pick(15)) {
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
                if (Pick(4) == 0) {
                    EditMotorProperties();
                }
                break;
            case 9:
                if (Pick(4) == 0) {
                    UseTheTrend();
                }
                break;
            case 10:
                if (Pick(20) == 0) {
                    Export();
                }
                break;
            case 11:
                if (Pick(30) == 0) {
                    OpenAFile();
                }
                break;
            default:
                form->live().Tick();
                break;
        }
    }

    // PIDMODEL_RANDOM_SEED replays another sequence.
    static unsigned Seed()
    {
        bool given = false;
        const unsigned seed = qEnvironmentVariableIntValue("PIDMODEL_RANDOM_SEED", &given);
        // The flag decides, not the value, so 0 is a usable seed; a text that is no integer falls
        // back to the default. The standard leaves the distributions' algorithms to the library,
        // so another library may draw a different sequence from the same seed.
        return given ? seed : 20261222u;
    }

    // Whether a posted event is delivered at once: the event loop answers.
    static bool Answers()
    {
        bool delivered = false;
        QTimer::singleShot(0, [&] { delivered = true; });
        // Runs the event loop until the zero timer fires, for a second at most.
        return QTest::qWaitFor([&] { return delivered; }, 1000);
    }

    std::mt19937 random{Seed()};
    QTemporaryDir exports;
};

TEST_F(RandomEvents, ProgramSurvivesThousandsOfRandomEvents)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // The trend and the lab open at once, before the first tick, and paint.
    QTest::mouseClick(Find<QPushButton>(kTrendButtonName), Qt::LeftButton);
    // A shortcut reaches only the active window.
    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(form->trendWindow(), nullptr);
    form->trendWindow()->plot().repaint();
    int faults = 0;
    int events = 0;
    int disagreements = 0;
    bool wasFinite = true;
    // Whichever comes first ends the run, 3000 events or the minute; a slow machine must still
    // manage the 500 checked below.
    for (; events < 3000 && Clock::now() < deadline; ++events) {
        QElapsedTimer took;
        took.start();
        RunOneEvent();
        ASSERT_LT(took.elapsed(), kSlowestEventMs) << "event " << events;
        const bool faulted = DismissFault();
        faults += faulted;
        // The model leaves its range only with a fault reported.
        const bool finite = ModelIsFinite(state);
        // Fails only on the step from finite to not finite without a report. Once the model is out
        // of range, later events need not report it again, until it has been finite in between.
        ASSERT_TRUE(finite || !wasFinite || faulted) << "event " << events;
        wasFinite = finite;
        // Counted instead of asserted, so a mismatch does not cut the run short.
        disagreements += !ControlsShowTheControlMode();
        if (events % 250 == 0) {
            ASSERT_TRUE(Answers()) << "event " << events;
        }
    }
    EXPECT_GE(events, 500);
    EXPECT_EQ(disagreements, 0);
    EXPECT_TRUE(Answers());
    RecordProperty("events", events);
    RecordProperty("faults", faults);
}

}  // namespace
}  // namespace pidmodel
