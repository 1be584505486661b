// The Tuning Lab's gain map: its pane, and the map computed in the
// background, cancelled and started again as the setup changes.
#include "ui/tuninglab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "display/glossary.h"
#include "display/livesession.h"
#include "display/qtext.h"
#include "ui/frequencyview.h"
#include "ui/gainmapview.h"

namespace pidmodel {

QWidget* TuningLab::CreateMapPane()
{
    auto* pane = new QWidget(this);
    auto* right = new QVBoxLayout(pane);
    map_ = new GainMapView(pane);
    right->addWidget(map_, 1);
    auto* form = new QFormLayout;
    axes_ = new QComboBox(pane);
    axes_->setObjectName("MapAxes");
    // Settings casts the chosen index straight to MapAxes, so the order of these entries must stay
    // that of its enumerators.
    axes_->addItems({"Kp \u00D7 Kd", "Kp \u00D7 Ki", "Ki \u00D7 Kd"});
    metric_ = new QComboBox(pane);
    metric_->setObjectName("MapMetric");
    // Items go in the order of MapMetricFields, because Settings looks the metric up there by the
    // box's index.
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
    // Connected only after the boxes are filled: the first item added to an empty combo box emits
    // currentIndexChanged, and StartMap reads all four controls through Settings, some of which
    // would not exist yet.
    connect(axes_, &QComboBox::currentIndexChanged, this, &TuningLab::StartMap);
    // Another metric hands the cells already computed back to the view with the new settings, so
    // no experiment runs again.
    connect(metric_, &QComboBox::currentIndexChanged, this,
            [this] { map_->SetMap(map_->Cells(), Settings()); });
    connect(step_, &QDoubleSpinBox::valueChanged, this, &TuningLab::StartMap);
    connect(horizon_, &QDoubleSpinBox::valueChanged, this, &TuningLab::StartMap);
    return pane;
}

MapSettings TuningLab::Settings() const
{
    MapSettings settings;
    settings.axes = static_cast<MapAxes>(axes_->currentIndex());
    settings.metric = MapMetricFields()[static_cast<std::size_t>(metric_->currentIndex())].key;
    settings.step = step_->value();
    settings.horizon = horizon_->value();
    return settings;
}

void TuningLab::StartMap()
{
    // One run at a time: changes made during a run collapse into a single restart, which reads the
    // simulation and the controls as they are by then.
    if (watcher_.isRunning()) {
        mapStale_ = true;  // finished() starts it again
        cancel_->store(true);
        return;
    }
    mapStale_ = false;
    // The worker gets copies, since the simulation and the controls may change on this thread
    // while it computes.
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
    // Each run has a flag of its own, so cancelling an earlier one cannot stop this one; the
    // lambda's shared pointer keeps the flag alive after cancel_ moves on.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    watcher_.setFuture(QtConcurrent::run([live, settings, cancel = cancel_] {
        return MapResult{ComputeMap(live, settings, 0, cancel.get()),
                         StableCells(live, settings.axes, cancel.get())};
    }));
}

void TuningLab::CancelMap()
{
    // Drops a restart that StartMap has queued, which would otherwise follow the cancelled run.
    // The call only raises the flag and does not wait for the worker.
    mapStale_ = false;
    cancel_->store(true);
}

void TuningLab::WaitForMap()
{
    if (frequencyDue_.isActive()) {
        frequencyDue_.stop();
        frequency_->Show(simulation_);
    }
    // Blocking here holds back the watcher's finished signal, so events are processed after each
    // wait; that may start a queued run, hence the loop.
    while (watcher_.isRunning() || mapStale_) {
        watcher_.waitForFinished();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

}  // namespace pidmodel
