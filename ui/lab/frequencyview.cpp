/*
 * Turns a simulation's setup into Bode and Nyquist curves and a paragraph of margins, and shows
 * them. The computing is kept in a free function that touches no widget, so the same code runs at
 * once for a short sensor delay and in a background job for a long one. Either way the figures end
 * in Apply, which moves them into the two charts, sets the text and redraws. The relay's point and
 * the choice of Nyquist view are set apart from this and outlast a change of setup.
 */
#include "ui/lab/frequencyview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

#include "analysis/poles.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/chartwidget.h"
#include "ui/describedview.h"
#include "ui/namedcombobox.h"
#include "ui/steadylabel.h"

namespace pidmodel {
namespace {

// The rows the plots draw.
constexpr int kPlotPoints = 600;

// Gives four significant digits and the unit, with a space before it unless it is the degree sign:
// 45.678 reads "45.68°" in degrees but "45.68 s" in seconds. A figure the loop does not have
// becomes a dash.
QString FieldText(const MarginField& field, const LoopMargins& margins)
{
    const auto value = field.read(margins);
    const QString unit = field.unit().empty()       ? QString()
                         : field.unit() == "\u00B0" ? ToQString(field.unit())
                                                    : " " + ToQString(field.unit());
    return value ? QString::number(*value, 'g', 4) + unit : QString("\u2014");
}

// The key has to match one in MarginFields() exactly: an unknown key raises no error but yields
// the first field, so a renamed key must be changed in MarginsText too.
const MarginField& FieldOf(std::string_view key)
{
    for (const MarginField& field : MarginFields()) {
        if (field.key == key) {
            return field;
        }
    }
    return MarginFields().front();
}

}  // namespace

QString MarginsText(const LoopMargins& m)
{
    const auto f = [&](std::string_view key) { return FieldText(FieldOf(key), m); };
    if (!m.closedLoopStable) {
        return QString(
                   "The closed loop is unstable: no margin to instability and no peak to read, "
                   "so none is drawn on the plots; --margins lists its %1 crossover(s).")
            .arg(m.crossovers.size());
    }
    // The first arg call fills %1 to %9 together, and the second fills the lowest markers left,
    // %10 and %11. Adding a figure in the middle means renumbering the markers and moving an
    // argument between the two calls.
    QString text =
        QString(
            "Gain margin %1 (%2) at %3 \u00B7 phase margin %4 at %5 \u00B7 delay margin "
            "%6 (extra sensor delay tolerated: %7, in whole ticks, rounded down) \u00B7 Ms "
            "%8 at %9 \u00B7 Mt %10 (noise to output) \u00B7 bandwidth %11.")
            .arg(f("gainMargin"), f("gainMargin_dB"), f("phaseCrossover_rad_per_s"),
                 f("phaseMargin_deg"), f("gainCrossover_rad_per_s"), f("delayMargin_s"),
                 f("delayMargin_ticks"), f("sensitivityPeak"),
                 f("sensitivityPeakFrequency_rad_per_s"))
            .arg(f("complementaryPeak"), f("bandwidth_rad_per_s"));
    // The margin is a factor on the loop's gain, so 0.5 means that the loop fails at half its
    // present gain. Presence is tested first because the figure is optional.
    if (m.gainMargin && *m.gainMargin < 1.0) {
        text +=
            " A gain margin below 1 is how far the gain may be lowered before the loop "
            "fails: an open loop that is unstable (the arm held above the horizontal against "
            "gravity) needs some gain, and so does integral action on the unloaded arm, "
            "whose two integrators start the phase at \u2212180\u00B0 until the "
            "proportional and derivative lead lift it.";
    }
    if (m.complementaryPeak && *m.complementaryPeak > 2.0) {
        text += " Mt is far above 1: the loop resonates, and its bandwidth means little.";
    }
    if (m.openLoopPolesOnCircle > 0) {
        text += QString(
                    " The open loop has %1 pole(s) on the unit circle (the plant's integrator at "
                    "z = 1, and the controller's with integral action): the Nyquist contour is "
                    "indented around them, so they count as neither inside nor outside.")
                    .arg(m.openLoopPolesOnCircle);
    }
    // This point is reached only with a stable closed loop, the unstable one having returned at
    // the top, which is why the sentence can say that the loop is stable in spite of its open-loop
    // poles.
    if (m.openLoopUnstablePoles > 0) {
        text += QString(
                    " The open loop itself is unstable (%1 pole(s) outside the unit circle): the "
                    "loop is stable because the Nyquist curve circles \u22121 anticlockwise as "
                    "often, so too little gain fails as too much does.")
                    .arg(m.openLoopUnstablePoles);
    }
    return text + " The linear view leaves out the sensor noise and the voltage limit.";
}

QString PeaksText(const DisturbancePeaks& peaks)
{
    // Only the two peaks are tested, yet their frequencies are dereferenced as well, so whoever
    // fills the struct must set each frequency together with its peak.
    if (!peaks.torqueToAngle || !peaks.noiseToVoltage) {
        return {};
    }
    return QString(
               "A torque on the arm moves it at most %1 rad per N\u00B7m (|PS|/Km, at %2 "
               "rad/s); sensor noise shakes the voltage at most %3 V per rad (|CS|, at %4 "
               "rad/s).")
        .arg(QString::number(*peaks.torqueToAngle, 'g', 4),
             QString::number(*peaks.torqueToAngleFrequency, 'g', 4),
             QString::number(*peaks.noiseToVoltage, 'g', 4),
             QString::number(*peaks.noiseToVoltageFrequency, 'g', 4));
}

FrequencyView::FrequencyView(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrequencyView");
    auto* layout = new QVBoxLayout(this);
    auto* plots = new QHBoxLayout;
    bodePlot_ = new ChartWidget([this](QPainter& p, const QRect& r) { bode_.Paint(p, r); },
                                {380, 420}, this);
    bodePlot_->setObjectName("BodePlot");
    bodePlot_->setToolTip(Explained({"Bode plot", "gain margin", "phase margin",
                                     "load sensitivity |PS|", "noise sensitivity |CS|"}));
    nyquistPlot_ = new ChartWidget([this](QPainter& p, const QRect& r) { nyquist_.Paint(p, r); },
                                   {340, 340}, this);
    nyquistPlot_->setObjectName("NyquistPlot");
    // Both plots are described by the same margin text. It comes from the readout label, so the
    // description and the visible figures cannot differ.
    DescribeView(*bodePlot_, "Bode plot", [this] { return Readouts(); });
    DescribeView(*nyquistPlot_, "Nyquist plot", [this] { return Readouts(); });
    nyquistPlot_->setToolTip(
        TipParagraph("\u201CPlant (relay's view)\u201D is the loop with the controller taken "
                     "out (Kp 1), what the relay test measures; the relay's point \u22121/N(a) "
                     "is where its describing function N(a) = 4d/(\u03C0a) puts the cycle it "
                     "found, on that curve where the estimate holds.") +
        Explained({"Nyquist plot", "sensitivity peak Ms"}));
    plots->addWidget(bodePlot_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(nyquistPlot_, 1);
    view_ = new NamedComboBox(this);
    view_->setObjectName("NyquistView");
    view_->setAccessibleName("Nyquist view");
    view_->addItems({"Nyquist around \u22121", "Nyquist around the relay's point"});
    connect(view_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index follows the order of addItems above: 0 is the view around −1 and 1 the view
        // around the relay's point. Reordering the items needs a change here.
        nyquist_.aroundRelay = index == 1;
        nyquistPlot_->Redraw();
    });
    right->addWidget(view_);
    plots->addLayout(right, 1);
    layout->addLayout(plots, 1);
    readouts_ = new SteadyLabel(this, SteadyLabel::Lines::Wrapped);
    readouts_->label()->setObjectName("MarginReadouts");
    readouts_->SetAccessibleName("Margins");
    readouts_->label()->setToolTip(Explained(
        {"gain margin", "phase margin", "delay margin", "sensitivity peak Ms",
         "complementary peak Mt", "bandwidth", "load sensitivity |PS|", "noise sensitivity |CS|"}));
    layout->addWidget(readouts_);
}

// Works from the simulation alone and returns everything by value, which lets Show call it
// directly or from the job. The order inside matters: the margins come first, because their
// crossovers go into the rows and their stability verdict into the peaks.
FrequencyFigures ComputeFrequency(const Simulation& simulation)
{
    FrequencyFigures figures;
    // Without a loop gain the charts and curves stay empty, so applying these figures also clears
    // the curves of the setup before, and the text gives the reason.
    const auto loop = LoopGain::Of(simulation);
    if (!loop) {
        figures.readouts = "No frequency response: " +
                           QString::fromStdString(LoopGainMissingReason(simulation).value_or("")) +
                           ".";
        return figures;
    }
    BodeChart& bode = figures.bode;
    bode.margins = MarginsOf(*loop, Stable(LoopPoles(simulation)));
    // The loop's own factors answer the closed loop's responses as the LU
    // would, to rounding, in a fraction of its time: the view follows a gain
    // that moves.
    auto closed = ClosedLoop::FromFactors(simulation, *loop);
    // The rows and the peaks below both need a closed loop, so when the factors cannot give one it
    // is computed from the simulation directly.
    if (!closed) {
        closed = ClosedLoop::Of(simulation);
    }
    bode.rows = BodeRows(*loop, kPlotPoints, bode.margins.crossovers, &*closed);
    bode.peaks = PeaksOf(*closed, *loop, bode.margins.closedLoopStable);
    for (const BodeRow& row : bode.rows) {
        figures.loop.push_back(row.loop);
    }
    // The plant's curve is optional on its own: if there is none, its vector stays empty and the
    // loop's curve is still shown.
    if (const auto plant = PlantGain(simulation)) {
        for (const BodeRow& row : BodeRows(*plant, kPlotPoints)) {
            figures.plant.push_back(row.loop);
        }
    }
    figures.readouts = MarginsText(bode.margins) + " " + PeaksText(bode.peaks);
    return figures;
}

// The job is the last member declared and so the first destroyed, while the charts and the label
// pointer that its callback uses through Apply still exist.
FrequencyView::~FrequencyView() = default;

// A delay of exactly kLongestDelayInFrame is still computed at once; one tick more goes to the
// job.
void FrequencyView::Show(const Simulation& simulation)
{
    job_.Drop();  // a view still being computed is of an older setup
    if (simulation.Options().sensorDelay <= kLongestDelayInFrame) {
        Apply(ComputeFrequency(simulation));
        return;
    }
    // Only the text changes while the job runs: the plots keep the former setup's curves until
    // Apply replaces them.
    readouts_->SetText(QString("Computing the frequency view of a %1-tick sensor delay in the "
                               "background\u2026")
                           .arg(simulation.Options().sensorDelay));
    // The job holds its own copy, since the caller's simulation may change or go away meanwhile.
    // The flag it is handed is not read, so a computation once begun runs to its end.
    job_.Start([copy = simulation](const std::atomic<bool>&) { return ComputeFrequency(copy); });
}

void FrequencyView::Wait()
{
    job_.Wait();
}

// The Bode chart has to be moved in first, because the Nyquist chart's sensitivity peak is then
// read from the member, the argument's chart having been moved from. The relay's point is left as
// it was.
void FrequencyView::Apply(FrequencyFigures figures)
{
    bode_ = std::move(figures.bode);
    nyquist_.loop = std::move(figures.loop);
    nyquist_.plant = std::move(figures.plant);
    nyquist_.sensitivityPeak = bode_.margins.sensitivityPeak;
    readouts_->SetText(figures.readouts);
    bodePlot_->Redraw();
    nyquistPlot_->Redraw();
}

void FrequencyView::SetRelayPoint(std::optional<std::complex<double>> point)
{
    nyquist_.relayPoint = point;
    nyquistPlot_->Redraw();
}

// While a background computation runs, this returns the "Computing" line, and so do the
// descriptions of both plots.
QString FrequencyView::Readouts() const
{
    return readouts_->label()->text();
}

}  // namespace pidmodel
