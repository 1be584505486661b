/*
 * Names fault kinds and model fields in plain text and builds the exception for a failed store.
 * The header's Store writes its result first and calls RaiseFault only if the stored single is not
 * finite; RaiseFault settles the kind and throws. The constructor composes the message once, so
 * what() only hands out a pointer.
 */
#include "arithmeticfault.h"

namespace pidmodel {

std::string_view FaultKindText(FaultKind kind)
{
    switch (kind) {
        case FaultKind::DivisionByZero:
            return "division by zero";
        case FaultKind::Overflow:
            return "overflow";
        case FaultKind::InvalidOperation:
            return "invalid operation";
    }
    return "arithmetic fault";
}

std::string_view FieldName(ModelField field)
{
    switch (field) {
        case ModelField::Angle:
            return "Angle";
        case ModelField::AngularVelocity:
            return "AngularVelocity";
        case ModelField::AngularAcceleration:
            return "AngularAcceleration";
        case ModelField::ControlError:
            return "ControlError";
        case ModelField::ProportionalTerm:
            return "ProportionalTerm";
        case ModelField::IntegralTerm:
            return "IntegralTerm";
        case ModelField::DerivativeTerm:
            return "DerivativeTerm";
        case ModelField::AppliedVoltage:
            return "AppliedVoltage";
        case ModelField::Setpoint:
            return "Setpoint";
        case ModelField::PointerAngle:
            return "PointerAngle";
        case ModelField::ArmEnd:
            return "ArmEnd";
        case ModelField::SetpointMark:
            return "SetpointMark";
        case ModelField::MeasuredAngle:
            return "MeasuredAngle";
        case ModelField::RequestedVoltage:
            return "RequestedVoltage";
        case ModelField::FeedforwardVoltage:
            return "FeedforwardVoltage";
        case ModelField::FilteredDerivative:
            return "FilteredDerivative";
    }
    return "field";
}

ArithmeticFault::ArithmeticFault(FaultKind kind, ModelField field) : kind_(kind), field_(field)
{
    // Kept as a member so that the pointer what() returns stays valid as long as the exception
    // does.
    message_ = std::string(FaultKindText(kind)) + " in " + std::string(FieldName(field));
}

void RaiseFault(float failed, FaultKind ifInfinite, ModelField field)
{
    // A NaN overrides the caller's kind: StoreQuotient passes DivisionByZero for any zero
    // denominator, so 1/0 gives an infinity and keeps it, while 0/0 gives a NaN and becomes
    // InvalidOperation.
    throw ArithmeticFault(std::isnan(failed) ? FaultKind::InvalidOperation : ifInfinite, field);
}

}  // namespace pidmodel
