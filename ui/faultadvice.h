// What the user is told when the model's arithmetic fails: what failed, what
// still runs, and the setting that most likely caused it.
#pragma once

#include <QString>

#include "core/arithmeticfault.h"
#include "core/modelstate.h"

namespace pidmodel {

/// Where a fault arose, which decides what still runs.
enum class FaultContext {
    Tick,           ///< a tick failed: the simulation stopped
    FeedbackEntry,  ///< choosing feedback control failed: the simulation goes on
    Pointer,        ///< converting the pointer failed: the setpoint stayed
    Kick            ///< a kick overflowed the angular velocity: the next tick stops
};

/// One message for `fault`, raised in `context` with the model as `state`
/// holds it afterwards: what failed, whether the simulation goes on, and the
/// parameters that can be told to have caused it, by name and value.
QString DescribeFault(const ArithmeticFault& fault, const ModelState& state, FaultContext context);

}  // namespace pidmodel
