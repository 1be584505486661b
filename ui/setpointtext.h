// A setpoint typed as a person writes it: in rad, or in degrees.
#pragma once

#include <QString>

#include <optional>

namespace pidmodel {

/// What a typed setpoint gives the setpoint bar, or why it gives nothing.
struct SetpointRead {
    std::optional<int> milliradians;  ///< the bar's whole mrad, 0 to 10000
    QString error;                    ///< why the text was refused, naming the range
};

/// Reads "1.5", "1.5 rad", "90°" or "90 deg" as the setpoint bar takes it:
/// rounded to a whole mrad, within 0 to 10 rad. Text that is not a number, or
/// a value outside the bar's range, is refused with the range named.
SetpointRead ReadSetpointText(const QString& text);

}  // namespace pidmodel
