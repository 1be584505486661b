// Setups of the linear loop, one for each option the linear view covers:
// the tables the pole and frequency tests run over.
#pragma once

#include <functional>

#include "core/motorfields.h"
#include "core/simulation.h"

namespace pidmodel {

// Each `apply` changes a freshly built simulation in place, and whatever it leaves alone keeps its
// start value. The pole tests run every entry and use `name` as the test's suffix, so names must
// be unique and hold only letters and digits.
struct LoopSetup {
    const char* name;
    std::function<void(Simulation&)> apply;
};

inline const LoopSetup kLoopSetups[] = {
    {"StartUp", [](Simulation&) {}},
    {"AllThreeGains",
     [](Simulation& s) {
         // An integral gain above 0.01 makes the integral a live state; below that it is held at
         // 0.
         s.SetGain(Gain::Integral, 5);
         s.SetGain(Gain::Derivative, 10);
     }},
    {"GravityLevel",
     [](Simulation& s) {
         s.SetGain(Gain::Derivative, 4);
         s.SetGravityLoad(true);
     }},
    {"GravityAtOneRadian",
     [](Simulation& s) {
         s.SetGain(Gain::Derivative, 4);
         s.SetGravityLoad(true);
         s.SetSetpoint(1000);
     }},
    {"GravityUpsideDownish",
     [](Simulation& s) {
         s.SetGain(Gain::Proportional, 2);
         s.SetGravityLoad(true);
         // In milliradians, so about π/2: gravity's cos θ torque vanishes there but its slope is
         // steepest, 5 V/rad against a Kp of 2.
         s.SetSetpoint(1571);
     }},
    {"SpringAndIntegral",
     [](Simulation& s) {
         s.SetSpringLoad(true);
         s.SetGain(Gain::Integral, 20);
         // Held off zero, the spring needs a steady voltage, which the integral supplies.
         s.SetSetpoint(2500);
     }},
    {"HighGains",
     [](Simulation& s) {
         s.SetGain(Gain::Proportional, 50);
         s.SetGain(Gain::Derivative, 50);
     }},
    {"FineStep",
     [](Simulation& s) {
         // Start from the current properties so that only the time step changes.
         MotorProperties p = MotorPropertiesOf(s.State());
         p.IntegrationTime = 0.01f;
         s.ApplyMotorProperties(p);
         s.SetGain(Gain::Derivative, 30);
     }},
    {"DelayedSensor",
     [](Simulation& s) {
         LoopOptions o;
         o.sensorDelay = 3;
         s.SetLoopOptions(o);
         s.SetGain(Gain::Derivative, 8);
     }},
    {"LongDelayUnstable",
     [](Simulation& s) {
         LoopOptions o;
         o.sensorDelay = 12;
         s.SetLoopOptions(o);
         s.SetGain(Gain::Proportional, 40);
     }},
    {"MeasurementDerivativeFilteredFeedforward",
     [](Simulation& s) {
         LoopOptions o;
         o.derivative = DerivativeSource::Measurement;
         o.derivativeFilter = 0.1f;
         o.feedforward = true;
         // The state grows to 6 + 2 delay + 2 history + 1 filter = 11 entries.
         o.sensorDelay = 2;
         s.SetLoopOptions(o);
         s.SetGain(Gain::Integral, 3);
         s.SetGain(Gain::Derivative, 12);
         s.SetGravityLoad(true);
         s.SetSetpoint(700);
     }},
};

}  // namespace pidmodel
