// The setup a file of the student's holds: a scenario ("Save Scenario…") or
// an answer to the open challenge ("Save Answer…"). Where a challenge hides
// the motor, neither names its characteristics.
#pragma once

#include "core/simulation.h"
#include "scenario/scenario.h"

namespace pidmodel {

/// The setup of `simulation` as a scenario with no events; with `motorHidden`,
/// without the motor and without a voltage limit that is its DC voltage.
Scenario SavedSetupOf(const Simulation& simulation, bool motorHidden);

}  // namespace pidmodel
