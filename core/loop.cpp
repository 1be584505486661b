/*
 * Computes the motor voltage for one tick. The angle is measured through a delay line and optional
 * noise, the PID law or a relay turns it into a requested voltage, and the voltage limit turns
 * that into the applied one. ClassicFeedback runs the same law straight on the angle, without loop
 * memory. LoopState carries the delay line, past measurements, filter and noise position from tick
 * to tick, so the control functions are to be called once a tick and in order.
 */
#include "loop.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "arithmeticfault.h"

namespace pidmodel {
namespace {

// One slot more than the longest delay, because the current angle takes a slot too; a delay of 0
// reads the slot just written.
constexpr int kDelayLineLength = kLongestSensorDelay + 1;

// The noise generator, counting what is drawn from it, so that a snapshot
// can put it back where it was.
struct CountingGenerator {
    LoopState& loop;
    std::uint64_t operator()()
    {
        // Counts raw draws, not normal deviates, since that is the number Restore has to discard
        // to reach the same place.
        ++loop.noiseDraws;
        if (!loop.generator) {
            loop.generator.emplace(loop.noiseSeed);  // nothing drawn since its seed
        }
        return (*loop.generator)();
    }
};

}  // namespace

void MeasureAngle(const ModelState& s, const LoopOptions& o, LoopState& loop)
{
    loop.newest = (loop.newest + 1) % kDelayLineLength;
    loop.angles[loop.newest] = s.Angle;
    // Adding the length keeps the index from going negative: in a line of 5 slots with the newest
    // at 1, a delay of 3 gives (1 − 3 + 5) % 5 = 3.
    const int then = (loop.newest - o.sensorDelay + kDelayLineLength) % kDelayLineLength;
    double measured = loop.angles[then];
    if (o.noise && o.noise->sigma != 0.0f) {
        CountingGenerator counting{loop};
        measured += double{o.noise->sigma} * StandardNormal(counting);
    }
    Store(loop.MeasuredAngle, measured, ModelField::MeasuredAngle);
}

namespace {

// The back-calculation tracking time, s: as set, else √(Ti·Td) = √(Kd/Ki)
// with a derivative, Ti = Kp/Ki without one, and 1/Ki with neither Kp nor Kd.
double TrackingTime(const ModelState& s, const LoopOptions& o)
{
    if (o.backCalculationTime) {
        return *o.backCalculationTime;
    }
    if (s.DerivativeGain > 0.0f) {
        // Kp cancels in (Kp/Ki)·(Kd/Kp), so a zero Kp does no harm here. Ki 20 and Kd 0.2 give
        // √0.01 = 0.1 s.
        return std::sqrt(double{s.DerivativeGain} / s.IntegralGain);
    }
    return (s.ProportionalGain > 0.0f ? double{s.ProportionalGain} : 1.0) / s.IntegralGain;
}

// The derivative term: the two-tick difference of the error or of the
// negative measured angle, low-passed when a filter is set.
void Derivative(ModelState& s, const LoopOptions& o, LoopMemory* memory)
{
    // `memory` may be null only when the source is the error and no filter is set; the other
    // choices read it.
    const bool ofError = o.derivative == DerivativeSource::Error;
    const double now = ofError ? double{s.ControlError} : -double{memory->MeasuredAngle};
    const double before = ofError ? s.ErrorBeforeLast : memory->MeasurementBeforeLast;
    // The older value is from two ticks back, hence the division by 2Δt. An error going from 0.1
    // to 0.3 with Kd 0.5 and ticks of 0.01 s gives 0.2·0.5/0.02 = 5.
    StoreQuotient(s.DerivativeTerm, (now - before) * s.DerivativeGain,
                  double{s.IntegrationTime} + s.IntegrationTime, ModelField::DerivativeTerm);
    if (o.derivativeFilter) {
        // Backward Euler of Tf·dD/dt = raw − D.
        StoreQuotient(memory->FilteredDerivative,
                      double{*o.derivativeFilter} * memory->FilteredDerivative +
                          double{s.IntegrationTime} * s.DerivativeTerm,
                      double{*o.derivativeFilter} + s.IntegrationTime,
                      ModelField::FilteredDerivative);
        s.DerivativeTerm = memory->FilteredDerivative;
    }
}

double Limited(double voltage, const LoopOptions& o)
{
    return o.voltageLimit ? std::clamp(voltage, -double{*o.voltageLimit}, double{*o.voltageLimit})
                          : voltage;
}

}  // namespace

// Updates the three terms, forms the request, corrects the integral if the limit cuts the request,
// and last shifts the history. A null `memory` is allowed only without a voltage limit, a filter
// or a derivative of the measurement. With a limit set, `AppliedVoltage` is left for the caller to
// write.
void FeedbackLaw(ModelState& s, double measured, const LoopOptions& o, LoopMemory* memory)
{
    Store(s.ControlError, double{s.Setpoint} - measured, ModelField::ControlError);
    Store(s.ProportionalTerm, double{s.ProportionalGain} * s.ControlError,
          ModelField::ProportionalTerm);
    // Kept so that clamping can undo this tick's integration.
    const float integralBefore = s.IntegralTerm;
    const bool integrating = s.IntegralGain > kIntegralGainThreshold;
    if (integrating) {
        Store(s.IntegralTerm,
              double{s.IntegralGain} * s.ControlError * s.IntegrationTime + s.IntegralTerm,
              ModelField::IntegralTerm);
    } else {
        // Cleared, so that an old integral does not come back when the gain is raised again.
        s.IntegralTerm = 0.0f;
    }
    Derivative(s, o, memory);
    const float feedforward = o.feedforward ? Feedforward(s) : 0.0f;
    // Reads the terms as they stand at the call, so it can be run again after the integral has
    // been put back.
    const auto request = [&] {
        const double pid = double{s.IntegralTerm} + s.ProportionalTerm + s.DerivativeTerm;
        const double voltage = o.feedforward ? pid + feedforward : pid;
        if (o.voltageLimit) {
            Store(memory->RequestedVoltage, voltage, ModelField::RequestedVoltage);
            return double{memory->RequestedVoltage};
        }
        // Unlimited, the request is what the motor gets.
        Store(s.AppliedVoltage, voltage, ModelField::AppliedVoltage);
        if (memory != nullptr) {
            memory->RequestedVoltage = s.AppliedVoltage;
        }
        return double{s.AppliedVoltage};
    };
    const double requested = request();
    // Zero without a limit, which turns both anti-windup branches off. A request of 15 V under a
    // limit of 12 V gives −3.
    const double excess = Limited(requested, o) - requested;
    // An error whose sign opposes the request is still integrated, since it brings the voltage
    // back out of saturation.
    if (integrating && excess != 0.0 && o.antiWindup == AntiWindup::Clamp &&
        double{s.ControlError} * requested > 0.0) {
        s.IntegralTerm = integralBefore;  // saturated the way the error pushes: hold
        request();
    } else if (integrating && excess != 0.0 && o.antiWindup == AntiWindup::BackCalculation) {
        // The exact discretisation of dI/dt = (clamp(u) − u) / Tt over one
        // tick: stable for every Tt > 0, where Δt/Tt alone overshoots past 2.
        const double pull = -std::expm1(-double{s.IntegrationTime} / TrackingTime(s, o));
        // The request is not formed again, so the correction acts from the next tick. With Δt 0.01
        // s and Tt 0.1 s the pull is about 0.095, and an excess of −3 V takes about 0.29 off the
        // integral.
        Store(s.IntegralTerm, s.IntegralTerm + pull * excess, ModelField::IntegralTerm);
    }
    // The older value has to be overwritten first; the other way round both would hold the current
    // error.
    s.ErrorBeforeLast = s.LastError;
    s.LastError = s.ControlError;
    if (memory != nullptr) {
        memory->MeasurementBeforeLast = memory->LastMeasurement;
        // Stored negated, to match the sign the derivative gives the current measurement.
        memory->LastMeasurement = static_cast<float>(-measured);
    }
}

void ClassicFeedback(ModelState& s)
{
    // Every option off, known here, so that the classic tick pays for none.
    static constexpr LoopOptions kClassic{};
    FeedbackLaw(s, s.Angle, kClassic, nullptr);
}

// The voltage that balances spring and gravity with the arm at rest on the setpoint. At a setpoint
// of 0 rad the spring part vanishes, and a gravity load of 1 with a motor constant of 0.5 gives 2
// V.
float Feedforward(const ModelState& s)
{
    float voltage = 0.0f;
    StoreQuotient(
        voltage,
        double{s.SpringLoad} * s.Setpoint + double{s.GravityLoad} * std::cos(double{s.Setpoint}),
        s.MotorConstant, ModelField::FeedforwardVoltage);
    return voltage;
}

namespace {

// Whether an option's value leaves the classic loop as it is: its default,
// or noise of σ 0.
template <class Value>
bool Off(const Value& value, const Value& classic)
{
    if constexpr (std::is_same_v<Value, std::optional<SensorNoise>>) {
        return !value || value->sigma == 0.0f;
    } else {
        return value == classic;
    }
}

}  // namespace

// Compares the fields that VisitLoopFields lists; an option missing from that list would not be
// noticed here.
bool LoopOptions::Classic() const
{
    const LoopOptions classic;
    bool off = true;
    VisitLoopFields([&](const char*, const char*, auto option, auto, const NumberRange*) {
        off = off && Off(this->*option, classic.*option);
    });
    return off;
}

LoopOptions LoopChange::AppliedTo(LoopOptions options) const
{
    VisitLoopFields([&](const char*, const char*, auto option, auto change, const NumberRange*) {
        if (const auto& value = this->*change) {
            options.*option = *value;
        }
    });
    return options;
}

// An unknown key comes back as a view of the caller's own text, which must outlive the result.
std::string_view LoopFieldName(std::string_view key)
{
    std::string_view name = key;
    VisitLoopFields([&](const char* field, const char* text, auto, auto, const NumberRange*) {
        if (key == field) {
            name = text;
        }
    });
    return name;
}

bool LoopOptions::MeasuresOtherThanTheAngle() const
{
    return (noise && noise->sigma != 0.0f) || sensorDelay > 0;
}

// Filling every slot makes a delayed reading return this angle until measured ones have moved
// through the line.
void LoopMemory::FillDelayLine(float angle)
{
    angles.fill(angle);
}

void LoopState::Seed(std::uint64_t seed)
{
    generator.emplace(seed);
    noiseSeed = seed;
    noiseDraws = 0;
}

void LoopState::Restore(const LoopMemory& memory)
{
    static_cast<LoopMemory&>(*this) = memory;
    // The old generator belongs to another position and must go. With no draws counted it stays
    // empty, and the first draw creates it from the restored seed.
    generator.reset();
    if (memory.noiseDraws > 0) {
        generator.emplace(memory.noiseSeed);
        generator->discard(memory.noiseDraws);
    }
}

// Between the two thresholds the direction passed in is kept, so the caller has to hand back the
// value returned by the previous tick. With a hysteresis of 0.05, a direction of 1 survives an
// error of −0.03 and turns to −1 below −0.05.
float ComputeRelayControl(ModelState& s, const LoopOptions& o, LoopState& loop,
                          const RelayControl& relay, float direction)
{
    MeasureAngle(s, o, loop);
    const double error = double{s.Setpoint} - loop.MeasuredAngle;
    if (error > relay.hysteresis) {
        direction = 1.0f;
    } else if (error < -double{relay.hysteresis}) {
        direction = -1.0f;
    }
    // Feedforward divides by the motor constant, so a zero constant means no holding voltage.
    const double holding = s.MotorConstant != 0.0f ? double{Feedforward(s)} : 0.0;
    Store(loop.RequestedVoltage, holding + double{direction} * relay.amplitude,
          ModelField::RequestedVoltage);
    s.AppliedVoltage = static_cast<float>(Limited(loop.RequestedVoltage, o));
    return direction;
}

void ComputeLoopControl(ModelState& s, const LoopOptions& o, LoopState& loop)
{
    // Measured in on/off mode too, so the delay line holds recent angles when feedback takes over.
    MeasureAngle(s, o, loop);
    if (s.ControlMode == ControlMode::Feedback) {
        FeedbackLaw(s, loop.MeasuredAngle, o, &loop);
    } else {
        loop.RequestedVoltage = s.OnOffVoltage;
    }
    // The limit covers the on/off voltage as well. Without one, this writes back the value the
    // feedback law already applied.
    s.AppliedVoltage = static_cast<float>(Limited(loop.RequestedVoltage, o));
}

}  // namespace pidmodel
