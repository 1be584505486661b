#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <random>
#include <vector>

#include "display/slidingpicture.h"

namespace pidmodel {
namespace {

// The plain way to move a picture's part: its pixels copied `pixels` to the
// left, the columns at its right end left as they were.
void MoveLeft(QImage& image, const QRect& part, int pixels)
{
    for (int row = part.top(); row <= part.bottom(); ++row) {
        for (int x = part.left(); x + pixels <= part.right(); ++x) {
            image.setPixel(x, row, image.pixel(x + pixels, row));
        }
    }
}

QImage Noise(QSize size, std::mt19937& random)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
        }
    }
    return image;
}

// However far and often the parts move, now and then painted anew, they
// hold what moving the picture's pixels gives; past the buffer's end too,
// where the slide starts again from the buffer's start.
TEST(SlidingPicture, HoldsWhatMovingThePixelsGives)
{
    const QSize size(40, 12);
    // A wide part, one narrower than some moves, one at the picture's right
    // edge, and one reaching past it.
    const std::vector<QRect> parts{QRect(3, 0, 30, 4), QRect(10, 5, 4, 2), QRect(20, 8, 20, 2),
                                   QRect(30, 10, 20, 2)};
    std::mt19937 random(7);
    SlidingPicture sliding(size, 1.0, parts);
    QImage plain = Noise(size, random);
    sliding.Take(plain, QRect(QPoint(0, 0), size));
    int moved = 0;
    for (int step = 0; step < 300; ++step) {
        const int pixels = static_cast<int>(random() % 8);
        sliding.Slide(pixels);
        for (const QRect& part : parts) {
            MoveLeft(plain, part & plain.rect(), pixels);
        }
        moved += pixels;
        if (step % 3 == 0) {
            // A strip painted anew, as a frame does at the parts' right ends.
            const QImage painted = Noise(size, random);
            const QRect strip(size.width() - 1 - pixels - 3, 0, pixels + 3, size.height());
            sliding.Take(painted, strip);
            for (const QRect& part : parts) {
                for (const QRect& piece : QRegion(strip) & (part & plain.rect())) {
                    for (int y = piece.top(); y <= piece.bottom(); ++y) {
                        for (int x = piece.left(); x <= piece.right(); ++x) {
                            plain.setPixel(x, y, painted.pixel(x, y));
                        }
                    }
                }
            }
        }
        QImage shown = Noise(size, random);
        QImage expected = shown.copy();
        sliding.Give(shown, QRect(QPoint(0, 0), size));
        for (const QRect& part : parts) {
            for (const QRect& piece : QRegion(part) & plain.rect()) {
                for (int y = piece.top(); y <= piece.bottom(); ++y) {
                    for (int x = piece.left(); x <= piece.right(); ++x) {
                        expected.setPixel(x, y, plain.pixel(x, y));
                    }
                }
            }
        }
        ASSERT_EQ(shown, expected) << "step " << step;
        for (const QRect& piece : sliding.Parts()) {
            const QRect source = sliding.InBuffer(piece);
            ASSERT_TRUE(sliding.Buffer().rect().contains(source));
            ASSERT_EQ(sliding.Buffer().copy(source), shown.copy(piece)) << "step " << step;
        }
    }
    EXPECT_GT(moved, 4 * size.width());
}

}  // namespace
}  // namespace pidmodel
