/*
 * Shows the session's loop options as a form and applies the user's edits and kicks to the live
 * session. An edit reaches Report, which makes a Change, updates what is enabled and applies it;
 * the session's changed and restarted signals bring the simulation's options back through
 * ShowOptions. That way back must not report, or showing a value would count as a new edit.
 */
#include "ui/loopoptionswindow.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "activity/livesession.h"
#include "core/change.h"
#include "ui/loopoptioneditors.h"

namespace pidmodel {
namespace {

const char* const kKickTip = "\u03C9 \u2190 \u03C9 + kick, at once. Keys: K and Shift+K.";

QDoubleSpinBox* Spin(QWidget* parent, const char* name, double low, double high, double value,
                     int decimals, const QString& unit)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(low, high);
    spin->setDecimals(decimals);
    spin->setValue(value);
    spin->setSuffix(" " + unit);
    spin->setKeyboardTracking(false);
    return spin;
}

// Each control of a form's row named by the row's label, as a screen reader
// reads it: a switch by the label and its caption ("Voltage limit: on"), a
// field after the first by the label and the text before it ("Sensor noise,
// seed"). A button keeps its own caption.
void NameRowControls(QWidget& row, const QString& label)
{
    // The row is itself the control, as with a single switch or a choice without a note, so there
    // is nothing inside to walk through.
    if ((row.focusPolicy() & Qt::TabFocus) != 0 || row.layout() == nullptr) {
        auto* box = qobject_cast<QCheckBox*>(&row);
        row.setAccessibleName(box != nullptr ? label + ": " + box->text() : label);
        return;
    }
    QString before;
    bool first = true;
    for (int i = 0; i < row.layout()->count(); ++i) {
        QWidget* control = row.layout()->itemAt(i)->widget();
        if (auto* text = qobject_cast<QLabel*>(control)) {
            // Keeps the last text before a field. In the noise row the unit is overwritten by
            // "seed" before the seed's field is reached, so that field is named by the nearer
            // text.
            before = text->text();
            continue;
        }
        // The stretch at the row's end has no widget, so `control` is null there.
        if (control == nullptr || (control->focusPolicy() & Qt::TabFocus) == 0) {
            continue;
        }
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            control->setAccessibleName(label + ": " + box->text());
        } else if (qobject_cast<QPushButton*>(control) == nullptr) {
            control->setAccessibleName(first || before.isEmpty() ? label : label + ", " + before);
            first = false;
        }
        before.clear();
    }
}

}  // namespace

LoopOptionsWindow::LoopOptionsWindow(LiveSession& live, QWidget* parent)
    : ToolWindow(parent), live_(live)
{
    setObjectName("LoopOptions");
    setWindowTitle("Loop Options \u2013 PID Controller Model");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->addLayout(form);
    editors_ = MakeOptionEditors(this, [this](const auto& set) { Report(set); });
    for (const auto& editor : editors_) {
        form->addRow(editor->Label(), editor->Row());
        NameRowControls(*editor->Row(), editor->Label());
    }
    // Has to run before the connections to the kick buttons below, which are null until then.
    CreateKickRow(*form);
    auto* reset = new QPushButton("Reset to classic", this);
    reset->setObjectName("ResetToClassic");
    // Replaces the whole change with one made from default options, where an editor's edit writes
    // a single field.
    connect(reset, &QPushButton::clicked, this,
            [this] { Report([](LoopChange& c) { c = WholeLoop({}); }); });
    layout->addWidget(reset, 0, Qt::AlignRight);
    connect(kickForward_, &QPushButton::clicked, this, [this] { Kick(KickSize()); });
    connect(kickBackward_, &QPushButton::clicked, this, [this] { Kick(-KickSize()); });
    const auto show = [this] {
        ShowOptions(live_.simulation().Options(), live_.simulation().State().IntegrationTime);
    };
    connect(&live_, &LiveSession::changed, this, show);
    connect(&live_, &LiveSession::restarted, this, show);
    // This calls the lambda above, which hides QWidget::show in this scope: it fills the controls
    // and does not open the window.
    show();
}

void LoopOptionsWindow::Kick(double radiansPerSecond)
{
    live_.Apply(KickChange(static_cast<float>(radiansPerSecond)));
}

void LoopOptionsWindow::CreateKickRow(QFormLayout& form)
{
    // The lowest size is the smallest that 3 decimals can show, so the size stays above zero and
    // the direction comes from the button pressed.
    kick_ = Spin(this, "KickSize", 0.001, 1e4, kDefaultKick, 3, "rad/s");
    kickForward_ = new QPushButton("Kick +", this);
    kickForward_->setObjectName("KickForward");
    kickBackward_ = new QPushButton("Kick \u2212", this);
    kickBackward_->setObjectName("KickBackward");
    SetTip(kKickTip, {kick_, kickForward_, kickBackward_});
    form.addRow("Kick", OptionRow(this, {kick_, kickForward_, kickBackward_}));
    // The constructor calls NameRowControls for the editors' rows and not for this one, so the
    // field gets its name here.
    kick_->setAccessibleName("Kick size");
}

LoopOptions LoopOptionsWindow::Options() const
{
    LoopOptions options;
    for (const auto& editor : editors_) {
        editor->Read(options);
    }
    return options;
}

double LoopOptionsWindow::KickSize() const
{
    return kick_->value();
}

void LoopOptionsWindow::ShowOptions(const LoopOptions& options, double integrationTime)
{
    const ShownSetup setup{integrationTime, motorHidden_ && LimitIsDcVoltage(live_.simulation())};
    for (const auto& editor : editors_) {
        editor->Show(options, setup);
    }
    // Comes after the loop because it reads the options back from the controls, which must all
    // show the new values by then.
    ShowWhatApplies();
}

void LoopOptionsWindow::SetMotorHidden(bool hidden)
{
    motorHidden_ = hidden;
    ShowOptions(live_.simulation().Options(), live_.simulation().State().IntegrationTime);
}

void LoopOptionsWindow::ShowWhatApplies()
{
    // Goes by the controls and not by the simulation, so a switch just clicked enables its field
    // before the change is applied.
    const LoopOptions shown = Options();
    for (const auto& editor : editors_) {
        editor->ShowWhatApplies(shown);
    }
}

void LoopOptionsWindow::Report(const std::function<void(LoopChange&)>& set)
{
    Change change;
    // `set` writes through the optional, so it has to hold a LoopChange first; the fields that
    // `set` leaves alone stay empty.
    change.loop.emplace();
    set(*change.loop);
    ShowWhatApplies();
    live_.Apply(change);
}

}  // namespace pidmodel
