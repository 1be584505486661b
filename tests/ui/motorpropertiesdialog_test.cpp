/*
 * Checks how the motor dialog, the main form and the simulation state act on one another. The
 * lambda given to WithDialog acts on the open dialog, and the checks after it look at what was
 * left in the shared state. Opening freezes the timer and both ways out end that freeze, but they
 * differ otherwise: Accept stores the fields and hides the dialog with its texts, while closing
 * discards the edit and the dialog itself. Two tests leave the dialog aside and check the setpoint
 * and gains typed into the main form, which must move the scroll bars as well as the state.
 */
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <string_view>

#include "core/motorfields.h"
#include "tests/ui/uifixture.h"

namespace pidmodel {
namespace {

using MotorPropertiesDialogTest = UiTest;

// The field must name a QLineEdit inside the dialog: findChild gives null for an unknown name, and
// the result is used at once.
QString Text(MotorPropertiesDialog& dialog, const char* field)
{
    return dialog.findChild<QLineEdit*>(field)->text();
}

TEST_F(MotorPropertiesDialogTest, OpensFrozenWithTheCurrentValues)
{
    RunTimer();  // running, as the program runs
    WithDialog([&](MotorPropertiesDialog& dialog) {
        EXPECT_TRUE(dialog.isModal());
        // This shows the freeze only because the timer was started before the dialog opened.
        EXPECT_FALSE(form->live().Timer1().isActive());
        EXPECT_EQ(state.FreshFrame, 1);
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(0x800080));
        EXPECT_EQ(dialog.findChild<QLabel*>(kMotorTitleName)->text(), "MOTOR CHARACTERISTICS");
        EXPECT_EQ(dialog.windowTitle(), " ") << "blank, as specified";
        EXPECT_EQ(dialog.accessibleName(), "Motor Characteristics") << "what a screen reader reads";
        // The values are compared as text, so the way a number is written counts too: the single
        // 0.04 has to appear as 0.04, without the digits of its rounding error.
        const char* expected[][2] = {
            {kInertialMomentFieldName, "2"},     {kFrictionConstantFieldName, "1"},
            {kSpringConstantFieldName, "2"},     {kDcVoltageFieldName, "9"},
            {kIntegrationTimeFieldName, "0.04"}, {kMotorConstantFieldName, "1"}};
        for (const auto& [field, text] : expected) {
            EXPECT_EQ(Text(dialog, field), text) << field;
        }
        ClickAccept(dialog);
    });
}

// A pause is the user's: the dialog's own freeze ends with "Accept", as
// ever, but a pause stays until it is resumed, and the title says so.
TEST_F(MotorPropertiesDialogTest, APauseOutlastsTheDialogsFreeze)
{
    RunTimer();
    form->SetPaused(true);
    // The pause alone has stopped the timer here, before any dialog opens, so the dialog finds
    // nothing running to freeze.
    EXPECT_FALSE(form->live().Timer1().isActive());
    EXPECT_TRUE(form->windowTitle().contains("paused"));
    auto* status = form->findChild<QLabel*>("StatusLine");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().endsWith("Paused"));
    WithDialog([&](MotorPropertiesDialog& dialog) { ClickAccept(dialog); });
    // Accept ends only the dialog's own hold on the timer. If it started the timer regardless, the
    // user's pause would be lost here while the title still said "paused".
    EXPECT_FALSE(form->live().Timer1().isActive());
    form->SetPaused(false);
    EXPECT_TRUE(form->live().Timer1().isActive());
    EXPECT_EQ(form->windowTitle(), "PID Controller Model");
    EXPECT_FALSE(status->text().contains("Paused"));
    // Without a pause, "Accept" starts the timer again.
    WithDialog([&](MotorPropertiesDialog& dialog) { ClickAccept(dialog); });
    EXPECT_TRUE(form->live().Timer1().isActive());
}

// A typed setpoint goes through the setpoint bar, whole mrad, in rad or in
// degrees; text that is not a number, or a value off the bar, is refused
// with the range named, and nothing changes.
TEST_F(MotorPropertiesDialogTest, ATypedSetpointGoesThroughTheBar)
{
    // Values are rounded to whole mrad and the range holds for the rounded value. 90 degrees is
    // 1.570796 rad, so 1571. 10.0004 rad is 10000.4 mrad, which rounds to 10000 and is taken,
    // while 10.01 rad gives 10010 and is refused. 600 degrees is about 10.47 rad, also too far,
    // and 1e400 is beyond even a double.
    const struct {
        const char* text;
        int milliradians;  ///< -1: refused
    } cases[] = {
        {"1.5", 1500},     {"1.5 rad", 1500}, {"90\u00B0", 1571}, {"90 deg", 1571}, {"0", 0},
        {"10", 10000},     {"0.0004", 0},     {"10.0004", 10000}, {"-0.1", -1},     {"10.01", -1},
        {"600\u00B0", -1}, {"one", -1},       {"", -1},           {"nan", -1},      {"1e400", -1},
    };
    auto* bar = Find<QScrollBar>(kSetpointBarName);
    for (const auto& c : cases) {
        // No case expects 3000, so a bar still at 3000 afterwards means the text was refused, and
        // a value left from the case before cannot pass for a result.
        bar->setValue(3000);
        const bool applied = form->SetSetpointFromText(QString::fromUtf8(c.text));
        EXPECT_EQ(applied, c.milliradians >= 0) << c.text;
        EXPECT_EQ(bar->value(), c.milliradians >= 0 ? c.milliradians : 3000) << c.text;
        // The comparison is exact, so the state must hold the bar's whole mrad divided by 1000 in
        // single precision, not the number as typed: after "0.0004" the setpoint is 0.
        EXPECT_EQ(state.Setpoint, float(bar->value()) / 1000.0f) << c.text;
        if (!applied) {
            auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->text().contains("0 to 10 rad")) << message->text().toStdString();
            // Dismisses the box, so that it does not stay open over the next case.
            message->accept();
        }
    }
}

// Typed gains go through the three bars, as a drag of each would, and the
// trend marks each gain that moved; text that is not three whole numbers
// from 0 to 50 is refused with the range named, and no gain moves.
TEST_F(MotorPropertiesDialogTest, TypedGainsGoThroughTheBars)
{
    // Commas, semicolons and blanks all separate the gains, and blanks around the text do no harm.
    // Too few numbers, too many, a fraction, or one gain out of range refuses the whole text, so
    // "51, 2, 6" must not set the 2 and the 6 either.
    const struct {
        const char* text;
        std::array<int, 3> gains;  ///< {-1, -1, -1}: refused
    } cases[] = {
        {"30, 2, 6", {30, 2, 6}},      {"30 2 6", {30, 2, 6}},       {" 0;0;50 ", {0, 0, 50}},
        {"20,0,0", {20, 0, 0}},        {"51, 2, 6", {-1, -1, -1}},   {"30, 2", {-1, -1, -1}},
        {"30, 2, 6, 1", {-1, -1, -1}}, {"30.5, 2, 6", {-1, -1, -1}}, {"-1, 2, 6", {-1, -1, -1}},
        {"a, b, c", {-1, -1, -1}},     {"", {-1, -1, -1}},
    };
    const char* const bars[] = {kKpBarName, kKiBarName, kKdBarName};
    for (const auto& c : cases) {
        // Each case starts from the same gains. They are set before the markers are counted,
        // because this call can move gains and so add markers of its own.
        ASSERT_TRUE(form->SetGainsFromText("10, 1, 1"));
        const std::size_t markers = form->recorder().markers().size();
        const bool applied = form->SetGainsFromText(QString::fromUtf8(c.text));
        // The first gain alone tells the two kinds of case apart: it is -1 in a refused case and 0
        // or more in an accepted one.
        EXPECT_EQ(applied, c.gains[0] >= 0) << c.text;
        const std::array<int, 3> expected = applied ? c.gains : std::array<int, 3>{10, 1, 1};
        const float gains[] = {state.ProportionalGain, state.IntegralGain, state.DerivativeGain};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(gains[i], float(expected[i])) << c.text;
            // The bars run upside down, with the value falling as the gain rises: a gain of 30
            // puts its bar at 20, and a gain of 0 puts it at 50.
            EXPECT_EQ(Find<QScrollBar>(bars[i])->value(), 50 - expected[i]) << c.text;
        }
        // One marker is due for each gain that differs from 10, 1, 1. "20,0,0" changes all three
        // and adds three markers; a refused text leaves the expected gains at the start values and
        // adds none.
        const std::size_t moved = std::size_t(expected[0] != 10) + std::size_t(expected[1] != 1) +
                                  std::size_t(expected[2] != 1);
        EXPECT_EQ(form->recorder().markers().size(), markers + moved) << c.text;
        if (!applied) {
            auto* message = form->findChild<QMessageBox*>("ScenarioMessage");
            ASSERT_NE(message, nullptr);
            EXPECT_TRUE(message->text().contains("from 0 to 50")) << message->text().toStdString();
            message->accept();
        }
    }
}

// Values whose 7-digit text reads back as another single: opened, one other
// field edited, accepted. Every field the user left alone keeps its value,
// bit for bit.
TEST_F(MotorPropertiesDialogTest, AcceptKeepsEveryFieldTheUserLeftAlone)
{
    // Seven digits are too few for these: 1.00000012f is the single just above 1 and would be
    // written as 1, and 16777217 is stored as 16777216, whose seven digits read back as 16777220.
    const float hostile[] = {0.123456789f,    1.00000012f,    3.4028234e38f,
                             1.17549435e-38f, -7.654321e-12f, 16777217.0f};
    MotorProperties p = MotorPropertiesOf(state);
    p.InertialMoment = hostile[0];
    p.FrictionConstant = hostile[1];
    p.SpringConstant = hostile[2];
    p.DcVoltage = hostile[3];
    p.IntegrationTime = hostile[4];
    p.MotorConstant = hostile[5];
    // Applied past the dialog, so the state holds the exact singles before any field shows them as
    // text.
    simulation.ApplyMotorProperties(p);
    // The second pass starts from the result of the first, so the friction constant of 0.5 typed
    // in the first pass must also outlast an Accept that edits another field.
    for (const char* edited : {kFrictionConstantFieldName, kMotorConstantFieldName}) {
        const MotorProperties before = MotorPropertiesOf(state);
        WithDialog([&](MotorPropertiesDialog& dialog) {
            Type(dialog, edited, "0.5");
            ClickAccept(dialog);
        });
        // Accept has started the timer again. It is stopped so that no tick runs on these extreme
        // values between the passes.
        form->live().Timer1().stop();
        const MotorProperties after = MotorPropertiesOf(state);
        // This list and the names below must keep the same order, since one index picks both the
        // member and the field it belongs to.
        const float MotorProperties::*fields[] = {
            &MotorProperties::InertialMoment,  &MotorProperties::FrictionConstant,
            &MotorProperties::SpringConstant,  &MotorProperties::DcVoltage,
            &MotorProperties::IntegrationTime, &MotorProperties::MotorConstant};
        const char* names[] = {kInertialMomentFieldName,  kFrictionConstantFieldName,
                               kSpringConstantFieldName,  kDcVoltageFieldName,
                               kIntegrationTimeFieldName, kMotorConstantFieldName};
        for (int i = 0; i < 6; ++i) {
            // The string_view makes this a comparison of the characters; two plain char pointers
            // would be compared by address.
            const float expected = std::string_view(names[i]) == edited ? 0.5f : before.*fields[i];
            EXPECT_EQ(after.*fields[i], expected) << names[i] << " after editing " << edited;
        }
    }
}

TEST_F(MotorPropertiesDialogTest, AcceptStoresTheFieldsAndRestartsFromAFreshPicture)
{
    // A tick before the dialog opens gives the old settings a frame of their own, so the image
    // comparison at the end also shows that nothing of it is left.
    form->live().Tick();
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kInertialMomentFieldName, "3");
        // Each text tries another form of number: a unit after it is ignored, a blank between
        // digits is skipped, so "1 000" is 1000, an exponent is read, and &H marks hexadecimal.
        Type(dialog, kFrictionConstantFieldName, "0.5 kg");
        Type(dialog, kSpringConstantFieldName, "1 000");
        Type(dialog, kDcVoltageFieldName, "12");
        Type(dialog, kIntegrationTimeFieldName, "1e-2");
        Type(dialog, kMotorConstantFieldName, "&H2");
        ClickAccept(dialog);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(state.InertialMoment, 3.0f);
    EXPECT_EQ(state.FrictionConstant, 0.5f);
    EXPECT_EQ(state.SpringConstant, 1000.0f);
    EXPECT_EQ(state.DcVoltage, 12.0f);
    EXPECT_EQ(state.IntegrationTime, 0.01f);
    EXPECT_EQ(state.MotorConstant, 2.0f);
    EXPECT_EQ(state.OnOffVoltage, 9.0f);  // feedback mode leaves the source alone
    EXPECT_TRUE(form->live().Timer1().isActive());
    ASSERT_NE(form->motorPropertiesDialog(), nullptr);  // hidden, not destroyed
    // Stopped so that the single Tick below is the only one to draw, and the canvas can be
    // compared with one known frame.
    form->live().Timer1().stop();

    form->live().Tick();
    EXPECT_EQ(state.FreshFrame, 0);
    // Repeats by hand the frame a first tick draws. The size and logical window must match the
    // form's canvas, or the same coordinates would fall on other pixels. The arm's end is read
    // after the tick, so both pictures use the same point, and the pen is widened last so that
    // only the final short stroke is thick.
    Canvas reference;
    reference.resize(form->canvas().size());
    reference.SetLogicalWindow(-7, 5, 5, -5);
    reference.ClearCanvas();
    reference.DrawBox(-4, -4, 4, 4);
    reference.DrawDisc(state.LastArmEnd.x, state.LastArmEnd.y, 0.4);
    reference.DrawSegment(0, 0, state.LastArmEnd.x, state.LastArmEnd.y);
    reference.SetPenWidth(4);
    reference.DrawSegment(3.5, 0, 3.85f, 0);
    EXPECT_EQ(form->canvas().image(), reference.image());
}

// Accept only hides the dialog, so the next opening shows the same fields with their old text.
// "abc" has no leading number and is stored as 0, yet the field still reads "abc", not "0" and not
// the 4 put into the state meanwhile.
TEST_F(MotorPropertiesDialogTest, FieldsKeepWhatTheUserTypedAcrossOpenings)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "abc");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.FrictionConstant, 0.0f);
    state.FrictionConstant = 4.0f;  // the fields are not loaded again
    WithDialog([&](MotorPropertiesDialog& dialog) {
        EXPECT_EQ(Text(dialog, kFrictionConstantFieldName), "abc");
        dialog.close();
    });
}

// Typed text is read by its leading number, as specified, never refused;
// where it is not a number as a whole, the main window says what it was read
// as, without a box, until the next change.
TEST_F(MotorPropertiesDialogTest, ATextReadOtherThanWrittenIsSaid)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "abc");
        Type(dialog, kInertialMomentFieldName, "2.5 kg");
        // Blanks around a number do not count as a misreading, so this field is the one that must
        // be missing from the note.
        Type(dialog, kDcVoltageFieldName, " 12 ");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.FrictionConstant, 0.0f);
    EXPECT_EQ(state.InertialMoment, 2.5f);
    EXPECT_EQ(state.DcVoltage, 12.0f);
    auto* note = form->findChild<QLabel*>("ReadingNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    const QString text = note->text();
    EXPECT_TRUE(text.contains("Friction Constant: \u201Cabc\u201D was read as 0"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Inertial Moment: \u201C2.5 kg\u201D was read as 2.5"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("DC Voltage")) << "a number as a whole, blanks aside";
    EXPECT_EQ(form->findChild<QMessageBox*>("FaultMessage"), nullptr) << "no box";
    QTest::mouseClick(Find<QCheckBox>(kGravityLoadName), Qt::LeftButton);  // the next change
    EXPECT_FALSE(note->isVisible());
}

// Closing destroys the dialog, so the next opening builds a new one and loads it from the state.
// The 5 set in between differs from both the discarded 7 and the earlier 2, so the text shows
// where the field got its value.
TEST_F(MotorPropertiesDialogTest, CloseBoxDiscardsTheEditAndTheNextOpeningStartsAfresh)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kInertialMomentFieldName, "7");
        dialog.close();
    });
    EXPECT_EQ(state.InertialMoment, 2.0f);
    EXPECT_EQ(form->motorPropertiesDialog(), nullptr);
    // Closing ends the freeze just as Accept does, although nothing was stored.
    EXPECT_TRUE(form->live().Timer1().isActive());
    state.InertialMoment = 5.0f;
    WithDialog([&](MotorPropertiesDialog& dialog) {
        EXPECT_EQ(Text(dialog, kInertialMomentFieldName), "5");
        ClickAccept(dialog);
    });
}

TEST_F(MotorPropertiesDialogTest, NumberBeyondTheSingleRangeIsRefusedWithAMessage)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        // A valid edit beside the refused one: Accept stores all fields or none, so the spring
        // constant stays 2 while the inertial moment is out of range. The 4 stays in its field and
        // is stored once the other is corrected.
        Type(dialog, kSpringConstantFieldName, "4");
        Type(dialog, kInertialMomentFieldName, "1e39");
        ClickAccept(dialog);
        EXPECT_TRUE(dialog.isVisible());
        auto* message = dialog.findChild<QLabel*>("ErrorMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        EXPECT_TRUE(message->text().contains("inertial moment")) << message->text().toStdString();
        EXPECT_EQ(state.SpringConstant, 2.0f);  // nothing changed

        // Too large even for a double, and negative: it must be refused like 1e39, which only a
        // single cannot hold.
        Type(dialog, kInertialMomentFieldName, "-1e400");
        ClickAccept(dialog);
        EXPECT_TRUE(dialog.isVisible());

        Type(dialog, kInertialMomentFieldName, "2.5");
        ClickAccept(dialog);
        EXPECT_FALSE(dialog.isVisible());
        // The label can still be asked here because Accept hides the dialog and keeps its children
        // alive.
        EXPECT_FALSE(message->isVisible());
    });
    EXPECT_EQ(state.InertialMoment, 2.5f);
    EXPECT_EQ(state.SpringConstant, 4.0f);
}

// Every label's text fits the width of its rectangle, and the range message
// for the field with the longest name fits whole. (The layout gives two of the
// labels 255 twips, a pixel less than the 12-point line; no glyph is cut.)
TEST_F(MotorPropertiesDialogTest, EveryLabelShowsItsWholeText)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kFrictionConstantFieldName, "1e39");  // "friction constant"
        ClickAccept(dialog);
        // The refused Accept comes first so that the error label is visible and is measured with
        // the others; labels still hidden are passed over.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->isVisible()) {
                continue;
            }
            const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            // The rectangle has the label's width but almost no limit in height, so wrapped text
            // can grow downwards, and a width beyond the label's means that some piece could not
            // be wrapped to fit.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, label->width(), 100000), flags, label->text());
            EXPECT_LE(needed.width(), label->width()) << label->objectName().toStdString();
        }
        const QLabel* message = dialog.findChild<QLabel*>("ErrorMessage");
        ASSERT_TRUE(message->isVisible());
        const QRect needed = message->fontMetrics().boundingRect(
            QRect(0, 0, message->width(), 100000), int(message->alignment()) | Qt::TextWordWrap,
            message->text());
        // The loop compares widths only. A wrapped message can fit in width and still lose its
        // last lines, so its height is checked as well.
        EXPECT_LE(needed.height(), message->height());
        EXPECT_TRUE(message->text().endsWith("and 3.4E+38.")) << message->text().toStdString();
        dialog.close();
    });
}

// Each field's help names its own characteristic, in SI units, and the DC
// voltage's says where it applies.
TEST_F(MotorPropertiesDialogTest, EachFieldsHelpNamesItsQuantityAndUnit)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        const struct {
            const char* field;
            const char* help;
        } cases[] = {
            {kInertialMomentFieldName, "Inertial Moment, in kg\u00B7m\u00B2: "},
            {kFrictionConstantFieldName, "Friction Constant, in N\u00B7m\u00B7s/rad: "},
            {kSpringConstantFieldName, "Spring Constant, in N\u00B7m/rad: "},
            {kDcVoltageFieldName, "DC Voltage, in V: "},
            {kIntegrationTimeFieldName, "Integration Time, in s: "},
            {kMotorConstantFieldName, "Motor Constant, in N\u00B7m/V: "},
        };
        // The name and unit must open the help text, so a help text put on the wrong field fails
        // even if it mentions the right quantity further on.
        for (const auto& c : cases) {
            const QString help = PlainTip(dialog.findChild<QLineEdit*>(c.field)->toolTip());
            EXPECT_TRUE(help.startsWith(QString::fromUtf8(c.help)))
                << c.field << ": " << help.toStdString();
        }
        EXPECT_TRUE(
            PlainTip(dialog.findChild<QLineEdit*>(kDcVoltageFieldName)->toolTip())
                .contains("In feedback control the controller's voltage is not limited by it"));
        dialog.close();
    });
}

// In on-off mode Accept passes the DC voltage on to the source only while the motor switch is on:
// 6 arrives, but after switching off, accepting 7 leaves the source at 0.
TEST_F(MotorPropertiesDialogTest, AcceptInOnOffModeTakesTheDcVoltageWhileTheSwitchIsOn)
{
    QTest::mouseClick(Find<QRadioButton>(kOnOffOptionName), Qt::LeftButton);
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kDcVoltageFieldName, "6");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.OnOffVoltage, 6.0f);
    QTest::mouseClick(Find<QPushButton>(kMotorSwitchName), Qt::LeftButton);  // switch off
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kDcVoltageFieldName, "7");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.OnOffVoltage, 0.0f);
}

// The spring load is a copy of the spring constant, taken when the box is checked. Accepting 3
// with the box clear leaves the load at 0, checking it gives 3, and accepting 4 must renew the
// copy or the model would go on with the old spring.
TEST_F(MotorPropertiesDialogTest, AcceptReappliesTheSpringConstantWhileTheSpringIsChecked)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kSpringConstantFieldName, "3");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.SpringLoad, 0.0f);
    QTest::mouseClick(Find<QCheckBox>(kSpringLoadName), Qt::LeftButton);
    EXPECT_EQ(state.SpringLoad, 3.0f);
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kSpringConstantFieldName, "4");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.SpringLoad, 4.0f);
}

TEST_F(MotorPropertiesDialogTest, FocusMovesThroughTheFieldsThenAcceptThenTheLastField)
{
    WithDialog([&](MotorPropertiesDialog& dialog) {
        const QStringList expected = {kInertialMomentFieldName,  kFrictionConstantFieldName,
                                      kSpringConstantFieldName,  kDcVoltageFieldName,
                                      kIntegrationTimeFieldName, kAcceptButtonName,
                                      kMotorConstantFieldName};
        QStringList chain;
        QWidget* widget = dialog.findChild<QLineEdit*>(kInertialMomentFieldName);
        // Qt's focus chain is a ring with no end, so the count of 60 stops the walk if an expected
        // widget is never met. Widgets not in the list are passed over, and only the order of the
        // listed ones is compared.
        for (int i = 0; i < 60 && chain.size() < expected.size(); ++i) {
            if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
                chain << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        }
        EXPECT_EQ(chain, expected);
        ClickAccept(dialog);
    });
}

TEST_F(MotorPropertiesDialogTest, ZeroInertiaIsAcceptedThenTheFaultIsReportedAndFixed)
{
    RunTimer();
    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kInertialMomentFieldName, "0");
        ClickAccept(dialog);
    });
    EXPECT_EQ(state.InertialMoment, 0.0f);
    // Waiting runs the event loop, which lets the timer tick. The zero is accepted without
    // complaint, and the fault appears only once the model computes with it; the timer then stops.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->live().Timer1().isActive(); }, 5000));
    auto* box = form->findChild<QMessageBox*>("FaultMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    box->accept();

    WithDialog([&](MotorPropertiesDialog& dialog) {
        Type(dialog, kInertialMomentFieldName, "2");
        ClickAccept(dialog);
    });
    // Read after Accept has stored the new inertia, so a later change of the angle can only come
    // from ticks that ran with the corrected value.
    const float angle = state.Angle;
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.Angle != angle; }, 5000));
    EXPECT_TRUE(form->live().Timer1().isActive());
    // Dividing by a zero inertia can leave an infinity or a NaN, and this checks that none is
    // carried over into the resumed run.
    EXPECT_TRUE(std::isfinite(state.AngularAcceleration));
}

}  // namespace
}  // namespace pidmodel
