// "MOTOR CHARACTERISTICS": the modal dialog in which the six motor and model
// parameters are edited as text.
#pragma once

#include <QDialog>

#include "core/modelstate.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pidmodel {

class Form2 : public QDialog {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0x800080;
    static constexpr int kFieldCount = 6;

    /// Builds the dialog and fills its fields from `state` (its load).
    /// `motorSwitch` and `springLoad` are the main window's switch button and
    /// "Spring Load" box, read on "Accept".
    Form2(ModelState& state, const QAbstractButton& motorSwitch, const QAbstractButton& springLoad,
          QWidget* parent = nullptr);

    /// "Accept": writes the six fields into the model and hides the dialog,
    /// unless a field holds a number beyond the single range.
    void Accept();

private:
    void CreateFields();
    void CreateTitleAndButton();
    void Load();
    // The first field whose number cannot be stored as a single, or -1.
    [[nodiscard]] int FieldOutOfRange(const double (&values)[kFieldCount]) const;
    void MarkOutOfRange(int field);

    ModelState& state_;
    const QAbstractButton& motorSwitch_;
    const QAbstractButton& springLoad_;
    QLineEdit* fields_[kFieldCount] = {};
    QPushButton* Command1 = nullptr;
    QLabel* error_ = nullptr;
};

}  // namespace pidmodel
