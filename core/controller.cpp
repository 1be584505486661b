#include "controller.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "arithmeticfault.h"
#include "loop.h"

namespace pidmodel {
namespace {

// One turn, as the feedback-mode angle reduction takes it off.
constexpr double kTurn = 6.2828;

// floor(angle) as a 32-bit integer, or the fault when it is not one.
std::int32_t WholeTurnsBase(float angle)
{
    const double n = std::floor(static_cast<double>(angle));
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (!(n >= lowest && n <= highest)) {
        throw ArithmeticFault(std::isnan(n) ? FaultKind::InvalidOperation : FaultKind::Overflow,
                              ModelField::Angle);
    }
    return static_cast<std::int32_t>(n);
}

}  // namespace

void ComputeControl(ModelState& s)
{
    if (s.ControlMode == ControlMode::Feedback) {
        ClassicFeedback(s);  // the loop's one law, every option off
    } else {
        s.AppliedVoltage = s.OnOffVoltage;
    }
}

void EnterFeedbackMode(ModelState& s)
{
    s.ControlMode = ControlMode::Feedback;
    const std::int32_t turns = WholeTurnsBase(s.Angle) / 6;
    s.AngularVelocity = 0.0f;
    s.AngularAcceleration = 0.0f;
    Store(s.Angle, s.Angle - turns * kTurn, ModelField::Angle);
}

void EnterOnOffMode(ModelState& s)
{
    s.ControlMode = ControlMode::OnOff;
}

std::string ToggleMotorSwitch(ModelState& s, std::string_view caption)
{
    if (caption == kSwitchOnCaption) {
        s.OnOffVoltage = 0.0f;
        return std::string(kSwitchOffCaption);
    }
    s.OnOffVoltage = s.DcVoltage;
    return std::string(kSwitchOnCaption);
}

}  // namespace pidmodel
