/*
 * Tests how a canvas maps logical units to pixels and how it draws by inverting pixels, so that
 * drawing a figure a second time erases it. A fixture prepares a cleared canvas of fixed size and
 * logical window; its helpers count the pixels of one colour, or those that differ between two
 * pictures, and the drawing tests judge by such counts. The pen width is state the canvas keeps
 * between calls, so a segment must be erased under the width it was drawn with. The test of moving
 * figures also shows the canvas and counts its paint events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLineF>
#include <QTest>

#include <variant>

#include "display/canvas.h"

namespace pidmodel {
namespace {

// What a background pixel becomes when inverted once. It has no alpha bits, since Count masks them
// off before comparing.
constexpr QRgb kInverse = 0x1F1F1F;

// The window spans 12 units across 661 pixels and 10 units down 491, about 55.1 and 49.1 pixels a
// unit. The scales differ, so a mix-up of the two axes shows in the results.
class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(661, 491);
        canvas.SetLogicalWindow(-7, 5, 5, -5);
        canvas.ClearCanvas();
    }

    // Device pixels of the picture.
    int Area() const { return canvas.image().width() * canvas.image().height(); }

    // Pixels whose colour differs between two images.
    static int Differences(const QImage& a, const QImage& b)
    {
        int count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                // A differing pixel adds 1, an equal one 0. The loops run over a's size, so b must
                // be at least as large.
                count += a.pixel(x, y) != b.pixel(x, y);
            }
        }
        return count;
    }

    // Pixels of the given colour (alpha ignored) inside `area`.
    int Count(QRgb colour, QRect area = {}) const
    {
        const QImage& image = canvas.image();
        // A null rectangle, the default, stands for the whole image. Any other must lie inside the
        // image, as its pixels are read without clipping.
        area = area.isNull() ? image.rect() : area;
        int count = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence <= here.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                count += (image.pixel(x, y) & 0xFFFFFF) == colour;
            }
        }
        return count;
    }

    Canvas canvas;
};

// A pixel is ((x + 7) * 661 / 12, (5 - y) * 491 / 10), y growing downwards on screen: (-4, 4) lies
// 3 units right of the left edge and 1 below the top.
TEST_F(CanvasTest, MapsTheLogicalCornersToTheClientArea)
{
    EXPECT_EQ(canvas.ToPixel({-7, 5}), QPointF(0, 0));
    EXPECT_EQ(canvas.ToPixel({5, -5}), QPointF(661, 491));
    EXPECT_EQ(canvas.ToPixel({-4, 4}), QPointF(3 * 661 / 12.0, 491 / 10.0));
    EXPECT_EQ(canvas.ToPixel({4, -4}), QPointF(11 * 661 / 12.0, 9 * 491 / 10.0));
    EXPECT_EQ(canvas.ToPixel({0, 0}), QPointF(7 * 661 / 12.0, 5 * 491 / 10.0));
}

TEST_F(CanvasTest, PointerPositionsMapBackToLogicalUnits)
{
    for (const QPointF logical : {QPointF(1, 0.5), QPointF(-3.9, 3.9), QPointF(0, 0)}) {
        const QPointF back = canvas.ToLogical(canvas.ToPixel(logical));
        EXPECT_NEAR(back.x(), logical.x(), 1e-12);
        EXPECT_NEAR(back.y(), logical.y(), 1e-12);
    }
    EXPECT_EQ(canvas.ToLogical({0, 0}), QPointF(-7, 5));
}

TEST_F(CanvasTest, ImageHoldsTheDevicePixelsOfTheWindow)
{
    const double scale = canvas.devicePixelRatioF();
    EXPECT_EQ(canvas.image().size(), QSize(qRound(661 * scale), qRound(491 * scale)));
}

TEST_F(CanvasTest, ClearingLeavesOnlyTheBackground)
{
    canvas.DrawDisc(1, 1, 0.4);
    canvas.DrawBox(-4, -4, 4, 4);
    canvas.ClearCanvas();
    EXPECT_EQ(Count(Canvas::kBackground), Area());
    EXPECT_EQ(canvas.CurrentPosition(), QPointF(0, 0));
}

TEST_F(CanvasTest, DrawingTwiceRestoresThePictureAlsoWhereFiguresOverlap)
{
    canvas.DrawBox(-4, -4, 4, 4);
    canvas.DrawDisc(2.8, 0.2, 0.4);
    // A deep copy, which later drawing on the canvas cannot change.
    const QImage before = canvas.image().copy();

    canvas.DrawDisc(3, 0, 0.4);
    canvas.DrawSegment(0, 0, 3, 0);
    canvas.SetPenWidth(4);
    canvas.DrawSegment(3.5, 0.3, 3.85, 0.33);
    canvas.DrawSegment(-2, -3.9, -2, -4.1);  // across the arena's edge
    canvas.SetPenWidth(1);
    canvas.DrawSegment(0, 0, 2.8, 0.2);
    // Guards the final check, which would also hold if nothing had been drawn at all.
    EXPECT_GT(Differences(before, canvas.image()), 100);

    // The same figures in reverse order, each segment under its first pen width; inversions cancel
    // in whatever order they come.
    canvas.DrawSegment(0, 0, 2.8, 0.2);
    canvas.SetPenWidth(4);
    canvas.DrawSegment(-2, -3.9, -2, -4.1);
    canvas.DrawSegment(3.5, 0.3, 3.85, 0.33);
    canvas.SetPenWidth(1);
    canvas.DrawSegment(0, 0, 3, 0);
    canvas.DrawDisc(3, 0, 0.4);
    EXPECT_EQ(Differences(before, canvas.image()), 0);
}

TEST_F(CanvasTest, EachFigureInvertsEachPixelOnce)
{
    canvas.DrawDisc(1, 1, 0.4);
    canvas.SetPenWidth(4);
    canvas.DrawSegment(-3, -3, 2, 1);
    canvas.SetPenWidth(1);
    canvas.DrawBox(-4, -4, 4, 4);
    const int inverted = Count(kInverse);
    EXPECT_GT(inverted, 0);
    // The two counts fill the picture only if no pixel has a third colour, such as a blend from
    // antialiasing.
    EXPECT_EQ(Count(Canvas::kBackground) + inverted, Area());
    for (int y = 0; y < canvas.image().height(); ++y) {
        for (int x = 0; x < canvas.image().width(); ++x) {
            // Count ignores alpha, so opacity needs its own check. ASSERT stops at the first bad
            // pixel instead of reporting thousands.
            ASSERT_EQ(qAlpha(canvas.image().pixel(x, y)), 255);
        }
    }
}

// In device pixels: a pen of w window pixels is w × the device-pixel ratio wide.
TEST_F(CanvasTest, SegmentIncludesBothEndPoints)
{
    const int scale = qRound(canvas.devicePixelRatioF());
    const QPoint from = (canvas.ToPixel({0, 0}) * scale).toPoint();
    const QPoint to = (canvas.ToPixel({2, 0}) * scale).toPoint();
    canvas.DrawSegment(0, 0, 2, 0);
    // At a ratio of 1 the ends round from 385.58 to 386 and from 495.75 to 496: 110 pixels apart,
    // and 111 with both ends included.
    EXPECT_EQ(Count(kInverse), (to.x() - from.x() + scale) * scale);
}

TEST_F(CanvasTest, ZeroLengthSegmentInvertsOneDotOfThePenWidth)
{
    const int scale = qRound(canvas.devicePixelRatioF());
    canvas.DrawSegment(0, 0, 0, 0);
    EXPECT_EQ(Count(kInverse), scale * scale);
    canvas.ClearCanvas();
    canvas.SetPenWidth(4);
    canvas.DrawSegment(1, 1, 1, 1);
    // A pen 4 wide leaves a square of 4 by 4 pixels at a ratio of 1.
    EXPECT_EQ(Count(kInverse), 16 * scale * scale);
}

TEST_F(CanvasTest, DiscIsRoundOnScreenAndHatched)
{
    canvas.DrawDisc(0, 0, 0.4);
    const QImage& image = canvas.image();
    // The bounds start the wrong way round, so that the first inverted pixel sets all four.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((canvas.image().pixel(x, y) & 0xFFFFFF) == kInverse) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    EXPECT_EQ(width, height);
    // The smaller, vertical scale, in device pixels.
    EXPECT_NEAR(width, 2 * 0.4 * 491 / 10 * canvas.devicePixelRatioF(), 2.0);
    // Inside the outline the hatch leaves gaps: part of the interior stays.
    const QRect inner(left + width / 4, top + height / 4, width / 2, height / 2);
    // The middle half of the box has its corners about 0.35 of the width from the centre, inside
    // the radius of 0.5, so only the hatch is counted and not the outline. For a width of 39 it is
    // 19 by 19, and between 45 and 270 of its 361 pixels must be inverted.
    const int hatch = Count(kInverse, inner);
    EXPECT_GT(hatch, inner.width() * inner.height() / 8);
    EXPECT_LT(hatch, inner.width() * inner.height() * 3 / 4);
}

// Counts the paint events a widget gets.
class PaintCount : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        // Passes the event on, so that the widget still paints.
        return QObject::eventFilter(watched, event);
    }
};

// Moving a figure leaves the picture of drawing it at both places, over
// other figures and off the image too; where both places cover the same
// pixels the canvas is not repainted at all.
TEST_F(CanvasTest, MovingAFigureIsDrawingItAtBothPlaces)
{
    struct Disc {
        QPointF from, to;
    };
    struct Case {
        const char* name;
        std::variant<Disc, std::pair<QLineF, QLineF>> figure;
        int pen;
        // Whether both places cover the same pixels, in which case no paint event may come.
        bool samePixels;
    };
    // The tiny moves stay within a pixel: 1e-7 units is about 5.5e-6 pixels.
    const Case cases[] = {
        {"disc moved", Disc{{1, 1}, {1.3, 0.8}}, 1, false},
        {"disc moved within its pixels", Disc{{1, 1}, {1 + 1e-7, 1}}, 1, true},
        {"disc across the image's corner", Disc{{-7, 5}, {-6.9, 4.9}}, 1, false},
        {"arm turned", std::pair{QLineF(0, 0, 2.8, 0.2), QLineF(0, 0, 3, 0)}, 1, false},
        {"arm turned within its pixels",
         std::pair{QLineF(0, 0, 2.8, 0.2), QLineF(0, 0, 2.8 + 1e-9, 0.2)}, 1, true},
        {"mark moved", std::pair{QLineF(3.5, 0, 3.85, 0), QLineF(3.5, 0.3, 3.85, 0.33)}, 4, false},
        {"mark in place", std::pair{QLineF(3.5, 0, 3.85, 0), QLineF(3.5, 0, 3.85, 0)}, 4, true},
    };
    canvas.show();
    // A window that is not exposed gets no paint events, and the counts below would mean nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    PaintCount paints;
    canvas.installEventFilter(&paints);
    for (const Case& c : cases) {
        Canvas reference;
        for (Canvas* each : {&canvas, &reference}) {
            each->resize(661, 491);
            each->SetLogicalWindow(-7, 5, 5, -5);
            // The shown canvas serves all the cases, so the previous case's figures must go first.
            each->ClearCanvas();
            each->SetPenWidth(1);
            each->DrawBox(-4, -4, 4, 4);
            each->DrawSegment(0, 0, 3, 0.1);
            // Set last, because the background figures are drawn with a pen of 1 in each case.
            each->SetPenWidth(c.pen);
        }
        if (const auto* disc = std::get_if<Disc>(&c.figure)) {
            canvas.DrawDisc(disc->from.x(), disc->from.y(), 0.4);
            // Delivers the repaints still pending from the setup, so that after the reset only the
            // move is counted.
            QApplication::processEvents();
            paints.count = 0;
            canvas.MoveDisc(disc->from, disc->to, 0.4);
            // The canvas has inverted the old place twice, which cancels, so the reference needs
            // the figure at its new place only.
            reference.DrawDisc(disc->to.x(), disc->to.y(), 0.4);
        } else {
            const auto& [from, to] = std::get<std::pair<QLineF, QLineF>>(c.figure);
            canvas.DrawSegment(from.x1(), from.y1(), from.x2(), from.y2());
            QApplication::processEvents();
            paints.count = 0;
            canvas.MoveSegment(from, to);
            reference.DrawSegment(to.x1(), to.y1(), to.x2(), to.y2());
        }
        // Repaints are requested now and delivered by the event loop, so they must be processed
        // before the count is read.
        QApplication::processEvents();
        EXPECT_EQ(Differences(canvas.image(), reference.image()), 0) << c.name;
        EXPECT_EQ(paints.count == 0, c.samePixels) << c.name;
    }
}

// A figure partly or wholly off the image inverts what lies on it, and its
// second drawing restores the picture; coordinates far beyond any screen
// are clamped, never converted out of range.
TEST_F(CanvasTest, FiguresOffTheImageAreClipped)
{
    canvas.DrawDisc(-7, 5, 0.4);  // centred on the top-left corner: a quarter shows
    const int corner = Count(kInverse);
    EXPECT_GT(corner, 20);
    // A tenth of the image is about 66 by 49 pixels and the radius about 20, so an inverted pixel
    // outside this corner would mean that the clipped part had landed elsewhere.
    EXPECT_EQ(
        Count(kInverse, QRect(0, 0, canvas.image().width() / 10, canvas.image().height() / 10)),
        corner);
    canvas.DrawSegment(-100, 100, 100, -100);  // a diagonal across the whole image
    // The line enters at (-5, 5), 2 units right of the disc's centre, and leaves at (5, -5), so it
    // crosses every row.
    EXPECT_GT(Count(kInverse), corner + canvas.image().height() / 2);
    canvas.DrawSegment(-100, 100, 100, -100);
    canvas.DrawDisc(-7, 5, 0.4);
    EXPECT_EQ(Count(Canvas::kBackground), Area());

    // In pixels this end is near 5.5e301, which a double holds but an int cannot.
    canvas.DrawSegment(-1e300, 0, 1e300, 0);
    EXPECT_GT(Count(kInverse), canvas.image().width() / 2);  // the axis y = 0, across
    canvas.DrawSegment(-1e300, 0, 1e300, 0);
    canvas.DrawDisc(1e30, -1e30, 1e30);
    canvas.DrawDisc(1e30, -1e30, 1e30);
    EXPECT_EQ(Count(Canvas::kBackground), Area());
}

}  // namespace
}  // namespace pidmodel
