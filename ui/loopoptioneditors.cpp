/*
 * Builds the rows of controls for the loop options and moves values between them and LoopOptions.
 * MakeOptionEditors walks the option table through VisitLoopFields; MakeEditor picks an editor
 * class by the option's C++ type and finds its look in kLooks by key. From then on a user's edit
 * goes out through Send as a LoopChange, Show writes values in and Read collects them. Neither
 * Show nor Send changes what is enabled, so the owner calls ShowWhatApplies after them.
 */
#include "ui/loopoptioneditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/numbertext.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/namedcombobox.h"
#include "ui/numberfield.h"

namespace pidmodel {
namespace {

// The tooltips: each option's formula, as the README's "Numbers" gives it.
const char* const kLimitTip =
    "The plant receives the controller's voltage clamped to \u00B1limit, in both modes:\n"
    "V = clamp(u, \u2212limit, +limit).\n"
    "Without one, nothing limits the controller's voltage in feedback control: the DC "
    "Voltage is what on/off control switches, and applies there only.";
const char* const kAntiWindupTip =
    "clamp: the integral does not grow while |u| > limit and e\u00B7u > 0.\n"
    "back-calculation: I \u2190 I + (1 \u2212 e^(\u2212\u0394t/Tt)) \u00B7 (clamp(u) \u2212 u) "
    "after each tick, the exact discretisation of dI/dt = (clamp(u) \u2212 u)/Tt.";
// Ti = Kp/Ki and Td = Kd/Kp, so Kp cancels in the product: Ki = 4 and Kd = 1 give √(1/4) = 0.5 s
// whatever Kp is.
const char* const kTrackingTip =
    "Tt, s. Unset: \u221A(Ti\u00B7Td) = \u221A(Kd/Ki), or Ti = Kp/Ki without a derivative.";
const char* const kDerivativeTip =
    "error: D = Kd\u00B7(e\u2096 \u2212 e\u2096\u208B\u2082)/(2\u0394t), as the classic "
    "controller.\n"
    "measurement: the same of \u2212\u03B8m, so a setpoint step gives no kick.";
// A weighted mean of the old D and the new raw value: Tf equal to Δt gives half of each, and Tf =
// 0 would give Draw itself.
const char* const kFilterTip =
    "First-order low-pass on the D term, backward Euler:\n"
    "D \u2190 (Tf\u00B7D + \u0394t\u00B7Draw) / (Tf + \u0394t).";
// This is the balance in kLoadTip solved for V with the arm at rest (α = ω = 0) and without τ, so
// by this formula a constant load torque is left for the controller to make up.
const char* const kFeedforwardTip =
    "Adds the voltage that holds the arm at the setpoint (feedback only):\n"
    "(SpringLoad\u00B7Setpoint + GravityLoad\u00B7cos Setpoint) / MotorConstant.";
const char* const kNoiseTip =
    "\u03B8m = \u03B8 + \u03C3\u00B7z, z standard normal from std::mt19937_64 seeded as set\n"
    "(Marsaglia's polar method): the same seed gives the same run.";
const char* const kDelayTip =
    "The controller measures the angle of d ticks ago; before d ticks, the angle\n"
    "at the moment the delay was set.";
const char* const kLoadTip =
    "A constant torque \u03C4 in the balance: J\u00B7\u03B1 = Km\u00B7V \u2212 b\u00B7\u03C9 "
    "\u2212 ks\u00B7\u03B8 \u2212 g\u00B7cos \u03B8 + \u03C4.";

bool Limited(const LoopOptions& o)
{
    return o.voltageLimit.has_value();
}

// Goes by the anti-windup choice alone; whether a voltage limit is set makes no difference here.
bool BackCalculating(const LoopOptions& o)
{
    return o.antiWindup == AntiWindup::BackCalculation;
}

// How an option looks in the window, by its key in the table.
struct OptionLook {
    // Must match, letter for letter, the key that VisitLoopFields passes for the option: LookOf
    // finds the row by it.
    std::string_view key;
    const char* name;                             // the number's, choice's or switch's object name
    const char* switchName = nullptr;             // the switch that turns the number on, if any
    const char* switchText = "on";                // its caption
    // Read, like `start`, where a NumberField is made; the choices, the switch and the tick count
    // of the delay do not use either.
    double step = 0.0;                            // the arrows' step
    double start = 0.0;                           // the number shown before the option is set
    const char* tip = "";                         // its formula
    const char* term = nullptr;                   // a glossary term explained before the formula
    // Null means that the option counts whatever else is set.
    bool (*needs)(const LoopOptions&) = nullptr;  // what must be set for it to count
    // ChoiceEditor is the one that reads it: a choice with a note stays enabled and shows the note
    // beside it.
    const char* note = nullptr;  // shown while it does not count, instead of disabling
};

// clang-format off
const OptionLook kLooks[] = {
    {"voltageLimit", "VoltageLimit", "VoltageLimited", "on", 1.0, 12.0, kLimitTip},
    {"antiWindup", "AntiWindup", nullptr, "", 0, 0, kAntiWindupTip, nullptr, Limited,
     "(needs a voltage limit)"},
    {"backCalculationTime", "TrackingTime", "TrackingTimeSet", "set", 0.1, 1.0, kTrackingTip,
     "tracking time", BackCalculating},
    {"derivative", "DerivativeSource", nullptr, "", 0, 0, kDerivativeTip},
    {"derivativeFilter", "DerivativeFilter", "DerivativeFiltered", "on", 0.05, 0.1, kFilterTip,
     "Tf"},
    {"feedforward", "Feedforward", nullptr, "load feedforward", 0, 0, kFeedforwardTip},
    {"noise", "NoiseSigma", "Noisy", "on", 0.005, 0.01, kNoiseTip},
    {"sensorDelay", "SensorDelay", nullptr, "", 1, 0, kDelayTip},
    {"loadTorque", "LoadTorque", nullptr, "", 0.1, 0.0, kLoadTip},
};
// clang-format on

// A loop option without a look is a fault of the program, met as soon as
// the window is made.
const OptionLook& LookOf(std::string_view key)
{
    for (const OptionLook& look : kLooks) {
        if (look.key == key) {
            // A reference into the static table, so an editor can keep it for its whole life.
            return look;
        }
    }
    throw std::logic_error("the loop option " + std::string(key) + " has no look");
}

QString TipOf(const OptionLook& look)
{
    // Without a term the formula stays plain text, in which its \n are line breaks; with one, the
    // explanation of the term comes first.
    return look.term ? Explained({look.term}) + TipParagraph(look.tip) : QString(look.tip);
}

NumberField* Field(QWidget* parent, const char* name, const NumberRange& range, double step,
                   double value)
{
    auto* field = new NumberField(range, step, parent);
    field->setObjectName(name);
    // The start value goes in before the calling constructor connects `edited`, so making a row
    // reports nothing.
    field->SetValue(value);
    field->setMinimumWidth(110);
    return field;
}

QLabel* Unit(QWidget* parent, const NumberRange& range)
{
    return new QLabel(QString::fromUtf8(range.unit), parent);
}

QCheckBox* Switch(QWidget* parent, const char* name, const char* text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// `ticks` ticks of `step` s, to the step's own precision: 10 ticks of the
// single nearest 0.04 read 0.4 s, not 0.39999998 s.
QString TickPrecise(int ticks, float step)
{
    const QString stepText = QString::fromStdString(FormatNumber(step));
    // The digits after the point in the step's text set the precision of the result. For "0.04"
    // the point is at 1 and the size is 4, so there are 4 − 1 − 1 = 2 decimals.
    const qsizetype point = stepText.indexOf('.');
    // A step written with an exponent, or as a whole number, has no count of decimals to take
    // over, so the product is formatted as a number of its own.
    if (stepText.contains('e') || point < 0) {
        return QString::fromStdString(FormatNumber(static_cast<float>(ticks * double{step})));
    }
    QString text = QString::number(ticks * double{step}, 'f', int(stepText.size() - point - 1));
    // Trims what the fixed decimals add: "0.40" becomes "0.4", and "1.00" loses both zeros and
    // then the point. The test for a point ends the loop there, so that "10.00" stops at "10" and
    // does not go on to "1".
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) {
        text.chop(1);
    }
    return text;
}

// What every editor has: its option's members, its look and where it reports.
template <class Value, class ChangeValue>
class EditorBase : public OptionEditor {
public:
    // The derived constructors hand these five on through their `base` pack, so MakeEditor must
    // pass them in this order, after the parent and any range.
    EditorBase(std::string_view name, Value LoopOptions::*option, ChangeValue LoopChange::*change,
               const OptionLook& look, ReportLoopChange report)
        : name_(ToQString(name)),
          option_(option),
          change_(change),
          look_(look),
          report_(std::move(report))
    {
    }

    [[nodiscard]] QString Label() const override { return name_; }
    [[nodiscard]] QWidget* Row() const override { return row_; }

protected:
    // The lambda refers to `value` and does not copy it, so `report_` has to call it before
    // returning, as LoopOptionsWindow::Report does.
    void Send(const Value& value) const
    {
        // ChangeValue is Value wrapped in one more optional, empty when the change leaves the
        // option out. For an option that is itself optional, assigning an empty Value fills the
        // outer optional and leaves the inner one empty: that means "switch it off", which differs
        // from "not mentioned".
        report_([&](LoopChange& c) { c.*change_ = value; });
    }
    // Whether the option counts with `options`.
    [[nodiscard]] bool Counts(const LoopOptions& options) const
    {
        return look_.needs == nullptr || look_.needs(options);
    }

    QString name_;
    Value LoopOptions::*option_;
    ChangeValue LoopChange::*change_;
    // Refers to a row of kLooks, which outlives the editors.
    const OptionLook& look_;
    ReportLoopChange report_;
    // Set by the derived constructor. The widget belongs to the parent widget, not to the editor,
    // so the editor does not delete it.
    QWidget* row_ = nullptr;
};

// A number that is off until its switch turns it on.
class OptionalNumberEditor
    : public EditorBase<std::optional<float>, std::optional<std::optional<float>>> {
public:
    OptionalNumberEditor(QWidget* parent, const NumberRange& range, auto&&... base)
        : EditorBase(base...)
    {
        switch_ = Switch(parent, look_.switchName, look_.switchText);
        field_ = Field(parent, look_.name, range, look_.step, look_.start);
        SetTip(TipOf(look_), {switch_, field_});
        row_ = OptionRow(parent, {switch_, field_, Unit(parent, range)});
        // `clicked` comes from the user's action and not from setChecked, so Show can set the
        // switch without sending the value back. The lambdas hold `this` and the connections end
        // with the controls, so the editor has to live as long as its controls can signal.
        QObject::connect(switch_, &QCheckBox::clicked, [this](bool on) {
            Send(on ? std::optional(static_cast<float>(field_->Value())) : std::nullopt);
        });
        // Sends the number as set, without asking the switch: ShowWhatApplies disables the field
        // while the switch is off, so an edit by the user means that the option is on.
        QObject::connect(field_, &NumberField::edited,
                         [this](double v) { Send(static_cast<float>(v)); });
    }

    void Show(const LoopOptions& options, const ShownSetup& setup) override
    {
        const auto& value = options.*option_;
        switch_->setChecked(value.has_value());
        // An option that is off leaves the number in the field as it was, so turning the switch on
        // again sends that number.
        if (!value) {
            return;
        }
        // The key is tested because the tracking time and the derivative filter use this class
        // too, and their numbers are shown as they are.
        const bool unnamed = look_.key == "voltageLimit" && setup.limitUnnamed;
        field_->SetValue(*value, unnamed ? QString("DC voltage") : QString());
    }
    void Read(LoopOptions& options) const override
    {
        options.*option_ = switch_->isChecked() ? std::optional(static_cast<float>(field_->Value()))
                                                : std::nullopt;
    }
    // An option that does not count is disabled but keeps its check mark and number, and Read
    // still returns them: going from back-calculation to clamp greys the tracking time without
    // losing it.
    void ShowWhatApplies(const LoopOptions& options) override
    {
        const bool counts = Counts(options);
        switch_->setEnabled(counts);
        field_->setEnabled(counts && switch_->isChecked());
    }

private:
    QCheckBox* switch_ = nullptr;
    NumberField* field_ = nullptr;
};

// The names of a choice's values, in the order of the values.
std::span<const char* const> ChoiceTexts(AntiWindup)
{
    return kAntiWindupTexts;
}

// The argument serves to pick the overload by its type, and its value is ignored. A further enum
// among the options needs an overload of its own here.
std::span<const char* const> ChoiceTexts(DerivativeSource)
{
    return kDerivativeNames;
}

// A choice's index in the box is cast straight to the enum and back, so the enum's values must
// count up from 0 in the order of the texts that ChoiceTexts returns.
template <class Choice>
class ChoiceEditor : public EditorBase<Choice, std::optional<Choice>> {
    using Base = EditorBase<Choice, std::optional<Choice>>;

public:
    ChoiceEditor(QWidget* parent, auto&&... base) : Base(base...)
    {
        combo_ = new NamedComboBox(parent);
        combo_->setObjectName(this->look_.name);
        for (const char* text : ChoiceTexts(Choice{})) {
            combo_->addItem(text);
        }
        // With a note the box needs a row to share with it; without one the box itself is the row,
        // a case that NameRowControls handles apart.
        if (this->look_.note) {
            note_ = new QLabel(this->look_.note, parent);
            note_->setObjectName(QString(this->look_.name) + "Note");
            SetTip(TipOf(this->look_), {combo_, note_});
            this->row_ = OptionRow(parent, {combo_, note_});
        } else {
            SetTip(TipOf(this->look_), {combo_});
            this->row_ = combo_;
        }
        // `activated` comes from the user and not from setCurrentIndex, so Show reports nothing.
        // It also comes when the user picks the value already shown, which then is sent again.
        QObject::connect(combo_, &QComboBox::activated,
                         [this](int index) { this->Send(static_cast<Choice>(index)); });
    }

    void Show(const LoopOptions& options, const ShownSetup&) override
    {
        combo_->setCurrentIndex(static_cast<int>(options.*(this->option_)));
    }
    void Read(LoopOptions& options) const override
    {
        options.*(this->option_) = static_cast<Choice>(combo_->currentIndex());
    }
    void ShowWhatApplies(const LoopOptions& options) override
    {
        // A choice without a note has nothing to change here: the box stays enabled in both cases.
        if (note_ != nullptr) {
            note_->setVisible(!this->Counts(options));
        }
    }

private:
    QComboBox* combo_ = nullptr;
    QLabel* note_ = nullptr;
};

// The option is the switch itself, so the object name comes from `name` and `switchName` stays
// null.
class SwitchEditor : public EditorBase<bool, std::optional<bool>> {
public:
    SwitchEditor(QWidget* parent, auto&&... base) : EditorBase(base...)
    {
        switch_ = Switch(parent, look_.name, look_.switchText);
        SetTip(TipOf(look_), {switch_});
        row_ = switch_;
        QObject::connect(switch_, &QCheckBox::clicked, [this](bool on) { Send(on); });
    }

    void Show(const LoopOptions& options, const ShownSetup&) override
    {
        switch_->setChecked(options.*option_);
    }
    void Read(LoopOptions& options) const override { options.*option_ = switch_->isChecked(); }
    void ShowWhatApplies(const LoopOptions&) override {}

private:
    QCheckBox* switch_ = nullptr;
};

// A number with no off state: the field is always enabled, and Read returns whatever it holds.
class NumberEditor : public EditorBase<float, std::optional<float>> {
public:
    NumberEditor(QWidget* parent, const NumberRange& range, auto&&... base) : EditorBase(base...)
    {
        field_ = Field(parent, look_.name, range, look_.step, look_.start);
        SetTip(TipOf(look_), {field_});
        row_ = OptionRow(parent, {field_, Unit(parent, range)});
        QObject::connect(field_, &NumberField::edited,
                         [this](double v) { Send(static_cast<float>(v)); });
    }

    void Show(const LoopOptions& options, const ShownSetup&) override
    {
        field_->SetValue(options.*option_);
    }
    void Read(LoopOptions& options) const override
    {
        options.*option_ = static_cast<float>(field_->Value());
    }
    void ShowWhatApplies(const LoopOptions&) override {}

private:
    NumberField* field_ = nullptr;
};

// Whole ticks, also shown in seconds.
class DelayEditor : public EditorBase<int, std::optional<int>> {
public:
    DelayEditor(QWidget* parent, const NumberRange& range, auto&&... base) : EditorBase(base...)
    {
        spin_ = new QSpinBox(parent);
        spin_->setObjectName(look_.name);
        spin_->setRange(static_cast<int>(range.lowest), static_cast<int>(range.highest));
        spin_->setSuffix(QString(" ") + range.unit);
        // Reports a typed number when it is finished and not at each digit: typing 12 sends 12,
        // not first 1 and then 12.
        spin_->setKeyboardTracking(false);
        seconds_ = new QLabel(parent);
        seconds_->setObjectName(QString(look_.name) + "Seconds");
        SetTip(TipOf(look_), {spin_});
        row_ = OptionRow(parent, {spin_, seconds_});
        // Unlike the signals of the other editors' switches and choices, valueChanged also follows
        // a setValue from code, hence the blocker in Show.
        QObject::connect(spin_, &QSpinBox::valueChanged, [this](int ticks) { Send(ticks); });
    }

    void Show(const LoopOptions& options, const ShownSetup& setup) override
    {
        // Without it, showing a delay that differs from the one in the box would send it back as
        // an edit.
        const QSignalBlocker block(spin_);
        spin_->setValue(options.*option_);
        // The seconds are written here and nowhere else, so after an edit the label follows when
        // the options are shown again. The cast gives TickPrecise the single-precision step, whose
        // short text sets the decimals.
        seconds_->setText(QString("= %1 s").arg(
            TickPrecise(options.*option_, static_cast<float>(setup.integrationTime))));
    }
    void Read(LoopOptions& options) const override { options.*option_ = spin_->value(); }
    void ShowWhatApplies(const LoopOptions&) override {}

private:
    QSpinBox* spin_ = nullptr;
    QLabel* seconds_ = nullptr;
};

// σ with its switch, and the generator's seed.
class NoiseEditor
    : public EditorBase<std::optional<SensorNoise>, std::optional<std::optional<SensorNoise>>> {
public:
    NoiseEditor(QWidget* parent, const NumberRange& range, auto&&... base) : EditorBase(base...)
    {
        switch_ = Switch(parent, look_.switchName, look_.switchText);
        sigma_ = Field(parent, look_.name, range, look_.step, look_.start);
        // The seed passes through the field as a double, which holds every whole number exactly up
        // to 2^53, so the seed's range has to stay within that for the same seed to come back.
        seed_ = Field(parent, "NoiseSeed", kNoiseSeedRange, 1.0, 0.0);
        SetTip(TipOf(look_), {switch_, sigma_, seed_});
        row_ = OptionRow(parent,
                         {switch_, sigma_, Unit(parent, range), new QLabel("seed", parent), seed_});
        QObject::connect(switch_, &QCheckBox::clicked,
                         [this](bool on) { Send(on ? std::optional(Noise()) : std::nullopt); });
        for (NumberField* field : {sigma_, seed_}) {
            // Sigma and seed form one option, so an edit of either sends both. The fields are
            // disabled while the switch is off, so the switch need not be asked.
            QObject::connect(field, &NumberField::edited, [this] { Send(Noise()); });
        }
    }

    void Show(const LoopOptions& options, const ShownSetup&) override
    {
        const auto& noise = options.*option_;
        switch_->setChecked(noise.has_value());
        // When the noise is off, both fields keep their last numbers for the next time it is
        // turned on.
        if (noise) {
            sigma_->SetValue(noise->sigma);
            seed_->SetValue(static_cast<double>(noise->seed));
        }
    }
    void Read(LoopOptions& options) const override
    {
        options.*option_ = switch_->isChecked() ? std::optional(Noise()) : std::nullopt;
    }
    void ShowWhatApplies(const LoopOptions&) override
    {
        sigma_->setEnabled(switch_->isChecked());
        seed_->setEnabled(switch_->isChecked());
    }

private:
    [[nodiscard]] SensorNoise Noise() const
    {
        return {static_cast<float>(sigma_->Value()), static_cast<std::uint64_t>(seed_->Value())};
    }

    QCheckBox* switch_ = nullptr;
    NumberField* sigma_ = nullptr;
    NumberField* seed_ = nullptr;
};

// The editor for an option of type `Value`.
template <class Value, class ChangeValue>
std::unique_ptr<OptionEditor> MakeEditor(QWidget* parent, std::string_view key,
                                         std::string_view name, Value LoopOptions::*option,
                                         ChangeValue LoopChange::*change, const NumberRange* range,
                                         const ReportLoopChange& report)
{
    // `range` may be null for a choice or a switch, whose branches do not touch it; the branches
    // for numbers, the delay and the noise dereference it, so their options must come with one.
    const OptionLook& look = LookOf(key);
    if constexpr (std::is_same_v<Value, std::optional<float>>) {
        return std::make_unique<OptionalNumberEditor>(parent, *range, name, option, change, look,
                                                      report);
    } else if constexpr (std::is_enum_v<Value>) {
        return std::make_unique<ChoiceEditor<Value>>(parent, name, option, change, look, report);
    } else if constexpr (std::is_same_v<Value, bool>) {
        return std::make_unique<SwitchEditor>(parent, name, option, change, look, report);
    } else if constexpr (std::is_same_v<Value, std::optional<SensorNoise>>) {
        return std::make_unique<NoiseEditor>(parent, *range, name, option, change, look, report);
    } else if constexpr (std::is_same_v<Value, int>) {
        return std::make_unique<DelayEditor>(parent, *range, name, option, change, look, report);
    } else {
        // Stops the build when an option of a new type reaches this point, until the type has an
        // editor and a branch above.
        static_assert(std::is_same_v<Value, float>, "a loop option of a type with no editor");
        return std::make_unique<NumberEditor>(parent, *range, name, option, change, look, report);
    }
}

}  // namespace

std::vector<std::unique_ptr<OptionEditor>> MakeOptionEditors(QWidget* parent,
                                                             const ReportLoopChange& report)
{
    std::vector<std::unique_ptr<OptionEditor>> editors;
    // The lambda is generic because the member pointers differ in type from option to option: each
    // type makes its own MakeEditor, which picks the editor at compile time. The order of the
    // visits becomes the order of the rows.
    VisitLoopFields(
        [&](const char* key, const char* name, auto option, auto change, const NumberRange* range) {
            editors.push_back(MakeEditor(parent, key, name, option, change, range, report));
        });
    return editors;
}

QWidget* OptionRow(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        // Adding a widget to the layout makes it a child of `row`, whatever parent it was made
        // with, so the row deletes it.
        layout->addWidget(widget);
    }
    // The stretch takes the spare width, so the controls stay together at the left. It is a layout
    // item without a widget, which code that walks the row must allow for.
    layout->addStretch(1);
    return row;
}

void SetTip(const QString& tip, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        widget->setToolTip(tip);
    }
}

}  // namespace pidmodel
