// What a change made by the user leaves on the trend.
#pragma once

#include <string>

namespace pidmodel {

/// What a marker stands for: the control that changed the response.
enum class TrendEvent {
    ProportionalGain,
    IntegralGain,
    DerivativeGain,
    Setpoint,
    SpringLoad,
    GravityLoad,
    Mode,
    MotorSwitch,
    MotorProperties,
    LoopOptions,
    Kick,
    Relay,
    Branch
};

/// The kind of a change and its short label, e.g. "Kp 16" or "Gravity on".
struct Marker {
    TrendEvent event = TrendEvent::Setpoint;
    std::string label;
};

}  // namespace pidmodel
