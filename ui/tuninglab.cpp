/*
 * Ties the pole chart, frequency response, gain map, tuning search and relay readings to one live
 * simulation. When the session reports a change, the window, if visible, takes a snapshot of the
 * setup and does nothing if it equals the last one shown. Otherwise it redraws the poles and their
 * text at once, while the frequency view and the map are computed only if their tab is in front
 * and are marked outdated if not. Gains picked on the map or from a search are first added as a
 * predicted ghost run, then applied to the session, so the prediction starts from the state before
 * the change.
 */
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

// The current whole gains of `simulation`.
std::array<int, 3> GainsOf(const Simulation& simulation)
{
    std::array<int, 3> gains{};
    for (std::size_t i = 0; i < gains.size(); ++i) {
        // The window's gains are whole, 0 to 50.
        gains[i] = static_cast<int>(simulation.State().*kGainFields[i].field);
    }
    return gains;
}

}  // namespace

// Builds the widgets first, because the connections below need the map view to exist, and ends
// with one direct Refresh that skips the visibility test, so the views have content before the
// first signal arrives.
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
        // Checked before the result is read, so a map computed for an older setup never reaches
        // the view.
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
    // Shared by both session signals. While the window is hidden a change costs nothing here.
    const auto follow = [this] {
        if (isVisible()) {
            Refresh();
        }
    };
    connect(&live_, &LiveSession::changed, this, follow);
    connect(&live_, &LiveSession::restarted, this, follow);
    // Unlike the setup signals, this one is handled while the window is hidden too. A tick may
    // carry no relay record, or a record with no cycle yet, and the relay may be gone from the
    // simulation, so all three are tested before anything is dereferenced.
    connect(&live_, &LiveSession::ticked, this, [this](const TickResult& record) {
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
    // Connected after the tabs are added: a QTabWidget emits currentChanged when its first tab
    // goes in, and ShowTab would then run with the panes half built.
    connect(tabs_, &QTabWidget::currentChanged, this, &TuningLab::ShowTab);
    connect(tune_, &TuneView::searchAsked, this, [this] {
        const MapSettings settings = Settings();
        tune_->Start(simulation_, settings.step, settings.horizon);
        // The setup searched: the live one with the voltage limit the search added.
        Simulation searched = simulation_;
        // Works on a copy, so the live simulation keeps its own options until a design is chosen.
        if (const auto limit = tune_->SearchedVoltageLimit()) {
            ApplyChange(searched, VoltageLimitChange(*limit));
        }
        // Kept without the gains, because choosing a design changes these and must not make the
        // search look outdated. Refresh compares it with the live setup to decide when to mark the
        // results stale.
        tunedSetup_ = SetupBesideGains(searched);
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
    // The lambda reads plane_ when the box is toggled, not when it is connected, so it may be set
    // up before the chart is created further down.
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
    // Connected only after the starting values are set. An earlier connection would run
    // ShowAllowedRegion from setValue, while plane_ and the tabs do not exist yet.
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

// Passes the limits on while the box is ticked and clears the region otherwise. Since it forgets
// the setup last shown, Refresh runs in full, which also starts the map again if its tab is in
// front.
void TuningLab::ShowAllowedRegion()
{
    plane_->SetAllowedRegion(shade_->isChecked()
                                 ? std::optional(PoleRegion{damping_->value(), settling_->value()})
                                 : std::nullopt);
    shown_.reset();  // the readouts say whether the poles meet it
    Refresh();
}

// Predicts the response to the chosen gains, keeps it as a ghost, then applies the gains to the
// session. The order matters: the prediction copies the simulation, and the set of changed gains
// is worked out, before Apply alters the live state.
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
    // The trace runs from one step below the present setpoint up to it: with a setpoint of 1.0 and
    // a step of 0.25 it goes from 0.75 to 1.0, which lets it be compared with the live angle.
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
        // Only gains that differ are put in the change. With 10, 5, 2 live and 10, 8, 2 chosen,
        // just the second is set. Whole gains this small are exact as floats, so the plain
        // comparison is reliable.
        if (now[i] != float(gains[i])) {
            change.gains[i] = gains[i];
        }
    }
    live_.Apply(change);
}

namespace {

// What the dominant pole (or pair) says on its own.
QString DominantText(const Pole& dominant)
{
    // A real pole has no partner to swing with, so damping ratio and frequency are left out. Its
    // mode goes as z to the power n: at z = -0.5 that gives 1, -0.5, 0.25, a change of sign at
    // each tick.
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
    // The ratio is held just under 1 because the usual overshoot formula divides by the square
    // root of 1 - ζ², which is zero at ζ = 1.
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
    // Without a prediction the text is empty, so the caller can append it unconditionally.
    // Overshoot and settling time can each be missing on their own, and the two halves still join
    // into one sentence.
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

// Brings every view in line with the live setup. Calling it often is cheap, since an unchanged
// setup returns at once; code that needs a redraw for another reason must reset shown_ first.
void TuningLab::Refresh()
{
    const Setup setup = SetupOf(simulation_);
    if (shown_ && *shown_ == setup) {
        return;
    }
    shown_ = setup;
    // Compared without the gains, so a relay point survives a change of gains but not one of the
    // plant.
    if (relayPlant_ && *relayPlant_ != SetupBesideGains(simulation_)) {
        relayPlant_.reset();  // the plant changed: the relay's point is not of this one
        frequency_->SetRelayPoint(std::nullopt);
        MarkRelayStale();
    }
    // Only the tab on screen computes; the others catch up when shown.
    if (tabs_->currentWidget() == frequency_) {
        // Starting a running QTimer begins its wait again, so changes 10 ms apart give one
        // computation, 60 ms after the last of them.
        frequencyDue_.start();
    } else {
        frequencyOutdated_ = true;
    }
    if (tunedSetup_ && *tunedSetup_ != SetupBesideGains(simulation_)) {
        tune_->MarkStale();
    }
    tune_->ShowSetup(simulation_);
    const auto poles = LoopPoles(simulation_);
    // A setup without poles passes an empty list, which takes the previous setup's poles off the
    // chart.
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

// Catches up on work Refresh put off while the tab was in the background. The flag is cleared
// before the work starts, so going back and forth between tabs without a change of setup computes
// nothing again.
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

QString TuningLab::PoleText(const std::optional<std::vector<Pole>>& poles) const
{
    // Tested before front() is used below, which needs at least one pole. The fallback reason
    // serves when no other is given.
    if (!poles || poles->empty()) {
        return QString(
                   "No poles: the setup has none, because %1. The linear view cannot judge "
                   "it; the map shows what the model does.")
            .arg(QString::fromStdString(
                PolesMissingReason(simulation_).value_or("it has no state")));
    }
    // Relies on the poles being ordered with the largest |z| first, since this magnitude is
    // reported as the largest. A value of 0.98 reads as 0.0200 inside the unit circle.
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
        // The time step is needed because the settling limit is a radius in z: settling within 2 s
        // means σ = 4/2 = 2, and at a step of 0.04 s the poles must keep |z| ≤ e^(-0.08), about
        // 0.923.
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

void TuningLab::hideEvent(QHideEvent* event)
{
    // A map nobody sees is not worth the cores: the next showing computes it again.
    CancelMap();
    // Without this the next Refresh would find the setup unchanged and return early, leaving the
    // cancelled map uncomputed.
    shown_.reset();
    QWidget::hideEvent(event);
}

// Cancelling only asks the computation to stop, and a QFutureWatcher does not wait for its future
// when destroyed. The explicit wait keeps the work from outliving the window.
TuningLab::~TuningLab()
{
    CancelMap();
    watcher_.waitForFinished();
}

QString TuningLab::Readouts() const
{
    return readouts_->text();
}

}  // namespace pidmodel
