/*
 * Gathers what the user has set into one comparable value.
 */
#include "setup.h"

#include "motorfields.h"
#include "simulation.h"

namespace pidmodel {

Setup SetupOf(const Simulation& simulation)
{
    const ModelState& s = simulation.State();
    Setup setup;
    setup.motor = MotorPropertiesOf(s);
    // The check boxes are read rather than the load torques: a checked spring whose constant is 0
    // has no torque, yet is still a different setup.
    setup.springLoad = simulation.SpringLoadChecked();
    setup.gravityLoad = simulation.GravityLoadChecked();
    for (std::size_t i = 0; i < setup.gains.size(); ++i) {
        setup.gains[i] = s.*kGainFields[i].field;
    }
    setup.setpointMilliradians = simulation.SetpointMilliradians();
    setup.mode = s.ControlMode;
    setup.motorSwitch = simulation.MotorSwitchOn();
    setup.loop = simulation.Options();
    return setup;
}

}  // namespace pidmodel
