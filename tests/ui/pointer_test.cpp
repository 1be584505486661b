/*
 * Sends mouse events to the arena and checks the setpoint they give. A point's angle from the
 * centre, counted counterclockwise from the positive x axis, reaches the setpoint scroll bar in
 * thousandths of a radian, and the bar's value divided by 1000 reaches the model. The tests
 * therefore read both ends, the bar and state.Setpoint. Beside the table of presses they cover
 * which buttons count, where the arena ends and when a change is announced.
 */
#include "tests/support/rowname.h"
#include "tests/ui/uifixture.h"

#include <QSignalSpy>

namespace pidmodel {
namespace {

struct Press {
    float x;
    float y;
    int value;
};

class PointerPresses : public UiTest, public ::testing::WithParamInterface<Press> {};

TEST_P(PointerPresses, WriteTheScrollValueAndTheSetpoint)
{
    SendPointer(QEvent::MouseButtonPress, {GetParam().x, GetParam().y}, Qt::LeftButton,
                Qt::LeftButton);
    EXPECT_EQ(Find<QScrollBar>(kSetpointBarName)->value(), GetParam().value);
    EXPECT_EQ(state.Setpoint, static_cast<float>(GetParam().value / 1000.0));
}

// A value is the angle times 1000, rounded: {1, 0.5} gives atan2(0.5, 1) = 0.4636 rad, so 464.
// Below the x axis the angle runs on past pi instead of turning negative, so {3.9, -0.001} gives
// 6283 and not 0. The centre gives 4712, as straight down does.
INSTANTIATE_TEST_SUITE_P(Table, PointerPresses,
                         ::testing::Values(Press{2, 0, 0}, Press{1, 0.5f, 464}, Press{1, 1, 785},
                                           Press{0, 2, 1571}, Press{-1, 1, 2356},
                                           Press{-2, 0, 3142}, Press{-1, -1, 3927},
                                           Press{0, -2, 4712}, Press{1, -1, 5498},
                                           Press{3.9f, -0.001f, 6283}, Press{0, 0, 4712}),
                         [](const auto& info) {
                             return NumbersRowName(info.index, info.param.x, info.param.y);
                         });

using PointerSetpointTest = UiTest;

TEST_F(PointerSetpointTest, AnyButtonPressSetsTheSetpoint)
{
    SendPointer(QEvent::MouseButtonPress, {0, 2}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(Find<QScrollBar>(kSetpointBarName)->value(), 1571);
    SendPointer(QEvent::MouseButtonPress, {-2, 0}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(Find<QScrollBar>(kSetpointBarName)->value(), 3142);
}

TEST_F(PointerSetpointTest, RealPressAtAPixelNearAPointGivesItsAngle)
{
    Canvas& canvas = form->canvas();
    // toPoint() rounds to a whole pixel and so shifts the angle a little; the bar may be off by 5,
    // which is 0.005 rad.
    QTest::mouseClick(&canvas, Qt::LeftButton, Qt::NoModifier, canvas.ToPixel({1, 1}).toPoint());
    EXPECT_NEAR(Find<QScrollBar>(kSetpointBarName)->value(), 785, 5);
    EXPECT_EQ(state.Setpoint,
              static_cast<float>(Find<QScrollBar>(kSetpointBarName)->value() / 1000.0));
}

TEST_F(PointerSetpointTest, OnlyALeftButtonDragMovesTheSetpoint)
{
    auto* bar = Find<QScrollBar>(kSetpointBarName);
    SendPointer(QEvent::MouseButtonPress, {1, 1}, Qt::RightButton, Qt::RightButton);
    SendPointer(QEvent::MouseMove, {-1, 1}, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(bar->value(), 785);
    // A drag needs the left button alone: with the right one held as well, the move is ignored.
    SendPointer(QEvent::MouseMove, {-1, -1}, Qt::NoButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(bar->value(), 785);
    SendPointer(QEvent::MouseMove, {-1, -1}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar->value(), 785);
    SendPointer(QEvent::MouseMove, {-1, 1}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 2356);
    SendPointer(QEvent::MouseMove, {1, -1}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 5498);
    EXPECT_EQ(state.Setpoint, 5.498f);
}

TEST_F(PointerSetpointTest, OnOrBeyondTheArenaEdgeNothingChanges)
{
    auto* bar = Find<QScrollBar>(kSetpointBarName);
    bar->setValue(1234);
    // The edge itself is outside: 4 from the centre is refused, while the table's press at 3.9
    // counts.
    for (const QPointF at : {QPointF(4, 0), QPointF(0, -4), QPointF(-4.5, 2), QPointF(4.9, 4.9)}) {
        SendPointer(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        SendPointer(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(bar->value(), 1234);
        EXPECT_EQ(state.Setpoint, 1.234f);
    }
}

// A press giving the value the bar holds already changes nothing: no change
// reaches the windows, as a bar set to its own value sends none.
TEST_F(PointerSetpointTest, PressGivingTheSameValueChangesNothing)
{
    SendPointer(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
    // The spy starts after the first press, whose own change would otherwise be counted. {2, 2}
    // lies at the same angle as {1, 1}, so it gives 785 again.
    QSignalSpy changed(&form->live(), &LiveSession::changed);
    SendPointer(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(state.Setpoint, 0.785f);
    SendPointer(QEvent::MouseButtonPress, {0, 2}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(state.Setpoint, 1.571f);
}

}  // namespace
}  // namespace pidmodel
