/*
 * Converts rectangles from twips to pixels, horizontal and vertical measures each by their own
 * DPI, and sets a widget's geometry from the result.
 */
#include "ui/twips.h"

#include <QWidget>

#include "display/pixel.h"

namespace pidmodel {
namespace {

constexpr double kTwipsPerInch = 1440.0;

int ToPixels(int twips, int dpi)
{
    // The divisor is a double, so the fraction reaches ToPixel: 100 twips at 96 DPI give 6.67.
    return ToPixel(twips * dpi / kTwipsPerInch);
}

}  // namespace

QRect TwipsToPixels(const QWidget& widget, Twips twips)
{
    const int dpiX = widget.logicalDpiX();
    const int dpiY = widget.logicalDpiY();
    return {ToPixels(twips.left, dpiX), ToPixels(twips.top, dpiY), ToPixels(twips.width, dpiX),
            ToPixels(twips.height, dpiY)};
}

void PlaceInTwips(QWidget& widget, Twips twips)
{
    widget.setGeometry(TwipsToPixels(widget, twips));
}

}  // namespace pidmodel
