/*
 * Paints the button in two steps: the style draws it without a caption, then the caption is drawn
 * over it, centred and word-wrapped.
 */
#include "ui/wrappingbutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace pidmodel {

WrappingButton::WrappingButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Clears only the option's copy; text() still holds the caption drawn below, which would
    // otherwise appear twice.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect textArea = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textArea, Qt::AlignCenter | Qt::TextWordWrap, text());
}

}  // namespace pidmodel
