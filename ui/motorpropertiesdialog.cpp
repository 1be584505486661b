/*
 * Lets the user edit six motor characteristics of a running simulation, which it reads but does
 * not change itself. Loading fills the fields and remembers both the text and the value behind
 * each one, so that accepting can tell an edited field from an untouched one. Accepting parses the
 * edited fields, refuses the whole set if one is out of range, and otherwise leaves the full
 * motor, the changed values and notes on loosely read text for its owner to collect. While the
 * motor is hidden, the fields are read-only and accepting changes nothing. The layout table and
 * the model's own field list are walked with the same index, so their orders must agree.
 */
#include "ui/motorpropertiesdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "core/change.h"
#include "core/numbertext.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/objectnames.h"
#include "ui/twips.h"

namespace pidmodel {
namespace {

// Has no alpha byte: a QColor made from a QRgb ignores it and is opaque.
constexpr QRgb kAcceptFace = 0xC0C0C0;

// One edited parameter: its field, its label, and where it lives in the model.
struct Field {
    const char* name;
    const char* labelName;
    Twips fieldAt;
    Twips labelAt;
};

// In the dialog's numbering, Text1 to Text6: the place of each of the
// motor characteristics, in `MotorFields` order, which gives their names,
// units and members.
// clang-format off
constexpr Field kFields[MotorPropertiesDialog::kFieldCount] = {
    {kInertialMomentFieldName, kInertialMomentLabelName, {600, 1320, 1815, 375}, {600, 1800, 2055, 375}},
    {kFrictionConstantFieldName, kFrictionConstantLabelName, {600, 2280, 1815, 375}, {600, 2760, 2175, 375}},
    {kSpringConstantFieldName, kSpringConstantLabelName, {600, 3240, 1815, 375}, {600, 3840, 2535, 255}},
    {kDcVoltageFieldName, kDcVoltageLabelName, {3840, 1320, 1815, 375}, {3840, 1800, 1815, 375}},
    {kIntegrationTimeFieldName, kIntegrationTimeLabelName, {3840, 2280, 1815, 375}, {3840, 2760, 1935, 375}},
    {kMotorConstantFieldName, kMotorConstantLabelName, {3840, 3240, 1815, 375}, {3960, 3840, 1935, 255}},
};
// clang-format on

// The motor characteristic of field `i`.
const MotorField& Motor(int i)
{
    // The index is not checked, so it must lie from 0 to kFieldCount - 1.
    return MotorFields()[static_cast<std::size_t>(i)];
}

// The order "Accept" reads the fields in: Text6 first, Text1 last.
constexpr int kAcceptOrder[MotorPropertiesDialog::kFieldCount] = {5, 4, 3, 2, 1, 0};

// A label on the purple ground, in the system's colour for selected text.
QLabel* CreateLabel(QWidget* parent, const char* name, const QString& text, Twips at, QFont font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setFont(font);
    QPalette palette = label->palette();
    // Only the text colour is replaced, in a copy of the label's own palette.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    PlaceInTwips(*label, at);
    return label;
}

// A field's help: its name, its unit (the model is in SI units) and what it is.
QString Help(const MotorField& field)
{
    return TipParagraph(ToQString(field.label) + ", in " + ToQString(field.unit) + ": " +
                        ToQString(field.meaning));
}

// The decorative frame: a hollow rectangle in the title-bar text colour.
class Frame : public QWidget {
public:
    explicit Frame(QWidget* parent) : QWidget(parent)
    {
        // The frame spans nearly the whole dialog, so mouse events pass through it to what lies
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::HighlightedText));
        // A one-pixel outline reaches one pixel beyond its rectangle on the right and at the
        // bottom. In a widget 100 pixels wide, the right side would fall at x = 100, outside 0 to
        // 99, without the adjustment.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

// The fields and the button have to be made before the tab order can link them, and the fields
// before Load writes into them. The simulation is held by reference and must outlive the dialog.
MotorPropertiesDialog::MotorPropertiesDialog(const Simulation& simulation, QWidget* parent)
    : QDialog(parent), simulation_(simulation)
{
    setObjectName(kMotorDialogName);
    setWindowTitle(" ");  // blank, as specified; a screen reader reads its name instead
    setAccessibleName("Motor Characteristics");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    setPalette(palette);
    setFixedSize(TwipsToPixels(*this, kDialogArea).size());

    auto* frame = new Frame(this);
    frame->setObjectName(kMotorFrameName);
    PlaceInTwips(*frame, {120, 120, 6735, 4215});
    CreateTitleAndButton();
    CreateFields();
    setTabOrder(fields_[0], fields_[1]);
    setTabOrder(fields_[1], fields_[2]);
    setTabOrder(fields_[2], fields_[3]);
    setTabOrder(fields_[3], fields_[4]);
    // Tab goes from the fifth field to Accept and only then to the sixth. Each call places its
    // second widget right after its first, so the calls have to run in chain order.
    setTabOrder(fields_[4], acceptButton_);
    setTabOrder(acceptButton_, fields_[5]);
    Load();
}

void MotorPropertiesDialog::CreateTitleAndButton()
{
    CreateLabel(this, kMotorTitleName, "MOTOR CHARACTERISTICS", {720, 240, 3735, 975},
                SansFont("MS Sans Serif", 18, true))
        ->setWordWrap(true);
    acceptButton_ = new QPushButton("Accept", this);
    acceptButton_->setObjectName(kAcceptButtonName);
    acceptButton_->setAccessibleName("Accept");
    acceptButton_->setFont(SansFont("News Gothic", 12));
    acceptButton_->setAutoDefault(false);
    acceptButton_->setDefault(true);  // Enter in a field accepts
    QPalette palette = acceptButton_->palette();
    palette.setColor(QPalette::Button, QColor(kAcceptFace));
    palette.setColor(QPalette::ButtonText, Qt::black);
    acceptButton_->setPalette(palette);
    PlaceInTwips(*acceptButton_, {4800, 360, 1215, 615});
    connect(acceptButton_, &QPushButton::clicked, this, &MotorPropertiesDialog::Accept);

    // Two lines below the lowest labels: the longest message wraps once.
    error_ = CreateLabel(this, "ErrorMessage", "", {240, 4110, 6495, 420},
                         SansFont("MS Sans Serif", 8, true));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stays hidden until MarkOutOfRange gives it a text; the next Accept hides it again.
    error_->hide();
}

void MotorPropertiesDialog::CreateFields()
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = kFields[i];
        const MotorField& motor = MotorFields()[static_cast<std::size_t>(i)];
        fields_[i] = new QLineEdit(this);
        fields_[i]->setObjectName(field.name);
        fields_[i]->setAccessibleName(ToQString(motor.label));
        fields_[i]->setFont(SansFont("MS Sans Serif", 12));
        PlaceInTwips(*fields_[i], field.fieldAt);
        QLabel* label = CreateLabel(this, field.labelName, ToQString(motor.label), field.labelAt,
                                    SansFont("MS Sans Serif", 12));
        const QString help = Help(motor);
        fields_[i]->setToolTip(help);
        label->setToolTip(help);
    }
}

void MotorPropertiesDialog::Load()
{
    // One snapshot of the motor fills the whole dialog. The value is kept beside its text because
    // Accept returns that value for an untouched field instead of reading the text back.
    const MotorProperties current = MotorPropertiesOf(simulation_.State());
    for (const int i : kAcceptOrder) {
        shownValues_[i] = current.*Motor(i).property;
        shownTexts_[i] = QString::fromStdString(FormatNumber(shownValues_[i]));
        fields_[i]->setText(shownTexts_[i]);
    }
}

// Returns the lowest index whose value the model cannot hold, or -1 when the values all fit.
int MotorPropertiesDialog::FieldOutOfRange(const double (&values)[kFieldCount]) const
{
    for (int i = 0; i < kFieldCount; ++i) {
        // The model's precision is float, so the test is made after narrowing: 1e39 is finite as a
        // double but infinite as a float. A value that is not a number is caught as well.
        if (!std::isfinite(static_cast<float>(values[i]))) {
            return i;
        }
    }
    return -1;
}

void MotorPropertiesDialog::MarkOutOfRange(int field)
{
    // The label is put in lower case because it stands in the middle of a sentence.
    error_->setText(QString("The %1 is beyond the range of the model: enter a number between "
                            "-3.4E+38 and 3.4E+38.")
                        .arg(ToQString(Motor(field).label).toLower()));
    error_->show();
    fields_[field]->setStyleSheet("QLineEdit { background: #FFC0C0; }");
    fields_[field]->setFocus();
    // With the focus there and the text selected, typing replaces the refused entry at once.
    fields_[field]->selectAll();
}

void MotorPropertiesDialog::SetHidden(bool hidden)
{
    hidden_ = hidden;
    for (QLineEdit* field : fields_) {
        field->setReadOnly(hidden);
    }
    if (hidden) {
        // Changes the visible text but not shownTexts_, so each field now looks edited. Accept
        // therefore has to test hidden_ before it compares texts.
        for (QLineEdit* field : fields_) {
            field->setText("hidden");
        }
    } else {
        // Brings back the simulation's present values in place of the word "hidden"; edits not yet
        // accepted are lost.
        Load();
    }
}

void MotorPropertiesDialog::Accept()
{
    if (hidden_) {
        accepted_ = MotorPropertiesOf(simulation_.State());  // what the student cannot see stays
        // An empty change tells the owner that no characteristic was edited.
        change_ = {};
        accept();
        return;
    }
    double values[kFieldCount] = {};
    for (int i = 0; i < kFieldCount; ++i) {
        const bool edited = fields_[i]->text() != shownTexts_[i];
        // An edit is a difference in text, so typing the same text again counts as untouched. An
        // untouched field keeps its stored value, whatever digits its text leaves out.
        values[i] = edited ? ParseNumber(fields_[i]->text().toStdString()) : shownValues_[i];
        fields_[i]->setStyleSheet({});
    }
    error_->hide();
    // Checked before anything is stored, so a refusal leaves the results of an earlier Accept as
    // they were and the dialog open.
    if (const int bad = FieldOutOfRange(values); bad >= 0) {
        MarkOutOfRange(bad);
        return;
    }
    change_ = {};
    readings_.clear();
    for (const int i : kAcceptOrder) {
        // Written for untouched fields too, so accepted_ describes the full motor, while change_
        // below gets only the edited ones.
        accepted_.*Motor(i).property = static_cast<float>(values[i]);
        if (fields_[i]->text() != shownTexts_[i]) {
            change_.*Motor(i).change = accepted_.*Motor(i).property;
            bool whole = false;
            // Only the flag is wanted here, the number having been parsed above. Text such as "12
            // V" is not a number as a whole, so a note records what was made of it.
            static_cast<void>(QLocale::c().toDouble(fields_[i]->text().trimmed(), &whole));
            if (!whole) {
                readings_ << QString("%1: \u201C%2\u201D was read as %3")
                                 .arg(ToQString(Motor(i).label), fields_[i]->text(),
                                      QString::fromStdString(
                                          FormatNumber(accepted_.*Motor(i).property)));
            }
        }
        // Shown as the user left it, and standing for what it gave.
        shownTexts_[i] = fields_[i]->text();
        // Text and value move on together, so accepting again without typing finds no edits and
        // sends no change.
        shownValues_[i] = accepted_.*Motor(i).property;
    }
    // This is QDialog's own accept, which closes the dialog with the accepted result; only the
    // capital letter tells the two apart.
    accept();
}

}  // namespace pidmodel
