/*
 * Finds the largest font size at which no direct child's caption is wider than its control, trying
 * sizes downward: each trial sets the font on the area and its children, then measures them again.
 * The measure reads the widgets' present widths, so these must be set beforehand.
 */
#include "ui/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/wrappingbutton.h"

namespace pidmodel {
namespace {

// The width `control`'s caption needs on one line, or 0 for a control
// that has none or wraps it.
int NeededWidth(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        if (label->wordWrap() || label->text().isEmpty()) {
            return 0;
        }
        // The label's margin counts on both sides: a text of 90 px with a margin of 2 and no
        // contents margins needs 94.
        const int margins = label->contentsMargins().left() + label->contentsMargins().right() +
                            2 * label->margin();
        return label->fontMetrics().horizontalAdvance(label->text()) + margins;
    }
    if (qobject_cast<const WrappingButton*>(&control) != nullptr) {
        return 0;
    }
    if (qobject_cast<const QCheckBox*>(&control) != nullptr ||
        qobject_cast<const QRadioButton*>(&control) != nullptr ||
        qobject_cast<const QPushButton*>(&control) != nullptr) {
        // The size hint also covers the frame or indicator, which the text's own width would miss.
        return static_cast<const QAbstractButton&>(control).text().isEmpty()
                   ? 0
                   : control.sizeHint().width();
    }
    return 0;
}

QString CaptionOf(const QWidget& control)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        return button->text();
    }
    return {};
}

}  // namespace

QList<CaptionOverflow> CaptionsCutShort(const QWidget& area)
{
    QList<CaptionOverflow> cut;
    for (const QWidget* control : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const int needed = NeededWidth(*control);
        if (needed > control->width()) {
            cut.push_back({control->objectName(), CaptionOf(*control), needed, control->width()});
        }
    }
    return cut;
}

namespace {

// `font` on `area` and on each of its controls: a style sheet keeps a
// parent's font from reaching its children.
void SetFont(QWidget& area, const QFont& font)
{
    area.setFont(font);
    for (QWidget* control : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setFont(font);
    }
}

}  // namespace

double FitCaptions(QWidget& area, QFont font, double smallest)
{
    // From 8 points down to 6 this tries 8, 7.5, 7 and 6.5; 6 is then set unmeasured, so getting
    // `smallest` back does not prove that the captions fit. A font sized in pixels reports -1
    // points and goes straight to `smallest`.
    for (double points = font.pointSizeF(); points > smallest; points -= 0.5) {
        font.setPointSizeF(points);
        SetFont(area, font);
        if (CaptionsCutShort(area).isEmpty()) {
            return points;
        }
    }
    font.setPointSizeF(smallest);
    SetFont(area, font);
    return smallest;
}

}  // namespace pidmodel
