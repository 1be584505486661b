/*
 * Puts a settings form under a heat map, computes the map in a background job and decides when a
 * new one is needed. A change of axes, step or horizon goes to Start, which compares the origin of
 * the wanted map with that of the one on screen, then moves the current cell, shows a note or
 * starts the job. The job's result comes back through ShowResult. Two fields carry that decision:
 * computing_ is set at each Start, shown_ only once a result with cells has arrived.
 */
#include "ui/lab/mappane.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/describedview.h"
#include "ui/lab/gainmapview.h"
#include "ui/namedcombobox.h"

namespace pidmodel {
namespace {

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

MapPane::MapPane(const Simulation& simulation, QWidget* parent)
    : QWidget(parent), simulation_(simulation)
{
    auto* layout = new QVBoxLayout(this);
    map_ = new GainMapView(this);
    DescribeView(*map_, "Gain map", [this] { return map_->CursorText(); });
    layout->addWidget(map_, 1);
    CreateSettings();
    connect(map_, &GainMapView::cellChosen, this, &MapPane::cellChosen);
}

void MapPane::CreateSettings()
{
    auto* form = new QFormLayout;
    axes_ = new NamedComboBox(this);
    axes_->setObjectName("MapAxes");
    // The order must be that of MapAxes, because Settings casts the index to it.
    axes_->addItems({"Kp \u00D7 Kd", "Kp \u00D7 Ki", "Ki \u00D7 Kd"});
    metric_ = new NamedComboBox(this);
    metric_->setObjectName("MapMetric");
    for (const MapMetricField& field : MapMetricFields()) {
        // Each figure's tooltip is its glossary entry; the effort has none.
        const QString explained = ExplainedIfKnown(field.shown);
        metric_->addItem(ToQString(field.shown), ToQString(field.key));
        metric_->setItemData(metric_->count() - 1,
                             explained.isEmpty()
                                 ? QString("The voltage's absolute value summed over the response, "
                                           "V\u00B7s.")
                                 : explained,
                             Qt::ToolTipRole);
    }
    step_ = new QDoubleSpinBox(this);
    step_->setObjectName("MapStep");
    step_->setRange(0.01, 10.0);
    step_->setValue(1.0);
    step_->setSuffix(" rad");
    horizon_ = new QDoubleSpinBox(this);
    horizon_->setObjectName("MapHorizon");
    horizon_->setRange(0.5, 120.0);
    horizon_->setValue(10.0);
    horizon_->setSuffix(" s");
    form->addRow("Map over", axes_);
    form->addRow("Coloured by", metric_);
    form->addRow("Step", step_);
    form->addRow("Horizon", horizon_);
    static_cast<QVBoxLayout*>(layout())->addLayout(form);
    // Connected after the items and values are set, so that filling the controls starts no
    // computation.
    connect(axes_, &QComboBox::currentIndexChanged, this, &MapPane::Start);
    // The metric is no part of MapOrigin: a new colouring reuses the cells already computed.
    connect(metric_, &QComboBox::currentIndexChanged, this,
            [this] { map_->SetMap(map_->Cells(), Settings()); });
    connect(step_, &QDoubleSpinBox::valueChanged, this, &MapPane::Start);
    connect(horizon_, &QDoubleSpinBox::valueChanged, this, &MapPane::Start);
}

MapSettings MapPane::Settings() const
{
    MapSettings settings;
    settings.axes = static_cast<MapAxes>(axes_->currentIndex());
    settings.metric = MapMetricFields()[static_cast<std::size_t>(metric_->currentIndex())].key;
    settings.step = step_->value();
    settings.horizon = horizon_->value();
    return settings;
}

void MapPane::Start()
{
    job_.Drop();  // a map still being computed is of the setup before
    computing_ = OriginNow();
    // Going from step 1.0 to 2.0 and back before the job ends lands here: the map for 2.0 was
    // dropped, and the one for 1.0 is still on screen.
    if (computing_ == shown_) {
        map_->SetCurrent(GainsOf(simulation_), map_->Stable());  // the same map: its cell moves
        return;
    }
    const Simulation live = simulation_;
    const MapSettings settings = Settings();
    if (live.State().ControlMode != ControlMode::Feedback) {
        map_->SetMap({}, settings);
        // The view is empty now. If shown_ were kept, a return to feedback with the old setup
        // would count as the same map and nothing would be computed.
        shown_.reset();
        map_->SetNote(
            "No loop in on/off control: the motor switch drives the motor, the gains "
            "do nothing, and there is no map of them.");
        return;
    }
    map_->SetNote({});
    job_.Start([live, settings](const std::atomic<bool>& stop) {
        return MapResult{ComputeMap(live, settings, 0, &stop),
                         StableCells(live, settings.axes, &stop)};
    });
}

void MapPane::ShowResult(MapResult result)
{
    if (result.cells.empty()) {
        return;  // cancelled
    }
    // Start drops the running job before it replaces computing_, so computing_ still describes the
    // result that arrives here.
    shown_ = computing_;
    map_->SetCurrent(GainsOf(simulation_), std::move(result.stable));
    map_->SetMap(std::move(result.cells), Settings());
}

MapPane::MapOrigin MapPane::OriginNow() const
{
    const MapSettings settings = Settings();
    Setup setup = SetupOf(simulation_);
    // With Kp and Kd as axes, moving Kp from 10 to 12 leaves the origin equal, while a change of
    // Ki makes a different one.
    for (const Gain gain : AxisGains(settings.axes)) {
        setup.gains[static_cast<std::size_t>(gain)] = 0.0f;  // each cell sets its own
    }
    return {setup, settings.axes, settings.step, settings.horizon};
}

void MapPane::Cancel()
{
    job_.Stop();
}

void MapPane::Wait()
{
    job_.Wait();
}

// job_ is declared last and so destroyed first, while the fields its callback uses still exist.
MapPane::~MapPane() = default;

}  // namespace pidmodel
