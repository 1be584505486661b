#include "plant.h"

#include <cmath>

#include "arithmeticfault.h"

namespace pidmodel {

namespace {

// The step, with a load torque added to the balance when it is not 0 (left
// out at 0, so that the classic sum keeps the sign of a zero).
void Advance(ModelState& s, float loadTorque)
{
    // Torque without gravity, checked before the gravity term is taken off.
    const double partial = (double{s.MotorConstant} * s.AppliedVoltage -
                            double{s.AngularVelocity} * s.FrictionConstant) -
                           double{s.SpringLoad} * s.Angle;
    if (!std::isfinite(partial)) [[unlikely]] {
        RaiseFault(static_cast<float>(partial), FaultKind::Overflow,
                   ModelField::AngularAcceleration);
    }

    // Newton: the quotient is the only rounding of the acceleration. Without
    // gravity the term is ±0 and changes nothing, but for a partial torque
    // of −0, which − 0·cos θ turns into +0 where cos θ < 0: the cosine is
    // taken only where it can count.
    double torque = partial;
    if (s.GravityLoad != 0.0f || partial == 0.0) {
        torque = partial - double{s.GravityLoad} * std::cos(static_cast<double>(s.Angle));
    }
    if (loadTorque != 0.0f) {
        torque += loadTorque;
    }
    StoreQuotient(s.AngularAcceleration, torque, s.InertialMoment, ModelField::AngularAcceleration);

    // Semi-implicit Euler: the position moves with the new velocity.
    Store(s.AngularVelocity, double{s.IntegrationTime} * s.AngularAcceleration + s.AngularVelocity,
          ModelField::AngularVelocity);
    Store(s.Angle, double{s.IntegrationTime} * s.AngularVelocity + s.Angle, ModelField::Angle);
}

}  // namespace

void StepPlant(ModelState& s)
{
    Advance(s, 0.0f);
}

void StepPlantWithLoad(ModelState& s, float loadTorque)
{
    Advance(s, loadTorque);
}

}  // namespace pidmodel
