// The fault raised when a stored result of the simulation is not finite, and
// the one helper that stores a result and checks it.
#pragma once

#include <cmath>
#include <exception>
#include <string>
#include <string_view>

namespace pidmodel {

/// What went wrong in a failing store.
enum class FaultKind { DivisionByZero, Overflow, InvalidOperation };

/// Lower-case English name of a fault kind, e.g. "division by zero".
std::string_view FaultKindText(FaultKind kind);

/// The stored quantities whose store is checked.
enum class ModelField {
    Angle,
    AngularVelocity,
    AngularAcceleration,
    ControlError,
    ProportionalTerm,
    IntegralTerm,
    DerivativeTerm,
    AppliedVoltage,
    Setpoint,
    PointerAngle,
    ArmEnd,
    SetpointMark,
    MeasuredAngle,
    RequestedVoltage,
    FeedforwardVoltage,
    FilteredDerivative
};

/// The field's name as the model record spells it, e.g. "AngularAcceleration".
std::string_view FieldName(ModelField field);

/// Raised after a failing store; the field already holds the failed result.
class ArithmeticFault : public std::exception {
public:
    ArithmeticFault(FaultKind kind, ModelField field);

    /// The kind of failure.
    [[nodiscard]] FaultKind kind() const noexcept { return kind_; }
    /// The field whose store failed.
    [[nodiscard]] ModelField field() const noexcept { return field_; }
    /// "<kind> in <field>", e.g. "division by zero in AngularAcceleration".
    [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }

private:
    FaultKind kind_;
    ModelField field_;
    std::string message_;
};

/// Throws the fault for a non-finite result; kept out of line, off the hot path.
[[noreturn]] void RaiseFault(float failed, FaultKind ifInfinite, ModelField field);

/// Rounds `value` once to single (to nearest, ties to even), stores it in
/// `field`, and then raises the fault if the stored single is not finite:
/// an infinity counts as `ifInfinite`, a NaN as an invalid operation.
inline void Store(float& field, double value, ModelField name,
                  FaultKind ifInfinite = FaultKind::Overflow)
{
    field = static_cast<float>(value);
    if (!std::isfinite(field)) [[unlikely]] {
        RaiseFault(field, ifInfinite, name);
    }
}

/// Stores `numerator / denominator` like `Store`; an infinity from a zero
/// denominator counts as a division by zero.
inline void StoreQuotient(float& field, double numerator, double denominator, ModelField name)
{
    Store(field, numerator / denominator, name,
          denominator == 0.0 ? FaultKind::DivisionByZero : FaultKind::Overflow);
}

}  // namespace pidmodel
