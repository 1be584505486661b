#include "ui/lab/tuninglab.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "activity/livesession.h"
#include "core/change.h"
#include "core/ghost.h"
#include "ui/lab/frequencyview.h"
#include "ui/lab/mappane.h"
#include "ui/lab/polepane.h"
#include "ui/lab/relaypane.h"
#include "ui/lab/tuneview.h"

namespace pidmodel {
namespace {

// How long the locus, the frequency view and the map wait for the setup to
// stop changing, ms: a drag of a scroll bar or a held key computes them once,
// at its end.
constexpr int kBurstDelayMs = 60;

}  // namespace

TuningLab::TuningLab(LiveSession& live, QWidget* parent)
    : ToolWindow(parent), live_(live), simulation_(live.simulation())
{
    setObjectName("TuningLab");
    setWindowTitle("Tuning Lab \u2013 PID Controller Model");
    CreateControls();
    burstEnds_.setSingleShot(true);
    burstEnds_.setInterval(kBurstDelayMs);
    connect(&burstEnds_, &QTimer::timeout, this, &TuningLab::FollowBurst);
    const auto follow = [this] {
        if (isVisible()) {
            Refresh();
        }
    };
    connect(&live_, &LiveSession::changed, this, follow);
    connect(&live_, &LiveSession::restarted, this, follow);
    Refresh();
}

void TuningLab::CreateControls()
{
    // The panes scroll where the window is smaller than they need, and a
    // pane that grows (a longer readout) grows within it, not the window.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("LabScroll");
    scroll->setAccessibleName("Tuning Lab views");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    auto* panes = new QHBoxLayout;
    layout->addLayout(panes, 1);
    poles_ = new PolePane(this);
    connect(poles_, &PolePane::regionChanged, this, [this] {
        shown_.reset();  // the readouts say whether the poles meet it
        Refresh();
    });
    connect(poles_, &PolePane::locusChanged, this, [this] {
        poles_->Show(simulation_, mapPane_->Settings().horizon, PolePane::LocusTiming::Now);
    });
    // A drag on the locus is the user's edit, as a scroll bar's is.
    connect(poles_, &PolePane::parameterDragged, this,
            [this](const Change& change) { live_.Apply(change); });
    panes->addWidget(poles_, 1);
    CreateTabs();
    panes->addWidget(tabs_, 1);
    relay_ = new RelayPane(
        live_, [this] { return mapPane_->Settings(); }, this);
    connect(relay_, &RelayPane::ruleChosen, this,
            [this](const std::array<int, 3>& gains, const QString& rule) {
                Choose(gains, rule + " gains");
            });
    connect(relay_, &RelayPane::pointMeasured, frequency_, &FrequencyView::SetRelayPoint);
    layout->addWidget(relay_);
    resize(1180, 860);
}

void TuningLab::CreateTabs()
{
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("LabViews");
    frequency_ = new FrequencyView(this);
    tabs_->addTab(frequency_, "Frequency response");
    mapPane_ = new MapPane(simulation_, this);
    tabs_->addTab(mapPane_, "Gain map");
    connect(mapPane_, &MapPane::cellChosen, this,
            [this](const std::array<int, 3>& gains) { Choose(gains, "map cell"); });
    tune_ = new TuneView(this);
    tabs_->addTab(tune_, "Tune");
    connect(tabs_, &QTabWidget::currentChanged, this, &TuningLab::ShowTab);
    connect(tune_, &TuneView::searchAsked, this, [this] {
        const MapSettings settings = mapPane_->Settings();
        tune_->Start(simulation_, settings.step, settings.horizon);
        // The setup searched: the live one with the voltage limit the search added.
        Simulation searched = simulation_;
        if (const auto limit = tune_->SearchedVoltageLimit()) {
            ApplyChange(searched, VoltageLimitChange(*limit));
        }
        tunedSetup_ = SetupBesideGains(searched);
    });
    connect(tune_, &TuneView::designChosen, this, [this](const std::array<int, 3>& gains) {
        Choose(gains, "tuned design", tune_->SearchedVoltageLimit());
        emit tunedGoalsApplied(tune_->SearchedGoals());
    });
}

void TuningLab::Choose(const std::array<int, 3>& gains, const QString& what,
                       std::optional<float> voltageLimit)
{
    const MapSettings settings = mapPane_->Settings();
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

void TuningLab::Refresh()
{
    const Setup setup = SetupOf(simulation_);
    if (shown_ && *shown_ == setup) {
        return;
    }
    shown_ = setup;
    relay_->FollowSetup();
    if (tunedSetup_ && *tunedSetup_ != SetupBesideGains(simulation_)) {
        tune_->MarkStale();
    }
    tune_->ShowSetup(simulation_);
    poles_->Show(simulation_, mapPane_->Settings().horizon);
    mapPane_->Cancel();  // a map of an older setup is worth nothing
    // What takes long follows once the setup stops changing: the locus, and
    // of the frequency view and the map the one on screen; the other
    // catches up when shown.
    frequencyOutdated_ = true;
    mapOutdated_ = true;
    burstEnds_.start();
}

void TuningLab::FollowBurst()
{
    poles_->FollowLocus(simulation_);
    ShowTab(tabs_->currentIndex());
}

void TuningLab::SetMotorHidden(bool hidden)
{
    poles_->SetMotorHidden(hidden);
    tune_->SetMotorHidden(hidden);
    tune_->ShowSetup(simulation_);
}

void TuningLab::ShowTab(int index)
{
    if (tabs_->widget(index) == mapPane_ && mapOutdated_) {
        mapOutdated_ = false;
        mapPane_->Start();
    } else if (tabs_->widget(index) == frequency_ && frequencyOutdated_) {
        frequencyOutdated_ = false;
        frequency_->Show(simulation_);
    }
}

void TuningLab::hideEvent(QHideEvent* event)
{
    // A map nobody sees is not worth the cores: the next showing computes it again.
    burstEnds_.stop();
    CancelMap();
    shown_.reset();
    ToolWindow::hideEvent(event);
}

void TuningLab::WaitForMap()
{
    if (burstEnds_.isActive()) {
        burstEnds_.stop();
        FollowBurst();
    }
    frequency_->Wait();
    poles_->Wait();
    mapPane_->Wait();
}

void TuningLab::CancelMap()
{
    mapPane_->Cancel();
}

bool TuningLab::MapRunning() const
{
    const bool due = burstEnds_.isActive() && mapOutdated_ && tabs_->currentWidget() == mapPane_;
    return mapPane_->Running() || due;
}

void TuningLab::RunRelayTest()
{
    relay_->Run();
}

QString TuningLab::RelayText() const
{
    return relay_->Text();
}

QString TuningLab::Readouts() const
{
    return poles_->Readouts();
}

GainMapView& TuningLab::map()
{
    return mapPane_->map();
}

int TuningLab::RuleCount() const
{
    return relay_->RuleCount();
}

QString TuningLab::RuleText(int row, int column) const
{
    return relay_->RuleText(row, column);
}

ZPlane& TuningLab::plane()
{
    return poles_->plane();
}

}  // namespace pidmodel
