// The motor characteristics, listed once: the record, the change, the
// files, the dialog, the CSV header and the report read them from here.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "modelstate.h"

namespace pidmodel {

/// Motor characteristics a change sets; the absent ones stay as they are.
struct MotorChange {
    std::optional<float> InertialMoment;
    std::optional<float> FrictionConstant;
    std::optional<float> SpringConstant;
    std::optional<float> DcVoltage;
    std::optional<float> IntegrationTime;
    std::optional<float> MotorConstant;

    /// `properties` with the characteristics this change sets.
    [[nodiscard]] MotorProperties AppliedTo(MotorProperties properties) const;
    bool operator==(const MotorChange&) const = default;
};

/// One motor characteristic, listed once: its scenario key and CSV name,
/// its label in the dialog, its unit, what it is, and where it lives.
struct MotorField {
    std::string_view key;      ///< "InertialMoment"
    std::string_view label;    ///< "Inertial Moment"
    std::string_view unit;     ///< "kg·m²"
    std::string_view meaning;  ///< a sentence for the dialog's help
    float MotorProperties::*property;
    std::optional<float> MotorChange::*change;
    float ModelState::*state;  ///< where the model record keeps it
};

/// The six, in the dialog's order (Text1 to Text6) and the CSV's.
std::span<const MotorField> MotorFields();

/// The motor characteristics `state` holds.
MotorProperties MotorPropertiesOf(const ModelState& state);

}  // namespace pidmodel
