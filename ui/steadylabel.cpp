/*
 * Shows often-changing text in a child label that the widget places by hand, so a new text reaches
 * the window's layout only through an explicit updateGeometry. SetText makes that call for a
 * wrapped label whose needed height has changed, and resizeEvent keeps the height it compares with
 * current. The accessible interface reports the shown text as a value, apart from the fixed name.
 */
#include "ui/steadylabel.h"

#include <QAccessibleWidget>

#include "display/qtext.h"
#include "ui/accessiblefactory.h"

namespace pidmodel {
namespace {

// The text shown, as plain text, is the value; the name stays the name.
class SteadyTextAccessible : public QAccessibleWidget {
public:
    explicit SteadyTextAccessible(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Value) {
            return QAccessibleWidget::text(kind);
        }
        return PlainText(static_cast<const QLabel*>(widget())->text());
    }
};

}  // namespace

SteadyText::SteadyText(QWidget* parent) : QLabel(parent)
{
    InstallAccessible<SteadyText, SteadyTextAccessible>();
}

void SteadyLabel::SetAccessibleName(const QString& name)
{
    label_->setAccessibleName(name);
}

SteadyLabel::SteadyLabel(QWidget* parent, Lines lines)
    : QWidget(parent), label_(new SteadyText(this)), lines_(lines)
{
    label_->setWordWrap(lines_ == Lines::Wrapped);
    setSizePolicy(lines_ == Lines::Wrapped
                      ? label_->sizePolicy()
                      : QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
}

void SteadyLabel::SetText(const QString& text)
{
    // The same text again (a readout at rest, each frame) lays nothing out.
    if (text == label_->text()) {
        return;
    }
    label_->setText(text);
    if (lines_ == Lines::One) {
        return;
    }
    // A text that grows from two lines to three at this width asks for a new layout; another
    // two-line text does not.
    const int needed = label_->heightForWidth(width());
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
    // A width of 0 keeps a long text from widening the window; the expanding policy takes the room
    // there is.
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
    // Qt reads -1 as a height that does not depend on the width.
    return lines_ == Lines::Wrapped ? label_->heightForWidth(width) : -1;
}

void SteadyLabel::resizeEvent(QResizeEvent* /*event*/)
{
    label_->setGeometry(rect());
    if (lines_ == Lines::Wrapped) {
        neededHeight_ = label_->heightForWidth(width());
    }
}

}  // namespace pidmodel
