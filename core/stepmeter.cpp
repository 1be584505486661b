// A step's figures measured as its samples come: crossings, peak, error
// integrals and effort.
#include <algorithm>
#include <cmath>

#include "controller.h"
#include "stepmetrics.h"

namespace pidmodel {

namespace {

// Adds to `m` the tick from point `before` (at `t0`, the voltage `v0` held
// after it in mode `mode0`) to the point `angle` at `t1`, with `v1` after it.
void AddTick(StepMetrics& m, double t0, float angle0, float v0, ControlMode mode0, double t1,
             float angle1, float v1, ControlMode mode1)
{
    const double e0 = std::fabs(m.target - double{angle0});
    const double e1 = std::fabs(m.target - double{angle1});
    const double dt = t1 - t0;
    const double voltage = v0;
    // The trapezoid of the two errors: 0.4 and 0.2 rad over a 0.04 s tick add 0.012 rad·s.
    m.iae += (e0 + e1) / 2 * dt;
    m.itae += ((t0 - m.stepTime) * e0 + (t1 - m.stepTime) * e1) / 2 * dt;
    m.effortAbs += std::fabs(voltage) * dt;
    m.effortSquared += voltage * voltage * dt;
    // Adds 0 or 1. Both ticks must be in on/off mode, so a voltage that changes along with the
    // mode is not counted.
    m.switchings += mode1 == ControlMode::OnOff && mode0 == ControlMode::OnOff && v1 != v0;
}

}  // namespace

// Adds to what `m` already holds and reads its `target` and `stepTime`, so both must be set first.
// The four spans must be equally long, since `times` alone bounds the index.
void MeasureEffort(StepMetrics& m, const StepTrace& trace)
{
    for (std::size_t i = 0; i < trace.times.size(); ++i) {
        if (i > 0) {
            AddTick(m, trace.times[i - 1], trace.angles[i - 1], trace.voltages[i - 1],
                    trace.modes[i - 1], trace.times[i], trace.angles[i], trace.voltages[i],
                    trace.modes[i]);
        }
        // Taken at every point, the last included, whose voltage has no tick after it yet and so
        // is in no integral.
        m.peakVoltage = std::max(m.peakVoltage, std::fabs(double{trace.voltages[i]}));
    }
}

StepMeter::StepMeter(double stepTime, double initial, double target,
                     std::optional<double> finalValue)
    : swing_(target)
{
    m_.stepTime = stepTime;
    m_.initial = initial;
    m_.target = target;
    m_.finalValue = finalValue;
    if (finalValue) {
        m_.steadyStateError = target - *finalValue;
    }
    const double reference = m_.Reference();
    // The peak is sought in the direction of the way, or of the step when
    // the response rests where it started.
    way_ = reference != initial;
    // Normalising to a reference equal to `initial` would divide by zero in `AddAngle`.
    towards_ = way_ ? reference : target;
}

// Records only the first crossing, interpolated between two points: from y = 0.05 at 1.00 s to
// 0.15 at 1.04 s, level 0.1 is crossed at 1.02 s. A first point already past the level gives its
// own time.
void StepMeter::Cross(double level, std::optional<double>& at, double time, double y) const
{
    if (at || !(y >= level)) {
        return;
    }
    at = count_ == 0 || y == lastY_
             ? time
             : lastTime_ + (level - lastY_) * (time - lastTime_) / (y - lastY_);
}

void StepMeter::Add(double time, float angle, float voltage, ControlMode mode)
{
    // Must run before `AddAngle`, which overwrites the last time and angle.
    if (count_ > 0) {
        AddTick(m_, lastTime_, lastAngle_, lastVoltage_, lastMode_, time, angle, voltage, mode);
    }
    m_.peakVoltage = std::max(m_.peakVoltage, std::fabs(double{voltage}));
    lastVoltage_ = voltage;
    lastMode_ = mode;
    AddAngle(time, angle);
}

void StepMeter::AddAngle(double time, float angle)
{
    // 0 at the start and 1 at the end of the way, whichever its direction: from 1.0 down to 0.5
    // rad, 0.75 rad gives 0.5.
    const double y = (double{angle} - m_.initial) / (towards_ - m_.initial);
    if (count_ == 0 || peakY_ < y) {
        peakY_ = y;
        m_.peakTime = time - m_.stepTime;
        m_.peakValue = angle;
    }
    Cross(0.1, rise10_, time, y);
    Cross(0.9, rise90_, time, y);
    // Leaving the band forgets the entry, so the one left at the end is the last. The negated test
    // also puts a NaN outside.
    if (!(std::fabs(y - 1.0) <= kSettlingBand)) {
        entry_.reset();
    } else if (!entry_) {
        entry_ = time;
    }
    swing_.Add(angle);
    ++count_;
    lastTime_ = time;
    lastY_ = y;
    lastAngle_ = angle;
}

std::optional<StepMetrics> StepMeter::Result() const
{
    if (m_.target - m_.initial == 0.0 || count_ == 0) {
        return std::nullopt;
    }
    StepMetrics m = m_;
    if (way_) {
        if (rise10_ && rise90_) {
            m.riseStart = *rise10_ - m.stepTime;
            m.riseTime = *rise90_ - *rise10_;
        }
        m.overshoot = std::max(0.0, (peakY_ - 1.0) * 100.0);
        if (m.finalValue && entry_) {
            m.settlingTime = *entry_ - m.stepTime;
        }
    }
    const double band = kSettlingBand * std::fabs(m.target - m.initial);
    // Comes last, because it clears the overshoot and settling time set above. A loop reported
    // stable does not overrule the swing test.
    if (loopUnstable_.value_or(false) || (swing_.Grows() && swing_.LastPeak() > band)) {
        MarkGrowing(m);
    }
    return m;
}

}  // namespace pidmodel
