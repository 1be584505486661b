// A field for one number of the model, exact both ways: it shows the value
// it is given in its shortest exact text and never rewrites it, accepts
// exactly the values of its range, steps with its arrows, and reports only
// what the user changed.
#pragma once

#include <QAbstractSpinBox>

#include "core/loop.h"

namespace pidmodel {

class NumberField : public QAbstractSpinBox {
    Q_OBJECT
    // The value a screen reader reads of a spin box (Qt's interface asks for "value").
    Q_PROPERTY(double value READ Value)

public:
    /// A field over `range` whose arrows add or take `step`.
    NumberField(const NumberRange& range, double step, QWidget* parent = nullptr);

    /// Shows `value` (a single, or a whole number for a whole range) without
    /// reporting it as the user's; as `shownAs` instead of its number where
    /// that is given (a value the window may not name), with the arrows off
    /// until the user types a value.
    void SetValue(double value, const QString& shownAs = {});
    /// The value shown: the one given, or the user's latest.
    [[nodiscard]] double Value() const { return value_; }
    [[nodiscard]] const NumberRange& Range() const { return range_; }

    /// The text a value is shown in.
    [[nodiscard]] QString TextOf(double value) const;
    /// The text the field shows for its value.
    [[nodiscard]] QString ShownText() const
    {
        return shownAs_.isEmpty() ? TextOf(value_) : shownAs_;
    }

signals:
    /// The user set `value`: by typing it (on Return or leaving the field)
    /// or with the arrows. Never for a value set by `SetValue`.
    void edited(double value);

protected:
    void stepBy(int steps) override;
    [[nodiscard]] StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

private:
    // The value `text` gives, if it gives one in the range.
    [[nodiscard]] std::optional<double> Parse(const QString& text) const;
    void Commit();
    void Edit(double value);

    NumberRange range_;
    double step_;
    double value_ = 0.0;
    QString shownAs_;
};

}  // namespace pidmodel
