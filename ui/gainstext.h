// Gains typed as a person writes them: Kp, Ki and Kd, the bars' whole numbers.
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pidmodel {

/// What typed gains give the three gain bars, or why they give nothing.
struct GainsRead {
    std::optional<std::array<int, 3>> gains;  ///< Kp, Ki, Kd, each 0 to 50
    QString error;                            ///< why the text was refused, naming the range
};

/// Reads "30, 2, 6" (commas, semicolons or blanks between) as Kp, Ki and
/// Kd: three whole numbers within the bars' 0 to 50. Anything else is
/// refused with the range named.
GainsRead ReadGainsText(const QString& text);

}  // namespace pidmodel
