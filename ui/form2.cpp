/*
 * Edits six floats of the ModelState as text and stores them together or not at all. A table ties
 * each text field to its label, its place and its model member, so creating, loading, checking and
 * storing are loops over the same rows. Accept parses the fields, checks their range and only then
 * changes the model, after which it works out the on/off voltage and the spring load again, since
 * both depend on the parameters. For that it reads two buttons of the main window, which must
 * outlive the dialog.
 */
#include "ui/form2.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>

#include "core/controller.h"
#include "core/numbertext.h"
#include "ui/fonts.h"
#include "ui/twips.h"

namespace pidmodel {
namespace {

constexpr Twips kClientArea{0, 0, 6915, 4545};
constexpr QRgb kAcceptFace = 0xC0C0C0;

// One edited parameter: its field, its label, and where it lives in the model.
struct Field {
    const char* name;
    const char* label;
    const char* labelName;
    Twips fieldAt;
    Twips labelAt;
    // A pointer to member, so state_.*value reads or writes the parameter of this row without a
    // switch over the fields.
    float ModelState::*value;
};

// In the dialog's numbering: Text1 to Text6.
// clang-format off
constexpr Field kFields[Form2::kFieldCount] = {
    {"Text1", "Inertial Moment", "Label1",
     {600, 1320, 1815, 375}, {600, 1800, 2055, 375}, &ModelState::InertialMoment},
    {"Text2", "Friction Constant", "Label2",
     {600, 2280, 1815, 375}, {600, 2760, 2175, 375}, &ModelState::FrictionConstant},
    {"Text3", "Spring Constant", "Label3",
     {600, 3240, 1815, 375}, {600, 3840, 2535, 255}, &ModelState::SpringConstant},
    {"Text4", "DC Voltage", "Label4",
     {3840, 1320, 1815, 375}, {3840, 1800, 1815, 375}, &ModelState::DcVoltage},
    {"Text5", "Integration Time", "Label5",
     {3840, 2280, 1815, 375}, {3840, 2760, 1935, 375}, &ModelState::IntegrationTime},
    {"Text6", "Motor Constant", "Label7",
     {3840, 3240, 1815, 375}, {3960, 3840, 1935, 255}, &ModelState::MotorConstant},
};
// clang-format on

// The order "Accept" reads the fields in: Text6 first, Text1 last.
constexpr int kAcceptOrder[Form2::kFieldCount] = {5, 4, 3, 2, 1, 0};

// A label on the purple ground, in the system's colour for selected text.
QLabel* CreateLabel(QWidget* parent, const char* name, const QString& text, Twips at, QFont font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAccessibleName(text);
    label->setFont(font);
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role, so the selection's text colour is copied into
    // that.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
    label->setPalette(palette);
    PlaceInTwips(*label, at);
    return label;
}

// The decorative frame: a hollow rectangle in the title-bar text colour.
class Frame : public QWidget {
public:
    explicit Frame(QWidget* parent) : QWidget(parent)
    {
        // The frame spans most of the dialog, so clicks on it are let through to what lies
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::HighlightedText));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the given size. For a
        // widget 449 pixels wide the rectangle is made 448 wide, and the last column is still
        // inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

Form2::Form2(ModelState& state, const QAbstractButton& motorSwitch,
             const QAbstractButton& springLoad, QWidget* parent)
    : QDialog(parent), state_(state), motorSwitch_(motorSwitch), springLoad_(springLoad)
{
    setObjectName("Form2");
    setWindowTitle(" ");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    setPalette(palette);
    setFixedSize(TwipsToPixels(*this, kClientArea).size());

    // Created before the labels and fields, so that they are stacked above it.
    auto* frame = new Frame(this);
    frame->setObjectName("Shape1");
    PlaceInTwips(*frame, {120, 120, 6735, 4215});
    CreateTitleAndButton();
    CreateFields();
    // Tab goes through Text1 to Text5, then "Accept", then Text6. The widgets must exist before
    // they are linked.
    setTabOrder(fields_[0], fields_[1]);
    setTabOrder(fields_[1], fields_[2]);
    setTabOrder(fields_[2], fields_[3]);
    setTabOrder(fields_[3], fields_[4]);
    setTabOrder(fields_[4], Command1);
    setTabOrder(Command1, fields_[5]);
    Load();
}

void Form2::CreateTitleAndButton()
{
    CreateLabel(this, "Label6", "MOTOR CHARACTERISTICS", {720, 240, 3735, 975},
                SansFont("MS Sans Serif", 18, true))
        ->setWordWrap(true);
    Command1 = new QPushButton("Accept", this);
    Command1->setObjectName("Command1");
    Command1->setAccessibleName("Accept");
    Command1->setFont(SansFont("News Gothic", 12));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a text field
    // would then press "Accept".
    Command1->setAutoDefault(false);
    QPalette palette = Command1->palette();
    palette.setColor(QPalette::Button, QColor(kAcceptFace));
    palette.setColor(QPalette::ButtonText, Qt::black);
    Command1->setPalette(palette);
    PlaceInTwips(*Command1, {4800, 360, 1215, 615});
    connect(Command1, &QPushButton::clicked, this, &Form2::Accept);

    // Two lines below the lowest labels: the longest message wraps once.
    error_ = CreateLabel(this, "ErrorMessage", "", {240, 4110, 6495, 420},
                         SansFont("MS Sans Serif", 8, true));
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden explicitly, so that showing the dialog does not show the empty message with it.
    error_->hide();
}

void Form2::CreateFields()
{
    for (int i = 0; i < kFieldCount; ++i) {
        const Field& field = kFields[i];
        fields_[i] = new QLineEdit(this);
        fields_[i]->setObjectName(field.name);
        fields_[i]->setAccessibleName(field.label);
        fields_[i]->setFont(SansFont("MS Sans Serif", 12));
        PlaceInTwips(*fields_[i], field.fieldAt);
        CreateLabel(this, field.labelName, field.label, field.labelAt,
                    SansFont("MS Sans Serif", 12));
    }
}

void Form2::Load()
{
    // The order must hold each index from 0 to 5 once; one left out would leave its field blank
    // here and its parameter unsaved in Accept.
    for (const int i : kAcceptOrder) {
        fields_[i]->setText(QString::fromStdString(FormatNumber(state_.*kFields[i].value)));
    }
}

int Form2::FieldOutOfRange(const double (&values)[kFieldCount]) const
{
    for (int i = 0; i < kFieldCount; ++i) {
        // The test is made on the narrowed value: 1E+39 is finite as a double but becomes infinite
        // as a float, while 3E+38 passes. A NaN is caught too.
        if (!std::isfinite(static_cast<float>(values[i]))) {
            return i;
        }
    }
    return -1;
}

void Form2::MarkOutOfRange(int field)
{
    error_->setText(QString("The %1 is beyond the range of the model: enter a number between "
                            "-3.4E+38 and 3.4E+38.")
                        .arg(QString(kFields[field].label).toLower()));
    error_->show();
    // The colour stays until the next "Accept", which clears the style of every field before
    // checking again.
    fields_[field]->setStyleSheet("QLineEdit { background: #FFC0C0; }");
    fields_[field]->setFocus();
    fields_[field]->selectAll();
}

void Form2::Accept()
{
    // Kept as doubles, because a number too large for a float must still be recognisable when the
    // range is checked.
    double values[kFieldCount] = {};
    for (int i = 0; i < kFieldCount; ++i) {
        values[i] = ParseNumber(fields_[i]->text().toStdString());
        fields_[i]->setStyleSheet({});
    }
    error_->hide();
    if (const int bad = FieldOutOfRange(values); bad >= 0) {
        MarkOutOfRange(bad);
        // Leaving before accept() keeps the dialog open and the model untouched, even if the other
        // five fields are valid.
        return;
    }
    // This hides the dialog but does not end the function: the model is written below before
    // exec() returns to the main window.
    accept();
    for (const int i : kAcceptOrder) {
        state_.*kFields[i].value = static_cast<float>(values[i]);
    }
    // In on/off mode a new DC voltage takes effect at once: with 12 entered and the switch showing
    // kSwitchOnCaption, the voltage becomes 12. In feedback mode OnOffVoltage is left alone.
    if (state_.ControlMode == ControlMode::OnOff) {
        state_.OnOffVoltage =
            motorSwitch_.text().toStdString() == kSwitchOnCaption ? state_.DcVoltage : 0.0f;
    }
    // Done in both modes, so a checked box picks up a changed spring constant without another
    // click.
    state_.SpringLoad = springLoad_.isChecked() ? state_.SpringConstant : 0.0f;
}

}  // namespace pidmodel
