#include "ui/savedsetup.h"

#include "core/change.h"

namespace pidmodel {

Scenario SavedSetupOf(const Simulation& simulation, bool motorHidden)
{
    Scenario saved = ScenarioOf(simulation);
    if (motorHidden) {
        saved.setup.motor.reset();  // hidden means never written; grading reads only the gains
        if (saved.setup.loop && LimitIsDcVoltage(simulation)) {
            saved.setup.loop->voltageLimit.reset();  // the DC voltage, which the file never names
        }
    }
    return saved;
}

}  // namespace pidmodel
