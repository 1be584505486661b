/*
 * Keeps one number and its text in step, with SetValue as the place where both are stored and
 * shown. Typed text goes through Commit and Parse, arrow steps through stepBy; both end in Edit,
 * which emits edited only on a change. Text that gives no number of the range is replaced by what
 * the field showed before.
 */
#include "ui/numberfield.h"

#include <QLineEdit>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/numbertext.h"

namespace pidmodel {

NumberField::NumberField(const NumberRange& range, double step, QWidget* parent)
    : QAbstractSpinBox(parent), range_(range), step_(step)
{
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    // Without 0 in the range the start is the greater of the step and the lowest value: a step of
    // 0.5 and a lowest of 2 start at 2.
    SetValue(range.Holds(0.0) ? 0.0 : std::max(step, range.lowest));
    connect(this, &QAbstractSpinBox::editingFinished, this, &NumberField::Commit);
}

QString NumberField::TextOf(double value) const
{
    if (range_.whole) {
        return QString::number(value, 'f', 0);
    }
    return QString::fromStdString(ExactText(static_cast<float>(value)));
}

void NumberField::SetValue(double value, const QString& shownAs)
{
    // Rounded as Parse rounds, so that the same number typed again compares equal in Edit.
    value_ = range_.whole ? value : double{static_cast<float>(value)};
    shownAs_ = shownAs;
    lineEdit()->setText(ShownText());
}

std::optional<double> NumberField::Parse(const QString& text) const
{
    const std::string digits = text.trimmed().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must fill the whole trimmed text: "1.5x" stops before the x and gives nothing.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    const double stored = range_.whole ? value : double{static_cast<float>(value)};
    // The stored value is tested, not the typed one: 1e39 is finite as a double but not as a
    // single.
    if (!std::isfinite(stored) || !range_.Holds(stored)) {
        return std::nullopt;
    }
    return stored;
}

void NumberField::Commit()
{
    if (lineEdit()->text() == ShownText()) {
        return;  // shown as it was: nothing the user changed
    }
    const auto value = Parse(lineEdit()->text());
    if (value) {
        Edit(*value);
    } else {
        lineEdit()->setText(ShownText());
    }
}

void NumberField::Edit(double value)
{
    const bool changed = value != value_ || !shownAs_.isEmpty();
    SetValue(value);
    if (changed) {
        emit edited(value_);
    }
}

void NumberField::stepBy(int steps)
{
    // A page of ten steps of 1 from 5, in a range up to 10, stops at 10.
    const double next = std::clamp(value_ + steps * step_, range_.lowest, range_.highest);
    if (range_.Holds(next)) {
        Edit(next);
    }
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (!shownAs_.isEmpty()) {
        return enabled;  // a step from a value not shown would tell it
    }
    if (range_.Holds(value_ - step_)) {
        enabled |= StepDownEnabled;
    }
    if (range_.Holds(value_ + step_)) {
        enabled |= StepUpEnabled;
    }
    return enabled;
}

QValidator::State NumberField::validate(QString& input, int&) const
{
    if (Parse(input)) {
        return QValidator::Acceptable;
    }
    // What a number may look like on its way to being typed.
    for (const QChar c : input) {
        if (!c.isDigit() && !QString("+-.eE ").contains(c)) {
            return QValidator::Invalid;
        }
    }
    // Unfinished text such as "-", "1e" or nothing at all must pass, or it could not be typed
    // through.
    return QValidator::Intermediate;
}

void NumberField::fixup(QString& input) const
{
    input = ShownText();
}

}  // namespace pidmodel
