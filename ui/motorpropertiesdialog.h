// "MOTOR CHARACTERISTICS": the modal dialog in which the six motor and model
// parameters are edited as text.
#pragma once

#include <QDialog>
#include <QStringList>

#include "core/change.h"
#include "core/simulation.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pidmodel {

class MotorPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0x800080;
    static constexpr int kFieldCount = 6;

    /// Builds the dialog and fills its fields from the characteristics
    /// `simulation` holds (its load).
    explicit MotorPropertiesDialog(const Simulation& simulation, QWidget* parent = nullptr);

    /// "Accept": reads the six fields and hides the dialog with the result
    /// Accepted, unless a field holds a number beyond the single range.
    void Accept();
    /// Shows the fields as "hidden" and keeps their values on "Accept" (a
    /// challenge hides the motor from the student).
    void SetHidden(bool hidden);
    /// The characteristics the latest "Accept" read.
    [[nodiscard]] const MotorProperties& AcceptedProperties() const { return accepted_; }
    /// What the latest "Accept" changed: the fields whose text the user
    /// edited. A field left as it was shown keeps the value it stands for,
    /// which its text (7 significant digits) may not give back exactly.
    [[nodiscard]] const MotorChange& AcceptedChange() const { return change_; }
    /// How the latest "Accept" read each edited field whose text is not a
    /// number as a whole, blanks aside: 'Friction Constant: "abc" was read
    /// as 0'. Each field is read by its leading number, as specified.
    [[nodiscard]] const QStringList& Readings() const { return readings_; }

private:
    void CreateFields();
    void CreateTitleAndButton();
    void Load();
    // The first field whose number cannot be stored as a single, or -1.
    [[nodiscard]] int FieldOutOfRange(const double (&values)[kFieldCount]) const;
    void MarkOutOfRange(int field);

    const Simulation& simulation_;
    QLineEdit* fields_[kFieldCount] = {};
    QPushButton* acceptButton_ = nullptr;
    QLabel* error_ = nullptr;
    MotorProperties accepted_;
    MotorChange change_;
    QStringList readings_;  // the fields read other than as written
    // What each field showed, and the value that text stands for.
    QString shownTexts_[kFieldCount];
    float shownValues_[kFieldCount] = {};
    bool hidden_ = false;
};

}  // namespace pidmodel
