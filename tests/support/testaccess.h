// The test-only way into the model: the record and the simulation itself,
// for states no change reaches (a run-away angle, a zero inertia). The
// program changes the model through `Change` alone.
#pragma once

#include "core/session.h"
#include "core/simulation.h"

namespace pidmodel {

struct SimulationTestAccess {
    static ModelState& State(Simulation& simulation) { return simulation.state_; }
};

struct SessionTestAccess {
    static Simulation& Of(Session& session) { return session.simulation_; }
    static ModelState& State(Session& session) { return SimulationTestAccess::State(Of(session)); }
};

}  // namespace pidmodel
