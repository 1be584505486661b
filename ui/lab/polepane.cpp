/*
 * Shows the loop's poles on the z-plane, draws the locus of one chosen parameter behind them and
 * puts both into words. Show refreshes the poles and their text, and ShowLocus recomputes the
 * locus only when its origin has changed, in place for a short sensor delay and in a background
 * job for a long one. The readouts are joined from poleText_, locusText_ and dragText_, kept apart
 * so that each can be renewed without the others. User input leaves the pane as signals; the pane
 * holds no simulation and gets one with each call that needs it.
 */
#include "ui/lab/polepane.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "analysis/frequency.h"
#include "analysis/gainmap.h"
#include "core/change.h"
#include "core/loop.h"
#include "display/glossary.h"
#include "display/qtext.h"
#include "ui/describedview.h"
#include "ui/lab/zplane.h"
#include "ui/namedcombobox.h"
#include "ui/steadylabel.h"

namespace pidmodel {
namespace {

// What the dominant pole (or pair) says on its own.
QString DominantText(const Pole& dominant)
{
    // A real pole z contributes a mode that goes as z to the power n, so a negative one
    // alternates: −0.5 gives 1, −0.5, 0.25. The texts begin with a space because PoleText appends
    // them to the verdict.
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
    // Only a positive ratio gets this far. The cap keeps it below 1, where the usual overshoot
    // formula, exp(−πζ/√(1−ζ²)), would divide by zero; by that formula a ratio of 0.5 gives about
    // 16.3 %.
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
    // Without a prediction the text is empty and the readouts just lack this sentence. Overshoot
    // and settling time are tested separately, since either can be missing while the other is
    // there.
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

// The verdict of the largest |z|.
QString StabilityText(const std::vector<Pole>& poles)
{
    // Needs a list that is not empty and has the largest |z| first; PoleText returns before this
    // call when there are no poles. A magnitude of 0.98 reads "0.9800, 0.0200 inside the unit
    // circle".
    const Pole& dominant = poles.front();
    switch (StabilityOf(poles)) {
        case Stability::Stable:
            return QString("Stable: the largest |z| is %1, %2 inside the unit circle.")
                .arg(dominant.magnitude, 0, 'f', 4)
                .arg(1.0 - dominant.magnitude, 0, 'f', 4);
        case Stability::Marginal:
            return QString(
                "Marginal: the largest |z| is 1, on the unit circle: that mode neither decays "
                "nor grows (at z = 1 the arm holds no position of its own).");
        case Stability::Unstable:
            break;
    }
    return QString("Unstable: the largest |z| is %1, outside the unit circle.")
        .arg(dominant.magnitude, 0, 'f', 4);
}

}  // namespace

PolePane::PolePane(QWidget* parent) : QWidget(parent)
{
    auto* left = new QVBoxLayout(this);
    left->setContentsMargins(0, 0, 0, 0);
    auto* controls = new QHBoxLayout;
    zoom_ = new QCheckBox("Zoom near z = 1", this);
    zoom_->setObjectName("ZPlaneZoom");
    zoom_->setToolTip(
        QString("Shows Re z from %1 to %2, where the slow poles of a usual tuning sit")
            .arg(ZPlaneChart::kZoomLeft)
            .arg(ZPlaneChart::kZoomRight));
    // plane_ is created further down; the lambda reads it only when the box is toggled.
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
    damping_->setAccessibleName("Damping ratio \u03B6 asked for");
    damping_->setRange(0.0, 0.99);
    damping_->setSingleStep(0.05);
    damping_->setValue(0.5);
    settling_ = new QDoubleSpinBox(this);
    settling_->setObjectName("SpecSettling");
    settling_->setAccessibleName("Settling time asked for, s");
    // The lower limit keeps Ts away from zero, since the tooltip's σ = 4/Ts divides by it. With 2
    // s, σ is 2, and a tick of 0.01 s then asks for |z| ≤ e^(−0.02), about 0.980.
    settling_->setRange(0.1, 100.0);
    settling_->setValue(2.0);
    settling_->setPrefix("settling \u2264 ");
    settling_->setSuffix(" s");
    controls->addWidget(shade_);
    controls->addWidget(damping_);
    controls->addWidget(settling_);
    controls->addStretch(1);
    // Connected after the starting values are set, because ShowAllowedRegion uses plane_, which is
    // still null here.
    for (auto* spin : {damping_, settling_}) {
        connect(spin, &QDoubleSpinBox::valueChanged, this, &PolePane::ShowAllowedRegion);
    }
    connect(shade_, &QCheckBox::toggled, this, &PolePane::ShowAllowedRegion);
    left->addLayout(controls);
    auto* locus = new QHBoxLayout;
    auto* over = new QLabel("&Locus over", this);
    parameter_ = new NamedComboBox(this);
    parameter_->setObjectName("LocusParameter");
    parameter_->setToolTip(
        TipParagraph("The parameter the locus runs over, the rest of the setup as it is; the "
                     "motor's characteristics are not offered where a challenge hides them") +
        Explained({"Tf"}));
    over->setBuddy(parameter_);
    from_ = new QDoubleSpinBox(this);
    from_->setObjectName("LocusFrom");
    from_->setAccessibleName("Locus from");
    to_ = new QDoubleSpinBox(this);
    to_->setObjectName("LocusTo");
    to_->setAccessibleName("Locus to");
    for (QDoubleSpinBox* end : {from_, to_}) {
        end->setRange(-1e6, 1e6);
        end->setDecimals(3);
        end->setToolTip("The range the locus runs over; each parameter starts at its own");
        // editingFinished comes on Enter or loss of focus, so typing a number does not ask for a
        // locus at each digit, and setValue from code does not trigger it.
        connect(end, &QDoubleSpinBox::editingFinished, this, &PolePane::locusChanged);
    }
    from_->setPrefix("from ");
    to_->setPrefix("to ");
    locus->addWidget(over);
    locus->addWidget(parameter_);
    locus->addWidget(from_);
    locus->addWidget(to_);
    locus->addStretch(1);
    left->addLayout(locus);
    // plane_ is still null, so nothing reached from this call may use it. With no earlier choice
    // to restore, FillParameters calls OnParameterChosen itself, which gives the range its first
    // values before the connection below exists.
    FillParameters();
    connect(parameter_, &QComboBox::currentIndexChanged, this, &PolePane::OnParameterChosen);
    plane_ = new ZPlane(this);
    DescribeView(*plane_, "The loop's poles on the z-plane", [this] { return Readouts(); });
    connect(plane_, &ZPlane::valueDragged, this, &PolePane::OnDragged);
    left->addWidget(plane_, 1);
    readouts_ = new SteadyLabel(this, SteadyLabel::Lines::Wrapped);
    readouts_->label()->setObjectName("PoleReadouts");
    readouts_->SetAccessibleName("Poles and their figures");
    readouts_->label()->setToolTip(
        Explained({"z-plane", "damping ratio", "natural frequency", "overshoot", "settling time"}));
    left->addWidget(readouts_);
}

void PolePane::ShowAllowedRegion()
{
    plane_->SetAllowedRegion(shade_->isChecked()
                                 ? std::optional(PoleRegion{damping_->value(), settling_->value()})
                                 : std::nullopt);
    // Sent after the plane has its region, because PoleText reads the region back from the plane's
    // chart.
    emit regionChanged();
}

void PolePane::FillParameters()
{
    // The choice is remembered by key, not by index, since leaving out the motor's parameters
    // shifts the indices.
    const QString chosen = parameter_->currentData().toString();
    // Clearing and refilling the box changes its current index several times; unblocked, each
    // change would run OnParameterChosen and overwrite the range the user had set.
    const QSignalBlocker quiet(parameter_);
    parameter_->clear();
    for (const LocusParameter& parameter : LocusParameters()) {
        if (parameter.motor && motorHidden_) {
            continue;
        }
        parameter_->addItem(ToQString(parameter.name), ToQString(parameter.key));
    }
    const int index = parameter_->findData(chosen);
    parameter_->setCurrentIndex(index >= 0 ? index : 0);
    // A choice that survived keeps its range and drag text. If it is gone, as when a motor
    // parameter was chosen and the motor is now hidden, the first entry takes over, and its range
    // must be set by a direct call because the box's signals are blocked.
    if (index < 0) {
        OnParameterChosen();
    }
}

void PolePane::SetMotorHidden(bool hidden)
{
    if (hidden != motorHidden_) {
        motorHidden_ = hidden;
        FillParameters();
        emit locusChanged();
    }
}

const LocusParameter* PolePane::Parameter() const
{
    // The pointer is kept in locusOrigin_, compared there by address and read by the background
    // job, so the parameter must stay in place for as long as either uses it.
    return FindLocusParameter(parameter_->currentData().toString().toStdString());
}

void PolePane::OnParameterChosen()
{
    // The last drag was of the parameter chosen before.
    dragText_.clear();
    const LocusParameter* parameter = Parameter();
    if (parameter == nullptr) {
        return;
    }
    for (QDoubleSpinBox* end : {from_, to_}) {
        const QSignalBlocker quiet(end);
        // Decimals come before the values, because the spin box rounds a value to its decimals
        // when it is set.
        end->setDecimals(parameter->whole ? 0 : 3);
        end->setSuffix(" " + ToQString(parameter->unit));
    }
    {
        const QSignalBlocker quietFrom(from_);
        const QSignalBlocker quietTo(to_);
        // The range comes before the values, because the spin box clamps: after a whole parameter,
        // the old minimum of 0 would turn a negative start into 0.
        from_->setRange(parameter->whole ? 0.0 : -1e6,
                        parameter->whole ? kLongestSensorDelay : 1e6);
        to_->setRange(from_->minimum(), from_->maximum());
        from_->setValue(parameter->from);
        to_->setValue(parameter->to);
    }
    // Sent only when both ends hold the new range, so that a listener answering with Show never
    // meets one old and one new end.
    emit locusChanged();
}

// Works from its arguments alone and touches no widget, because ShowLocus may run it in the
// background. It makes a dot of each pole at each value of the parameter, then notes and a
// sentence for the crossings.
LocusFigures ComputeLocusFigures(const Simulation& simulation, const LocusParameter& parameter,
                                 double from, double to)
{
    const Locus locus = LocusOf(simulation, parameter, from, to, kDefaultLocusPoints);
    LocusFigures figures;
    figures.draggable = !parameter.whole;
    const QString name = ToQString(parameter.key);
    for (const LocusPoint& point : locus.points) {
        for (const std::complex<double>& z : point.poles) {
            figures.points.push_back({z, point.value});
        }
        // Whole parameters have few, separate values, so each is written beside its first pole,
        // for example "3".
        if (parameter.whole && !point.poles.empty()) {
            figures.notes.push_back({point.poles.front(), QString::number(point.value), false});
        }
    }
    QStringList crossings;
    for (const LocusCrossing& crossing : locus.crossings) {
        // Four significant digits turn 12.3456 into "12.35".
        const QString value = QString::number(crossing.value, 'g', parameter.whole ? 3 : 4);
        const std::vector<Pole> poles = PolesAt(simulation, parameter, crossing.value);
        // Iterated by reference, since the test below recognises the first pole by its address.
        for (const Pole& pole : poles) {
            // On the circle; for a whole parameter, the first value past it,
            // its largest pole.
            const bool marked =
                parameter.whole ? &pole == &poles.front() : std::abs(pole.magnitude - 1.0) < 1e-3;
            // Complex poles come in conjugate pairs; noting only the upper one avoids writing the
            // value twice. For a parameter that is not whole, the tolerance accepts |z| = 1.0004
            // and rejects 0.998.
            if (marked && pole.z.imag() >= 0.0) {
                figures.notes.push_back({pole.z, name + " " + value, true});
            }
        }
        crossings << QString("%1 at %2 %3")
                         .arg(crossing.becomesStable ? "becomes stable" : "becomes unstable", name,
                              value);
    }
    figures.label = QString("poles as %1 runs %2 to %3")
                        .arg(name)
                        .arg(QString::number(from, 'g', 4), QString::number(to, 'g', 4));
    if (parameter.key == "k" && !simulation.SpringLoadChecked()) {
        // The spring acts only while its load is checked: every k gives one setup.
        figures.label = "k changes nothing while Spring Load is off";
        figures.text =
            " Spring Load is off, so the spring constant k changes nothing: every value of k "
            "gives the poles shown now. Check Spring Load to see k move them.";
        return figures;
    }
    // Two crossings read, for example, "the loop becomes stable at Kp 3, then becomes unstable at
    // Kp 20".
    figures.text =
        crossings.isEmpty()
            ? QString(" Over that range of %1 no branch crosses the unit circle.").arg(name)
            : QString(" As %1 rises over that range, the loop %2.")
                  .arg(name, crossings.join(", then "));
    return figures;
}

std::optional<PolePane::LocusOrigin> PolePane::OriginOf(const Simulation& simulation) const
{
    const LocusParameter* parameter = Parameter();
    // The ends may be entered in either order: 20 to 5 is taken as 5 to 20. Equal ends leave no
    // range, hence no origin.
    const double from = std::min(from_->value(), to_->value());
    const double to = std::max(from_->value(), to_->value());
    if (parameter == nullptr || !(to > from)) {
        return std::nullopt;
    }
    Simulation start = simulation;
    // Setting the parameter to the start of the range removes its present value from the
    // comparison: over 0 to 50, setups that differ only in Kp, 10 or 12, give the same origin.
    ApplyChange(start, parameter->change(from));
    return LocusOrigin{SetupOf(start), parameter, from, to};
}

void PolePane::ShowLocus(const Simulation& simulation)
{
    const std::optional<LocusOrigin> origin = OriginOf(simulation);
    // The count matters on the first call: locusOrigin_ starts empty and two empty optionals
    // compare equal, so without it an empty range at the start would never get its message.
    if (generation_ > 0 && origin == locusOrigin_) {
        return;  // a change of the parameter itself moves the poles along the same locus
    }
    // Recorded before the computation, so that further calls with the same origin do not restart a
    // job under way.
    locusOrigin_ = origin;
    ++generation_;
    job_.Drop();  // a locus still being computed is of an older setup
    if (!origin) {
        plane_->SetLocus({}, "no locus: the range is empty", {}, false);
        locusText_.clear();
        return;
    }
    const LocusParameter* parameter = origin->parameter;
    const double from = origin->from;
    const double to = origin->to;
    // Up to this delay the locus is computed at once, and the caller writes the readouts
    // afterwards.
    if (simulation.Options().sensorDelay <= kLongestDelayInFrame) {
        ApplyLocus(ComputeLocusFigures(simulation, *parameter, from, to));
        return;
    }
    locusText_ = QString(
                     " The locus of a %1-tick sensor delay is being computed in the "
                     "background\u2026")
                     .arg(simulation.Options().sensorDelay);
    plane_->SetLocus({}, "the locus is being computed", {}, false);  // not an older setup's
    // The job gets its own copy of the simulation, because the reference passed in need not
    // outlive this call.
    job_.Start([copy = simulation, parameter, from, to](const std::atomic<bool>&) {
        return ComputeLocusFigures(copy, *parameter, from, to);
    });
}

void PolePane::OnLocusComputed(LocusFigures figures)
{
    ApplyLocus(std::move(figures));
    // Show and FollowLocus write the readouts after an immediate locus; a background one arrives
    // when neither is running, so the text is joined again here from the stored parts.
    readouts_->SetText(poleText_ + locusText_ + dragText_);
}

void PolePane::ApplyLocus(LocusFigures figures)
{
    plane_->SetLocus(std::move(figures.points), std::move(figures.label), std::move(figures.notes),
                     figures.draggable);
    locusText_ = std::move(figures.text);
}

void PolePane::Wait()
{
    job_.Wait();
}

// job_ is declared last and so destroyed first, before the texts and the origin. The locus
// computation takes no notice of its stop flag, so closing the pane can last as long as the locus
// under way.
PolePane::~PolePane() = default;

void PolePane::OnDragged(double value)
{
    const LocusParameter* parameter = Parameter();
    if (parameter == nullptr || parameter->whole) {
        return;
    }
    const QString name = ToQString(parameter->key);
    const bool gain = parameter->key == "Kp" || parameter->key == "Ki" || parameter->key == "Kd";
    double set = value;
    // Rounds first, then clamps: 12.6 becomes 13, and 53.2 becomes 53 and then 50.
    if (gain) {
        // The gain bars hold whole values from 0 to 50.
        set = std::clamp(std::round(value), double(kLowestGain), double(kHighestGain));
        dragText_ = QString(
                        " Dragged: %1 set to %2, the whole value the bar holds nearest the "
                        "locus's %3.")
                        .arg(name)
                        .arg(set)
                        .arg(QString::number(value, 'g', 4));
    } else {
        dragText_ = QString(" Dragged: %1 set to %2.").arg(name, QString::number(value, 'g', 4));
    }
    // The pane does not move the poles itself; they follow when Show is called with the changed
    // setup. dragText_ is set before the signal, so a Show called in answer already includes it.
    emit parameterDragged(parameter->change(set));
}

void PolePane::Show(const Simulation& simulation, double horizon, LocusTiming timing)
{
    const auto poles = LoopPoles(simulation);
    // Without poles the plane gets an empty list, which removes those of the setup before.
    plane_->SetPoles(poles.value_or(std::vector<Pole>{}), simulation.State().IntegrationTime);
    // After a burst of changes the old locus stays until FollowLocus; only the first call draws
    // one regardless of timing.
    if (timing == LocusTiming::Now || generation_ == 0) {
        ShowLocus(simulation);
    }
    poleText_ = PoleText(simulation, poles, horizon);
    // Joined last, since ShowLocus may just have replaced locusText_.
    readouts_->SetText(poleText_ + locusText_ + dragText_);
}

void PolePane::FollowLocus(const Simulation& simulation)
{
    ShowLocus(simulation);
    // poleText_ stays as the last Show left it; only the locus part can have changed.
    readouts_->SetText(poleText_ + locusText_ + dragText_);
}

QString PolePane::PoleText(const Simulation& simulation,
                           const std::optional<std::vector<Pole>>& poles, double horizon) const
{
    // Returns before StabilityText and DominantText, which both read the first pole.
    if (!poles || poles->empty()) {
        return QString(
                   "No poles: the setup has none, because %1. The linear view cannot judge "
                   "it; the map shows what the model does.")
            .arg(
                QString::fromStdString(PolesMissingReason(simulation).value_or("it has no state")));
    }
    QString text = StabilityText(*poles) + DominantText(poles->front());
    if (const auto& region = plane_->chart().allowed) {
        const double dt = simulation.State().IntegrationTime;
        // Poles are counted singly, so a conjugate pair outside the region counts as 2. The tick
        // length goes into the test because the bound on |z| depends on it.
        const auto outside = std::count_if(poles->begin(), poles->end(), [&](const Pole& pole) {
            return !region->Allows(pole.z, dt);
        });
        text += outside == 0 ? QString(" Every pole lies in the shaded region.")
                             : QString(" %1 pole(s) lie outside the shaded region.").arg(outside);
    }
    text += PredictionText(simulation, HorizonTicks(simulation, horizon));
    text += " The linear view leaves out the sensor noise and the voltage limit.";
    if (const auto cut = HorizonBeyondBudget(simulation, horizon)) {
        text += " The map is cut short: " + QString::fromStdString(*cut) + ".";
    }
    return text;
}

QString PolePane::Readouts() const
{
    return readouts_->label()->text();
}

}  // namespace pidmodel
