/*
 * Keeps a QLabel child stretched over the whole widget and answers the layout's size questions
 * itself. A one-line label reports a fixed height and no width; a wrapped one passes the questions
 * on to the child.
 */
#include "ui/steadylabel.h"

#include <QLabel>

namespace pidmodel {

SteadyLabel::SteadyLabel(QWidget* parent, Lines lines)
    : QWidget(parent), label_(new QLabel(this)), lines_(lines)
{
    label_->setWordWrap(lines_ == Lines::Wrapped);
    setSizePolicy(lines_ == Lines::Wrapped
                      ? label_->sizePolicy()
                      : QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
}

void SteadyLabel::SetText(const QString& text)
{
    label_->setText(text);
    if (lines_ == Lines::One) {
        return;
    }
    const int needed = label_->heightForWidth(width());
    // neededHeight_ holds the height last reported, so text that wraps to as many lines as before
    // costs no new layout.
    if (needed != neededHeight_) {
        neededHeight_ = needed;
        updateGeometry();
    }
}

QSize SteadyLabel::sizeHint() const
{
    if (lines_ == Lines::Wrapped) {
        return label_->sizeHint();
    }
    return {0, minimumSizeHint().height()};
}

QSize SteadyLabel::minimumSizeHint() const
{
    if (lines_ == Lines::Wrapped) {
        return label_->minimumSizeHint();
    }
    return {0, fontMetrics().height() + 2 * label_->margin()};
}

bool SteadyLabel::hasHeightForWidth() const
{
    return lines_ == Lines::Wrapped;
}

int SteadyLabel::heightForWidth(int width) const
{
    return lines_ == Lines::Wrapped ? label_->heightForWidth(width) : -1;
}

void SteadyLabel::resizeEvent(QResizeEvent* /*event*/)
{
    label_->setGeometry(rect());
    if (lines_ == Lines::Wrapped) {
        // Measured again for the new width; otherwise the next SetText() would compare heights
        // taken at two different widths.
        neededHeight_ = label_->heightForWidth(width());
    }
}

}  // namespace pidmodel
