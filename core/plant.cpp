#include "plant.h"

#include <cmath>

#include "arithmeticfault.h"

namespace pidmodel {

void StepPlant(ModelState& s)
{
    const double c = std::cos(static_cast<double>(s.Angle));

    // Torque without gravity, checked before the gravity term is taken off.
    const double partial = (double{s.MotorConstant} * s.AppliedVoltage -
                            double{s.AngularVelocity} * s.FrictionConstant) -
                           double{s.SpringLoad} * s.Angle;
    if (!std::isfinite(partial)) [[unlikely]] {
        RaiseFault(static_cast<float>(partial), FaultKind::Overflow,
                   ModelField::AngularAcceleration);
    }

    // Newton: the quotient is the only rounding of the acceleration.
    StoreQuotient(s.AngularAcceleration, partial - double{s.GravityLoad} * c, s.InertialMoment,
                  ModelField::AngularAcceleration);

    // Semi-implicit Euler: the position moves with the new velocity.
    Store(s.AngularVelocity, double{s.IntegrationTime} * s.AngularAcceleration + s.AngularVelocity,
          ModelField::AngularVelocity);
    Store(s.Angle, double{s.IntegrationTime} * s.AngularVelocity + s.Angle, ModelField::Angle);
}

}  // namespace pidmodel
