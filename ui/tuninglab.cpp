#include "ui/tuninglab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/ghost.h"
#include "display/glossary.h"
#include "display/livesession.h"
#include "ui/frequencyview.h"
#include "ui/gainmapview.h"
#include "ui/tuneview.h"
#include "ui/zplane.h"

namespace pidmodel {
namespace {

// How long the frequency view waits for the setup to stop changing, ms: a
// drag of a scroll bar recomputes it once, at its end.
constexpr int kFrequencyDelayMs = 60;

// The setup without its gains: the plant the relay measures.
Change PlantSetup(const Simulation& simulation)
{
    Change setup = SetupChange(simulation);
    setup.gains = {};
    return setup;
}

// The current whole gains of `simulation`.
std::array<int, 3> GainsOf(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    return {static_cast<int>(s.ProportionalGain), static_cast<int>(s.IntegralGain),
            static_cast<int>(s.DerivativeGain)};
}

}  // namespace

TuningLab::TuningLab(LiveSession& live, QWidget* parent)
    : ToolWindow(parent), live_(live), simulation_(live.simulation())
{
    setObjectName("TuningLab");
    setWindowTitle("Tuning Lab \u2013 PID Controller Model");
    CreateControls();
    frequencyDue_.setSingleShot(true);
    frequencyDue_.setInterval(kFrequencyDelayMs);
    connect(&frequencyDue_, &QTimer::timeout, this, [this] { frequency_->Show(simulation_); });
    connect(&watcher_, &QFutureWatcher<MapResult>::finished, this, [this] {
        if (mapStale_) {
            StartMap();  // the setup changed while it ran: again, for the new one
            return;
        }
        MapResult result = watcher_.result();
        if (result.cells.empty()) {
            return;  // cancelled
        }
        map_->SetCurrent(GainsOf(simulation_), std::move(result.stable));
        map_->SetMap(std::move(result.cells), Settings());
    });
    connect(map_, &GainMapView::cellChosen, this,
            [this](const std::array<int, 3>& gains) { Choose(gains, "map cell"); });
    const auto follow = [this] {
        if (isVisible()) {
            Refresh();
        }
    };
    connect(&live_, &LiveSession::changed, this, follow);
    connect(&live_, &LiveSession::restarted, this, follow);
    connect(&live_, &LiveSession::ticked, this, [this](const TickRecord& record) {
        if (record.relay && record.relay->cycle && simulation_.Relay()) {
            ShowLiveRelay(record.relay->cycle->amplitude, record.relay->cycle->period,
                          simulation_.Relay()->amplitude);
        }
    });
    Refresh();
}

void TuningLab::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;
    layout->addLayout(panes, 1);
    panes->addLayout(CreatePlanePane(), 1);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("LabViews");
    frequency_ = new FrequencyView(this);
    tabs_->addTab(frequency_, "Frequency response");
    mapPane_ = CreateMapPane();
    tabs_->addTab(mapPane_, "Gain map");
    tune_ = new TuneView(this);
    tabs_->addTab(tune_, "Tune");
    connect(tabs_, &QTabWidget::currentChanged, this, &TuningLab::ShowTab);
    connect(tune_, &TuneView::searchAsked, this, [this] {
        const MapSettings settings = Settings();
        tune_->Start(simulation_, settings.step, settings.horizon);
        // The setup searched: the live one with the voltage limit the search added.
        Simulation searched = simulation_;
        if (const auto limit = tune_->SearchedVoltageLimit()) {
            ApplyChange(searched, VoltageLimitChange(*limit));
        }
        tunedSetup_ = SetupChange(searched);
        tunedSetup_->gains = {};
    });
    connect(tune_, &TuneView::designChosen, this, [this](const std::array<int, 3>& gains) {
        Choose(gains, "tuned design", tune_->SearchedVoltageLimit());
    });
    panes->addWidget(tabs_, 1);
    CreateRelayPane(*layout);
    resize(1180, 860);
}

QLayout* TuningLab::CreatePlanePane()
{
    auto* left = new QVBoxLayout;
    auto* controls = new QHBoxLayout;
    zoom_ = new QCheckBox("Zoom near z = 1", this);
    zoom_->setObjectName("ZPlaneZoom");
    zoom_->setToolTip(
        QString("Shows Re z from %1 to %2, where the slow poles of a usual tuning sit")
            .arg(ZPlaneChart::kZoomLeft)
            .arg(ZPlaneChart::kZoomRight));
    connect(zoom_, &QCheckBox::toggled, this, [this](bool on) { plane_->SetZoomed(on); });
    controls->addWidget(zoom_);
    shade_ = new QCheckBox("Shade \u03B6 \u2265", this);
    shade_->setObjectName("ShadeAllowedRegion");
    shade_->setToolTip(
        "Shades where every pole must lie for a response with at least this damping ratio "
        "that settles within this time: |z| \u2264 e^(\u2212\u03C3\u0394t) with "
        "\u03C3 = 4/Ts, inside the line of the least \u03B6");
    damping_ = new QDoubleSpinBox(this);
    damping_->setObjectName("SpecDamping");
    damping_->setRange(0.0, 0.99);
    damping_->setSingleStep(0.05);
    damping_->setValue(0.5);
    settling_ = new QDoubleSpinBox(this);
    settling_->setObjectName("SpecSettling");
    settling_->setRange(0.1, 100.0);
    settling_->setValue(2.0);
    settling_->setPrefix("settling \u2264 ");
    settling_->setSuffix(" s");
    controls->addWidget(shade_);
    controls->addWidget(damping_);
    controls->addWidget(settling_);
    controls->addStretch(1);
    for (auto* spin : {damping_, settling_}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, &TuningLab::ShowAllowedRegion);
    }
    connect(shade_, &QCheckBox::toggled, this, &TuningLab::ShowAllowedRegion);
    left->addLayout(controls);
    plane_ = new ZPlane(this);
    left->addWidget(plane_, 1);
    readouts_ = new QLabel(this);
    readouts_->setObjectName("PoleReadouts");
    readouts_->setWordWrap(true);
    readouts_->setToolTip(
        Explained({"z-plane", "damping ratio", "natural frequency", "overshoot", "settling time"}));
    left->addWidget(readouts_);
    return left;
}

void TuningLab::ShowAllowedRegion()
{
    plane_->SetAllowedRegion(shade_->isChecked()
                                 ? std::optional(PoleRegion{damping_->value(), settling_->value()})
                                 : std::nullopt);
    shown_.reset();  // the readouts say whether the poles meet it
    Refresh();
}

QWidget* TuningLab::CreateMapPane()
{
    auto* pane = new QWidget(this);
    auto* right = new QVBoxLayout(pane);
    map_ = new GainMapView(pane);
    right->addWidget(map_, 1);
    auto* form = new QFormLayout;
    axes_ = new QComboBox(pane);
    axes_->setObjectName("MapAxes");
    axes_->addItems({"Kp \u00D7 Kd", "Kp \u00D7 Ki", "Ki \u00D7 Kd"});
    metric_ = new QComboBox(pane);
    metric_->setObjectName("MapMetric");
    metric_->addItems({"settling time", "overshoot", "IAE", "ITAE", "effort \u222B|V| dt",
                       "sensitivity peak Ms", "phase margin"});
    for (const int i : {0, 1, 2, 3, 5, 6}) {
        metric_->setItemData(i, Explained({metric_->itemText(i).toStdString()}), Qt::ToolTipRole);
    }
    metric_->setItemData(4, "The voltage's absolute value summed over the response, V\u00B7s.",
                         Qt::ToolTipRole);
    step_ = new QDoubleSpinBox(pane);
    step_->setObjectName("MapStep");
    step_->setRange(0.01, 10.0);
    step_->setValue(1.0);
    step_->setSuffix(" rad");
    horizon_ = new QDoubleSpinBox(pane);
    horizon_->setObjectName("MapHorizon");
    horizon_->setRange(0.5, 120.0);
    horizon_->setValue(10.0);
    horizon_->setSuffix(" s");
    form->addRow("Map over", axes_);
    form->addRow("Coloured by", metric_);
    form->addRow("Step", step_);
    form->addRow("Horizon", horizon_);
    right->addLayout(form);
    connect(axes_, &QComboBox::currentIndexChanged, this, &TuningLab::StartMap);
    connect(metric_, &QComboBox::currentIndexChanged, this,
            [this] { map_->SetMap(map_->Cells(), Settings()); });
    connect(step_, &QDoubleSpinBox::valueChanged, this, &TuningLab::StartMap);
    connect(horizon_, &QDoubleSpinBox::valueChanged, this, &TuningLab::StartMap);
    return pane;
}

void TuningLab::CreateRelayPane(QLayout& layout)
{
    auto* bar = new QHBoxLayout;
    auto* run = new QPushButton("Relay test", this);
    run->setObjectName("RelayTest");
    run->setToolTip(
        "The loop closed by a relay of \u00B1d around the holding voltage: its cycle of "
        "amplitude a measures the plant's point of gain 4d/(\u03C0a) at the phase "
        "\u2212180\u00B0 + arcsin(\u03B5/a); at \u2212180\u00B0 that gain is Ku, and the "
        "cycle's period Tu. It starts from rest at the setpoint. Rules are proposed only from a "
        "cycle that repeats and whose Ku lies within 15 % of the poles' at the setpoint.");
    connect(run, &QPushButton::clicked, this, &TuningLab::RunRelayTest);
    bar->addWidget(run, 0, Qt::AlignTop);
    auto* onArm = new QPushButton("Show on the arm", this);
    onArm->setObjectName("ShowRelayOnArm");
    onArm->setCheckable(true);
    onArm->setToolTip(
        "Plays the relay experiment live on the main window, with the "
        "switchings, the amplitude and the period marked on the trend");
    connect(onArm, &QPushButton::toggled, this, [this, onArm](bool on) {
        onArm->setText(on ? "Stop on the arm" : "Show on the arm");
        liveRelay_->setVisible(on);
        liveRelay_->setText("On the arm: waiting for the first whole cycle\u2026");
        live_.SetRelay(on ? std::optional(RelayControl{simulation_.State().DcVoltage, 0.0f})
                          : std::nullopt);
    });
    bar->addWidget(onArm, 0, Qt::AlignTop);
    relayText_ = new QLabel("Run the relay test to estimate the ultimate gain and period.", this);
    relayText_->setObjectName("RelayResult");
    relayText_->setWordWrap(true);
    relayText_->setToolTip(Explained({"ultimate gain", "ultimate period"}));
    bar->addWidget(relayText_, 1);
    static_cast<QVBoxLayout&>(layout).addLayout(bar);
    liveRelay_ = new QLabel(this);
    liveRelay_->setObjectName("LiveRelay");
    liveRelay_->setWordWrap(true);
    liveRelay_->hide();
    static_cast<QVBoxLayout&>(layout).addWidget(liveRelay_);
    rules_ = new QTableWidget(0, 7, this);
    rules_->setObjectName("TuningRules");
    rules_->setHorizontalHeaderLabels({"Rule", "Kp, Ki, Kd", "Scroll bars",
                                       "Predicted: overshoot, settling", "With the exact gains",
                                       "Ms, phase margin", ""});
    rules_->horizontalHeaderItem(5)->setToolTip(Explained({"sensitivity peak Ms", "phase margin"}));
    rules_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    rules_->verticalHeader()->hide();
    rules_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    static_cast<QVBoxLayout&>(layout).addWidget(rules_);
}

namespace {

QString Figure(double value, const char* unit)
{
    return QString("%1 %2").arg(value, 0, 'g', 4).arg(unit);
}

// Degrees to a tenth, with a true minus sign.
QString Degrees(double value)
{
    return QString::number(value, 'f', 1).replace('-', QChar(0x2212)) + "\u00B0";
}

// What the relay measured, and what it earns the name of.
QString RelayDescription(const RelayResult& relay)
{
    const PolesUltimate& poles = relay.poles;
    QString text = QString("Relay of \u00B1%1 V").arg(relay.relayAmplitude, 0, 'g', 4);
    if (relay.receivedAmplitude < relay.relayAmplitude) {
        text += QString(" (the voltage limit lets the plant receive \u00B1%1 V, the d used below)")
                    .arg(relay.receivedAmplitude, 0, 'g', 4);
    }
    if (relay.amplitude && relay.period && relay.phase && relay.pointGain) {
        text += QString(
                    ": a cycle of amplitude a = %1 and period %2%3, the point of the plant's "
                    "response at phase %4 with gain 4d/(\u03C0a) = %5.")
                    .arg(Figure(*relay.amplitude, "rad"), Figure(*relay.period, "s"),
                         relay.regular ? QString() : QString(" (the cycle did not repeat)"),
                         Degrees(*relay.phase), Figure(*relay.pointGain, "V/rad"));
    } else {
        text += ": no cycle to measure.";
    }
    if (relay.ultimateGain) {
        text += QString(" That point lies at \u2212180\u00B0, so Ku = %1 and Tu = %2.")
                    .arg(Figure(*relay.ultimateGain, "V/rad"), Figure(*relay.period, "s"));
    }
    text +=
        poles.gain
            ? QString(
                  " At the setpoint, the poles give Ku = %1 V/rad%2 (the upper critical gain, "
                  "where the loop stops being stable as Kp grows)%3.")
                  .arg(*poles.gain, 0, 'g', 4)
                  .arg(poles.period ? QString(", Tu = %1 s").arg(*poles.period, 0, 'g', 4)
                                    : QString())
                  .arg(relay.polesDifference ? QString("; the relay's point lies %1 % from it")
                                                   .arg(100.0 * *relay.polesDifference, 0, 'f', 1)
                                             : QString())
            : QString(
                  " At the setpoint, no Kp up to 1e6 brings the poles to the unit circle: "
                  "the loop has no ultimate gain, and the relay proposes no rule.");
    if (!relay.note.empty()) {
        text += " Note: " + QString::fromStdString(relay.note) + ".";
    }
    return text;
}

// A predicted step's overshoot and settling, or what stops them.
QString Prediction(const MapCell& cell)
{
    if (cell.outcome == CellOutcome::Fault) {
        return "fault";
    }
    const auto& m = cell.metrics;
    const QString overshoot =
        m && m->overshoot ? QString("%1 %").arg(*m->overshoot, 0, 'f', 1) : QString("\u2014");
    const QString settling = m && m->settlingTime ? QString("%1 s").arg(*m->settlingTime, 0, 'f', 2)
                                                  : QString("not settled");
    return overshoot + ", " + settling;
}

// Ms and the phase margin of a rule's rounded gains, or why there are none.
QString RobustnessText(const Robustness& r)
{
    if (!r.sensitivityPeak) {
        return "unstable";
    }
    return QString("%1, %2")
        .arg(*r.sensitivityPeak, 0, 'f', 2)
        .arg(r.phaseMargin ? QString("%1\u00B0").arg(*r.phaseMargin, 0, 'f', 1)
                           : QString("\u2014"));
}

}  // namespace

void TuningLab::MarkRelayStale()
{
    relayText_->setText(relayText_->text() +
                        " The setup has changed since: run the relay test again to follow it.");
    for (int row = 0; row < rules_->rowCount(); ++row) {
        if (QWidget* apply = rules_->cellWidget(row, 6)) {
            apply->setEnabled(false);
        }
    }
}

void TuningLab::RunRelayTest()
{
    const RelayResult relay = RunRelay(simulation_, {});
    relayText_->setText(RelayDescription(relay));
    relayPlant_ = PlantSetup(simulation_);
    frequency_->SetRelayPoint(relay.pointGain && relay.phase
                                  ? std::optional(std::polar(1.0 / *relay.pointGain,
                                                             *relay.phase * std::numbers::pi / 180))
                                  : std::nullopt);
    rules_->setRowCount(0);
    if (!relay.ProposesRules()) {
        return;  // no rule from a cycle that is not the loop's own, or not at −180°
    }
    const std::vector<TuningRow> rows =
        TuningRules(simulation_, *relay.ultimateGain, *relay.period, Settings());
    rules_->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const TuningRow& row = rows[i];
        const auto cell = [&](int column, const QString& text) {
            rules_->setItem(i, column, new QTableWidgetItem(text));
        };
        cell(0, QString::fromStdString(row.rule));
        cell(1, QString("%1, %2, %3")
                    .arg(row.kp, 0, 'g', 4)
                    .arg(row.ki, 0, 'g', 4)
                    .arg(row.kd, 0, 'g', 4));
        cell(2, QString("%1, %2, %3%4%5")
                    .arg(row.rounded[0])
                    .arg(row.rounded[1])
                    .arg(row.rounded[2])
                    .arg(row.clipped ? " (clipped at 50)" : "")
                    .arg(row.termsChanged ? " (rounding changes its terms)" : ""));
        cell(3, Prediction(row.predicted));
        cell(4, Prediction(row.exactPredicted));
        cell(5, RobustnessText(row.predicted.robustness) +
                    (row.Fragile() ? QString(" (fragile: Ms above 2)") : QString()));
        if (!row.caveat.empty()) {
            rules_->item(i, 3)->setText(rules_->item(i, 3)->text() + " (the name cannot hold)");
            rules_->item(i, 3)->setToolTip(QString::fromStdString(row.caveat));
        }
        if (row.termsChanged) {
            rules_->item(i, 2)->setToolTip(
                "Rounding to whole gains drops or adds a term: the scroll bars' controller "
                "is another kind than the rule's.");
        }
        // A design the linear loop calls unstable or fragile says so on its button.
        auto* apply = new QPushButton(row.Unstable()  ? "Apply (unstable)"
                                      : row.Fragile() ? "Apply (fragile)"
                                                      : "Apply",
                                      rules_);
        apply->setObjectName(QString("ApplyRule%1").arg(i));
        const std::array<int, 3> gains = row.rounded;
        const QString rule = QString::fromStdString(row.rule);
        connect(apply, &QPushButton::clicked, this,
                [this, gains, rule] { Choose(gains, rule + " gains"); });
        rules_->setCellWidget(i, 6, apply);
    }
}

void TuningLab::Choose(const std::array<int, 3>& gains, const QString& what,
                       std::optional<float> voltageLimit)
{
    const MapSettings settings = Settings();
    // The voltage limit the design was found with, where the setup has none.
    const Change limit = voltageLimit && !simulation_.Options().voltageLimit
                             ? VoltageLimitChange(*voltageLimit)
                             : Change{};
    Simulation limited = simulation_;
    ApplyChange(limited, limit);
    Ghost ghost;
    const double setpoint = simulation_.State().Setpoint;
    ghost.trace = ExperimentTrace(
        ExperimentAngles(limited, {double(gains[0]), double(gains[1]), double(gains[2])}, settings),
        simulation_.State().IntegrationTime, setpoint - settings.step, setpoint);
    ghost.label = QString("Predicted for the %1 Kp %2 Ki %3 Kd %4 (a %5 rad step)")
                      .arg(what)
                      .arg(gains[0])
                      .arg(gains[1])
                      .arg(gains[2])
                      .arg(settings.step, 0, 'g', 3)
                      .toStdString();
    ghost.kind = GhostKind::Predicted;
    live_.AddGhost(std::move(ghost));
    // As if the user moved the scroll bars: they move, and the trend marks it.
    Change change = limit;
    const ModelState& s = simulation_.State();
    const float now[] = {s.ProportionalGain, s.IntegralGain, s.DerivativeGain};
    for (int i = 0; i < 3; ++i) {
        if (now[i] != float(gains[i])) {
            change.gains[i] = gains[i];
        }
    }
    live_.Apply(change);
}

void TuningLab::ShowLiveRelay(double amplitude, double period, double relayAmplitude)
{
    liveRelay_->setText(QString("On the arm: a = %1 rad, Tu = %2 s, so Ku = 4\u00B7d / "
                                "(\u03C0\u00B7a) = 4\u00B7%3 / (\u03C0\u00B7%1) = %4 V/rad.")
                            .arg(amplitude, 0, 'g', 4)
                            .arg(period, 0, 'g', 4)
                            .arg(relayAmplitude, 0, 'g', 4)
                            .arg(4 * relayAmplitude / (std::numbers::pi * amplitude), 0, 'g', 4));
}

QString TuningLab::RelayText() const
{
    return relayText_->text();
}

MapSettings TuningLab::Settings() const
{
    MapSettings settings;
    settings.axes = static_cast<MapAxes>(axes_->currentIndex());
    settings.metric = static_cast<MapMetric>(metric_->currentIndex());
    settings.step = step_->value();
    settings.horizon = horizon_->value();
    return settings;
}

namespace {

// What the dominant pole (or pair) says on its own.
QString DominantText(const Pole& dominant)
{
    if (dominant.z.imag() == 0.0) {
        return dominant.z.real() < 0.0
                   ? QString(
                         " The dominant pole is real and negative (z = %1): that mode flips "
                         "sign at every tick.")
                         .arg(dominant.z.real(), 0, 'f', 4)
                   : QString(" The dominant pole is real (z = %1): that mode does not oscillate.")
                         .arg(dominant.z.real(), 0, 'f', 4);
    }
    const double zeta = dominant.damping;
    if (zeta <= 0.0) {
        return QString(
                   " The dominant pair is complex and growing (damping ratio %1, natural "
                   "frequency %2 rad/s): the arm swings ever wider.")
            .arg(zeta, 0, 'f', 3)
            .arg(dominant.naturalFrequency, 0, 'f', 3);
    }
    return QString(
               " Dominant pair: damping ratio %1, natural frequency %2 rad/s; a lone pair so "
               "damped would overshoot %3 %.")
        .arg(zeta, 0, 'f', 3)
        .arg(dominant.naturalFrequency, 0, 'f', 3)
        .arg(PairOvershoot(std::min(zeta, 1.0 - 1e-12)), 0, 'f', 1);
}

// What the linear loop's own step response predicts, every pole and zero in it.
QString PredictionText(const Simulation& simulation, std::uint64_t ticks)
{
    const auto m = PredictStep(simulation, ticks);
    if (!m) {
        return {};
    }
    QString text = " The linear loop's own step response (with its zeros) predicts";
    text += m->overshoot ? QString(" an overshoot of %1 %").arg(*m->overshoot, 0, 'f', 1)
                         : QString(" no overshoot figure");
    text += m->settlingTime
                ? QString(" and a settling time of %1 s.").arg(*m->settlingTime, 0, 'f', 2)
                : QString(", not settled within the horizon.");
    return text;
}

}  // namespace

void TuningLab::Refresh()
{
    const Change setup = SetupChange(simulation_);
    if (shown_ && *shown_ == setup) {
        return;
    }
    shown_ = setup;
    if (relayPlant_ && *relayPlant_ != PlantSetup(simulation_)) {
        relayPlant_.reset();  // the plant changed: the relay's point is not of this one
        frequency_->SetRelayPoint(std::nullopt);
        MarkRelayStale();
    }
    // Only the tab on screen computes; the others catch up when shown.
    if (tabs_->currentWidget() == frequency_) {
        frequencyDue_.start();
    } else {
        frequencyOutdated_ = true;
    }
    if (tunedSetup_ && *tunedSetup_ != SetupBesideGains()) {
        tune_->MarkStale();
    }
    tune_->ShowSetup(simulation_);
    const auto poles = LoopPoles(simulation_);
    plane_->SetPoles(poles.value_or(std::vector<Pole>{}), KpLocus(simulation_),
                     simulation_.State().IntegrationTime);
    readouts_->setText(PoleText(poles));
    if (tabs_->currentWidget() == mapPane_) {
        StartMap();
    } else {
        CancelMap();  // a map of an older setup is worth nothing
        mapOutdated_ = true;
    }
}

void TuningLab::ShowTab(int index)
{
    if (tabs_->widget(index) == mapPane_ && mapOutdated_) {
        mapOutdated_ = false;
        StartMap();
    } else if (tabs_->widget(index) == frequency_ && frequencyOutdated_) {
        frequencyOutdated_ = false;
        frequency_->Show(simulation_);
    }
}

Change TuningLab::SetupBesideGains() const
{
    Change setup = SetupChange(simulation_);
    setup.gains = {};
    return setup;
}

QString TuningLab::PoleText(const std::optional<std::vector<Pole>>& poles) const
{
    if (!poles || poles->empty()) {
        return QString(
                   "No poles: the setup has none, because %1. The linear view cannot judge "
                   "it; the map shows what the model does.")
            .arg(QString::fromStdString(
                PolesMissingReason(simulation_).value_or("it has no state")));
    }
    const Pole& dominant = poles->front();
    const Stability stability = StabilityOf(*poles);
    QString text =
        stability == Stability::Stable
            ? QString("Stable: the largest |z| is %1, %2 inside the unit circle.")
                  .arg(dominant.magnitude, 0, 'f', 4)
                  .arg(1.0 - dominant.magnitude, 0, 'f', 4)
        : stability == Stability::Marginal
            ? QString(
                  "Marginal: the largest |z| is 1, on the unit circle: that mode neither decays "
                  "nor grows (at z = 1 the arm holds no position of its own).")
            : QString("Unstable: the largest |z| is %1, outside the unit circle.")
                  .arg(dominant.magnitude, 0, 'f', 4);
    text += DominantText(dominant);
    if (const auto& region = plane_->chart().allowed) {
        const double dt = simulation_.State().IntegrationTime;
        const auto outside = std::count_if(poles->begin(), poles->end(), [&](const Pole& pole) {
            return !region->Allows(pole.z, dt);
        });
        text += outside == 0 ? QString(" Every pole lies in the shaded region.")
                             : QString(" %1 pole(s) lie outside the shaded region.").arg(outside);
    }
    text += PredictionText(simulation_, HorizonTicks(simulation_, Settings().horizon));
    text += " The linear view leaves out the sensor noise and the voltage limit.";
    if (const auto cut = HorizonBeyondBudget(simulation_, Settings().horizon)) {
        text += " The map is cut short: " + QString::fromStdString(*cut) + ".";
    }
    return text;
}

void TuningLab::StartMap()
{
    if (watcher_.isRunning()) {
        mapStale_ = true;  // finished() starts it again
        cancel_->store(true);
        return;
    }
    mapStale_ = false;
    const Simulation live = simulation_;
    const MapSettings settings = Settings();
    if (live.State().ControlMode != ControlMode::Feedback) {
        map_->SetMap({}, settings);
        map_->SetNote(
            "No loop in on/off control: the motor switch drives the motor, the gains "
            "do nothing, and there is no map of them.");
        return;
    }
    map_->SetNote({});
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    watcher_.setFuture(QtConcurrent::run([live, settings, cancel = cancel_] {
        return MapResult{ComputeMap(live, settings, 0, cancel.get()),
                         StableCells(live, settings.axes, cancel.get())};
    }));
}

void TuningLab::CancelMap()
{
    mapStale_ = false;
    cancel_->store(true);
}

void TuningLab::hideEvent(QHideEvent* event)
{
    // A map nobody sees is not worth the cores: the next showing computes it again.
    CancelMap();
    shown_.reset();
    QWidget::hideEvent(event);
}

TuningLab::~TuningLab()
{
    CancelMap();
    watcher_.waitForFinished();
}

QString TuningLab::Readouts() const
{
    return readouts_->text();
}

void TuningLab::WaitForMap()
{
    if (frequencyDue_.isActive()) {
        frequencyDue_.stop();
        frequency_->Show(simulation_);
    }
    while (watcher_.isRunning() || mapStale_) {
        watcher_.waitForFinished();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

}  // namespace pidmodel
