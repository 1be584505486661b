// Layout units: a twip is 1/1440 inch, turned into pixels through the
// screen's logical DPI (15 twips a pixel at 96 DPI).
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace pidmodel {

/// A rectangle in twips: left, top, width, height.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

/// The pixel rectangle of `twips` on the screen `widget` is shown on.
QRect TwipsToPixels(const QWidget& widget, Twips twips);

/// Places `widget` at `twips` within its parent.
void PlaceInTwips(QWidget& widget, Twips twips);

}  // namespace pidmodel
