/*
 * Turns an arithmetic fault of the simulation into a message that tells the user what happened and
 * what to change. DescribeFault chooses the wording by the context in which the fault arose. For a
 * tick it goes from the surest explanation to the vaguest: a zero divisor told by the failing
 * field, then each parameter in a table of suspects whose value is out of bounds, then general
 * advice. The state is only read, and it has to be the one in which the fault arose, since the
 * causes and figures come from it.
 */
#include "ui/faultadvice.h"

#include <QStringList>

#include <cmath>
#include <functional>

#include "core/numbertext.h"

namespace pidmodel {
namespace {

// Parameters beyond these magnitudes drive the model out of its range
// within a few ticks.
constexpr double kTinyInertia = 1e-6;
// Shared by the DC voltage, the motor constant and the spring constant. The comparisons are
// strict, so a value of exactly 1e6 is not blamed.
constexpr double kHugeDrive = 1e6;
constexpr double kLongestStep = 10.0;

QString Number(float value)
{
    return QString::fromStdString(FormatNumber(value));
}

// Ends both tick messages that name a cause; the general advice has its own ending because it also
// points to the scroll bars.
const QString kChangeIt = QStringLiteral("Change it with \u201cChange Motor Properties\u201d.");

// A parameter that can make the model run out of range, when it is set so.
struct Suspect {
    // LikelyCauses calls `says` only after `applies` has returned true for the same state, and the
    // wordings rely on that.
    std::function<bool(const ModelState&)> applies;
    std::function<QString(const ModelState&)> says;
};

// The entries are tested independently, so several can be named at once, in the order of this
// table. An inertial moment or integration time of exactly 0 matches no entry here; DirectCause
// handles those zeros.
const Suspect kSuspects[] = {
    {[](const ModelState& s) { return s.InertialMoment < 0.0f; },
     [](const ModelState& s) {
         return QString("the inertial moment, %1, is negative").arg(Number(s.InertialMoment));
     }},
    {[](const ModelState& s) { return s.InertialMoment > 0.0f && s.InertialMoment < kTinyInertia; },
     [](const ModelState& s) {
         return QString(
                    "the inertial moment, %1, is so small that the smallest torque spins "
                    "the arm beyond the model's range")
             .arg(Number(s.InertialMoment));
     }},
    {[](const ModelState& s) { return s.FrictionConstant < 0.0f; },
     [](const ModelState& s) {
         return QString("the friction constant, %1, is negative, so friction speeds the arm up")
             .arg(Number(s.FrictionConstant));
     }},
    {[](const ModelState& s) {
         // The voltage is blamed only in on-off control, so a huge value left set during feedback
         // control is not named. The magnitude is tested because a large negative voltage is as
         // extreme as a positive one.
         return s.ControlMode == ControlMode::OnOff && std::abs(s.OnOffVoltage) > kHugeDrive;
     },
     [](const ModelState& s) {
         return QString("the DC voltage, %1 V, drives the motor far beyond the model's range")
             .arg(Number(s.OnOffVoltage));
     }},
    {[](const ModelState& s) { return std::abs(s.MotorConstant) > kHugeDrive; },
     [](const ModelState& s) {
         return QString("the motor constant, %1, turns every volt into a huge torque")
             .arg(Number(s.MotorConstant));
     }},
    {[](const ModelState& s) { return s.SpringLoad < 0.0f || s.SpringLoad > kHugeDrive; },
     [](const ModelState& s) {
         // Only the sign is tested here: a value that is not negative got this far by exceeding
         // kHugeDrive.
         return QString("the spring constant in force, %1, %2")
             .arg(Number(s.SpringLoad),
                  s.SpringLoad < 0.0f ? "pushes the arm away" : "is far beyond the model's range");
     }},
    {[](const ModelState& s) {
         return s.IntegrationTime < 0.0f || s.IntegrationTime > kLongestStep;
     },
     [](const ModelState& s) {
         // Same pattern as the spring: -1 s is said to run the model backwards, 12 s to overshoot
         // because it is above kLongestStep, and 10 s is not reported at all.
         return QString("the integration time, %1 s, %2")
             .arg(Number(s.IntegrationTime), s.IntegrationTime < 0.0f
                                                 ? "is negative, so the model runs backwards"
                                                 : "is so long that each step overshoots");
     }},
};

// The cause that the failing field alone tells, if any.
QString DirectCause(const ArithmeticFault& fault, const ModelState& s)
{
    // Both the field and the zero have to match. If another field failed while the inertial moment
    // is 0, this does not claim the cause and the search goes on to the suspects.
    if (fault.field() == ModelField::AngularAcceleration && s.InertialMoment == 0.0f) {
        return "the inertial moment is 0, so the arm's acceleration cannot be computed";
    }
    if (fault.field() == ModelField::DerivativeTerm && s.IntegrationTime == 0.0f) {
        return "the integration time is 0, so the derivative term cannot be computed";
    }
    return {};
}

// Gives an empty string when no suspect applies, which TickFault takes as the sign to fall back on
// general advice. A friction constant of -1 together with an integration time of 20 s gives two
// clauses joined by "; ".
QString LikelyCauses(const ModelState& s)
{
    QStringList causes;
    for (const Suspect& suspect : kSuspects) {
        if (suspect.applies(s)) {
            causes << suspect.says(s);
        }
    }
    return causes.join("; ");
}

QString TickFault(const ArithmeticFault& fault, const ModelState& s)
{
    const QString where = QString::fromStdString(fault.what());
    // All three texts go in with a single arg call, so a percent sign inside one of them is not
    // taken for a place marker of the next.
    if (const QString cause = DirectCause(fault, s); !cause.isEmpty()) {
        return QString("The simulation stopped: %1 (%2). %3").arg(cause, where, kChangeIt);
    }
    if (const QString causes = LikelyCauses(s); !causes.isEmpty()) {
        return QString(
                   "The simulation stopped: a value grew beyond the range of the model "
                   "(%1), because %2. %3")
            .arg(where, causes, kChangeIt);
    }
    // No parameter stands out here, so the message names none as the cause and suggests what
    // usually calms a diverging run: a shorter step or lower gains.
    return QString(
               "The simulation stopped: a value grew beyond the range of the model (%1). "
               "Lower the integration time or the gains with \u201cChange Motor "
               "Properties\u201d and the scroll bars; if the angle itself ran away, restart "
               "the program.")
        .arg(where);
}

}  // namespace

// Only the tick and feedback entry messages use `state`; the kick and pointer ones are built from
// the fault's own text.
QString DescribeFault(const ArithmeticFault& fault, const ModelState& state, FaultContext context)
{
    switch (context) {
        case FaultContext::Tick:
            return TickFault(fault, state);
        case FaultContext::FeedbackEntry:
            return QString(
                       "Feedback control is on, but the arm's angle, %1 rad, is beyond the "
                       "range whole turns can be counted in (%2), so the arm was neither "
                       "stopped nor brought back within a turn. The simulation goes on; if "
                       "the arm runs away, restart the program.")
                .arg(Number(state.Angle), QString::fromStdString(fault.what()));
        // This only reports: the simulation is not stopped here, and the message leaves that to
        // the next tick.
        case FaultContext::Kick:
            return QString(
                       "The kick took the angular velocity beyond the range of the model "
                       "(%1); the next tick will stop the simulation. Choose a smaller kick "
                       "in \u201cLoop Options\u201d.")
                .arg(QString::fromStdString(fault.what()));
        case FaultContext::Pointer:
            return QString(
                       "The setpoint stayed as it was: the pointer's angle could not be "
                       "computed (%1).")
                .arg(QString::fromStdString(fault.what()));
    }
    // Reached only by a context that none of the cases above handles; the fault's own text is then
    // shown without advice.
    return QString::fromStdString(fault.what());
}

}  // namespace pidmodel
