// The motor-and-load model: J·α = Km·V − b·ω − ks·θ − g·cos θ.
#pragma once

#include "modelstate.h"

namespace pidmodel {

/// Advances the arm by one semi-implicit Euler step of `IntegrationTime` s
/// under `AppliedVoltage`; writes `AngularAcceleration` (rad/s²), then
/// `AngularVelocity` (rad/s), then `Angle` (rad, never wrapped).
/// Throws `ArithmeticFault` at the first store that fails; later fields keep
/// their old values.
void StepPlant(ModelState& state);

/// The plant step with a load torque τ (torque units) in the balance:
/// J·α = Km·V − b·ω − ks·θ − g·cos θ + τ, otherwise as `StepPlant`; τ = 0 is
/// `StepPlant` exactly.
void StepPlantWithLoad(ModelState& state, float loadTorque);

}  // namespace pidmodel
