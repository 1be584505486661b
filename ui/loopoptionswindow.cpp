#include "ui/loopoptionswindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/numbertext.h"
#include "display/glossary.h"
#include "display/livesession.h"
#include "display/qtext.h"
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
const char* const kTrackingTip =
    "Tt, s. Unset: \u221A(Ti\u00B7Td) = \u221A(Kd/Ki), or Ti = Kp/Ki without a derivative.";
const char* const kDerivativeTip =
    "error: D = Kd\u00B7(e\u2096 \u2212 e\u2096\u208B\u2082)/(2\u0394t), as the classic "
    "controller.\n"
    "measurement: the same of \u2212\u03B8m, so a setpoint step gives no kick.";
const char* const kFilterTip =
    "First-order low-pass on the D term, backward Euler:\n"
    "D \u2190 (Tf\u00B7D + \u0394t\u00B7Draw) / (Tf + \u0394t).";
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

NumberField* Field(QWidget* parent, const char* name, const NumberRange& range, double step,
                   double value)
{
    auto* field = new NumberField(range, step, parent);
    field->setObjectName(name);
    field->SetValue(value);
    field->setMinimumWidth(110);
    return field;
}

// A row's label: the option's name from the table of loop options.
QString Name(std::string_view key)
{
    return ToQString(LoopFieldName(key));
}

QLabel* Unit(QWidget* parent, const NumberRange& range)
{
    return new QLabel(QString::fromUtf8(range.unit), parent);
}

QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch(1);
    return row;
}

void Tip(const QString& tip, std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        widget->setToolTip(tip);
    }
}

// `ticks` ticks of `step` s, to the step's own precision: 10 ticks of the
// single nearest 0.04 read 0.4 s, not 0.39999998 s.
QString TickPrecise(int ticks, float step)
{
    const QString stepText = QString::fromStdString(FormatNumber(step));
    const qsizetype point = stepText.indexOf('.');
    if (stepText.contains('e') || point < 0) {
        return QString::fromStdString(FormatNumber(static_cast<float>(ticks * double{step})));
    }
    QString text = QString::number(ticks * double{step}, 'f', int(stepText.size() - point - 1));
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) {
        text.chop(1);
    }
    return text;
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
    CreateLimitRows(*form);
    CreateDerivativeRows(*form);
    CreateSensorRows(*form);
    CreateDisturbanceRows(*form);
    auto* reset = new QPushButton("Reset to classic", this);
    reset->setObjectName("ResetToClassic");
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
    show();
}

void LoopOptionsWindow::Kick(double radiansPerSecond)
{
    live_.Apply(KickChange(static_cast<float>(radiansPerSecond)));
}

void LoopOptionsWindow::CreateLimitRows(QFormLayout& form)
{
    limited_ = new QCheckBox("on", this);
    limited_->setObjectName("VoltageLimited");
    limit_ = Field(this, "VoltageLimit", kVoltageLimitRange, 1.0, 12.0);
    Tip(kLimitTip, {limited_, limit_});
    form.addRow(Name("voltageLimit"),
                Row(this, {limited_, limit_, Unit(this, kVoltageLimitRange)}));
    antiWindup_ = new QComboBox(this);
    antiWindup_->setObjectName("AntiWindup");
    for (const char* text : kAntiWindupTexts) {
        antiWindup_->addItem(text);
    }
    antiWindupNote_ = new QLabel("(needs a voltage limit)", this);
    antiWindupNote_->setObjectName("AntiWindupNote");
    Tip(kAntiWindupTip, {antiWindup_, antiWindupNote_});
    form.addRow(Name("antiWindup"), Row(this, {antiWindup_, antiWindupNote_}));
    trackingSet_ = new QCheckBox("set", this);
    trackingSet_->setObjectName("TrackingTimeSet");
    tracking_ = Field(this, "TrackingTime", kTrackingTimeRange, 0.1, 1.0);
    Tip(Explained({"tracking time"}) + TipParagraph(kTrackingTip), {trackingSet_, tracking_});
    form.addRow(Name("backCalculationTime"),
                Row(this, {trackingSet_, tracking_, Unit(this, kTrackingTimeRange)}));
    connect(limited_, &QCheckBox::clicked, this, [this](bool on) {
        Report([&](LoopChange& c) {
            c.voltageLimit = on ? std::optional(float(limit_->Value())) : std::nullopt;
        });
    });
    connect(limit_, &NumberField::edited, this,
            [this](double v) { Report([&](LoopChange& c) { c.voltageLimit = float(v); }); });
    connect(antiWindup_, &QComboBox::activated, this, [this](int index) {
        Report([&](LoopChange& c) { c.antiWindup = static_cast<AntiWindup>(index); });
    });
    connect(trackingSet_, &QCheckBox::clicked, this, [this](bool on) {
        Report([&](LoopChange& c) {
            c.backCalculationTime = on ? std::optional(float(tracking_->Value())) : std::nullopt;
        });
    });
    connect(tracking_, &NumberField::edited, this,
            [this](double v) { Report([&](LoopChange& c) { c.backCalculationTime = float(v); }); });
}

void LoopOptionsWindow::CreateDerivativeRows(QFormLayout& form)
{
    derivative_ = new QComboBox(this);
    derivative_->setObjectName("DerivativeSource");
    derivative_->addItems({"error", "measurement"});
    Tip(kDerivativeTip, {derivative_});
    form.addRow(Name("derivative"), derivative_);
    filtered_ = new QCheckBox("on", this);
    filtered_->setObjectName("DerivativeFiltered");
    filter_ = Field(this, "DerivativeFilter", kFilterTimeRange, 0.05, 0.1);
    Tip(Explained({"Tf"}) + TipParagraph(kFilterTip), {filtered_, filter_});
    form.addRow(Name("derivativeFilter"),
                Row(this, {filtered_, filter_, Unit(this, kFilterTimeRange)}));
    feedforward_ = new QCheckBox("load feedforward", this);
    feedforward_->setObjectName("Feedforward");
    Tip(kFeedforwardTip, {feedforward_});
    form.addRow(Name("feedforward"), feedforward_);
    connect(derivative_, &QComboBox::activated, this, [this](int index) {
        Report([&](LoopChange& c) { c.derivative = static_cast<DerivativeSource>(index); });
    });
    connect(filtered_, &QCheckBox::clicked, this, [this](bool on) {
        Report([&](LoopChange& c) {
            c.derivativeFilter = on ? std::optional(float(filter_->Value())) : std::nullopt;
        });
    });
    connect(filter_, &NumberField::edited, this,
            [this](double v) { Report([&](LoopChange& c) { c.derivativeFilter = float(v); }); });
    connect(feedforward_, &QCheckBox::clicked, this,
            [this](bool on) { Report([&](LoopChange& c) { c.feedforward = on; }); });
}

void LoopOptionsWindow::CreateSensorRows(QFormLayout& form)
{
    noisy_ = new QCheckBox("on", this);
    noisy_->setObjectName("Noisy");
    sigma_ = Field(this, "NoiseSigma", kNoiseSigmaRange, 0.005, 0.01);
    seed_ = Field(this, "NoiseSeed", kNoiseSeedRange, 1.0, 0.0);
    Tip(kNoiseTip, {noisy_, sigma_, seed_});
    form.addRow(Name("noise"), Row(this, {noisy_, sigma_, Unit(this, kNoiseSigmaRange),
                                          new QLabel("seed", this), seed_}));
    delay_ = new QSpinBox(this);
    delay_->setObjectName("SensorDelay");
    delay_->setRange(int(kSensorDelayRange.lowest), int(kSensorDelayRange.highest));
    delay_->setSuffix(" ticks");
    delay_->setKeyboardTracking(false);
    delaySeconds_ = new QLabel(this);
    delaySeconds_->setObjectName("SensorDelaySeconds");
    Tip(kDelayTip, {delay_});
    form.addRow(Name("sensorDelay"), Row(this, {delay_, delaySeconds_}));
    const auto noise = [this] {
        return SensorNoise{float(sigma_->Value()), static_cast<std::uint64_t>(seed_->Value())};
    };
    connect(noisy_, &QCheckBox::clicked, this, [this, noise](bool on) {
        Report([&](LoopChange& c) { c.noise = on ? std::optional(noise()) : std::nullopt; });
    });
    for (NumberField* field : {sigma_, seed_}) {
        connect(field, &NumberField::edited, this,
                [this, noise] { Report([&](LoopChange& c) { c.noise = noise(); }); });
    }
    connect(delay_, &QSpinBox::valueChanged, this,
            [this](int ticks) { Report([&](LoopChange& c) { c.sensorDelay = ticks; }); });
}

void LoopOptionsWindow::CreateDisturbanceRows(QFormLayout& form)
{
    loadTorque_ = Field(this, "LoadTorque", kLoadTorqueRange, 0.1, 0.0);
    Tip(kLoadTip, {loadTorque_});
    form.addRow(Name("loadTorque"), Row(this, {loadTorque_, Unit(this, kLoadTorqueRange)}));
    connect(loadTorque_, &NumberField::edited, this,
            [this](double v) { Report([&](LoopChange& c) { c.loadTorque = float(v); }); });
    kick_ = Spin(this, "KickSize", 0.001, 1e4, kDefaultKick, 3, "rad/s");
    kickForward_ = new QPushButton("Kick +", this);
    kickForward_->setObjectName("KickForward");
    kickBackward_ = new QPushButton("Kick \u2212", this);
    kickBackward_->setObjectName("KickBackward");
    Tip(kKickTip, {kick_, kickForward_, kickBackward_});
    form.addRow("Kick", Row(this, {kick_, kickForward_, kickBackward_}));
}

LoopOptions LoopOptionsWindow::Options() const
{
    LoopOptions o;
    if (limited_->isChecked()) {
        o.voltageLimit = static_cast<float>(limit_->Value());
    }
    o.antiWindup = static_cast<AntiWindup>(antiWindup_->currentIndex());
    if (trackingSet_->isChecked()) {
        o.backCalculationTime = static_cast<float>(tracking_->Value());
    }
    o.derivative = static_cast<DerivativeSource>(derivative_->currentIndex());
    if (filtered_->isChecked()) {
        o.derivativeFilter = static_cast<float>(filter_->Value());
    }
    o.feedforward = feedforward_->isChecked();
    if (noisy_->isChecked()) {
        o.noise = SensorNoise{static_cast<float>(sigma_->Value()),
                              static_cast<std::uint64_t>(seed_->Value())};
    }
    o.sensorDelay = delay_->value();
    o.loadTorque = static_cast<float>(loadTorque_->Value());
    return o;
}

double LoopOptionsWindow::KickSize() const
{
    return kick_->value();
}

void LoopOptionsWindow::ShowOptions(const LoopOptions& o, double integrationTime)
{
    const QSignalBlocker blocks[] = {QSignalBlocker(delay_)};
    limited_->setChecked(o.voltageLimit.has_value());
    if (o.voltageLimit) {
        limit_->SetValue(*o.voltageLimit);
    }
    antiWindup_->setCurrentIndex(static_cast<int>(o.antiWindup));
    trackingSet_->setChecked(o.backCalculationTime.has_value());
    if (o.backCalculationTime) {
        tracking_->SetValue(*o.backCalculationTime);
    }
    derivative_->setCurrentIndex(static_cast<int>(o.derivative));
    filtered_->setChecked(o.derivativeFilter.has_value());
    if (o.derivativeFilter) {
        filter_->SetValue(*o.derivativeFilter);
    }
    feedforward_->setChecked(o.feedforward);
    noisy_->setChecked(o.noise.has_value());
    if (o.noise) {
        sigma_->SetValue(o.noise->sigma);
        seed_->SetValue(static_cast<double>(o.noise->seed));
    }
    delay_->setValue(o.sensorDelay);
    delaySeconds_->setText(
        QString("= %1 s").arg(TickPrecise(o.sensorDelay, static_cast<float>(integrationTime))));
    loadTorque_->SetValue(o.loadTorque);
    ShowWhatApplies();
}

void LoopOptionsWindow::ShowWhatApplies()
{
    limit_->setEnabled(limited_->isChecked());
    const bool backCalculation = antiWindup_->currentIndex() == int(AntiWindup::BackCalculation);
    trackingSet_->setEnabled(backCalculation);
    tracking_->setEnabled(backCalculation && trackingSet_->isChecked());
    antiWindupNote_->setVisible(!limited_->isChecked());
    filter_->setEnabled(filtered_->isChecked());
    sigma_->setEnabled(noisy_->isChecked());
    seed_->setEnabled(noisy_->isChecked());
}

void LoopOptionsWindow::Report(const std::function<void(LoopChange&)>& set)
{
    Change change;
    change.loop.emplace();
    set(*change.loop);
    ShowWhatApplies();
    live_.Apply(change);
}

}  // namespace pidmodel
