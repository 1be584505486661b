// Every text the plots write reads against its ground: a contrast of at
// least 4.5:1, WCAG 2's ratio for text, with each tint laid over the ground
// as the painter lays it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "display/textcolours.h"

namespace pidmodel {
namespace {

// WCAG 2's relative luminance of an sRGB colour.
double Luminance(QRgb rgb)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground as the painter makes it: the opaque colour, each tint laid over it.
QRgb Composed(const TextOnGround& entry)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(QColor(entry.ground));
    QPainter painter(&pixel);
    for (const QRgb tint : entry.tints) {
        if (tint != 0) {
            painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(tint));
        }
    }
    painter.end();
    return pixel.pixel(0, 0);
}

TEST(TextColours, EveryTextReadsAgainstItsGround)
{
    for (const TextOnGround& entry : kTextOnGround) {
        const QRgb ground = Composed(entry);
        EXPECT_GE(Contrast(entry.text, ground), 4.5)
            << entry.where << ": " << QColor(entry.text).name().toStdString() << " on "
            << QColor(ground).name().toStdString();
    }
}

// The measure itself, against WCAG's own figures: black on white is 21:1,
// and #777777 on white just under 4.5:1.
TEST(TextColours, ContrastIsWcags)
{
    EXPECT_NEAR(Contrast(0x000000, 0xFFFFFF), 21.0, 1e-9);
    EXPECT_NEAR(Contrast(0x777777, 0xFFFFFF), 4.48, 0.01);
    EXPECT_LT(Contrast(0x808080, 0xFFFFFF), 4.5) << "the old axis grey";
}

}  // namespace
}  // namespace pidmodel
