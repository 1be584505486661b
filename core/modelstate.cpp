#include "modelstate.h"

namespace pidmodel {

void StartUp(ModelState& state)
{
    // The motor switch starts on, matching the caption "TURN OFF".
    state.OnOffVoltage = kStartDcVoltage;
    state.ControlMode = ControlMode::Feedback;
    // Gains and motor characteristics.
    state.IntegralGain = 0.0f;
    state.DerivativeGain = 0.0f;
    state.ProportionalGain = kStartProportionalGain;
    state.MotorConstant = 1.0f;
    state.FrictionConstant = 1.0f;
    state.InertialMoment = 2.0f;
    state.IntegrationTime = kStartIntegrationTime;
    state.DcVoltage = kStartDcVoltage;
    state.SpringConstant = 2.0f;
    // Drawing memory, loads and the arm.
    state.FreshFrame = 0;
    state.GravityLoad = 0.0f;
    state.SpringLoad = 0.0f;
    state.Angle = 1.0f;
}

}  // namespace pidmodel
