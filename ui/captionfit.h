// Captions that fit their controls: the main window's geometry and captions
// are fixed in twips, its font is not, so its font is the largest up to the
// classic 8 points in which every caption fits its control at the screen's
// DPI, the fonts the desktop has standing in for the classic ones.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace pidmodel {

/// A caption that does not fit: its control and the width it needs (px).
struct CaptionOverflow {
    QString control;  ///< its object name
    QString caption;
    int needed = 0;
    int width = 0;
};

/// The captions among `area`'s child controls (labels, check boxes, option
/// buttons and one-line push buttons) that are wider than their controls
/// in the font each has now.
QList<CaptionOverflow> CaptionsCutShort(const QWidget& area);

/// Sets `area`'s font to `font` at the largest size from its own down to
/// `smallest` points, in half points, in which no caption is cut short;
/// `smallest` where none fits. Returns the size chosen.
double FitCaptions(QWidget& area, QFont font, double smallest = 6.0);

}  // namespace pidmodel
